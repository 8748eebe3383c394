-- util.TableToJSON and util.JSONToTable. A sequence (keys 1 to n, none
-- else) is an array, any other table an object, its keys in order (numbers
-- first) so that the same table always gives the same text. A vector is
-- written as the string "[x y z]" and an angle as "{p y r}", and read back
-- so; functions and other values JSON cannot hold are left out (null in an
-- array, so that the rest keep their place).
local world = ...

local format, byte, char, sub, find, concat = string.format, string.byte, string.char,
  string.sub, string.find, table.concat
local floor, abs, huge = math.floor, math.abs, math.huge
local pairs, type, tostring, tonumber = pairs, type, tostring, tonumber

-- The shortest text that reads back as the same number (infinity as inf,
-- which reads back as nothing).
local function shortest(n)
  for digits = 15, 16 do
    local text = format("%." .. digits .. "g", n)
    if tonumber(text) == n then
      return text
    end
  end
  return format("%.17g", n)
end

-- Numbers are written as the game writes them, as doubles: 1 is 1.0.
local function numberText(n)
  if n ~= n or n == huge or n == -huge then
    error(format("util.TableToJSON: %s cannot be written in JSON", tostring(n)), 0)
  end
  local text = shortest(n)
  if not find(text, "[%.eE]") then
    text = text .. ".0"
  end
  return text
end

