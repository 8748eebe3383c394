-- The game's additions to the table library.
local world = ...

local pairs, next, type = pairs, next, type

local function needTable(value, number, name)
  if type(value) ~= "table" then
    world.argumentError(number, name, "table", value)
  end
  return value
end

function table.Count(t)
  local count = 0
  for _ in pairs(needTable(t, 1, "table.Count")) do
    count = count + 1
  end
  return count
end

function table.HasValue(t, value)
  for _, v in pairs(needTable(t, 1, "table.HasValue")) do
    if v == value then
      return true
    end
  end
  return false
end

function table.KeyFromValue(t, value)
  for k, v in pairs(needTable(t, 1, "table.KeyFromValue")) do
    if v == value then
      return k
    end
  end
  return nil
end

-- The key the value had, or false: from a sequence the value is removed as
-- table.remove would, closing the gap.
function table.RemoveByValue(t, value)
  local key = table.KeyFromValue(needTable(t, 1, "table.RemoveByValue"), value)
  if key == nil then
    return false
  end
  if type(key) == "number" and key >= 1 and key <= #t and key % 1 == 0 then
    table.remove(t, key)
  else
    t[key] = nil
  end
  return key
end

function table.IsEmpty(t)
  return next(needTable(t, 1, "table.IsEmpty")) == nil
end

function table.Empty(t)
  for k in pairs(needTable(t, 1, "table.Empty")) do
    t[k] = nil
  end
end

function table.GetKeys(t)
  local keys = {}
  for k in pairs(needTable(t, 1, "table.GetKeys")) do
    keys[#keys + 1] = k
  end
  return keys
end

-- Keys 1 to n and nothing else.
function table.IsSequential(t)
  local count = 0
  for _ in pairs(needTable(t, 1, "table.IsSequential")) do
    count = count + 1
    if t[count] == nil then
      return false
    end
  end
  return true
end

-- A deep copy: nested tables copied once each (a table met twice, or a
-- cycle, is one copy met twice), metatables kept, vectors and angles copied.
local function copy(t, copies)
  local result = {}
  copies[t] = result
  for k, v in pairs(t) do
    if type(v) == "table" then
      result[k] = copies[v] or copy(v, copies)
    elseif isvector(v) then
      result[k] = Vector(v.x, v.y, v.z)
    elseif isangle(v) then
      result[k] = Angle(v.p, v.y, v.r)
    else
      result[k] = v
    end
  end
  return setmetatable(result, getmetatable(t))
end

function table.Copy(t, copies)
  return copy(needTable(t, 1, "table.Copy"), copies or {})
end

-- Deep, into dest: a key that is a table in both is merged, any other
-- value of source replaces dest's.
local function merge(dest, source, merging)
  merging[source] = true
  for k, v in pairs(source) do
    local existing = dest[k]
    if type(v) == "table" and type(existing) == "table" and not merging[v] and existing ~= v then
      merge(existing, v, merging)
    else
      dest[k] = v
    end
  end
  merging[source] = nil
  return dest
end

function table.Merge(dest, source)
  return merge(needTable(dest, 1, "table.Merge"), needTable(source, 2, "table.Merge"), {})
end

-- The values of source after dest's: its sequence in order, then the rest.
function table.Add(dest, source)
  needTable(dest, 1, "table.Add")
  needTable(source, 2, "table.Add")
  local count, n = #dest, #source
  local appended = {}
  for i = 1, n do
    appended[i] = source[i]
  end
  for k, v in pairs(source) do
    if type(k) ~= "number" or k < 1 or k > n or k % 1 ~= 0 then
      appended[#appended + 1] = v
    end
  end
  for i = 1, #appended do
    dest[count + i] = appended[i]
  end
  return dest
end

-- Fills the keys t lacks from base, and sets t.BaseClass to base.
function table.Inherit(t, base)
  needTable(t, 1, "table.Inherit")
  for k, v in pairs(needTable(base, 2, "table.Inherit")) do
    if t[k] == nil then
      t[k] = v
    end
  end
  t.BaseClass = base
  return t
end

function table.Reverse(t)
  local n = #needTable(t, 1, "table.Reverse")
  local reversed = {}
  for i = 1, n do
    reversed[i] = t[n + 1 - i]
  end
  return reversed
end

-- A value and its key, any of the table's with the same chance.
function table.Random(t)
  local count = table.Count(needTable(t, 1, "table.Random"))
  if count == 0 then
    return nil
  end
  local chosen = math.random(count)
  for k, v in pairs(t) do
    chosen = chosen - 1
    if chosen == 0 then
      return v, k
    end
  end
end
