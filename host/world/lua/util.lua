-- The util library: its table is made here and nowhere else; the libraries
-- after this one add to it (json, net, trace), and so may C++ once the Lua
-- libraries have run.
--
-- The game implements Base64, key-values and IsValidModel in C++, so they
-- check their arguments (a number for a string is taken as its text);
-- DateStamp, Stack and tobool are written in Lua there.
local world = ...

util = {}

local byte, char, sub, find, gsub, format, concat = string.byte, string.char, string.sub,
  string.find, string.gsub, string.format, table.concat
local floor = math.floor
local type, tostring, tonumber, pairs = type, tostring, tonumber, pairs

local needString = world.needString

util.tobool = tobool

-- Never: a headless server has no models.
function util.IsValidModel(name)
  needString(name, 1, "util.IsValidModel")
  return false
end

-- The local date and time, "2024-10-29 13-05-09": a name for a file.
function util.DateStamp()
  return os.date("%Y-%m-%d %H-%M-%S")
end

-- ---- Base64, the standard alphabet with = padding.
local digitOf, valueOf = {}, {}
gsub("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", "()(.)",
  function(position, digit)
    digitOf[position - 1], valueOf[byte(digit)] = digit, position - 1
  end)

local lineLength = 76

-- Unless inline, every line of the text ends with a line break: one after
-- every 76 digits and one at the end.
function util.Base64Encode(text, inline)
  text = needString(text, 1, "util.Base64Encode")
  local groups, n = {}, #text
  for i = 1, n - 2, 3 do
    local a, b, c = byte(text, i, i + 2)
    local bits = a * 65536 + b * 256 + c
    groups[#groups + 1] = digitOf[floor(bits / 262144)] .. digitOf[floor(bits / 4096) % 64] ..
      digitOf[floor(bits / 64) % 64] .. digitOf[bits % 64]
  end
  local rest = n % 3
  if rest > 0 then
    local a, b = byte(text, n - rest + 1, n)
    local bits = a * 65536 + (b or 0) * 256
    groups[#groups + 1] = digitOf[floor(bits / 262144)] .. digitOf[floor(bits / 4096) % 64] ..
      (b and digitOf[floor(bits / 64) % 64] or "=") .. "="
  end
  local encoded = concat(groups)
  if inline then
    return encoded
  end
  local lines = {}
  for i = 1, #encoded, lineLength do
    lines[#lines + 1] = sub(encoded, i, i + lineLength - 1)
  end
  lines[#lines + 1] = ""
  return #encoded == 0 and "" or concat(lines, "\n")
end

-- The bytes, or nil when the text is not Base64: white space (the line
-- breaks the encoder writes) is skipped; padding is optional, but only at
-- the end, and only where a group of four falls short.
function util.Base64Decode(text)
  text = gsub(needString(text, 1, "util.Base64Decode"), "%s+", "")
  local body, padding = text:match("^([^=]*)(=?=?)$")
  if body == nil or find(body, "[^A-Za-z0-9+/]") or #body % 4 == 1 or
      (padding ~= "" and (#body + #padding) % 4 ~= 0) then
    return nil
  end
  local bytes, n = {}, #body
  for i = 1, n - 3, 4 do
    local a, b, c, d = byte(body, i, i + 3)
    local bits = valueOf[a] * 262144 + valueOf[b] * 4096 + valueOf[c] * 64 + valueOf[d]
    bytes[#bytes + 1] = char(floor(bits / 65536), floor(bits / 256) % 256, bits % 256)
  end
  local rest = n % 4
  if rest > 0 then
    local a, b, c = byte(body, n - rest + 1, n)
    local bits = valueOf[a] * 262144 + valueOf[b] * 4096 + (c and valueOf[c] * 64 or 0)
    bytes[#bytes + 1] = c and char(floor(bits / 65536), floor(bits / 256) % 256) or
      char(floor(bits / 65536))
  end
  return concat(bytes)
end

-- ---- Key-values: "name" { "key" "value" "block" { ... } }, as the game's
-- files hold them. A value or key that is a decimal number reads as the
-- number (one too large to be finite stays text).
local function numberOf(text)
  if find(text, "^[-+]?%d+%.?%d*$") or find(text, "^[-+]?%.%d+$") or
      find(text, "^[-+]?%d*%.?%d+[eE][-+]?%d+$") then
    -- The engine reads some such text as nothing: 0e999999999999999999999.
    local n = tonumber(text)
    if n and n - n == 0 then
      return n
    end
  end
  return text
end

-- The shortest text that reads back as the same number.
local function numberText(n)
  if n % 1 == 0 and n > -2 ^ 53 and n < 2 ^ 53 then
    return format("%d", n)
  end
  for precision = 14, 16 do
    local text = format("%." .. precision .. "g", n)
    if tonumber(text) == n then
      return text
    end
  end
  return format("%.17g", n)
end

local escapes = {n = "\n", t = "\t", ["\\"] = "\\", ['"'] = '"'}

-- The tokens of the text, one a call: "{", "}", or "text", the text and
-- whether it was without quotes; nil at the end; false for text that cannot
-- be (an unfinished quote). Comments (// to the end of the line) are
-- skipped; with escapes, \n \t \\ \" inside quotes are the characters.
local function tokens(text, withEscapes)
  local pos = 1
  return function()
    while true do
      local first = find(text, "[^ \t\r\n\f\v]", pos)
      if first == nil then
        return nil
      elseif sub(text, first, first + 1) == "//" then
        pos = (find(text, "\n", first, true) or #text) + 1
      else
        pos = first
        break
      end
    end
    local c = sub(text, pos, pos)
    if c == "{" or c == "}" then
      pos = pos + 1
      return c
    elseif c ~= '"' then
      local last = (find(text, '[ \t\r\n\f\v"{}]', pos) or #text + 1) - 1
      local word = sub(text, pos, last)
      pos = last + 1
      return "text", word, true
    end
    local parts, from = {}, pos + 1
    while true do
      local stop = find(text, withEscapes and '["\\]' or '"', from)
      if stop == nil then
        return false
      end
      parts[#parts + 1] = sub(text, from, stop - 1)
      if sub(text, stop, stop) == '"' then
        pos = stop + 1
        return "text", concat(parts)
      end
      local escaped = sub(text, stop + 1, stop + 1)
      parts[#parts + 1] = escapes[escaped] or "\\" .. escaped
      from = stop + 2
    end
  end
end

-- A condition after a value or a block ("key" "value" [$WIN32]) holds here.
local function isCondition(kind, word, bare)
  return kind == "text" and bare and find(word, "^%[.*%]$") ~= nil
end

-- The first block's keys and values as a table, or nil when the text holds
-- no block or breaks off (keys are taken in lower case unless preserveCase).
local function readKeyValues(text, withEscapes, preserveCase)
  local read = tokens(text, withEscapes)
  local kind, word = read()
  local function advance()
    local bare
    kind, word, bare = read()
    if isCondition(kind, word, bare) then
      kind, word = read()
    end
  end
  if kind ~= "text" then
    return nil
  end
  advance()
  if kind ~= "{" then
    return nil
  end
  local root = {}
  local open = {root}
  advance()
  while true do
    if kind == "}" then
      open[#open] = nil
      if #open == 0 then
        return root
      end
    elseif kind == "text" then
      local key = numberOf(preserveCase and word or word:lower())
      local block = open[#open]
      kind, word = read()
      if kind == "{" then
        local inner = {}
        block[key] = inner
        open[#open + 1] = inner
      elseif kind == "text" then
        block[key] = numberOf(word)
      else
        return nil
      end
    else
      return nil
    end
    advance()
  end
end

function util.KeyValuesToTable(text, withEscapes, preserveCase)
  return readKeyValues(needString(text, 1, "util.KeyValuesToTable"), withEscapes, preserveCase)
end

-- Written as the game writes them: a tab a level, a key and its value two
-- tabs apart, keys in order (numbers, then strings); a quote in text is
-- written \" (read back with escapes). Booleans are 1 and 0; values
-- key-values cannot hold (functions...) are left out (table.Sanitise keeps
-- vectors, angles, colours and booleans).
local function keyOrder(a, b)
  if type(a) ~= type(b) then
    return type(a) == "number"
  end
  return a < b
end

local function quoted(text)
  return '"' .. gsub(text, '"', '\\"') .. '"'
end

local function writeBlock(lines, t, depth, open)
  if open[t] then
    error("util.TableToKeyValues: the table holds itself (a cycle): key-values cannot write it", 0)
  end
  open[t] = true
  local indent = ("\t"):rep(depth)
  local keys = {}
  for k in pairs(t) do
    if type(k) == "string" or type(k) == "number" then
      keys[#keys + 1] = k
    end
  end
  table.sort(keys, keyOrder)
  for _, k in ipairs(keys) do
    local v = t[k]
    local key = quoted(type(k) == "number" and numberText(k) or k)
    if type(v) == "table" then
      lines[#lines + 1] = indent .. key
      lines[#lines + 1] = indent .. "{"
      writeBlock(lines, v, depth + 1, open)
      lines[#lines + 1] = indent .. "}"
    elseif type(v) == "boolean" then
      lines[#lines + 1] = indent .. key .. "\t\t" .. (v and '"1"' or '"0"')
    elseif type(v) == "number" then
      lines[#lines + 1] = indent .. key .. "\t\t" .. quoted(numberText(v))
    elseif type(v) == "string" then
      lines[#lines + 1] = indent .. key .. "\t\t" .. quoted(v)
    end
  end
  open[t] = nil
end

function util.TableToKeyValues(t, rootName)
  if type(t) ~= "table" then
    world.argumentError(1, "util.TableToKeyValues", "table", t)
  end
  rootName = rootName == nil and "TableToKeyValues" or
    needString(rootName, 2, "util.TableToKeyValues")
  local lines = {quoted(rootName), "{"}
  writeBlock(lines, t, 1, {})
  lines[#lines + 1] = "}"
  lines[#lines + 1] = ""
  return concat(lines, "\n")
end

-- ---- util.Stack(): a stack of values, its length at [0], its values at
-- [1] (the bottom) to [length] (the top).
local stack = {}
stack.__index = stack

function util.Stack()
  return setmetatable({[0] = 0}, stack)
end

function stack:Push(value)
  local length = self[0] + 1
  self[length] = value
  self[0] = length
end

-- count, 1 by default, checked against the length: a whole number no more
-- than it.
local function popCount(self, count)
  count = count or 1
  local length = self[0]
  if count > length or count < 0 or count % 1 ~= 0 then
    error(format("attempted to pop %s element%s in stack of length %d", tostring(count),
      count == 1 and "" or "s", length), 3)
  end
  return count, length
end

-- Takes count values off the top; returns the last one taken.
function stack:Pop(count)
  local length
  count, length = popCount(self, count)
  local last
  for i = length, length - count + 1, -1 do
    last = self[i]
    self[i] = nil
  end
  self[0] = length - count
  return last
end

-- Takes count values off the top; returns them, the top first.
function stack:PopMulti(count)
  local length
  count, length = popCount(self, count)
  local popped = {}
  for i = length, length - count + 1, -1 do
    popped[#popped + 1] = self[i]
    self[i] = nil
  end
  self[0] = length - count
  return popped
end

function stack:Top()
  local length = self[0]
  if length == 0 then
    return nil
  end
  return self[length]
end

function stack:Size()
  return self[0]
end

FORCE_STRING = 1
FORCE_NUMBER = 2
FORCE_BOOL = 3
FORCE_ANGLE = 4
FORCE_COLOR = 5
FORCE_VECTOR = 6

-- AccessorFunc(tab, key, name, force): tab:GetNAME() gives tab[key];
-- tab:SetNAME(v) stores v, made a string, number or boolean by force.
local forced = {
  [FORCE_STRING] = tostring,
  [FORCE_NUMBER] = tonumber,
  [FORCE_BOOL] = tobool,
}
function AccessorFunc(tab, key, name, force)
  if type(tab) ~= "table" then world.argumentError(1, "AccessorFunc", "table", tab) end
  name = world.needString(name, 3, "AccessorFunc")
  local convert = forced[force]
  tab["Get" .. name] = function(self) return self[key] end
  if convert ~= nil then
    tab["Set" .. name] = function(self, v) self[key] = convert(v) end
  else
    tab["Set" .. name] = function(self, v) self[key] = v end
  end
end
