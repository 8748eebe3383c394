-- The util library: Base64 and its line breaks, key-values both ways, the
-- stack, network names, and the argument errors of the functions the game
-- implements natively.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

local encode, decode = util.Base64Encode, util.Base64Decode
local toKeyValues, fromKeyValues = util.TableToKeyValues, util.KeyValuesToTable

-- Every byte value, and then some: 300 bytes.
local allBytes = {}
for i = 0, 299 do
  allBytes[#allBytes + 1] = string.char(i % 256)
end
allBytes = table.concat(allBytes)

local vectors = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
  {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}}
local base64 = {}
for _, v in ipairs(vectors) do
  base64[#base64 + 1] = {"Base64Encode inline of " .. cases.show(v[1]),
    function() return encode(v[1], true) end, v[2]}
  base64[#base64 + 1] = {"Base64Decode of " .. cases.show(v[2]),
    function() return decode(v[2]) end, v[1]}
end
local bad = {"Z", "Zg=", "Zg===", "Zm9v!", "Zg==Zg==", "=", "Zm9vY", "Zm9v\0"}
for _, text in ipairs(bad) do
  base64[#base64 + 1] = {"Base64Decode of " .. cases.show(text) .. " is nil",
    function() return decode(text) end, nil}
end
cases.run("Base64", base64)

cases.run("Base64 line breaks", {
  {"a line break ends the text", function() return encode("f") end, "Zg==\n"},
  {"nothing is empty, with no line break", function() return encode("") end, ""},
  {"57 bytes are one full line", function() return encode(("x"):rep(57)) end,
    ("eHh4"):rep(19) .. "\n"},
  {"58 bytes break after 76 digits", function() return encode(("x"):rep(58)) end,
    ("eHh4"):rep(19) .. "\neA==\n"},
  {"every line is 76 digits but the last", function()
    local lines = string.Explode("\n", encode(allBytes))
    local lengths = {}
    for i, line in ipairs(lines) do
      lengths[i] = #line
    end
    return lengths
  end, {76, 76, 76, 76, 76, 20, 0}},
  {"inline has no line break", function() return encode(allBytes, true):find("\n") end, nil},
  {"the text with its line breaks decodes",
    function() return decode(encode(allBytes)) == allBytes end, true},
  {"so does text with white space and no padding", function() return decode(" Zm9v\r\nYg\t") end,
    "foob"},
  {"every length round trips", function()
    for n = 0, 200 do
      local text = allBytes:sub(1, n)
      if decode(encode(text)) ~= text or decode(encode(text, true)) ~= text then
        return false, n
      end
    end
    return true
  end, holds},
  {"a number is taken as its text", function() return encode(123, true) end, "MTIz"},
  {"Base64Encode of a table", function() return encode({}) end,
    raises("bad argument #1 to 'util.Base64Encode' (string expected, got table)")},
  {"Base64Decode of nothing", function() return decode() end,
    raises("bad argument #1 to 'util.Base64Decode' (string expected, got nil)")},
})

local nested = {name = "x", count = 3, ratio = 0.25, big = 2 ^ 60, third = 1 / 3, [1] = "first",
  [2] = "second", inner = {deeper = {value = "v"}, empty = {}}, path = "C:\\folder\\file"}
local sample = [[
// a comment
"Root"
{
	"Key"		"Value"	// another
	bare		word
	"Number"		"12"
	"Float"		"-1.5e3"
	"Inner"
	{
		"Yes"	"1"	[$WIN32]
	}
	"Text"		"007 agents"
}]]

cases.run("key-values", {
  {"TableToKeyValues writes the game's layout, keys in order",
    function() return toKeyValues({b = "two", a = 1, t = {c = true}}) end,
    '"TableToKeyValues"\n{\n\t"a"\t\t"1"\n\t"b"\t\t"two"\n\t"t"\n\t{\n\t\t"c"\t\t"1"\n\t}\n}\n'},
  {"TableToKeyValues with a root name", function() return toKeyValues({}, "Settings") end,
    '"Settings"\n{\n}\n'},
  {"a table round trips", function() return fromKeyValues(toKeyValues(nested)) end, nested},
  {"KeyValuesToTable: keys in lower case, numbers as numbers, comments and conditions skipped",
    function() return fromKeyValues(sample) end,
    {key = "Value", bare = "word", number = 12, float = -1500, inner = {yes = 1},
      text = "007 agents"}},
  {"a number too large to be finite, or one the engine cannot read, stays text",
    function() return fromKeyValues('"r" { "a" "1e999" "b" "0e99999999999999999999" }') end,
    {a = "1e999", b = "0e99999999999999999999"}},
  {"KeyValuesToTable keeps the keys' case when asked",
    function() return fromKeyValues('"r" { "MixedCase" "v" }', false, true) end, {MixedCase = "v"}},
  {"a key given twice keeps the last value",
    function() return fromKeyValues('"r" { "a" "1" "A" "2" }') end, {a = 2}},
  {"escapes are characters only when asked", function()
    local text = [["r" { "a" "x\ty\"z\\" "b" "c\n" }]]
    return fromKeyValues(text, true), fromKeyValues('"r" { "a" "x\\ty" }')
  end, values({a = 'x\ty"z\\', b = "c\n"}, {a = "x\\ty"})},
  {"a quote written with an escape reads back with escapes",
    function() return fromKeyValues(toKeyValues({q = 'say "hi"'}), true) end, {q = 'say "hi"'}},
  {"sanitised vectors, angles, colours and booleans come back", function()
    local t = {pos = Vector(1, 2, 3), ang = Angle(0, 90, 0), colour = Color(1, 2, 3, 4), on = true}
    local back = table.DeSanitise(fromKeyValues(toKeyValues(table.Sanitise(t))))
    return back.pos == t.pos, back.ang == t.ang, back.colour == t.colour, back.on
  end, values(true, true, true, true)},
  {"booleans are 1 and 0, functions left out", function()
    return fromKeyValues(toKeyValues({on = true, off = false, f = print}))
  end, {on = 1, off = 0}},
  {"a table that holds itself", function()
    local t = {}
    t.again = {t}
    return toKeyValues(t)
  end, raises("util.TableToKeyValues: the table holds itself")},
  {"TableToKeyValues of text", function() return toKeyValues("x") end,
    raises("bad argument #1 to 'util.TableToKeyValues' (table expected, got string)")},
  {"TableToKeyValues with a root name that is a table", function() return toKeyValues({}, {}) end,
    raises("bad argument #2 to 'util.TableToKeyValues' (string expected, got table)")},
  {"KeyValuesToTable of nothing", function() return fromKeyValues() end,
    raises("bad argument #1 to 'util.KeyValuesToTable' (string expected, got nil)")},
})

