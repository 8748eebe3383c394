-- The Entity type: every entity is one typed value (TYPE_ENTITY) for its
-- whole life, so == and table keys hold, with a table of its own that its
-- fields live in; NULL, the entity that is not there; the world at index 0;
-- an entity's life (made, spawned, thinking, removed at the end of the
-- frame, its index given again later) and its state. Kinds of entity
-- (Player, Weapon, ...) have metatables of their own that fall back to this
-- one's; see world.defineEntityType.
--
-- Entries made here in the world table:
--   world.createEntity(class, options)  a new entity, valid at once, and its
--        record; OnEntityCreated has run for it. options (all may be nil):
--        make   the maker of its value (world.defineEntityType's; Entity's)
--        index  the index it takes (a player's slot); else the next free
--               one above game.MaxPlayers()
--        scripted  the scripted class's table, for lookups after its own
--        kind   a table of what differs for its kind: describe(ent, record)
--               for tostring, refusesDamage(ent, record, dmg) true when it
--               takes none (a player's god mode), damaged(ent, record, dmg)
--               after its health dropped, removing(ent, record) when it is
--               marked
--   world.defineEntityType(name) a metatable for a kind of entity, its values
--        TYPE_ENTITY, falling back to Entity's, and the maker of its values
--   world.entityRecord(ent)     the record of an entity that exists (marked
--        for deletion too), or nil
--   world.liveEntity(ent, name) the same, or the error of method name:
--        NULL's, a removed entity's, or an argument error when ent is none
--   world.entitiesByIndex       index -> entity, for the entities that exist
--   world.entityRecords         entity -> its record (world.entityRecord)
--   world.entitiesByClass       class in lower case -> {entity = true}, and
--   world.classCounts           class in lower case -> how many; a record's
--        classKey is its class in lower case
--   world.classAt, world.markedAt  index -> the classKey of the entity there,
--        and true when it is marked for deletion: a pass over all entities
--        reads these rather than each record
--   world.entityCount()         the entities that exist, marked ones among
--        them, and those marked; world.highestIndex() the highest index given
--   world.entitiesChanged()     a number that changes whenever an entity is
--        made or deleted
--   world.freePlayerIndex()     the lowest player slot (1 to MaxPlayers) free
--   world.refreshThinking(ent)  looks again whether a scripted entity thinks
--   world.runEntityThinks()     each tick: the Think of each entity due
--   world.runEntityInputs()     each tick: the inputs Fire queued that are due
--   world.deleteRemovedEntities()  the end of a frame: the entities removed
--        are gone, their indices free
-- An entity's physics methods are in physobj.lua, its networked variables
-- in networked.lua, the ents library in ents.lua.
local world = ...

local protectedCall, callReported = world.protectedCall, world.callReported
local methodArgumentError, raise = world.methodArgumentError, world.raise
local CurTime = CurTime
local rawequal, type, tonumber, tostring, pairs, next = rawequal, type, tonumber, tostring, pairs, next
local sin, cos, atan2, sqrt, rad, deg = math.sin, math.cos, math.atan2, math.sqrt, math.rad, math.deg
local band, bor, bnot, tobit = bit.band, bit.bor, bit.bnot, bit.tobit

local newEntity = world.typedValueMaker("Entity")
local meta = FindMetaTable("Entity")

local records = {}  -- entity -> its record, from its creation to its deletion
-- A removed entity -> its text as it was, for the errors of its methods.
local gone = setmetatable({}, {__mode = "k"})
local byIndex = {}
local byClass, classCounts = {}, {}
local count, markedCount, highest, changes = 0, 0, 0, 0
world.entitiesByIndex, world.entitiesByClass, world.classCounts = byIndex, byClass, classCounts
world.entityRecords = records
local classAt, markedAt = {}, {}
world.classAt, world.markedAt = classAt, markedAt
function world.entityCount() return count, markedCount end
function world.highestIndex() return highest end
function world.entitiesChanged() return changes end
function world.entityRecord(ent) return records[ent] end

-- What a record holds until it is set: the state of a new entity.
local defaults = {
  x = 0, y = 0, z = 0, pitch = 0, yaw = 0, roll = 0, vx = 0, vy = 0, vz = 0,
  minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0,
  model = "", name = "", material = "", health = 0, maxHealth = 0, skin = 0,
  noDraw = false, solid = 0, moveType = 0, collisionGroup = 0, renderMode = 0,
  eflags = 0, effects = 0, flags = 0, solidFlags = 0, modelScale = 1, gravity = 0,
  nextThink = 0, marked = false, spawned = false,
}
local recordMeta = {__index = defaults}

---------------------------------------------------------------------------
-- Errors: NULL's as the game words it; a removed entity's names the method.

local function textOf(ent, r)
  local kind = r.kind
  if kind and kind.describe then return kind.describe(ent, r) end
  return ("%s [%d][%s]"):format(getmetatable(ent).MetaName, r.index, r.class)
end

local function dead(ent, name)
  if TypeID(ent) ~= TYPE_ENTITY then methodArgumentError(1, name, "Entity", ent) end
  local was = gone[ent]
  if was then
    raise(("Tried to use a NULL entity! (%s on %s, which was removed)"):format(name, was))
  end
  raise("Tried to use a NULL entity!")
end

local function live(ent, name)
  local r = records[ent]
  if r == nil then dead(ent, name) end
  return r
end
world.liveEntity = live

-- The checks of a method's arguments number them after self, as a call
-- with a colon does.
local function needNumber(value, number, name)
  local n = tonumber(value)
  if n == nil then methodArgumentError(number + 1, name, "number", value) end
  return n
end

local function needString(value, number, name)
  local kind = type(value)
  if kind == "string" then return value end
  if kind == "number" then return tostring(value) end
  methodArgumentError(number + 1, name, "string", value)
end

local function needVector(value, number, name)
  if not isvector(value) then methodArgumentError(number + 1, name, "Vector", value) end
  return value
end

local function needAngle(value, number, name)
  if not isangle(value) then methodArgumentError(number + 1, name, "Angle", value) end
  return value
end

-- An entity argument that may be nil or NULL (none): the entity, or nil.
local function optionalEntity(value, number, name)
  if value == nil then return nil end
  if TypeID(value) ~= TYPE_ENTITY then methodArgumentError(number + 1, name, "Entity", value) end
  if records[value] == nil then return nil end
  return value
end

-- A whole number as the engine's ints keep it: the fraction dropped.
local function whole(n)
  return tobit(n >= 0 and math.floor(n) or math.ceil(n))
end

---------------------------------------------------------------------------
-- The type: lookups in the entity's own table, then its scripted class,
-- then the metatable (and the one it falls back to).

local function makeIndex(own, parent)
  return function(ent, key)
    local r = records[ent]
    if r ~= nil then
      local v = r.table[key]
      if v ~= nil then return v end
      local class = r.scripted
      if class ~= nil then
        v = class[key]
        if v ~= nil then return v end
      end
    end
    local v = own[key]
    if v == nil and parent ~= nil then return parent[key] end
    return v
  end
end

local function newIndex(ent, key, value)
  local r = records[ent]
  if r == nil then dead(ent, "__newindex") end
  r.table[key] = value
  if key == "Think" and r.scripted ~= nil then world.refreshThinking(ent) end
end

-- Called only for two values that are not the same: all that are not
-- there (NULL, removed entities) are one.
local function equal(a, b)
  return records[a] == nil and records[b] == nil
end

local function describe(ent)
  local r = records[ent]
  if r == nil then return "[NULL Entity]" end
  return textOf(ent, r)
end

local function concat(a, b)
  return tostring(a) .. tostring(b)
end

local function fillType(own, parent)
  own.__index = makeIndex(own, parent)
  own.__newindex = newIndex
  own.__eq = equal
  own.__tostring = describe
  own.__concat = concat
end
fillType(meta)

function world.defineEntityType(name)
  local maker = world.typedValueMaker(name, TYPE_ENTITY)
  local own = FindMetaTable(name)
  fillType(own, meta)
  return own, maker
end

-- The kinds the game gives a type of their own, by class or scripted type.
local kindMakers = {}
for _, kind in ipairs({"NPC", "Vehicle", "Weapon", "NextBot"}) do
  local own, maker = world.defineEntityType(kind)
  own["Is" .. kind] = function() return true end
  kindMakers[kind] = maker
end

-- The maker of a class's values: NPC for npc_ classes and scripted "ai",
-- NextBot for scripted "nextbot", Vehicle for prop_vehicle_, Weapon for
-- weapon_ and scripted weapons; else Entity.
function world.entityMaker(class, scriptedType)
  if scriptedType == "ai" then return kindMakers.NPC end
  if scriptedType == "nextbot" then return kindMakers.NextBot end
  if scriptedType == "weapon" then return kindMakers.Weapon end
  local lower = class:lower()
  if lower:sub(1, 4) == "npc_" then return kindMakers.NPC end
  if lower:sub(1, 13) == "prop_vehicle_" then return kindMakers.Vehicle end
  if lower:sub(1, 7) == "weapon_" then return kindMakers.Weapon end
  return newEntity
end

---------------------------------------------------------------------------
-- Indices. A player takes the lowest free slot from 1 to MaxPlayers; any
-- other entity the lowest free index above them that was freed at least a
-- second of game time ago (or in the server's first two seconds), as the
-- engine reuses its slots, else one never given.

local firstIndex            -- game.MaxPlayers() + 1, read when first needed
local nextNew               -- the lowest index never given
local ready, readyCount = {}, 0                -- free indices to give, a min-heap
local cooling, coolFirst, coolLast = {}, 1, 0  -- {index, time freed}, oldest first
local kFreeTime = 1

local function pushReady(index)
  readyCount = readyCount + 1
  local slot = readyCount
  while slot > 1 do
    local parent = (slot - slot % 2) / 2
    if ready[parent] <= index then break end
    ready[slot] = ready[parent]
    slot = parent
  end
  ready[slot] = index
end

local function popReady()
  local top, last = ready[1], ready[readyCount]
  ready[readyCount] = nil
  readyCount = readyCount - 1
  local slot = 1
  while true do
    local child = 2 * slot
    if child > readyCount then break end
    if child < readyCount and ready[child + 1] < ready[child] then child = child + 1 end
    if last <= ready[child] then break end
    ready[slot] = ready[child]
    slot = child
  end
  if readyCount > 0 then ready[slot] = last end
  return top
end

local function allocateIndex()
  if firstIndex == nil then
    firstIndex = game.MaxPlayers() + 1
    nextNew = firstIndex
  end
  local now = CurTime()
  while coolFirst <= coolLast and now - cooling[coolFirst][2] >= kFreeTime do
    pushReady(cooling[coolFirst][1])
    cooling[coolFirst] = nil
    coolFirst = coolFirst + 1
  end
  if readyCount > 0 then return popReady() end
  nextNew = nextNew + 1
  return nextNew - 1
end

local function freeIndex(index)
  if firstIndex == nil or index < firstIndex then return end
  local now = CurTime()
  if now < 2 then
    pushReady(index)
  else
    coolLast = coolLast + 1
    cooling[coolLast] = {index, now}
  end
end

function world.freePlayerIndex()
  for index = 1, game.MaxPlayers() do
    if byIndex[index] == nil then return index end
  end
end

---------------------------------------------------------------------------
-- Creation.

local creations = 0

local function addToClass(ent, key)
  local members = byClass[key]
  if members == nil then
    members = {}
    byClass[key] = members
    classCounts[key] = 0
  end
  members[ent] = true
  classCounts[key] = classCounts[key] + 1
end

-- A scripted class's tables are each entity's own copy, as the game gives
-- every entity a copy of its class. levels: the class's table, then its
-- bases'.
local function copyClassTables(t, levels)
  local seen = {}
  for _, level in ipairs(levels) do
    for key, value in pairs(level) do
      if seen[key] == nil then
        seen[key] = true
        if type(value) == "table" and key ~= "BaseClass" and t[key] == nil then
          t[key] = table.Copy(value)
        end
      end
    end
  end
end

local function add(ent, index, r)
  records[ent] = r
  byIndex[index] = ent
  if index > highest then highest = index end
  r.classKey = r.class:lower()
  classAt[index] = r.classKey
  addToClass(ent, r.classKey)
  count = count + 1
  changes = changes + 1
end

function world.createEntity(class, options)
  options = options or {}
  local ent = (options.make or newEntity)()
  local index = options.index or allocateIndex()
  creations = creations + 1
  local r = setmetatable({index = index, class = class, table = {}, created = CurTime(),
    creation = creations, kind = options.kind, scripted = options.scripted}, recordMeta)
  add(ent, index, r)
  local scripted = options.scripted
  if scripted ~= nil then
    copyClassTables(r.table, world.scriptedLevels(class))
    local setup = ent.SetupDataTables
    if type(setup) == "function" then
      ent:InstallDataTable()
      protectedCall(setup, ent)
    end
  end
  protectedCall(hook.Run, "OnEntityCreated", ent)
  return ent, r
end

-- The world: index 0, there from the start, never valid, never removed.
local worldEntity = newEntity()
add(worldEntity, 0, setmetatable({index = 0, class = "worldspawn", table = {},
  created = 0, creation = 0}, recordMeta))
game = game or {}
function game.GetWorld() return worldEntity end

-- NULL has no record: every method that needs an entity refuses it.
NULL = newEntity()

function isentity(v) return TypeID(v) == TYPE_ENTITY end
IsEntity = isentity

function Entity(index)
  local i = tonumber(index)
  if i == nil then world.argumentError(1, "Entity", "number", index) end
  return byIndex[whole(i)] or NULL
end

---------------------------------------------------------------------------
-- What an entity is.

function meta:IsValid()
  local r = records[self]
  return r ~= nil and r.index ~= 0
end

function meta:IsWorld()
  local r = records[self]
  return r ~= nil and r.index == 0
end

-- Each kind's type answers yes to its own question; asking NULL answers
-- no, as asking IsValid does.
function meta:IsPlayer() return false end
function meta:IsNPC() return false end
function meta:IsVehicle() return false end
function meta:IsWeapon() return false end
function meta:IsNextBot() return false end
function meta:IsRagdoll()
  local r = records[self]
  return r ~= nil and r.class == "prop_ragdoll"
end

function meta:EntIndex()
  local r = records[self]
  return r and r.index or 0
end

function meta:GetClass() return live(self, "GetClass").class end

function meta:IsScripted() return live(self, "IsScripted").scripted ~= nil end

function meta:GetCreationTime() return live(self, "GetCreationTime").created end

function meta:GetCreationID() return live(self, "GetCreationID").creation end

function meta:MapCreationID()
  live(self, "MapCreationID")
  return -1
end

function meta:CreatedByMap()
  return live(self, "CreatedByMap").index == 0
end

function meta:GetTable() return live(self, "GetTable").table end

function meta:SetTable(t)
  local r = live(self, "SetTable")
  if type(t) ~= "table" then methodArgumentError(2, "SetTable", "table", t) end
  r.table = t
end

function meta:GetVar(key, default)
  local v = live(self, "GetVar").table[key]
  if v == nil then return default end
  return v
end

function meta:SetVar(key, value)
  live(self, "SetVar").table[key] = value
end

---------------------------------------------------------------------------
-- Rotations: an angle's matrix has the forward, left and up vectors as its
-- columns, as the engine builds it (pitch down positive, yaw from +x towards
-- +y). A matrix is nine numbers, row by row.

local function matrixOf(pitch, yaw, roll)
  local sp, cp = sin(rad(pitch)), cos(rad(pitch))
  local sy, cy = sin(rad(yaw)), cos(rad(yaw))
  local sr, cr = sin(rad(roll)), cos(rad(roll))
  return cp * cy, sp * sr * cy - cr * sy, sp * cr * cy + sr * sy,
    cp * sy, sp * sr * sy + cr * cy, sp * cr * sy - sr * cy,
    -sp, sr * cp, cr * cp
end

local function anglesOf(m11, m12, m13, m21, m22, m23, m31, m32, m33)
  local flat = sqrt(m11 * m11 + m21 * m21)
  if flat > 0.001 then
    return deg(atan2(-m31, flat)), deg(atan2(m21, m11)), deg(atan2(m32, m33))
  end
  return deg(atan2(-m31, flat)), deg(atan2(-m12, m22)), 0
end

-- The angles of the matrix of the first angles (its transpose when
-- transposed) times that of the second.
local function combine(transposed, p1, y1, r1, p2, y2, r2)
  local a11, a12, a13, a21, a22, a23, a31, a32, a33 = matrixOf(p1, y1, r1)
  if transposed then
    a12, a21, a13, a31, a23, a32 = a21, a12, a31, a13, a32, a23
  end
  local b11, b12, b13, b21, b22, b23, b31, b32, b33 = matrixOf(p2, y2, r2)
  return anglesOf(a11 * b11 + a12 * b21 + a13 * b31, a11 * b12 + a12 * b22 + a13 * b32,
    a11 * b13 + a12 * b23 + a13 * b33,
    a21 * b11 + a22 * b21 + a23 * b31, a21 * b12 + a22 * b22 + a23 * b32,
    a21 * b13 + a22 * b23 + a23 * b33,
    a31 * b11 + a32 * b21 + a33 * b31, a31 * b12 + a32 * b22 + a33 * b32,
    a31 * b13 + a32 * b23 + a33 * b33)
end

-- The world position and angles of a record, through its parents.
local function placement(r)
  local parent = r.parent
  if parent == nil then return r.x, r.y, r.z, r.pitch, r.yaw, r.roll end
  local x, y, z, p, yw, rl = placement(records[parent])
  local m11, m12, m13, m21, m22, m23, m31, m32, m33 = matrixOf(p, yw, rl)
  local lx, ly, lz = r.x, r.y, r.z
  return x + m11 * lx + m12 * ly + m13 * lz, y + m21 * lx + m22 * ly + m23 * lz,
    z + m31 * lx + m32 * ly + m33 * lz, combine(false, p, yw, rl, r.pitch, r.yaw, r.roll)
end

-- A world position and angles as the record's own, relative to its parent.
local function place(r, x, y, z, p, yw, rl)
  local parent = r.parent
  if parent ~= nil then
    local px, py, pz, pp, pyw, prl = placement(records[parent])
    local m11, m12, m13, m21, m22, m23, m31, m32, m33 = matrixOf(pp, pyw, prl)
    local dx, dy, dz = x - px, y - py, z - pz
    x, y, z = m11 * dx + m21 * dy + m31 * dz, m12 * dx + m22 * dy + m32 * dz,
      m13 * dx + m23 * dy + m33 * dz
    p, yw, rl = combine(true, pp, pyw, prl, p, yw, rl)
  end
  r.x, r.y, r.z, r.pitch, r.yaw, r.roll = x, y, z, p, yw, rl
end

---------------------------------------------------------------------------
-- Position, angles, velocity and the frame around the entity.

function meta:GetPos()
  local x, y, z = placement(live(self, "GetPos"))
  return Vector(x, y, z)
end

function meta:SetPos(v)
  local r = live(self, "SetPos")
  needVector(v, 1, "SetPos")
  local _, _, _, p, yw, rl = placement(r)
  place(r, v.x, v.y, v.z, p, yw, rl)
end

function meta:GetAngles()
  local _, _, _, p, yw, rl = placement(live(self, "GetAngles"))
  return Angle(p, yw, rl)
end

function meta:SetAngles(a)
  local r = live(self, "SetAngles")
  needAngle(a, 1, "SetAngles")
  local x, y, z = placement(r)
  place(r, x, y, z, a.p, a.y, a.r)
end

function meta:GetLocalPos()
  local r = live(self, "GetLocalPos")
  return Vector(r.x, r.y, r.z)
end

function meta:SetLocalPos(v)
  local r = live(self, "SetLocalPos")
  needVector(v, 1, "SetLocalPos")
  r.x, r.y, r.z = v.x, v.y, v.z
end

function meta:GetLocalAngles()
  local r = live(self, "GetLocalAngles")
  return Angle(r.pitch, r.yaw, r.roll)
end

function meta:SetLocalAngles(a)
  local r = live(self, "SetLocalAngles")
  needAngle(a, 1, "SetLocalAngles")
  r.pitch, r.yaw, r.roll = a.p, a.y, a.r
end

function meta:GetVelocity()
  local r = live(self, "GetVelocity")
  return Vector(r.vx, r.vy, r.vz)
end

function meta:SetVelocity(v)
  local r = live(self, "SetVelocity")
  needVector(v, 1, "SetVelocity")
  r.vx, r.vy, r.vz = v.x, v.y, v.z
end

local function axis(column, name)
  return function(self)
    local _, _, _, p, yw, rl = placement(live(self, name))
    local m11, m12, m13, m21, m22, m23, m31, m32, m33 = matrixOf(p, yw, rl)
    if column == 1 then return Vector(m11, m21, m31) end
    if column == 2 then return Vector(-m12, -m22, -m32) end
    return Vector(m13, m23, m33)
  end
end
meta.GetForward = axis(1, "GetForward")
meta.GetRight = axis(2, "GetRight")
meta.GetUp = axis(3, "GetUp")

function meta:LocalToWorld(v)
  local x, y, z, p, yw, rl = placement(live(self, "LocalToWorld"))
  needVector(v, 1, "LocalToWorld")
  local m11, m12, m13, m21, m22, m23, m31, m32, m33 = matrixOf(p, yw, rl)
  local lx, ly, lz = v.x, v.y, v.z
  return Vector(x + m11 * lx + m12 * ly + m13 * lz, y + m21 * lx + m22 * ly + m23 * lz,
    z + m31 * lx + m32 * ly + m33 * lz)
end

function meta:WorldToLocal(v)
  local x, y, z, p, yw, rl = placement(live(self, "WorldToLocal"))
  needVector(v, 1, "WorldToLocal")
  local m11, m12, m13, m21, m22, m23, m31, m32, m33 = matrixOf(p, yw, rl)
  local dx, dy, dz = v.x - x, v.y - y, v.z - z
  return Vector(m11 * dx + m21 * dy + m31 * dz, m12 * dx + m22 * dy + m32 * dz,
    m13 * dx + m23 * dy + m33 * dz)
end

function meta:LocalToWorldAngles(a)
  local _, _, _, p, yw, rl = placement(live(self, "LocalToWorldAngles"))
  needAngle(a, 1, "LocalToWorldAngles")
  return Angle(combine(false, p, yw, rl, a.p, a.y, a.r))
end

function meta:WorldToLocalAngles(a)
  local _, _, _, p, yw, rl = placement(live(self, "WorldToLocalAngles"))
  needAngle(a, 1, "WorldToLocalAngles")
  return Angle(combine(true, p, yw, rl, a.p, a.y, a.r))
end

-- The angles that turn from onto to, applied to the entity's.
function meta:AlignAngles(from, to)
  local _, _, _, p, yw, rl = placement(live(self, "AlignAngles"))
  needAngle(from, 1, "AlignAngles")
  needAngle(to, 2, "AlignAngles")
  local tp, ty, tr = combine(true, from.p, from.y, from.r, p, yw, rl)
  return Angle(combine(false, to.p, to.y, to.r, tp, ty, tr))
end

-- With no model the entity's box is its bounds alone: zero unless set.
function meta:OBBMins()
  local r = live(self, "OBBMins")
  return Vector(r.minX, r.minY, r.minZ)
end

function meta:OBBMaxs()
  local r = live(self, "OBBMaxs")
  return Vector(r.maxX, r.maxY, r.maxZ)
end

function meta:OBBCenter()
  local r = live(self, "OBBCenter")
  return Vector((r.minX + r.maxX) / 2, (r.minY + r.maxY) / 2, (r.minZ + r.maxZ) / 2)
end

function meta:GetCollisionBounds()
  local r = live(self, "GetCollisionBounds")
  return Vector(r.minX, r.minY, r.minZ), Vector(r.maxX, r.maxY, r.maxZ)
end

function meta:SetCollisionBounds(mins, maxs)
  local r = live(self, "SetCollisionBounds")
  needVector(mins, 1, "SetCollisionBounds")
  needVector(maxs, 2, "SetCollisionBounds")
  r.minX, r.minY, r.minZ = math.min(mins.x, maxs.x), math.min(mins.y, maxs.y), math.min(mins.z, maxs.z)
  r.maxX, r.maxY, r.maxZ = math.max(mins.x, maxs.x), math.max(mins.y, maxs.y), math.max(mins.z, maxs.z)
end

local function centre(self, name)
  local r = live(self, name)
  return self:LocalToWorld(Vector((r.minX + r.maxX) / 2, (r.minY + r.maxY) / 2,
    (r.minZ + r.maxZ) / 2))
end
function meta:WorldSpaceCenter() return centre(self, "WorldSpaceCenter") end
function meta:BodyTarget(origin)
  if origin ~= nil then needVector(origin, 1, "BodyTarget") end
  return centre(self, "BodyTarget")
end
function meta:EyePos() return centre(self, "EyePos") end
function meta:EyeAngles()
  local _, _, _, p, yw, rl = placement(live(self, "EyeAngles"))
  return Angle(p, yw, rl)
end

---------------------------------------------------------------------------
-- The rest of an entity's state, each with its getter and setter.

local function numberState(field, getter, setter, convert)
  meta[getter] = function(self) return live(self, getter)[field] end
  meta[setter] = function(self, value)
    local r = live(self, setter)
    local n = needNumber(value, 1, setter)
    r[field] = convert and convert(n) or n
  end
end
numberState("health", "Health", "SetHealth", whole)
numberState("maxHealth", "GetMaxHealth", "SetMaxHealth", whole)
numberState("skin", "GetSkin", "SetSkin", whole)
numberState("solid", "GetSolid", "SetSolid", whole)
numberState("moveType", "GetMoveType", "SetMoveType", whole)
numberState("collisionGroup", "GetCollisionGroup", "SetCollisionGroup", whole)
numberState("renderMode", "GetRenderMode", "SetRenderMode", whole)
numberState("gravity", "GetGravity", "SetGravity")
meta.GetHealth = meta.Health

local function stringState(field, getter, setter, after)
  meta[getter] = function(self) return live(self, getter)[field] end
  meta[setter] = function(self, value)
    local r = live(self, setter)
    r[field] = needString(value, 1, setter)
    if after then after(self, r) end
  end
end
stringState("name", "GetName", "SetName")
stringState("material", "GetMaterial", "SetMaterial")
-- A physics class has its physics object once it has a model.
stringState("model", "GetModel", "SetModel", function(self, r)
  if r.model ~= "" then world.modelPhysics(self, r) end
end)

function meta:SetModelScale(scale)
  live(self, "SetModelScale").modelScale = needNumber(scale, 1, "SetModelScale")
end
function meta:GetModelScale() return live(self, "GetModelScale").modelScale end

function meta:SkinCount()
  live(self, "SkinCount")
  return 1
end

function meta:GetNoDraw() return live(self, "GetNoDraw").noDraw end
function meta:SetNoDraw(value) live(self, "SetNoDraw").noDraw = value and true or false end

function meta:GetColor()
  local c = live(self, "GetColor").colour
  if c == nil then return Color(255, 255, 255, 255) end
  return Color(c[1], c[2], c[3], c[4])
end

local function byte(value, number)
  local n = needNumber(value or 255, number, "SetColor")
  return math.min(math.max(whole(n), 0), 255)
end

function meta:SetColor(c)
  local r = live(self, "SetColor")
  if type(c) ~= "table" then methodArgumentError(2, "SetColor", "table", c) end
  r.colour = {byte(c.r, 1), byte(c.g, 1), byte(c.b, 1), byte(c.a, 1)}
end

-- An entity held: none once it has been removed.
local function entityState(field, getter, setter)
  meta[getter] = function(self)
    local held = live(self, getter)[field]
    if held == nil or records[held] == nil then return NULL end
    return held
  end
  meta[setter] = function(self, value)
    live(self, setter)[field] = optionalEntity(value, 1, setter)
  end
end
entityState("owner", "GetOwner", "SetOwner")
entityState("creator", "GetCreator", "SetCreator")

function meta:GetParent()
  local parent = live(self, "GetParent").parent
  return parent or NULL
end

-- The children of a record's entity: {child = true}, or nil.
local function unlinkParent(ent, r)
  local parent = r.parent
  if parent == nil then return end
  local siblings = records[parent].children
  siblings[ent] = nil
  if next(siblings) == nil then records[parent].children = nil end
  r.parent = nil
end

-- Keeps the child where it is in the world.
function meta:SetParent(parent)
  local r = live(self, "SetParent")
  parent = optionalEntity(parent, 1, "SetParent")
  if parent ~= nil and records[parent].index == 0 then parent = nil end
  if parent == r.parent then return end
  local ancestor = parent
  while ancestor ~= nil do
    if rawequal(ancestor, self) then
      raise(("SetParent: %s would be its own parent"):format(textOf(self, r)))
    end
    ancestor = records[ancestor].parent
  end
  local x, y, z, p, yw, rl = placement(r)
  unlinkParent(self, r)
  if parent ~= nil then
    local pr = records[parent]
    pr.children = pr.children or {}
    pr.children[self] = true
    r.parent = parent
  end
  place(r, x, y, z, p, yw, rl)
end

function meta:GetChildren()
  local children, list = live(self, "GetChildren").children, {}
  if children ~= nil then
    for child in pairs(children) do list[#list + 1] = child end
    table.sort(list, function(a, b) return records[a].index < records[b].index end)
  end
  return list
end

---------------------------------------------------------------------------
-- Flags: bit fields with the game's constants.

EFL_KILLME = 1
EFL_DORMANT = 2
EFL_NOCLIP_ACTIVE = 4
EFL_SETTING_UP_BONES = 8
EFL_KEEP_ON_RECREATE_ENTITIES = 16
EFL_HAS_PLAYER_CHILD = 16
EFL_DIRTY_SHADOWUPDATE = 32
EFL_NOTIFY = 64
EFL_FORCE_CHECK_TRANSMIT = 128
EFL_BOT_FROZEN = 256
EFL_SERVER_ONLY = 512
EFL_NO_AUTO_EDICT_ATTACH = 1024
EFL_DIRTY_ABSTRANSFORM = 2048
EFL_DIRTY_ABSVELOCITY = 4096
EFL_DIRTY_ABSANGVELOCITY = 8192
EFL_DIRTY_SURROUNDING_COLLISION_BOUNDS = 16384
EFL_DIRTY_SPATIAL_PARTITION = 32768
EFL_IN_SKYBOX = 131072
EFL_USE_PARTITION_WHEN_NOT_SOLID = 262144
EFL_TOUCHING_FLUID = 524288
EFL_IS_BEING_LIFTED_BY_BARNACLE = 1048576
EFL_NO_ROTORWASH_PUSH = 2097152
EFL_NO_THINK_FUNCTION = 4194304
EFL_NO_GAME_PHYSICS_SIMULATION = 8388608
EFL_CHECK_UNTOUCH = 16777216
EFL_DONTBLOCKLOS = 33554432
EFL_DONTWALKON = 67108864
EFL_NO_DISSOLVE = 134217728
EFL_NO_MEGAPHYSCANNON_RAGDOLL = 268435456
EFL_NO_WATER_VELOCITY_CHANGE = 536870912
EFL_NO_PHYSCANNON_INTERACTION = 1073741824
EFL_NO_DAMAGE_FORCES = -2147483648

EF_BONEMERGE = 1
EF_BRIGHTLIGHT = 2
EF_DIMLIGHT = 4
EF_NOINTERP = 8
EF_NOSHADOW = 16
EF_NODRAW = 32
EF_NORECEIVESHADOW = 64
EF_BONEMERGE_FASTCULL = 128
EF_ITEM_BLINK = 256
EF_PARENT_ANIMATES = 512
EF_FOLLOWBONE = 1024

FL_ONGROUND = 1
FL_DUCKING = 2
FL_ANIMDUCKING = 4
FL_WATERJUMP = 8
FL_ONTRAIN = 16
FL_INRAIN = 32
FL_FROZEN = 64
FL_ATCONTROLS = 128
FL_CLIENT = 256
FL_FAKECLIENT = 512
FL_INWATER = 1024
FL_FLY = 2048
FL_SWIM = 4096
FL_CONVEYOR = 8192
FL_NPC = 16384
FL_GODMODE = 32768
FL_NOTARGET = 65536
FL_AIMTARGET = 131072
FL_PARTIALGROUND = 262144
FL_STATICPROP = 524288
FL_GRAPHED = 1048576
FL_GRENADE = 2097152
FL_STEPMOVEMENT = 4194304
FL_DONTTOUCH = 8388608
FL_BASEVELOCITY = 16777216
FL_WORLDBRUSH = 33554432
FL_OBJECT = 67108864
FL_KILLME = 134217728
FL_ONFIRE = 268435456
FL_DISSOLVING = 536870912
FL_TRANSRAGDOLL = 1073741824
FL_UNBLOCKABLE_BY_PLAYER = -2147483648

FSOLID_CUSTOMRAYTEST = 1
FSOLID_CUSTOMBOXTEST = 2
FSOLID_NOT_SOLID = 4
FSOLID_TRIGGER = 8
FSOLID_NOT_STANDABLE = 16
FSOLID_VOLUME_CONTENTS = 32
FSOLID_FORCE_WORLD_ALIGNED = 64
FSOLID_USE_TRIGGER_BOUNDS = 128
FSOLID_ROOT_PARENT_ALIGNED = 256
FSOLID_TRIGGER_TOUCH_DEBRIS = 512
FSOLID_MAX_BITS = 10

SOLID_NONE = 0
SOLID_BSP = 1
SOLID_BBOX = 2
SOLID_OBB = 3
SOLID_OBB_YAW = 4
SOLID_CUSTOM = 5
SOLID_VPHYSICS = 6

MOVETYPE_NONE = 0
MOVETYPE_ISOMETRIC = 1
MOVETYPE_WALK = 2
MOVETYPE_STEP = 3
MOVETYPE_FLY = 4
MOVETYPE_FLYGRAVITY = 5
MOVETYPE_VPHYSICS = 6
MOVETYPE_PUSH = 7
MOVETYPE_NOCLIP = 8
MOVETYPE_LADDER = 9
MOVETYPE_OBSERVER = 10
MOVETYPE_CUSTOM = 11

COLLISION_GROUP_NONE = 0
COLLISION_GROUP_DEBRIS = 1
COLLISION_GROUP_DEBRIS_TRIGGER = 2
COLLISION_GROUP_INTERACTIVE_DEBRIS = 3
COLLISION_GROUP_INTERACTIVE = 4
COLLISION_GROUP_PLAYER = 5
COLLISION_GROUP_BREAKABLE_GLASS = 6
COLLISION_GROUP_VEHICLE = 7
COLLISION_GROUP_PLAYER_MOVEMENT = 8
COLLISION_GROUP_NPC = 9
COLLISION_GROUP_IN_VEHICLE = 10
COLLISION_GROUP_WEAPON = 11
COLLISION_GROUP_VEHICLE_CLIP = 12
COLLISION_GROUP_PROJECTILE = 13
COLLISION_GROUP_DOOR_BLOCKER = 14
COLLISION_GROUP_PASSABLE_DOOR = 15
COLLISION_GROUP_DISSOLVING = 16
COLLISION_GROUP_PUSHAWAY = 17
COLLISION_GROUP_NPC_ACTOR = 18
COLLISION_GROUP_NPC_SCRIPTED = 19
COLLISION_GROUP_WORLD = 20
LAST_SHARED_COLLISION_GROUP = 21

RENDERMODE_NORMAL = 0
RENDERMODE_TRANSCOLOR = 1
RENDERMODE_TRANSTEXTURE = 2
RENDERMODE_GLOW = 3
RENDERMODE_TRANSALPHA = 4
RENDERMODE_TRANSADD = 5
RENDERMODE_ENVIROMENTAL = 6
RENDERMODE_TRANSADDFRAMEBLEND = 7
RENDERMODE_TRANSALPHADD = 8
RENDERMODE_WORLDGLOW = 9
RENDERMODE_NONE = 10

-- Add, Remove, IsSet, Get and Set over one field.
local function flagSet(field, add, remove, isSet, get, set)
  meta[add] = function(self, bits)
    local r = live(self, add)
    r[field] = bor(r[field], needNumber(bits, 1, add))
  end
  meta[remove] = function(self, bits)
    local r = live(self, remove)
    r[field] = band(r[field], bnot(needNumber(bits, 1, remove)))
  end
  if isSet then
    meta[isSet] = function(self, bits)
      local r = live(self, isSet)
      local n = needNumber(bits, 1, isSet)
      return band(r[field], n) == tobit(n)
    end
  end
  meta[get] = function(self) return live(self, get)[field] end
  if set then
    meta[set] = function(self, bits) live(self, set)[field] = tobit(needNumber(bits, 1, set)) end
  end
end
flagSet("eflags", "AddEFlags", "RemoveEFlags", "IsEFlagSet", "GetEFlags")
flagSet("effects", "AddEffects", "RemoveEffects", "IsEffectActive", "GetEffects", "SetEffects")
flagSet("flags", "AddFlags", "RemoveFlags", "IsFlagSet", "GetFlags")
flagSet("solidFlags", "AddSolidFlags", "RemoveSolidFlags", nil, "GetSolidFlags", "SetSolidFlags")

function meta:IsOnGround() return band(live(self, "IsOnGround").flags, FL_ONGROUND) ~= 0 end

function meta:IsOnFire() return band(live(self, "IsOnFire").flags, FL_ONFIRE) ~= 0 end

---------------------------------------------------------------------------
-- Spawning and thinking. Only scripted entities run a Lua Think: the
-- thinkers are a list of their own, so a tick costs what the entities that
-- think cost, whatever the number of the others. The list keeps the order
-- they started thinking in; one that stops is dropped on the next pass.

local thinkers, thinkerCount = {}, 0

-- The Think the game runs: the entity's own table's, else its class's.
local function thinkOf(r)
  local think = r.table.Think
  if think == nil then think = r.scripted.Think end
  if type(think) == "function" then return think end
end

function world.refreshThinking(ent)
  local r = records[ent]
  if r == nil then return end
  r.thinks = r.spawned and r.scripted ~= nil and thinkOf(r) ~= nil
  if r.thinks and not r.listed then
    r.listed = true
    thinkerCount = thinkerCount + 1
    thinkers[thinkerCount] = ent
  end
end

function meta:Spawn()
  local r = live(self, "Spawn")
  if r.spawned then return end
  r.spawned = true
  if r.scripted ~= nil then
    local initialize = self.Initialize
    if type(initialize) == "function" then protectedCall(initialize, self) end
  end
  if records[self] == r then world.refreshThinking(self) end
end

function meta:Activate()
  live(self, "Activate")
end

-- Within Think with true returned: when it runs next. Elsewhere: the next.
function meta:NextThink(time)
  live(self, "NextThink").nextThink = needNumber(time, 1, "NextThink")
end

-- One pass over the thinkers that were there when it began, compacting the
-- list as it goes; it runs in one protected call, and after an error
-- (reported) goes on from the next thinker in another.
local passing, kept, at, now, current = 0, 0, 1, 0, nil

local function thinkPass()
  while at <= passing do
    local ent = thinkers[at]
    at = at + 1
    local r = records[ent]
    if r ~= nil and r.thinks then
      kept = kept + 1
      thinkers[kept] = ent
      if not r.marked and r.nextThink <= now then
        local think = thinkOf(r)
        current = r
        -- Unless it returns true, it thinks again on the next frame.
        if think ~= nil and think(ent) ~= true then r.nextThink = 0 end
      end
    elseif r ~= nil then
      r.listed = false
    end
  end
end

function world.runEntityThinks()
  now = CurTime()
  passing, kept, at = thinkerCount, 0, 1
  while at <= passing do
    -- One whose Think raised thinks again on the next frame.
    if not callReported(thinkPass) then current.nextThink = 0 end
  end
  -- Those that started thinking during the pass start on the next.
  for i = passing + 1, thinkerCount do
    kept = kept + 1
    thinkers[kept] = thinkers[i]
  end
  for i = kept + 1, thinkerCount do thinkers[i] = nil end
  thinkerCount = kept
end

---------------------------------------------------------------------------
-- Inputs: Fire queues one for its time, Input takes it now. The scripted
-- class's AcceptInput may take it; Kill and KillHierarchy remove.

local inputs = {}

local function acceptInput(ent, name, activator, caller, value)
  if records[ent] == nil then return false end
  local ok, blocked = callReported(hook.Run, "AcceptInput", ent, name, activator, caller, value)
  if ok and blocked == true then return true end
  local accept = ent.AcceptInput
  if type(accept) == "function" then
    local done, taken = callReported(accept, ent, name, activator, caller, value)
    if done and taken then return true end
  end
  local lower = name:lower()
  if lower == "kill" then
    ent:Remove()
  elseif lower == "killhierarchy" then
    for _, child in ipairs(ent:GetChildren()) do acceptInput(child, name, activator, caller, value) end
    ent:Remove()
  else
    return false
  end
  return true
end

function meta:Input(name, activator, caller, value)
  live(self, "Input")
  name = needString(name, 1, "Input")
  return acceptInput(self, name, optionalEntity(activator, 2, "Input") or NULL,
    optionalEntity(caller, 3, "Input") or NULL, value)
end

function meta:Fire(name, value, delay, activator, caller)
  live(self, "Fire")
  inputs[#inputs + 1] = {
    ent = self, name = needString(name, 1, "Fire"), value = value ~= nil and tostring(value) or "",
    due = CurTime() + (delay ~= nil and needNumber(delay, 3, "Fire") or 0),
    activator = optionalEntity(activator, 4, "Fire") or NULL,
    caller = optionalEntity(caller, 5, "Fire") or NULL,
  }
end

function world.runEntityInputs()
  if #inputs == 0 then return end
  local now, due, waiting = CurTime(), {}, {}
  for _, input in ipairs(inputs) do
    if input.due <= now then due[#due + 1] = input else waiting[#waiting + 1] = input end
  end
  inputs = waiting
  for _, input in ipairs(due) do
    protectedCall(acceptInput, input.ent, input.name, input.activator, input.caller, input.value)
  end
end

function meta:Use(activator, caller, useType, value)
  live(self, "Use")
  local use = self.Use
  if type(use) == "function" and use ~= meta.Use then
    protectedCall(use, self, optionalEntity(activator, 1, "Use") or NULL,
      optionalEntity(caller, 2, "Use") or NULL, tonumber(useType) or 0, tonumber(value) or 0)
  end
end

function meta:SetUseType(useType)
  live(self, "SetUseType").useType = whole(needNumber(useType, 1, "SetUseType"))
end

function meta:SetKeyValue(key, value)
  local r = live(self, "SetKeyValue")
  key, value = needString(key, 1, "SetKeyValue"), needString(value, 2, "SetKeyValue")
  local ok, taken = callReported(hook.Run, "EntityKeyValue", self, key, value)
  if ok and taken ~= nil then value = tostring(taken) end
  r.keyValues = r.keyValues or {}
  r.keyValues[key] = value
  local keyValue = self.KeyValue
  if r.scripted ~= nil and type(keyValue) == "function" then protectedCall(keyValue, self, key, value) end
  local lower = key:lower()
  if lower == "targetname" then r.name = value
  elseif lower == "model" then self:SetModel(value)
  end
end

function meta:GetKeyValues()
  local kept, copy = live(self, "GetKeyValues").keyValues, {}
  if kept then for k, v in pairs(kept) do copy[k] = v end end
  return copy
end

-- No sound is played: there is no one to hear it.
function meta:EmitSound(name)
  live(self, "EmitSound")
  needString(name, 1, "EmitSound")
end

function meta:StopSound(name)
  live(self, "StopSound")
  needString(name, 1, "StopSound")
end

---------------------------------------------------------------------------
-- Removal. Remove marks the entity and runs, at once, its class's OnRemove,
-- its CallOnRemove functions and the EntityRemoved hook (each error
-- reported, the rest run); it stays valid to the end of the frame, when it
-- is deleted: no longer valid, NULL from Entity(i), its index free.

local marked, markedLast = {}, 0

local function runRemoveCallbacks(ent, r)
  local onRemove = ent.OnRemove
  if r.scripted ~= nil and type(onRemove) == "function" then protectedCall(onRemove, ent) end
  local callbacks = r.onRemove
  if callbacks ~= nil then
    for _, name in ipairs(callbacks.order) do
      local callback = callbacks[name]
      if callback ~= nil then
        protectedCall(callback[1], ent, unpack(callback, 2, callback.n))
      end
    end
  end
  protectedCall(hook.Run, "EntityRemoved", ent)
  if r.removeWith ~= nil then
    for other in pairs(r.removeWith) do
      if records[other] ~= nil then other:Remove() end
    end
  end
end

local function mark(ent, r)
  if r.marked then return end
  r.marked = true
  markedAt[r.index] = true
  r.eflags = bor(r.eflags, EFL_KILLME)
  markedCount = markedCount + 1
  markedLast = markedLast + 1
  marked[markedLast] = ent
  local kind = r.kind
  if kind and kind.removing then kind.removing(ent, r) end
  runRemoveCallbacks(ent, r)
end

function meta:Remove()
  local r = live(self, "Remove")
  if r.index == 0 then raise("Remove: the world (Entity [0][worldspawn]) cannot be removed") end
  mark(self, r)
end

function meta:IsMarkedForDeletion() return live(self, "IsMarkedForDeletion").marked end

-- CallOnRemove(name, func, ...): func(ent, ...) when it is removed; the
-- same name again replaces it.
function meta:CallOnRemove(name, func, ...)
  local r = live(self, "CallOnRemove")
  name = needString(name, 1, "CallOnRemove")
  if type(func) ~= "function" then methodArgumentError(3, "CallOnRemove", "function", func) end
  local callbacks = r.onRemove
  if callbacks == nil then
    callbacks = {order = {}}
    r.onRemove = callbacks
  end
  if callbacks[name] == nil then callbacks.order[#callbacks.order + 1] = name end
  callbacks[name] = {func, n = select("#", ...) + 1, ...}
end

function meta:RemoveCallOnRemove(name)
  local callbacks = live(self, "RemoveCallOnRemove").onRemove
  name = needString(name, 1, "RemoveCallOnRemove")
  if callbacks ~= nil and callbacks[name] ~= nil then
    callbacks[name] = nil
    for i, kept in ipairs(callbacks.order) do
      if kept == name then table.remove(callbacks.order, i) break end
    end
  end
end

function meta:DeleteOnRemove(other)
  local r = live(self, "DeleteOnRemove")
  other = optionalEntity(other, 1, "DeleteOnRemove")
  if other == nil then return end
  r.removeWith = r.removeWith or {}
  r.removeWith[other] = true
end

function meta:DontDeleteOnRemove(other)
  local r = live(self, "DontDeleteOnRemove")
  other = optionalEntity(other, 1, "DontDeleteOnRemove")
  if other ~= nil and r.removeWith ~= nil then r.removeWith[other] = nil end
end

-- The entity is gone: what held it lets go, its children stay where they are.
local function delete(ent, r)
  if r.children ~= nil then
    for child in pairs(r.children) do child:SetParent(nil) end
  end
  unlinkParent(ent, r)
  if r.physics ~= nil then world.destroyPhysics(r.physics) end
  records[ent] = nil
  gone[ent] = textOf(ent, r)
  byIndex[r.index] = nil
  classAt[r.index], markedAt[r.index] = nil, nil
  byClass[r.classKey][ent] = nil
  classCounts[r.classKey] = classCounts[r.classKey] - 1
  world.networkedVars[ent] = nil
  count = count - 1
  markedCount = markedCount - 1
  changes = changes + 1
  freeIndex(r.index)
end

function world.deleteRemovedEntities()
  local i = 1
  while i <= markedLast do
    local ent = marked[i]
    local r = records[ent]
    if r ~= nil then delete(ent, r) end
    marked[i] = nil
    i = i + 1
  end
  markedLast = 0
  while highest > 0 and byIndex[highest] == nil do highest = highest - 1 end
end

function SafeRemoveEntity(ent)
  if IsValid(ent) and not ent:IsPlayer() then ent:Remove() end
end

function SafeRemoveEntityDelayed(ent, delay)
  if not IsValid(ent) or ent:IsPlayer() then return end
  timer.Simple(world.needNumber(delay, 2, "SafeRemoveEntityDelayed"), function()
    SafeRemoveEntity(ent)
  end)
end

---------------------------------------------------------------------------
-- Damage: EntityTakeDamage may block it (true); a scripted class's
-- OnTakeDamage then takes it; else an entity with health loses it and, at
-- none left, is killed (removed, or for a kind what that kind does).

local function takeDamage(ent, r, dmg)
  local ok, blocked = callReported(hook.Run, "EntityTakeDamage", ent, dmg)
  local took = false
  if not (ok and blocked == true) and records[ent] == r and not r.marked then
    local onTakeDamage = ent.OnTakeDamage
    if r.scripted ~= nil and type(onTakeDamage) == "function" then
      protectedCall(onTakeDamage, ent, dmg)
      took = true
    elseif r.health > 0 and not (r.kind and r.kind.refusesDamage and r.kind.refusesDamage(ent, r, dmg)) then
      r.health = whole(r.health - dmg:GetDamage())
      took = true
      local kind = r.kind
      if kind and kind.damaged then
        kind.damaged(ent, r, dmg)
      elseif r.health <= 0 then
        local attacker, inflictor = dmg:GetAttacker(), dmg:GetInflictor()
        world.gameEvent("entity_killed", {entindex_killed = r.index,
          entindex_attacker = IsValid(attacker) and attacker:EntIndex() or 0,
          entindex_inflictor = IsValid(inflictor) and inflictor:EntIndex() or 0,
          damagebits = dmg:GetDamageType()})
        mark(ent, r)
      end
    end
  end
  protectedCall(hook.Run, "PostEntityTakeDamage", ent, dmg, took)
end

function meta:TakeDamage(amount, attacker, inflictor)
  local r = live(self, "TakeDamage")
  local dmg = DamageInfo()
  dmg:SetDamage(needNumber(amount, 1, "TakeDamage"))
  dmg:SetAttacker(optionalEntity(attacker, 2, "TakeDamage") or NULL)
  dmg:SetInflictor(optionalEntity(inflictor, 3, "TakeDamage") or NULL)
  dmg:SetDamageType(DMG_GENERIC)
  takeDamage(self, r, dmg)
end

function meta:TakeDamageInfo(dmg)
  local r = live(self, "TakeDamageInfo")
  if TypeID(dmg) ~= TYPE_DAMAGEINFO then methodArgumentError(2, "TakeDamageInfo", "DamageInfo", dmg) end
  takeDamage(self, r, dmg)
end