local escapes = {['"'] = '\\"', ["\\"] = "\\\\", ["\b"] = "\\b", ["\f"] = "\\f",
  ["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t"}
local function stringText(s)
  return '"' .. s:gsub('[%c"\\]', function(c)
    return escapes[c] or format("\\u%04x", byte(c))
  end) .. '"'
end

-- Keys 1 to n and nothing else (the table library runs first).
local isSequence = table.IsSequential

local keyRank = {number = 1, boolean = 2, string = 3}
local function keyOrder(a, b)
  local rankA, rankB = keyRank[type(a)], keyRank[type(b)]
  if rankA ~= rankB then
    return rankA < rankB
  end
  if rankA == 2 then
    return not a and b
  end
  return a < b
end

local function keyText(k)
  if type(k) == "number" then
    return stringText((k % 1 == 0 and abs(k) < 2 ^ 53) and format("%d", k) or shortest(k))
  end
  return stringText(tostring(k))
end

local encode

-- value as JSON, or nil when it is a value JSON cannot hold.
local function valueText(value, state, depth)
  local kind = type(value)
  if kind == "string" then
    return stringText(value)
  elseif kind == "number" then
    return numberText(value)
  elseif kind == "boolean" then
    return value and "true" or "false"
  elseif kind == "table" then
    return encode(value, state, depth + 1)
  elseif isvector(value) then
    return stringText(format("[%s %s %s]", shortest(value.x), shortest(value.y), shortest(value.z)))
  elseif isangle(value) then
    return stringText(format("{%s %s %s}", shortest(value.p), shortest(value.y), shortest(value.r)))
  end
end

function encode(t, state, depth)
  if state.open[t] then
    error("util.TableToJSON: the table holds itself (a cycle): JSON cannot write it", 0)
  end
  state.open[t] = true
  local items = {}
  local array = isSequence(t)
  if array then
    -- A value JSON cannot hold is null here, so that the others keep their place.
    for i = 1, #t do
      items[i] = valueText(t[i], state, depth) or "null"
    end
  else
    local keys = {}
    for k in pairs(t) do
      if keyRank[type(k)] then
        keys[#keys + 1] = k
      end
    end
    table.sort(keys, keyOrder)
    local separator = state.pretty and ": " or ":"
    for _, k in ipairs(keys) do
      local text = valueText(t[k], state, depth)
      if text then
        items[#items + 1] = keyText(k) .. separator .. text
      end
    end
  end
  state.open[t] = nil
  local open, close = array and "[" or "{", array and "]" or "}"
  if #items == 0 then
    return open .. close
  end
  if not state.pretty then
    return open .. concat(items, ",") .. close
  end
  local inner = "\n" .. ("\t"):rep(depth + 1)
  return open .. inner .. concat(items, "," .. inner) .. "\n" .. ("\t"):rep(depth) .. close
end

function util.TableToJSON(t, pretty)
  if type(t) ~= "table" then
    world.argumentError(1, "util.TableToJSON", "table", t)
  end
  return encode(t, {open = {}, pretty = pretty and true or false}, 0)
end

-- Reading. Each reader takes the text and a position and returns the value
-- and the position after it; a fault raises, and JSONToTable gives nil.
local function fail()
  error("not JSON", 0)
end

local function skipSpace(text, pos)
  return find(text, "[^ \t\r\n]", pos) or #text + 1
end

-- A code point as UTF-8.
local function utf8(code)
  if code < 0x80 then
    return char(code)
  elseif code < 0x800 then
    return char(0xC0 + floor(code / 0x40), 0x80 + code % 0x40)
  elseif code < 0x10000 then
    return char(0xE0 + floor(code / 0x1000), 0x80 + floor(code / 0x40) % 0x40, 0x80 + code % 0x40)
  end
  return char(0xF0 + floor(code / 0x40000), 0x80 + floor(code / 0x1000) % 0x40,
    0x80 + floor(code / 0x40) % 0x40, 0x80 + code % 0x40)
end

local simpleEscapes = {['"'] = '"', ["\\"] = "\\", ["/"] = "/", b = "\b", f = "\f", n = "\n",
  r = "\r", t = "\t"}

local function readHex(text, pos)
  local hex = sub(text, pos, pos + 3)
  if not find(hex, "^%x%x%x%x$") then
    fail()
  end
  return tonumber(hex, 16)
end

-- pos is just after the opening quote.
local function readString(text, pos)
  local parts = {}
  while true do
    local stop = find(text, '["\\%c]', pos)
    if stop == nil then
      fail()
    end
    parts[#parts + 1] = sub(text, pos, stop - 1)
    local c = sub(text, stop, stop)
    if c == '"' then
      return concat(parts), stop + 1
    elseif c ~= "\\" then
      fail()  -- a control character: JSON wants it escaped
    end
    local e = sub(text, stop + 1, stop + 1)
    if e == "u" then
      local code = readHex(text, stop + 2)
      pos = stop + 6
      if code >= 0xD800 and code <= 0xDBFF and sub(text, pos, pos + 1) == "\\u" then
        local low = readHex(text, pos + 2)
        if low >= 0xDC00 and low <= 0xDFFF then
          code = 0x10000 + (code - 0xD800) * 0x400 + (low - 0xDC00)
          pos = pos + 6
        end
      end
      parts[#parts + 1] = utf8(code)
    elseif simpleEscapes[e] then
      parts[#parts + 1] = simpleEscapes[e]
      pos = stop + 2
    else
      fail()
    end
  end
end

local numberPattern = "^-?%d+%.?%d*[eE]?[-+]?%d*"
local function isJSONNumber(s)
  return find(s, "^-?%d+$") or find(s, "^-?%d+%.%d+$") or find(s, "^-?%d+%.?%d*[eE][-+]?%d+$")
end

local function readNumber(text, pos)
  local _, last = find(text, numberPattern, pos)
  local s = last and sub(text, pos, last)
  if not s or not isJSONNumber(s) then
    fail()
  end
  local n = tonumber(s)
  if n == nil then
    -- The engine reads no number whose exponent has too many digits: past
    -- every double's, the number is 0 or infinite.
    local mantissa, exponent = s:match("^(.-)[eE](.*)$")
    mantissa = tonumber(mantissa)
    n = (mantissa == 0 or tonumber(exponent) < 0) and mantissa * 0 or mantissa * huge
  end
  return n, last + 1
end

-- "[x y z]" is a vector and "{p y r}" an angle, as TableToJSON writes them.
local function stringValue(s)
  local open, a, b, c, close = s:match("^([%[{])(%S+) (%S+) (%S+)([%]}])$")
  if open then
    a, b, c = tonumber(a), tonumber(b), tonumber(c)
    if a and b and c then
      if open == "[" and close == "]" then
        return Vector(a, b, c)
      elseif open == "{" and close == "}" then
        return Angle(a, b, c)
      end
    end
  end
  return s
end

local readValue

local function readArray(text, pos, options)
  local t, index = {}, 0
  pos = skipSpace(text, pos)
  if sub(text, pos, pos) == "]" then
    return t, pos + 1
  end
  while true do
    local value
    value, pos = readValue(text, pos, options)
    index = index + 1
    t[index] = value
    pos = skipSpace(text, pos)
    local c = sub(text, pos, pos)
    if c == "]" then
      return t, pos + 1
    elseif c ~= "," then
      fail()
    end
    pos = pos + 1
  end
end

local function readObject(text, pos, options)
  local t = {}
  pos = skipSpace(text, pos)
  if sub(text, pos, pos) == "}" then
    return t, pos + 1
  end
  while true do
    if sub(text, pos, pos) ~= '"' then
      fail()
    end
    local key
    key, pos = readString(text, pos + 1)
    pos = skipSpace(text, pos)
    if sub(text, pos, pos) ~= ":" then
      fail()
    end
    local value
    value, pos = readValue(text, pos + 1, options)
    if options.convertKeys and isJSONNumber(key) then
      key = tonumber(key)
    end
    t[key] = value
    pos = skipSpace(text, pos)
    local c = sub(text, pos, pos)
    if c == "}" then
      return t, pos + 1
    elseif c ~= "," then
      fail()
    end
    pos = skipSpace(text, pos + 1)
  end
end

local literals = {t = {"true", true}, f = {"false", false}, n = {"null", nil}}

function readValue(text, pos, options)
  pos = skipSpace(text, pos)
  local c = sub(text, pos, pos)
  if c == "{" then
    return readObject(text, pos + 1, options)
  elseif c == "[" then
    return readArray(text, pos + 1, options)
  elseif c == '"' then
    local s
    s, pos = readString(text, pos + 1)
    return stringValue(s), pos
  elseif literals[c] then
    local word, value = literals[c][1], literals[c][2]
    if sub(text, pos, pos + #word - 1) ~= word then
      fail()
    end
    return value, pos + #word
  end
  return readNumber(text, pos)
end

local function readDocument(text, options)
  local pos = skipSpace(text, 1)
  local c = sub(text, pos, pos)
  if c ~= "{" and c ~= "[" then
    fail()
  end
  local t
  t, pos = readValue(text, pos, options)
  if skipSpace(text, pos) <= #text then
    fail()
  end
  return t
end

-- The table the text holds, or nil when it is not JSON of an object or an
-- array. Keys that are numbers are read as numbers unless ignoreConversions.
-- Nesting is bounded by the engine's stack alone (too deep is nil too), so
-- the second argument, which lifts the game's limits, is not needed.
function util.JSONToTable(text, _, ignoreConversions)
  if type(text) ~= "string" then
    world.argumentError(1, "util.JSONToTable", "string", text)
  end
  local ok, t = pcall(readDocument, text, {convertKeys = not ignoreConversions})
  if ok then
    return t
  end
  return nil
end
