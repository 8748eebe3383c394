-- The string extensions: pieces, trimming, plain replacing, file names,
-- and each as a method; sizes, times, names, colours and characters.
local cases = require("cases")
local values, raises = cases.values, cases.raises

cases.run("string", {
  {"Explode keeps empty pieces", function() return string.Explode(",", ",a,,b,") end,
    {"", "a", "", "b", ""}},
  {"Explode of text without the separator", function() return string.Explode(",", "abc") end,
    {"abc"}},
  {"Explode of empty text is one empty piece", function() return string.Explode(",", "") end,
    {""}},
  {"Explode with an empty separator gives the characters",
    function() return string.Explode("", "abc") end, {"a", "b", "c"}},
  {"Explode takes the separator as plain text", function() return string.Explode(".", "a.b") end,
    {"a", "b"}},
  {"Explode with a pattern", function() return string.Explode("%s+", "a  b\tc", true) end,
    {"a", "b", "c"}},
  {"Explode with a pattern that can match empty text",
    function() return string.Explode(" *", "a b", true) end, {"a", "b"}},
  {"Explode with a separator of several characters",
    function() return string.Explode("::", "a::b:c") end, {"a", "b:c"}},
  {"Split is Explode with the arguments the other way", function() return ("a b"):Split(" ") end,
    {"a", "b"}},
  {"Implode", function() return string.Implode("-", {"a", "b", "c"}) end, "a-b-c"},
  {"ToTable", function() return ("ab"):ToTable() end, {"a", "b"}},
  {"Trim takes white space from both ends", function() return (" \t a b \n"):Trim() end, "a b"},
  {"Trim of given characters", function() return ("xxaxx"):Trim("x") end, "a"},
  {"Trim of characters that are pattern characters", function() return ("..a.."):Trim(".") end,
    "a"},
  {"Trim of several characters trims each", function() return ("-=a=-"):Trim("-=") end, "a"},
  {"Trim of nothing but white space", function() return ("   "):Trim() end, ""},
  {"TrimLeft", function() return ("  a  "):TrimLeft() end, "a  "},
  {"TrimRight", function() return ("  a  "):TrimRight() end, "  a"},
  {"TrimRight of given characters", function() return ("a%%"):TrimRight("%") end, "a"},
  {"StartsWith", function() return ("hello"):StartsWith("he"), ("hello"):StartsWith("lo") end,
    values(true, false)},
  {"StartsWith of the empty text", function() return ("x"):StartsWith("") end, true},
  {"StartsWith takes no pattern", function() return ("hello"):StartsWith(".") end, false},
  {"StartWith is the same", function() return string.StartWith == string.StartsWith end, true},
  {"EndsWith", function() return ("hello"):EndsWith("lo"), ("hello"):EndsWith("he") end,
    values(true, false)},
  {"EndsWith of the empty text", function() return ("x"):EndsWith("") end, true},
  {"EndsWith of more than the text", function() return ("lo"):EndsWith("hello") end, false},
  {"Replace is plain text", function() return ("a.b.c"):Replace(".", "%") end, "a%b%c"},
  {"Replace of every occurrence", function() return ("aaa"):Replace("a", "bb") end, "bbbbbb"},
  {"Replace with the empty text removes", function() return ("a-b"):Replace("-", "") end, "ab"},
  {"Left", function() return ("hello"):Left(2) end, "he"},
  {"Right", function() return ("hello"):Right(3) end, "llo"},
  {"Right of 0 is empty, not the whole text", function() return ("hello"):Right(0) end, ""},
  {"Right of more than the text is the text", function() return ("hi"):Right(5) end, "hi"},
  {"PatternSafe escapes every magic character",
    function() return string.PatternSafe("a.b*c+d-e?f[g]h^i$j(k)l%m") end,
    "a%.b%*c%+d%-e%?f%[g%]h%^i%$j%(k%)l%%m"},
  {"PatternSafe text matches itself",
    function() local s = "1+1=2 (really?) [x]" return (s):find("^" .. s:PatternSafe() .. "$") end,
    values(1, 19)},
  {"Comma", function() return string.Comma(1234567) end, "1,234,567"},
  {"Comma of a short number", function() return string.Comma(123) end, "123"},
  {"Comma keeps the sign and the fraction", function() return string.Comma(-1234.5) end,
    "-1,234.5"},
  {"Comma with another separator", function() return string.Comma(1234567, ".") end,
    "1.234.567"},
  {"GetExtensionFromFilename", function() return ("a/b.c/file.txt"):GetExtensionFromFilename() end,
    "txt"},
  {"GetExtensionFromFilename of a name without one",
    function() return ("a.d/file"):GetExtensionFromFilename() end, nil},
  {"GetFileFromFilename", function() return ("lua/autorun/x.lua"):GetFileFromFilename() end,
    "x.lua"},
  {"GetFileFromFilename of a bare name", function() return ("x.lua"):GetFileFromFilename() end,
    "x.lua"},
  {"GetFileFromFilename with back slashes",
    function() return ("a\\b\\c.txt"):GetFileFromFilename() end, "c.txt"},
  {"GetPathFromFilename", function() return ("lua/autorun/x.lua"):GetPathFromFilename() end,
    "lua/autorun/"},
  {"GetPathFromFilename of a bare name", function() return ("x.lua"):GetPathFromFilename() end,
    ""},
  {"StripExtension", function() return ("a/b.txt"):StripExtension() end, "a/b"},
  {"StripExtension leaves a folder's dot", function() return ("a.b/c"):StripExtension() end,
    "a.b/c"},
  {"a number is taken as its text", function() return string.StartsWith(123, "12") end, true},
  {"a table is an argument error naming the function",
    function() return string.Explode(",", {}) end,
    raises("bad argument #2 to 'string.Explode' (string expected, got table)")},
  {"Trim of a missing text", function() return string.Trim() end,
    raises("bad argument #1 to 'string.Trim' (string expected, got nil)")},
  {"Right of a count that is not a number", function() return ("abc"):Right("x") end,
    raises("bad argument #2 to 'string.Right' (number expected, got string)")},
  {"an argument error names the script's line, not the library's", function()
    local ok, message = pcall(function() local _ = string.Replace(nil, "a", "b") end)
    return not ok and message:find("string%.lua:%d+: bad argument #1") ~= nil and
      message:sub(1, 6) ~= "world/", message
  end, cases.holds},
})