local notKeyValues = {"", "   ", '"root"', '"root" "value"', '"root" {', '"root" { "a" }',
  '"root" { "a" "b"', '"root" { "a" "b" "c" }', '"root" { "a" { }', '{ "a" "b" }',
  '"root" { "unfinished }', '"root" { "a" "b" { } }'}
local badCases = {}
for _, text in ipairs(notKeyValues) do
  badCases[#badCases + 1] = {"KeyValuesToTable of " .. cases.show(text) .. " is nil",
    function() return fromKeyValues(text) end, nil}
end
cases.run("key-values that are not", badCases)

cases.run("util.Stack", {
  {"Push, Top, Size, and the length at [0]", function()
    local stack = util.Stack()
    stack:Push("a")
    stack:Push("b")
    return stack:Top(), stack:Size(), stack[0], stack[1], stack[2]
  end, values("b", 2, 2, "a", "b")},
  {"an empty stack", function()
    local stack = util.Stack()
    return stack:Top(), stack:Size(), stack[0]
  end, values(nil, 0, 0)},
  {"Pop takes one by default and returns it", function()
    local stack = util.Stack()
    stack:Push(1)
    stack:Push(2)
    return stack:Pop(), stack:Size(), stack:Top(), stack[2]
  end, values(2, 1, 1, nil)},
  {"Pop of several returns the last taken", function()
    local stack = util.Stack()
    for i = 1, 4 do
      stack:Push(i)
    end
    return stack:Pop(3), stack:Size(), stack:Top()
  end, values(2, 1, 1)},
  {"PopMulti returns those taken, the top first", function()
    local stack = util.Stack()
    for i = 1, 4 do
      stack:Push(i)
    end
    return stack:PopMulti(3), stack:Size()
  end, values({4, 3, 2}, 1)},
  {"Pop from an empty stack", function() return util.Stack():Pop() end,
    raises("attempted to pop 1 element in stack of length 0")},
  {"Pop of more than the stack holds", function()
    local stack = util.Stack()
    stack:Push(1)
    return stack:Pop(2)
  end, raises("attempted to pop 2 elements in stack of length 1")},
  {"PopMulti of more than the stack holds leaves it as it was", function()
    local stack = util.Stack()
    stack:Push(1)
    stack:Push(2)
    local ok = pcall(stack.PopMulti, stack, 3)
    return ok, stack:Size(), stack:Top()
  end, values(false, 2, 2)},
  {"Pop of a negative count", function() return util.Stack():Pop(-1) end,
    raises("attempted to pop -1 elements in stack of length 0")},
})

cases.run("util", {
  {"DateStamp is the date and the time", function()
    return util.DateStamp():find("^%d%d%d%d%-%d%d%-%d%d %d%d%-%d%d%-%d%d$") ~= nil
  end, true},
  {"IsValidModel: no models here", function() return util.IsValidModel("models/props/box.mdl") end,
    false},
  {"IsValidModel of nothing", function() return util.IsValidModel() end,
    raises("bad argument #1 to 'util.IsValidModel' (string expected, got nil)")},
  {"tobool", function() return util.tobool("0"), util.tobool("yes"), util.tobool == tobool end,
    values(false, true, true)},
  {"NetworkIDToString takes an id as numeric text", function()
    local id = util.AddNetworkString("util_named")
    return util.NetworkIDToString(tostring(id)), util.NetworkIDToString(id + 1000)
  end, values("util_named", nil)},
  {"NetworkIDToString of a table", function() return util.NetworkIDToString({}) end,
    raises("bad argument #1 to 'util.NetworkIDToString' (number expected, got table)")},
  {"JSON is there too", function() return util.JSONToTable(util.TableToJSON({a = {1, 2}})) end,
    {a = {1, 2}}},
})

cases.finish()
