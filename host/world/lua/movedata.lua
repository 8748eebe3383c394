-- CMoveData: a player's movement for one tick (SetupMove, PlayerTick), made
-- from its user command and the player's place. Valid only inside the hooks
-- that get it, as a CUserCmd is; what a hook sets of its origin and
-- velocity is the player's after the tick, as the game's movement leaves it.
--
-- Entries made here in the world table:
--   world.newMoveData(fields)  a move of fields: buttons, oldButtons,
--       forward, side, up, impulse, maxSpeed, origin, velocity, angles
--       (the last three tables {x, y, z})
--   world.closeMoveData(mv)    ends its validity; gives its fields
local world = ...

local band, bor, bnot, tobit = bit.band, bit.bor, bit.bnot, bit.tobit
local getmetatable, format = getmetatable, string.format
local methodArgumentError, needNumber = world.methodArgumentError, world.methodNeedNumber
local raise = world.raise

local newMove = world.typedValueMaker("CMoveData", TYPE_MOVEDATA)
local meta = FindMetaTable("CMoveData")
meta.__index = meta

local live = setmetatable({}, {__mode = "k"})

local function fieldsOf(mv, method)
  local fields = live[mv]
  if fields ~= nil then
    return fields
  end
  if TypeID(mv) == TYPE_MOVEDATA and getmetatable(mv) == meta then
    raise(format("CMoveData:%s: the move is no longer valid (a CMoveData is valid only inside "
      .. "the hook that got it)", method))
  end
  methodArgumentError(1, method, "CMoveData", mv)
end

local function whole(n)
  return tobit(n >= 0 and math.floor(n) or math.ceil(n))
end

function meta:__tostring()
  return "CMoveData"
end

local numbers = {Buttons = "buttons", OldButtons = "oldButtons", ForwardSpeed = "forward",
  SideSpeed = "side", UpSpeed = "up", MaxSpeed = "maxSpeed", MaxClientSpeed = "maxSpeed",
  ImpulseCommand = "impulse"}
local wholeNumbers = {buttons = true, oldButtons = true, impulse = true}
for name, field in pairs(numbers) do
  local getter, setter = "Get" .. name, "Set" .. name
  meta[getter] = function(mv) return fieldsOf(mv, getter)[field] end
  if name ~= "ImpulseCommand" then
    meta[setter] = function(mv, value)
      local n = needNumber(value, 2, setter)
      fieldsOf(mv, setter)[field] = wholeNumbers[field] and whole(n) or n
    end
  end
end

local vectors = {Origin = "origin", Velocity = "velocity"}
for name, field in pairs(vectors) do
  local getter, setter = "Get" .. name, "Set" .. name
  meta[getter] = function(mv)
    local v = fieldsOf(mv, getter)[field]
    return Vector(v[1], v[2], v[3])
  end
  meta[setter] = function(mv, value)
    local fields = fieldsOf(mv, setter)
    if not isvector(value) then
      methodArgumentError(2, setter, "Vector", value)
    end
    fields[field] = {value.x, value.y, value.z}
  end
end

for _, name in ipairs({"Angles", "MoveAngles", "AbsMoveAngles"}) do
  local getter, setter = "Get" .. name, "Set" .. name
  meta[getter] = function(mv)
    local a = fieldsOf(mv, getter).angles
    return Angle(a[1], a[2], a[3])
  end
  meta[setter] = function(mv, value)
    local fields = fieldsOf(mv, setter)
    if not isangle(value) then
      methodArgumentError(2, setter, "Angle", value)
    end
    fields.angles = {value.p, value.y, value.r}
  end
end

function meta:KeyDown(key)
  return band(fieldsOf(self, "KeyDown").buttons, needNumber(key, 2, "KeyDown")) ~= 0
end

function meta:KeyWasDown(key)
  return band(fieldsOf(self, "KeyWasDown").oldButtons, needNumber(key, 2, "KeyWasDown")) ~= 0
end

function meta:KeyPressed(key)
  local fields = fieldsOf(self, "KeyPressed")
  local bits = needNumber(key, 2, "KeyPressed")
  return band(fields.buttons, bits) ~= 0 and band(fields.oldButtons, bits) == 0
end

function meta:KeyReleased(key)
  local fields = fieldsOf(self, "KeyReleased")
  local bits = needNumber(key, 2, "KeyReleased")
  return band(fields.buttons, bits) == 0 and band(fields.oldButtons, bits) ~= 0
end

function meta:AddKey(key)
  local fields = fieldsOf(self, "AddKey")
  fields.buttons = bor(fields.buttons, needNumber(key, 2, "AddKey"))
end

function meta:RemoveKey(key)
  local fields = fieldsOf(self, "RemoveKey")
  fields.buttons = band(fields.buttons, bnot(needNumber(key, 2, "RemoveKey")))
end

function meta:ClearButtons()
  fieldsOf(self, "ClearButtons").buttons = 0
end

function meta:ClearMovement()
  local fields = fieldsOf(self, "ClearMovement")
  fields.forward, fields.side, fields.up = 0, 0, 0
end

function world.newMoveData(fields)
  local mv = newMove()
  live[mv] = fields
  return mv
end

function world.closeMoveData(mv)
  local fields = live[mv]
  live[mv] = nil
  return fields
end
