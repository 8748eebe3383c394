-- The game's additions to the string library. Strings index the library,
-- so each is a method too: ("a b"):Split(" ").
local world = ...

local find, sub, gsub, format = string.find, string.sub, string.gsub, string.format

local needNumber = world.needNumber

local function needString(value, number, name)
  if type(value) ~= "string" then
    if type(value) == "number" then
      return tostring(value)
    end
    world.argumentError(number, name, "string", value)
  end
  return value
end

local magic = "[%^%$%(%)%%%.%[%]%*%+%-%?%z]"
local escaped = setmetatable({["\0"] = "%z"}, {__index = function(_, c) return "%" .. c end})
function string.PatternSafe(text)
  return (gsub(needString(text, 1, "string.PatternSafe"), magic, escaped))
end

-- Every piece between separators, empty ones too; an empty separator gives
-- the characters.
function string.Explode(separator, text, withPattern)
  separator = needString(separator, 1, "string.Explode")
  text = needString(text, 2, "string.Explode")
  if separator == "" then
    return string.ToTable(text)
  end
  local plain = not withPattern
  local pieces, start, from = {}, 1, 1
  while from <= #text + 1 do
    local first, last = find(text, separator, from, plain)
    if first == nil then
      break
    end
    if last >= first then
      pieces[#pieces + 1] = sub(text, start, first - 1)
      start, from = last + 1, last + 1
    else
      -- A pattern matching empty text splits nothing there: look further on.
      from = first + 1
    end
  end
  pieces[#pieces + 1] = sub(text, start)
  return pieces
end

function string.Split(text, separator)
  return string.Explode(separator, text)
end

function string.Implode(separator, pieces)
  return table.concat(pieces, separator)
end

function string.ToTable(text)
  text = needString(text, 1, "string.ToTable")
  local characters = {}
  for i = 1, #text do
    characters[i] = sub(text, i, i)
  end
  return characters
end

-- The characters to trim: the given ones (each of them), or white space.
local function trimClass(characters, name)
  if characters == nil then
    return "%s"
  end
  characters = needString(characters, 2, name)
  if characters == "" then
    return nil
  end
  return "[" .. string.PatternSafe(characters) .. "]"
end

function string.Trim(text, characters)
  text = needString(text, 1, "string.Trim")
  local class = trimClass(characters, "string.Trim")
  if class == nil then
    return text
  end
  return (gsub(gsub(text, "^" .. class .. "+", ""), class .. "+$", ""))
end

function string.TrimLeft(text, characters)
  text = needString(text, 1, "string.TrimLeft")
  local class = trimClass(characters, "string.TrimLeft")
  return class and (gsub(text, "^" .. class .. "+", "")) or text
end

function string.TrimRight(text, characters)
  text = needString(text, 1, "string.TrimRight")
  local class = trimClass(characters, "string.TrimRight")
  return class and (gsub(text, class .. "+$", "")) or text
end

function string.StartsWith(text, start)
  text = needString(text, 1, "string.StartsWith")
  start = needString(start, 2, "string.StartsWith")
  return sub(text, 1, #start) == start
end
string.StartWith = string.StartsWith

function string.EndsWith(text, ending)
  text = needString(text, 1, "string.EndsWith")
  ending = needString(ending, 2, "string.EndsWith")
  return ending == "" or sub(text, -#ending) == ending
end

-- Plain text, no patterns: every occurrence of find becomes replacement.
function string.Replace(text, find, replacement)
  text = needString(text, 1, "string.Replace")
  find = needString(find, 2, "string.Replace")
  replacement = needString(replacement, 3, "string.Replace")
  return table.concat(string.Explode(find, text), replacement)
end

function string.Left(text, count)
  return sub(needString(text, 1, "string.Left"), 1, needNumber(count, 2, "string.Left"))
end

-- sub(-0) would be the whole text.
function string.Right(text, count)
  text = needString(text, 1, "string.Right")
  count = needNumber(count, 2, "string.Right")
  if count <= 0 then
    return ""
  end
  return sub(text, -count)
end

-- 1234567.89 as "1,234,567.89": separators between the integer digits.
function string.Comma(number, separator)
  separator = separator or ","
  local text = type(number) == "number" and format("%.14g", number) or needString(number, 1,
    "string.Comma")
  local sign, digits, rest = text:match("^([-+]?)(%d+)(.*)$")
  if digits == nil then
    return text
  end
  local head = #digits % 3
  local groups = {head > 0 and sub(digits, 1, head) or nil}
  for i = head + 1, #digits, 3 do
    groups[#groups + 1] = sub(digits, i, i + 2)
  end
  return sign .. table.concat(groups, separator) .. rest
end

-- File names use / (or \ on Windows): the extension is after the last dot
-- of the last part.
function string.GetExtensionFromFilename(path)
  return needString(path, 1, "string.GetExtensionFromFilename"):match("%.([^%./\\]*)$")
end

function string.GetFileFromFilename(path)
  path = needString(path, 1, "string.GetFileFromFilename")
  return path:match("[^/\\]*$")
end

function string.GetPathFromFilename(path)
  path = needString(path, 1, "string.GetPathFromFilename")
  return path:match("^.*[/\\]") or ""
end

function string.StripExtension(path)
  path = needString(path, 1, "string.StripExtension")
  return (gsub(path, "%.[^%./\\]*$", ""))
end

-- The rest the game writes in Lua, and so raise what Lua raises on an
-- argument they cannot use.

-- Bytes in units of 1000, to two decimals at most: 64512 is "64.51 KB".
local sizeUnits = {{1000 ^ 3, " GB"}, {1000 ^ 2, " MB"}, {1000, " KB"}}
function string.NiceSize(size)
  size = tonumber(size)
  if size <= 0 then
    return "0"
  end
  for _, unit in ipairs(sizeUnits) do
    if size >= unit[1] then
      return math.floor(size / unit[1] * 100 + 0.5) / 100 .. unit[2]
    end
  end
  return size .. " Bytes"
end

-- The largest unit of which there is at least one whole, in whole units.
local timeUnits = {{365 * 86400, "year"}, {7 * 86400, "week"}, {86400, "day"}, {3600, "hour"},
  {60, "minute"}}
function string.NiceTime(seconds)
  if seconds == nil then
    return "a few seconds"
  end
  local count, unit = math.floor(seconds), "second"
  for _, candidate in ipairs(timeUnits) do
    if seconds >= candidate[1] then
      count, unit = math.floor(seconds / candidate[1]), candidate[2]
      break
    end
  end
  return count .. " " .. unit .. (count == 1 and "" or "s")
end

-- "player_max_health" as "Player max health", "isValid" as "Is Valid".
function string.NiceName(name)
  name = name:gsub("_", " "):gsub("(%l)([%u%?])", "%1 %2")
  return name:sub(1, 1):upper() .. name:sub(2)
end

-- Hours, minutes, seconds and hundredths ("ms", as the game has it); with a
-- format, the minutes, seconds and hundredths formatted with it.
function string.FormattedTime(seconds, form)
  local hours = math.floor(seconds / 3600)
  local minutes = math.floor(seconds / 60) % 60
  local hundredths = (seconds - math.floor(seconds)) * 100
  local whole = math.floor(seconds) % 60
  if form then
    return format(form, minutes, whole, hundredths)
  end
  return {h = hours, m = minutes, s = whole, ms = hundredths}
end

function string.ToMinutesSeconds(seconds)
  return string.FormattedTime(seconds, "%02i:%02i")
end

function string.ToMinutesSecondsMilliseconds(seconds)
  return string.FormattedTime(seconds, "%02i:%02i:%02i")
end

-- "r g b a" (a optional) as a Color, the text FromColor writes.
function string.ToColor(text)
  local r, g, b, a = text:match("^%s*(%S+)%s+(%S+)%s+(%S+)%s*(%S*)")
  return Color(r, g, b, a ~= "" and a or nil)
end

function string.FromColor(color)
  return format("%d %d %d %d", color.r, color.g, color.b, color.a)
end

-- Safe inside a JavaScript string literal of either quote: its two line
-- separators beyond ASCII included.
local javascriptEscapes = {["\\"] = "\\\\", ['"'] = '\\"', ["'"] = "\\'", ["\0"] = "\\0",
  ["\b"] = "\\b", ["\t"] = "\\t", ["\n"] = "\\n", ["\v"] = "\\v", ["\f"] = "\\f", ["\r"] = "\\r",
  ["\226\128\168"] = "\\u2028", ["\226\128\169"] = "\\u2029"}
function string.JavascriptSafe(text)
  return (text:gsub("[\\\"'%z\b\t\n\v\f\r]", javascriptEscapes)
    :gsub("\226\128[\168\169]", javascriptEscapes))
end

-- 1 as "1st", 12 as "12th", 22 as "22nd".
local ordinalSuffixes = {"st", "nd", "rd"}
function string.CardinalToOrdinal(cardinal)
  local tens = cardinal % 100
  local suffix = (tens < 11 or tens > 13) and ordinalSuffixes[cardinal % 10] or "th"
  return cardinal .. suffix
end

function string.SetChar(text, index, character)
  return text:sub(1, index - 1) .. character .. text:sub(index + 1)
end

function string.GetChar(text, index)
  return text:sub(index, index)
end

-- Each {name} replaced by lookup's value of that name ({1} by lookup[1]
-- too), as text; a name lookup lacks stays as it is.
function string.Interpolate(text, lookup)
  return (text:gsub("{([%w_]+)}", function(name)
    local value = lookup[name]
    if value == nil then
      value = lookup[tonumber(name)]
    end
    if value ~= nil then
      return tostring(value)
    end
  end))
end

Format = string.format
