-- The type checks scripts use everywhere: is*, IsValid, tobool. (TypeID is
-- made on the C++ side: it reads a typed value's type byte.)
--
-- world.argumentError(number, name, expected, value) raises the engine's
-- argument error, "bad argument #N to 'NAME' (EXPECTED expected, got TYPE)",
-- at the place outside the world's own libraries that called into them;
-- world.needNumber(value, number, name) gives the value as a number (a
-- string that reads as one too) or raises that error; world.needString
-- the value as a string (a number as its text).
-- world.raise(message) raises message at the place outside the world's
-- libraries that called into them.
local world = ...

local type = type

function isstring(v) return type(v) == "string" end
function isnumber(v) return type(v) == "number" end
function isbool(v) return type(v) == "boolean" end
function istable(v) return type(v) == "table" end
function isfunction(v) return type(v) == "function" end

-- Indexing a value without an __index (a number, a bare userdata) would be
-- an error: IsValid of one is false.
local function indexable(v)
  if type(v) == "table" then
    return true
  end
  local meta = getmetatable(v)
  return meta ~= nil and (type(meta) ~= "table" or meta.__index ~= nil)
end

function IsValid(v)
  if not indexable(v) then
    return false
  end
  local isValid = v.IsValid
  if isValid == nil then
    return false
  end
  return isValid(v) and true or false
end

local falseValues = {[0] = true, ["0"] = true, ["false"] = true, [""] = true}
function tobool(v)
  if v == nil or v == false then
    return false
  end
  return not falseValues[v]
end

-- The first caller that is not one of the world's chunks: the script's line.
local function callerLevel()
  local level = 3
  while true do
    local info = debug.getinfo(level, "S")
    if info == nil or info.source:sub(1, 7) ~= "@world/" then
      return level - 1
    end
    level = level + 1
  end
end

function world.argumentError(number, name, expected, value)
  error(string.format("bad argument #%d to '%s' (%s expected, got %s)", number, name, expected,
    type(value)), callerLevel())
end

function world.needNumber(value, number, name)
  local n = tonumber(value)
  if n == nil then
    world.argumentError(number, name, "number", value)
  end
  return n
end

function world.needString(value, number, name)
  local kind = type(value)
  if kind == "string" then
    return value
  elseif kind == "number" then
    return tostring(value)
  end
  world.argumentError(number, name, "string", value)
end

-- As argumentError, for the game's native functions written here (the
-- methods of its types): named as the caller called it, and, called as a
-- method (v:Add(x)), the value it is called on not counted, as the
-- engine's luaL_argerror names and counts. methodArgumentProblem raises
-- the same error with a message of its own in the parentheses.
function world.methodArgumentProblem(number, name, message)
  local level = callerLevel()
  local info = debug.getinfo(level - 1, "n")
  name = info ~= nil and info.name or name
  if info ~= nil and info.namewhat == "method" then
    number = number - 1
    if number == 0 then
      error(string.format("calling '%s' on bad self (%s)", name, message), level)
    end
  end
  error(string.format("bad argument #%d to '%s' (%s)", number, name, message), level)
end

function world.methodArgumentError(number, name, expected, value)
  world.methodArgumentProblem(number, name, string.format("%s expected, got %s", expected,
    type(value)))
end

function world.raise(message)
  error(message, callerLevel())
end

function world.methodNeedNumber(value, number, name)
  local n = tonumber(value)
  if n == nil then
    world.methodArgumentError(number, name, "number", value)
  end
  return n
end
