-- EffectData(): the description of an effect (TYPE_EFFECTDATA), a getter
-- and a setter for each field, and util.Effect, which a server sends to the
-- clients that see it: here no one.
local world = ...

local methodArgumentError, needNumber = world.methodArgumentError, world.methodNeedNumber

local newEffectData = world.typedValueMaker("CEffectData", TYPE_EFFECTDATA)
local meta = FindMetaTable("CEffectData")
meta.__index = meta
local fieldsOf = setmetatable({}, {__mode = "k"})

local function fields(data, name)
  local own = fieldsOf[data]
  if own == nil then methodArgumentError(1, name, "CEffectData", data) end
  return own
end

function EffectData()
  local data = newEffectData()
  fieldsOf[data] = {Origin = Vector(), Start = Vector(), Normal = Vector(), Angles = Angle(),
    Entity = NULL, Attachment = 0, Color = 0, DamageType = 0, Flags = 0, HitBox = 0,
    MaterialIndex = 0, Magnitude = 0, Radius = 0, Scale = 0, SurfaceProp = 0}
  return data
end

-- Vectors and angles are kept and given as copies.
local function copyField(field, expected, check, copy)
  meta["Set" .. field] = function(self, value)
    local own = fields(self, "Set" .. field)
    if not check(value) then methodArgumentError(2, "Set" .. field, expected, value) end
    own[field] = copy(value)
  end
  meta["Get" .. field] = function(self) return copy(fields(self, "Get" .. field)[field]) end
end
local function copyVector(v) return Vector(v) end
local function copyAngle(a) return Angle(a) end
for _, field in ipairs({"Origin", "Start", "Normal"}) do
  copyField(field, "Vector", isvector, copyVector)
end
copyField("Angles", "Angle", isangle, copyAngle)
copyField("Entity", "Entity", function(v) return TypeID(v) == TYPE_ENTITY end,
  function(v) return v end)

-- Whole numbers but for the magnitude, the radius and the scale.
local whole = {Attachment = true, Color = true, DamageType = true, Flags = true, HitBox = true,
  MaterialIndex = true, SurfaceProp = true, Magnitude = false, Radius = false, Scale = false}
for field, isWhole in pairs(whole) do
  meta["Set" .. field] = function(self, value)
    local own = fields(self, "Set" .. field)
    local n = needNumber(value, 2, "Set" .. field)
    own[field] = isWhole and (n < 0 and math.ceil(n) or math.floor(n)) or n
  end
  meta["Get" .. field] = function(self) return fields(self, "Get" .. field)[field] end
end

function meta:GetEntIndex() return fields(self, "GetEntIndex").Entity:EntIndex() end
function meta:SetEntIndex(index)
  local own = fields(self, "SetEntIndex")
  own.Entity = Entity(needNumber(index, 2, "SetEntIndex"))
end

function util.Effect(name, data)
  world.needString(name, 1, "util.Effect")
  if fieldsOf[data] == nil then world.argumentError(2, "util.Effect", "CEffectData", data) end
end
