-- The console's output: Msg, MsgN, MsgC and PrintTable, on standard output.
-- MsgC writes colours as terminal escapes when world.colourOutput says the
-- output takes them. Each call writes its text at once (a line at once for
-- PrintTable), which a console converts as a whole.
local world = ...

local tostring, select, write, concat = tostring, select, io.write, table.concat

local function texts(...)
  local parts = {}
  for i = 1, select("#", ...) do
    parts[i] = tostring((select(i, ...)))
  end
  return parts
end

function Msg(...)
  write(concat(texts(...)))
end

function MsgN(...)
  write(concat(texts(...)), "\n")
end

-- Colours only where the output is the terminal itself, not a file a
-- script set with io.output.
local function coloured()
  return world.colourOutput and io.output() == io.stdout
end

-- Each value after a colour is written in that colour, until the next one.
function MsgC(...)
  local colourOutput, changed, parts = coloured(), false, {}
  for i = 1, select("#", ...) do
    local value = select(i, ...)
    if IsColor(value) then
      if colourOutput then
        parts[#parts + 1] = string.format("\27[38;2;%d;%d;%dm", value.r, value.g, value.b)
      end
      changed = true
    else
      parts[#parts + 1] = tostring(value)
    end
  end
  if changed and colourOutput then
    parts[#parts + 1] = "\27[0m"
  end
  write(concat(parts))
end

-- Numbers first, in order, then every other key by its text.
local function keyOrder(a, b)
  local numberA, numberB = type(a) == "number", type(b) == "number"
  if numberA and numberB then
    return a < b
  elseif numberA ~= numberB then
    return numberA
  end
  return tostring(a) < tostring(b)
end

local function keyText(key)
  if type(key) == "string" then
    return '["' .. key .. '"]'
  end
  return "[" .. tostring(key) .. "]"
end

-- A table met again on the way down (a cycle) is written as a value.
local function printTable(t, indent, open)
  local keys = {}
  for key in pairs(t) do
    keys[#keys + 1] = key
  end
  table.sort(keys, keyOrder)
  open[t] = true
  local margin = string.rep("\t", indent)
  for _, key in ipairs(keys) do
    local value = t[key]
    if type(value) == "table" and not open[value] then
      write(margin, keyText(key), ":\n")
      printTable(value, indent + 2, open)
    else
      write(margin, keyText(key), "\t=\t", tostring(value), "\n")
    end
  end
  open[t] = nil
end

function PrintTable(t, indent)
  if type(t) ~= "table" then
    world.argumentError(1, "PrintTable", "table", t)
  end
  printTable(t, tonumber(indent) or 0, {})
end

-- ServerLog(text): the server's log line; a headless server's log is its console.
function ServerLog(text)
  text = world.needString(text, 1, "ServerLog")
  write(text)
end
