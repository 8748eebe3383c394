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

-- The rest the game writes in Lua, and so raise what Lua raises on an
-- argument they cannot use.

-- The keys, the one of the largest value first (smallest first when
-- descending is set: the game's order, whatever the name says).
function table.SortByKey(t, descending)
  local keys = {}
  for k in pairs(t) do
    keys[#keys + 1] = k
  end
  if descending then
    table.sort(keys, function(a, b) return t[a] < t[b] end)
  else
    table.sort(keys, function(a, b) return t[a] > t[b] end)
  end
  return keys
end

-- In place by each entry's member, largest first unless ascending; entries
-- that are not tables or lack the member go last.
function table.SortByMember(t, member, ascending)
  local function value(entry)
    return type(entry) == "table" and entry[member] or nil
  end
  table.sort(t, function(a, b)
    local x, y = value(a), value(b)
    if x == nil then
      return false
    elseif y == nil then
      return true
    end
    if ascending then
      return x < y
    end
    return x > y
  end)
end

function table.SortDesc(t)
  table.sort(t, function(a, b) return a > b end)
end

-- The values as a sequence; with saveKeys each (a table) keeps its key as __key.
function table.ClearKeys(t, saveKeys)
  local values = {}
  for k, v in pairs(t) do
    if saveKeys then
      v.__key = k
    end
    values[#values + 1] = v
  end
  return values
end

-- {{Key = k, Value = v}, ...} as {k = v, ...}.
function table.CollapseKeyValue(t)
  local collapsed = {}
  for _, entry in pairs(t) do
    collapsed[entry.Key] = entry.Value
  end
  return collapsed
end

-- Appends value, to a new table when t is nil; returns the table.
function table.ForceInsert(t, value)
  t = t or {}
  t[#t + 1] = value
  return t
end

function table.Flip(t)
  local flipped = {}
  for k, v in pairs(t) do
    flipped[v] = k
  end
  return flipped
end

function table.KeysFromValue(t, value)
  local keys = {}
  for k, v in pairs(t) do
    if v == value then
      keys[#keys + 1] = k
    end
  end
  return keys
end

-- The value at key of each entry that has one.
function table.MemberValuesFromKey(t, key)
  local members = {}
  for _, entry in pairs(t) do
    members[#members + 1] = entry[key]
  end
  return members
end

-- A copy with every string key in lower case, nested tables' too.
function table.LowerKeyNames(t)
  local lowered = {}
  for k, v in pairs(t) do
    if type(v) == "table" then
      v = table.LowerKeyNames(v)
    end
    lowered[type(k) == "string" and k:lower() or k] = v
  end
  return lowered
end

function table.GetFirstKey(t)
  return (next(t))
end

function table.GetFirstValue(t)
  local _, v = next(t)
  return v
end

-- The last key pairs gives: #t for a sequence.
function table.GetLastKey(t)
  local last
  for k in pairs(t) do
    last = k
  end
  return last
end

function table.GetLastValue(t)
  local last = table.GetLastKey(t)
  if last == nil then
    return nil
  end
  return t[last]
end

-- The key of the largest value.
function table.GetWinningKey(t)
  local winner, highest = nil, -math.huge
  for k, v in pairs(t) do
    if v > highest then
      winner, highest = k, v
    end
  end
  return winner
end

-- In a sequence, the value after value (the first after the last), or the
-- first when value is not there.
function table.FindNext(t, value)
  local n = #t
  for i = 1, n do
    if t[i] == value then
      return t[i % n + 1]
    end
  end
  return t[1]
end

-- The value before value (the last before the first), or the last when
-- value is not there.
function table.FindPrev(t, value)
  local n = #t
  for i = 1, n do
    if t[i] == value then
      return t[(i - 2) % n + 1]
    end
  end
  return t[n]
end

-- The sequence in a random order, in place.
function table.Shuffle(t)
  for i = #t, 2, -1 do
    local j = math.random(i)
    t[i], t[j] = t[j], t[i]
  end
end

-- A copy util.TableToKeyValues can write: vectors, angles, colours and
-- booleans as tables marked with __type, which DeSanitise turns back; values
-- key-values cannot hold (functions...) are left out. A table met twice is
-- one copy.
local function sanitise(t, copies)
  local result = {}
  copies[t] = result
  for k, v in pairs(t) do
    if isvector(v) then
      result[k] = {__type = "Vector", x = v.x, y = v.y, z = v.z}
    elseif isangle(v) then
      result[k] = {__type = "Angle", p = v.p, y = v.y, r = v.r}
    elseif IsColor(v) then
      result[k] = {__type = "Color", r = v.r, g = v.g, b = v.b, a = v.a}
    elseif type(v) == "boolean" then
      result[k] = {__type = "Bool", tostring(v)}
    elseif type(v) == "table" then
      result[k] = copies[v] or sanitise(v, copies)
    elseif type(v) == "string" or type(v) == "number" then
      result[k] = v
    end
  end
  return result
end

function table.Sanitise(t)
  return sanitise(t, {})
end

local desanitised = {
  Vector = function(v) return Vector(tonumber(v.x), tonumber(v.y), tonumber(v.z)) end,
  Angle = function(v) return Angle(tonumber(v.p), tonumber(v.y), tonumber(v.r)) end,
  Color = function(v) return Color(v.r, v.g, v.b, v.a) end,
  Bool = function(v) return v[1] == "true" end,
}
local function desanitise(t, copies)
  local result = {}
  copies[t] = result
  for k, v in pairs(t) do
    if type(v) == "table" then
      local make = desanitised[v.__type]
      if make then
        result[k] = make(v)
      else
        result[k] = copies[v] or desanitise(v, copies)
      end
    else
      result[k] = v
    end
  end
  return result
end

function table.DeSanitise(t)
  return desanitise(t, {})
end

-- Lua code for the table: NAME={1,2,key=3,} (or without NAME), or with nice
-- one entry a line, indented with tabs. The sequence comes first, then the
-- other keys in order (numbers, booleans, strings); keys no code can name
-- (tables, functions) are left out. A table that holds itself is an error.
local keyRank = {number = 1, boolean = 2, string = 3}
local function keyOrder(a, b)
  local rankA, rankB = keyRank[type(a)], keyRank[type(b)]
  if rankA ~= rankB then
    return rankA < rankB
  elseif rankA == 2 then
    return not a and b
  end
  return a < b
end

local reserved = {}
for word in ("and break continue do else elseif end false for function goto if in local nil " ..
    "not or repeat return then true until while"):gmatch("%a+") do
  reserved[word] = true
end

local function keyCode(k)
  if type(k) == "string" then
    if k:find("^[%a_][%w_]*$") and not reserved[k] then
      return k
    end
    return "[" .. string.format("%q", k) .. "]"
  end
  return "[" .. tostring(k) .. "]"
end

local function numberCode(n)
  if n ~= n then
    return "0/0"
  elseif n == math.huge or n == -math.huge then
    return (n < 0 and "-" or "") .. "math.huge"
  end
  return tostring(n)
end

local tableCode
local function valueCode(v, nice, depth, open)
  local kind = type(v)
  if kind == "string" then
    return string.format("%q", v)
  elseif kind == "number" then
    return numberCode(v)
  elseif IsColor(v) then
    return string.format("Color(%s, %s, %s, %s)", numberCode(v.r), numberCode(v.g),
      numberCode(v.b), numberCode(v.a))
  elseif kind == "table" then
    return tableCode(v, nice, depth + 1, open)
  elseif isvector(v) then
    return string.format("Vector(%s, %s, %s)", numberCode(v.x), numberCode(v.y), numberCode(v.z))
  elseif isangle(v) then
    return string.format("Angle(%s, %s, %s)", numberCode(v.p), numberCode(v.y), numberCode(v.r))
  end
  return tostring(v)
end

function tableCode(t, nice, depth, open)
  if open[t] then
    error("table.ToString: the table holds itself (a cycle): no code can write it", 0)
  end
  open[t] = true
  local entries = {}
  local n = 0
  while t[n + 1] ~= nil do
    n = n + 1
    entries[n] = valueCode(t[n], nice, depth, open)
  end
  local keys = {}
  for k in pairs(t) do
    if keyRank[type(k)] and not (type(k) == "number" and k >= 1 and k <= n and k % 1 == 0) then
      keys[#keys + 1] = k
    end
  end
  table.sort(keys, keyOrder)
  local equals = nice and " = " or "="
  for _, k in ipairs(keys) do
    entries[#entries + 1] = keyCode(k) .. equals .. valueCode(t[k], nice, depth, open)
  end
  open[t] = nil
  if not nice then
    return "{" .. table.concat(entries, ",") .. (#entries > 0 and ",}" or "}")
  elseif #entries == 0 then
    return "{}"
  end
  local indent = "\n" .. ("\t"):rep(depth + 1)
  return "{" .. indent .. table.concat(entries, "," .. indent) .. ",\n" .. ("\t"):rep(depth) .. "}"
end

function table.ToString(t, name, nice)
  local code = tableCode(t, nice, 0, {})
  if name ~= nil then
    return name .. (nice and " = " or "=") .. code
  end
  return code
end

-- Iterators over a table's keys in an order: sorted by key, by value, by a
-- member of each value (descending when desc is true), or at random.
local function iterateIn(t, keys)
  local i = 0
  return function()
    i = i + 1
    local key = keys[i]
    if key ~= nil then return key, t[key] end
  end
end

local function keysOf(t, name)
  local keys = {}
  for key in pairs(needTable(t, 1, name)) do keys[#keys + 1] = key end
  return keys
end

-- The keys ordered by what valueOf gives of each.
local function sortedPairs(t, name, desc, valueOf)
  local keys = keysOf(t, name)
  table.sort(keys, function(x, y)
    if desc then return valueOf(x) > valueOf(y) end
    return valueOf(x) < valueOf(y)
  end)
  return iterateIn(t, keys)
end

function SortedPairs(t, desc)
  return sortedPairs(t, "SortedPairs", desc, function(key) return key end)
end

function SortedPairsByValue(t, desc)
  return sortedPairs(t, "SortedPairsByValue", desc, function(key) return t[key] end)
end

function SortedPairsByMemberValue(t, member, desc)
  return sortedPairs(t, "SortedPairsByMemberValue", desc, function(key) return t[key][member] end)
end

function RandomPairs(t)
  local keys = keysOf(t, "RandomPairs")
  for i = #keys, 2, -1 do
    local j = math.random(i)
    keys[i], keys[j] = keys[j], keys[i]
  end
  return iterateIn(t, keys)
end
