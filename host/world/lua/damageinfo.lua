-- DamageInfo(): the record of a hit (TYPE_DAMAGEINFO), with a getter and a
-- setter for each of its fields, and the DMG_ constants, the bits of its
-- damage type, with the game's values. Its methods are native in the game
-- and check their arguments: amounts are floats there, the type, the
-- custom value and the ammo type whole numbers, the positions and the force
-- Vectors (kept as copies), the attacker, the inflictor and the weapon
-- entities (NULL until they are set).
local world = ...

local band = bit.band
local floor, ceil = math.floor, math.ceil
local toFloat, needNumber = world.toFloat, world.methodNeedNumber
local methodArgumentError = world.methodArgumentError
local vector = world.vectorFloats
local newVector = Vector

DMG_GENERIC = 0
DMG_CRUSH = 1
DMG_BULLET = 2
DMG_SLASH = 4
DMG_BURN = 8
DMG_VEHICLE = 16
DMG_FALL = 32
DMG_BLAST = 64
DMG_CLUB = 128
DMG_SHOCK = 256
DMG_SONIC = 512
DMG_ENERGYBEAM = 1024
DMG_PREVENT_PHYSICS_FORCE = 2048
DMG_NEVERGIB = 4096
DMG_ALWAYSGIB = 8192
DMG_DROWN = 16384
DMG_PARALYZE = 32768
DMG_NERVEGAS = 65536
DMG_POISON = 131072
DMG_RADIATION = 262144
DMG_DROWNRECOVER = 524288
DMG_ACID = 1048576
DMG_SLOWBURN = 2097152
DMG_REMOVENORAGDOLL = 4194304
DMG_PHYSGUN = 8388608
DMG_PLASMA = 16777216
DMG_AIRBOAT = 33554432
DMG_DISSOLVE = 67108864
DMG_BLAST_SURFACE = 134217728
DMG_DIRECT = 268435456
DMG_BUCKSHOT = 536870912
DMG_SNIPER = 1073741824
DMG_MISSILEDEFENSE = 2147483648

local newDamageInfo = world.typedValueMaker("DamageInfo")
local meta = FindMetaTable("DamageInfo")
-- The game registers it under its class's name too.
debug.getregistry().CTakeDamageInfo = meta
meta.__index = meta

-- Each DamageInfo's fields, by the value. Fields that are entities hold
-- nil until set: they read as the NULL of the time.
local records = setmetatable({}, {__mode = "k"})

local function fresh()
  return {Damage = 0, BaseDamage = 0, MaxDamage = 0, DamageBonus = 0, DamageType = 0,
    DamageCustom = 0, AmmoType = -1, DamagePosition = newVector(), ReportedPosition = newVector(),
    DamageForce = newVector()}
end

function DamageInfo()
  local value = newDamageInfo()
  records[value] = fresh()
  return value
end

-- The fields of self; a DamageInfo a module made starts as DamageInfo()'s.
local function fieldsOf(self, name)
  local fields = records[self]
  if fields == nil then
    if TypeID(self) ~= TYPE_DAMAGEINFO then
      methodArgumentError(1, name, "DamageInfo", self)
    end
    fields = fresh()
    records[self] = fields
  end
  return fields
end

local function wholeNumber(n)
  return n < 0 and ceil(n) or floor(n)
end

-- What a setter keeps of its argument, or the argument error.
local kinds = {
  float = function(value, name) return toFloat(needNumber(value, 2, name)) end,
  integer = function(value, name) return wholeNumber(needNumber(value, 2, name)) end,
  Vector = function(value, name)
    vector(value, 2, name)
    return newVector(value)
  end,
  Entity = function(value, name)
    if TypeID(value) ~= TYPE_ENTITY then
      methodArgumentError(2, name, "Entity", value)
    end
    return value
  end,
}

local fields = {
  Damage = "float", BaseDamage = "float", MaxDamage = "float", DamageBonus = "float",
  DamageType = "integer", DamageCustom = "integer", AmmoType = "integer",
  DamagePosition = "Vector", ReportedPosition = "Vector", DamageForce = "Vector",
  Attacker = "Entity", Inflictor = "Entity", Weapon = "Entity",
}

for field, kind in pairs(fields) do
  local getter, setter, keep = "Get" .. field, "Set" .. field, kinds[kind]
  if kind == "Vector" then
    meta[getter] = function(self)
      return newVector(fieldsOf(self, getter)[field])
    end
  elseif kind == "Entity" then
    meta[getter] = function(self)
      local value = fieldsOf(self, getter)[field]
      if value == nil then
        return NULL
      end
      return value
    end
  else
    meta[getter] = function(self)
      return fieldsOf(self, getter)[field]
    end
  end
  meta[setter] = function(self, value)
    fieldsOf(self, setter)[field] = keep(value, setter)
  end
end

function meta:AddDamage(amount)
  local record = fieldsOf(self, "AddDamage")
  record.Damage = toFloat(record.Damage + needNumber(amount, 2, "AddDamage"))
end

function meta:SubtractDamage(amount)
  local record = fieldsOf(self, "SubtractDamage")
  record.Damage = toFloat(record.Damage - needNumber(amount, 2, "SubtractDamage"))
end

function meta:ScaleDamage(scale)
  local record = fieldsOf(self, "ScaleDamage")
  record.Damage = toFloat(record.Damage * needNumber(scale, 2, "ScaleDamage"))
end

-- Whether the damage type has any of the bits.
function meta:IsDamageType(bits)
  local record = fieldsOf(self, "IsDamageType")
  return band(record.DamageType, needNumber(bits, 2, "IsDamageType")) ~= 0
end

function meta:IsBulletDamage()
  return band(fieldsOf(self, "IsBulletDamage").DamageType, DMG_BULLET) ~= 0
end

function meta:IsExplosionDamage()
  return band(fieldsOf(self, "IsExplosionDamage").DamageType, DMG_BLAST) ~= 0
end

function meta:IsFallDamage()
  return band(fieldsOf(self, "IsFallDamage").DamageType, DMG_FALL) ~= 0
end
