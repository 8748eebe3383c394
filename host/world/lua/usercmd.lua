-- CUserCmd: a player's input for one tick, and the IN_ constants of its
-- buttons. Its fields keep the engine's own widths (an FFI struct, so that a
-- number set is converted as LuaJIT converts it to that C type: the fraction
-- dropped, then the low bits kept). A command is valid only inside the hook
-- that got it: the game's would point at memory reused by then.
--
-- Entries made here in the world table:
--   world.newUserCmd(number, tick, angles)  a command with no buttons and no
--       movement (its CommandNumber, TickCount and view Angle), and its
--       fields for the world to read: buttons, forwardmove, sidemove,
--       upmove, mousedx, mousedy, mousewheel, impulse, viewangles[0 to 2]
--   world.closeUserCmd(cmd)  ends its validity; gives the weapon
--       SelectWeapon chose (nil when none)
local world = ...

local ffi = require("ffi")
local bit = bit
local band, bor, bnot = bit.band, bit.bor, bit.bnot
local getmetatable, format = getmetatable, string.format
local methodArgumentError, needNumber = world.methodArgumentError, world.methodNeedNumber
local raise = world.raise

local keys = {"ATTACK", "JUMP", "DUCK", "FORWARD", "BACK", "USE", "CANCEL", "LEFT", "RIGHT",
  "MOVELEFT", "MOVERIGHT", "ATTACK2", "RUN", "RELOAD", "ALT1", "ALT2", "SCORE", "SPEED", "WALK",
  "ZOOM", "WEAPON1", "WEAPON2", "BULLRUSH", "GRENADE1", "GRENADE2"}
for i, name in ipairs(keys) do
  _G["IN_" .. name] = bit.lshift(1, i - 1)
end

local fieldsType = ffi.typeof([[struct {
  int32_t buttons;
  float forwardmove, sidemove, upmove;
  int16_t mousedx, mousedy;
  int8_t mousewheel;
  uint8_t impulse;
  float viewangles[3];
}]])
-- A key to test or change the buttons with, converted as the buttons are.
local key = ffi.new(fieldsType)

local newCommand = world.typedValueMaker("CUserCmd", TYPE_USERCMD)
local meta = FindMetaTable("CUserCmd")
meta.__index = meta

-- By command while it is valid: {fields, number, tick, weapon}.
local live = setmetatable({}, {__mode = "k"})

local function stateOf(cmd, method)
  local state = live[cmd]
  if state ~= nil then
    return state
  end
  if TypeID(cmd) == TYPE_USERCMD and getmetatable(cmd) == meta then
    raise(format("CUserCmd:%s: the command is no longer valid (a CUserCmd is valid only inside "
      .. "the hook that got it)", method))
  end
  methodArgumentError(1, method, "CUserCmd", cmd)
end

local function keyOf(value, method)
  key.buttons = needNumber(value, 2, method)
  return key.buttons
end

function meta:__tostring()
  return "CUserCmd"
end

-- Get and Set of each field that is a plain number.
local numberFields = {ForwardMove = "forwardmove", SideMove = "sidemove", UpMove = "upmove",
  MouseX = "mousedx", MouseY = "mousedy", MouseWheel = "mousewheel", Impulse = "impulse",
  Buttons = "buttons"}
for name, field in pairs(numberFields) do
  local getter, setter = "Get" .. name, "Set" .. name
  meta[getter] = function(cmd)
    return stateOf(cmd, getter).fields[field]
  end
  meta[setter] = function(cmd, value)
    stateOf(cmd, setter).fields[field] = needNumber(value, 2, setter)
  end
end

function meta:AddKey(value)
  local fields = stateOf(self, "AddKey").fields
  fields.buttons = bor(fields.buttons, keyOf(value, "AddKey"))
end

function meta:RemoveKey(value)
  local fields = stateOf(self, "RemoveKey").fields
  fields.buttons = band(fields.buttons, bnot(keyOf(value, "RemoveKey")))
end

function meta:KeyDown(value)
  local fields = stateOf(self, "KeyDown").fields
  return band(fields.buttons, keyOf(value, "KeyDown")) ~= 0
end

function meta:ClearButtons()
  stateOf(self, "ClearButtons").fields.buttons = 0
end

function meta:ClearMovement()
  local fields = stateOf(self, "ClearMovement").fields
  fields.forwardmove, fields.sidemove, fields.upmove = 0, 0, 0
end

function meta:GetViewAngles()
  local angles = stateOf(self, "GetViewAngles").fields.viewangles
  return Angle(angles[0], angles[1], angles[2])
end

function meta:SetViewAngles(value)
  local angles = stateOf(self, "SetViewAngles").fields.viewangles
  if not isangle(value) then
    methodArgumentError(2, "SetViewAngles", "Angle", value)
  end
  angles[0], angles[1], angles[2] = value.p, value.y, value.r
end

function meta:CommandNumber()
  return stateOf(self, "CommandNumber").number
end

function meta:TickCount()
  return stateOf(self, "TickCount").tick
end

-- Every command here is one the player sent (a bot's made for it each tick).
function meta:IsForced()
  stateOf(self, "IsForced")
  return false
end

function meta:SelectWeapon(weapon)
  local state = stateOf(self, "SelectWeapon")
  if TypeID(weapon) ~= TYPE_ENTITY then
    methodArgumentError(2, "SelectWeapon", "Weapon", weapon)
  end
  state.weapon = weapon
end

function world.newUserCmd(number, tick, angles)
  local cmd = newCommand()
  local fields = ffi.new(fieldsType)
  fields.viewangles[0], fields.viewangles[1], fields.viewangles[2] = angles.p, angles.y, angles.r
  live[cmd] = {fields = fields, number = number, tick = tick}
  return cmd, fields
end

function world.closeUserCmd(cmd)
  local state = live[cmd]
  live[cmd] = nil
  return state.weapon
end