-- Each {input, expected} of a function of one argument as a case.
local function each(name, func, list)
  local result = {}
  for _, case in ipairs(list) do
    result[#result + 1] = {name .. "(" .. cases.show(case[1]) .. ")",
      function() return func(case[1]) end, case[2]}
  end
  return result
end

cases.run("string NiceSize", each("NiceSize", string.NiceSize, {
  {0, "0"}, {-5, "0"}, {1, "1 Bytes"}, {999, "999 Bytes"}, {1000, "1 KB"}, {64512, "64.51 KB"},
  {1004, "1 KB"}, {1006, "1.01 KB"}, {999999, "1000 KB"}, {1000000, "1 MB"}, {1234567, "1.23 MB"},
  {1e9, "1 GB"}, {2.5e12, "2500 GB"}, {"2048", "2.05 KB"},
}))

cases.run("string NiceTime", each("NiceTime", string.NiceTime, {
  {nil, "a few seconds"}, {0, "0 seconds"}, {1, "1 second"}, {1.9, "1 second"}, {2, "2 seconds"},
  {59.9, "59 seconds"}, {60, "1 minute"}, {119, "1 minute"}, {120, "2 minutes"},
  {600, "10 minutes"}, {3599, "59 minutes"}, {3600, "1 hour"}, {7200, "2 hours"},
  {86399, "23 hours"}, {86400, "1 day"}, {2 * 86400, "2 days"}, {604799, "6 days"},
  {604800, "1 week"}, {31535999, "52 weeks"}, {31536000, "1 year"}, {3 * 31536000, "3 years"},
}))

cases.run("string NiceName", each("NiceName", string.NiceName, {
  {"player_max_health", "Player max health"}, {"isValid", "Is Valid"},
  {"getHTTPValue", "Get HTTPValue"}, {"ready?", "Ready ?"}, {"already Up", "Already Up"},
  {"", ""},
}))

cases.run("string CardinalToOrdinal", each("CardinalToOrdinal", string.CardinalToOrdinal, {
  {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {10, "10th"}, {11, "11th"}, {12, "12th"},
  {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {101, "101st"}, {111, "111th"},
  {112, "112th"}, {0, "0th"},
}))

cases.run("string additions", {
  {"FormattedTime without a format is hours, minutes, seconds and hundredths",
    function() return string.FormattedTime(3725.25) end, {h = 1, m = 2, s = 5, ms = 25}},
  {"FormattedTime with a format gives minutes, seconds and hundredths",
    function() return string.FormattedTime(3.5, "%02i:%02i:%02i") end, "00:03:50"},
  {"FormattedTime's minutes go past the hour", function() return string.ToMinutesSeconds(3725) end,
    "02:05"},
  {"ToMinutesSeconds", function() return string.ToMinutesSeconds(125) end, "02:05"},
  {"ToMinutesSecondsMilliseconds", function() return string.ToMinutesSecondsMilliseconds(61.25) end,
    "01:01:25"},
  {"ToColor", function() return string.ToColor("255 128 0 64") end, Color(255, 128, 0, 64)},
  {"ToColor without alpha", function() return string.ToColor("1 2 3") end, Color(1, 2, 3, 255)},
  {"FromColor and back", function() return string.ToColor(string.FromColor(Color(9, 8, 7, 6))) end,
    Color(9, 8, 7, 6)},
  {"FromColor", function() return string.FromColor(Color(1, 2, 3)) end, "1 2 3 255"},
  {"JavascriptSafe escapes quotes, back slashes and line breaks",
    function() return string.JavascriptSafe("a\"b'c\\d\ne\rf\0g") end,
    "a\\\"b\\'c\\\\d\\ne\\rf\\0g"},
  {"JavascriptSafe escapes the two line separators beyond ASCII",
    function() return string.JavascriptSafe("x\226\128\168y\226\128\169") end,
    "x\\u2028y\\u2029"},
  {"JavascriptSafe leaves other UTF-8 alone", function() return string.JavascriptSafe("é€") end,
    "é€"},
  {"SetChar", function() return string.SetChar("hello", 1, "j"), ("hello"):SetChar(5, "!") end,
    values("jello", "hell!")},
  {"GetChar", function() return string.GetChar("hello", 2), ("hello"):GetChar(9) end,
    values("e", "")},
  {"Interpolate", function()
    return string.Interpolate("{greeting}, {name}! {1} {missing}",
      {greeting = "Hi", name = 5, "one"})
  end, "Hi, 5! one {missing}"},
  -- Written in Lua by the game: what Lua raises.
  {"NiceSize of nothing", function() return string.NiceSize() end,
    raises("attempt to compare nil with number")},
  {"NiceTime of text", function() return string.NiceTime("60") end, raises("attempt to compare")},
  {"GetChar of nothing", function() return string.GetChar(nil, 1) end,
    raises("attempt to index local 'text' (a nil value)")},
  {"ToColor of text without a colour", function() return string.ToColor("red") end,
    raises("bad argument #1 to 'Color' (number expected, got nil)")},
})

cases.finish()
