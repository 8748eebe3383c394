-- ents: making entities and finding them. With no map, no models and no
-- collision boxes, an entity is found in space by its position alone; the
-- world is found by its class, never in space. Entities marked for deletion
-- are left out of every find, as the game leaves them out; GetAll and
-- Iterator list them to the end of their frame.
local world = ...

local byIndex, byClass, classCounts = world.entitiesByIndex, world.entitiesByClass, world.classCounts
local records = world.entityRecords
local classAt, markedAt = world.classAt, world.markedAt
local needString, needNumber = world.needString, world.needNumber
local sort, concat = table.sort, table.concat

ents = {}

-- Any class makes an entity (there is no list of the engine's own classes);
-- a scripted class makes one with its table.
if world.server then
  function ents.Create(class)
    class = needString(class, 1, "ents.Create")
    local scripted, name, scriptedType = world.scriptedClass(class)
    class = name or class
    return (world.createEntity(class, {make = world.entityMaker(class, scriptedType),
      scripted = scripted}))
  end
end

-- Every entity that exists, the world first, in the order of their indices.
function ents.GetAll()
  local all, n = {}, 0
  for index = 0, world.highestIndex() do
    local ent = byIndex[index]
    if ent ~= nil then
      n = n + 1
      all[n] = ent
    end
  end
  return all
end

-- ents.Iterator(): for i, ent in ents.Iterator(); the list it goes through
-- is made again only when entities have been made or deleted.
local iterated, iteratedAt = {}, -1
local function step(list, i)
  i = i + 1
  local ent = list[i]
  if ent ~= nil then return i, ent end
end

function ents.Iterator()
  local changes = world.entitiesChanged()
  if changes ~= iteratedAt then
    iterated, iteratedAt = ents.GetAll(), changes
  end
  return step, iterated, 0
end

function ents.GetCount(includeMarked)
  local all, marked = world.entityCount()
  if includeMarked then return all end
  return all - marked
end

function ents.GetEdictCount()
  return (world.entityCount())
end

function ents.GetByIndex(index)
  return byIndex[needNumber(index, 1, "ents.GetByIndex")] or NULL
end

-- No map: no entity was made by one.
function ents.GetMapCreatedEntity()
  return NULL
end

-- A name with * in it: a pattern where * is any text, without regard to case.
local function wildcard(text)
  if not text:find("*", 1, true) then return nil end
  local parts = {}
  for part in (text:lower() .. "*"):gmatch("([^*]*)%*") do parts[#parts + 1] = part:gsub("%W", "%%%0") end
  return "^" .. concat(parts, ".*") .. "$"
end

-- The entities that exist and are not marked, the world among them, that
-- keep takes, in the order of their indices.
local function scan(keep)
  local list, n = {}, 0
  for index = 0, world.highestIndex() do
    local ent = byIndex[index]
    if ent ~= nil then
      local r = records[ent]
      if not r.marked and keep(ent, r) then
        n = n + 1
        list[n] = ent
      end
    end
  end
  return list
end

-- The members of a class few among many, by their indices sorted.
local function fewInOrder(members, keep)
  local indices, n = {}, 0
  for ent in pairs(members) do
    local r = records[ent]
    if not r.marked and (keep == nil or keep(ent, r)) then
      n = n + 1
      indices[n] = r.index
    end
  end
  sort(indices)
  local list = {}
  for i = 1, n do list[i] = byIndex[indices[i]] end
  return list
end

-- The entities not marked whose class key takes, by index.
local function scanClasses(takes, keep)
  local list, n = {}, 0
  for index = 0, world.highestIndex() do
    if takes[classAt[index]] and not markedAt[index] then
      local ent = byIndex[index]
      if keep == nil or keep(ent, records[ent]) then
        n = n + 1
        list[n] = ent
      end
    end
  end
  return list
end

-- A class's members: from its own set when they are few of all, else by
-- going through all in order, which costs less than sorting many.
local function findByClass(class, keep)
  local key = class:lower()
  local pattern = wildcard(key)
  if pattern == nil then
    local members = byClass[key]
    if members == nil then return {} end
    if classCounts[key] * 16 < world.highestIndex() then return fewInOrder(members, keep) end
    return scanClasses({[key] = true}, keep)
  end
  local takes = {}
  for name in pairs(byClass) do takes[name] = name:find(pattern) ~= nil end
  return scanClasses(takes, keep)
end

function ents.FindByClass(class)
  return findByClass(needString(class, 1, "ents.FindByClass"))
end

function ents.FindByClassAndParent(class, parent)
  class = needString(class, 1, "ents.FindByClassAndParent")
  if TypeID(parent) ~= TYPE_ENTITY then
    world.argumentError(2, "ents.FindByClassAndParent", "Entity", parent)
  end
  local found = findByClass(class, function(_, r) return rawequal(r.parent, parent) end)
  if #found == 0 then return nil end
  return found
end

-- The same, the world aside.
local function findAll(keep)
  return scan(function(ent, r) return r.index ~= 0 and keep(ent, r) end)
end

local function matcher(text)
  local pattern = wildcard(text)
  if pattern then return function(value) return value:lower():find(pattern) ~= nil end end
  local lower = text:lower()
  return function(value) return value:lower() == lower end
end

function ents.FindByName(name)
  local matches = matcher(needString(name, 1, "ents.FindByName"))
  return findAll(function(_, r) return r.name ~= "" and matches(r.name) end)
end

function ents.FindByModel(model)
  local matches = matcher(needString(model, 1, "ents.FindByModel"))
  return findAll(function(_, r) return r.model ~= "" and matches(r.model) end)
end

local function needVector(value, number, name)
  if not isvector(value) then world.argumentError(number, name, "Vector", value) end
  return value
end

function ents.FindInSphere(origin, radius)
  needVector(origin, 1, "ents.FindInSphere")
  local reach = needNumber(radius, 2, "ents.FindInSphere")
  local ox, oy, oz, reach2 = origin.x, origin.y, origin.z, reach * reach
  return findAll(function(ent)
    local at = ent:GetPos()
    local dx, dy, dz = at.x - ox, at.y - oy, at.z - oz
    return dx * dx + dy * dy + dz * dz <= reach2
  end)
end

-- The box's faces count as inside; its corners may come in either order.
function ents.FindInBox(mins, maxs)
  needVector(mins, 1, "ents.FindInBox")
  needVector(maxs, 2, "ents.FindInBox")
  local x1, x2 = math.min(mins.x, maxs.x), math.max(mins.x, maxs.x)
  local y1, y2 = math.min(mins.y, maxs.y), math.max(mins.y, maxs.y)
  local z1, z2 = math.min(mins.z, maxs.z), math.max(mins.z, maxs.z)
  return findAll(function(ent)
    local at = ent:GetPos()
    return at.x >= x1 and at.x <= x2 and at.y >= y1 and at.y <= y2 and at.z >= z1 and at.z <= z2
  end)
end

-- Inside the cone from origin along normal (a unit vector) up to range,
-- within the angle whose cosine is given.
function ents.FindInCone(origin, normal, range, cosine)
  needVector(origin, 1, "ents.FindInCone")
  needVector(normal, 2, "ents.FindInCone")
  local reach = needNumber(range, 3, "ents.FindInCone")
  local least = needNumber(cosine, 4, "ents.FindInCone")
  local ox, oy, oz = origin.x, origin.y, origin.z
  return findAll(function(ent)
    local at = ent:GetPos()
    local dx, dy, dz = at.x - ox, at.y - oy, at.z - oz
    local length = math.sqrt(dx * dx + dy * dy + dz * dz)
    if length > reach then return false end
    if length == 0 then return true end
    return (dx * normal.x + dy * normal.y + dz * normal.z) / length >= least
  end)
end

-- No map divides the world: every entity is in every PVS.
function ents.FindInPVS(viewPoint)
  if TypeID(viewPoint) ~= TYPE_ENTITY then needVector(viewPoint, 1, "ents.FindInPVS") end
  return findAll(function() return true end)
end
