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
