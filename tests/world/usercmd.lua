-- CUserCmd: its fields at the engine's widths, its buttons, its view angles,
-- and its life, which ends with the hook that got it; the IN_ constants;
-- CMoveData, the move made from a command.
-- Commands here come straight from the world's maker (bots' commands, in
-- players.lua, come through StartCommand).
local cases = require("cases")
local values, raises = cases.values, cases.raises
local world = debug.getregistry()["vesk.world"]

local function command(number, tick, angles)
  return world.newUserCmd(number or 1, tick or 0, angles or Angle())
end

local function field(name, value)
  local cmd = command()
  cmd["Set" .. name](cmd, value)
  return cmd["Get" .. name](cmd)
end

local names = {"ATTACK", "JUMP", "DUCK", "FORWARD", "BACK", "USE", "CANCEL", "LEFT", "RIGHT",
  "MOVELEFT", "MOVERIGHT", "ATTACK2", "RUN", "RELOAD", "ALT1", "ALT2", "SCORE", "SPEED", "WALK",
  "ZOOM", "WEAPON1", "WEAPON2", "BULLRUSH", "GRENADE1", "GRENADE2"}

cases.run("IN_ constants", {
  {"each button a bit of its own, IN_ATTACK 1 to IN_GRENADE2 2^24", function()
    local got = {}
    for i, name in ipairs(names) do
      if _G["IN_" .. name] ~= 2 ^ (i - 1) then got[#got + 1] = name .. "=" .. tostring(_G["IN_" .. name]) end
    end
    return got
  end, {}},
  {"a few by value", function() return IN_JUMP, IN_USE, IN_SPEED, IN_GRENADE2 end,
    values(2, 32, 131072, 16777216)},
})

-- {field, value set, value got}: converted as LuaJIT converts a number to
-- the field's C type.
local widths = {
  {"Buttons", 2147483647, 2147483647}, {"Buttons", -2147483648, -2147483648},
  {"Buttons", 5.9, 5}, {"Buttons", -5.9, -5},
  {"MouseX", 32767, 32767}, {"MouseX", 32768, -32768}, {"MouseX", 40000, -25536},
  {"MouseX", -32769, 32767}, {"MouseX", 1.9, 1}, {"MouseX", -1.9, -1},
  {"MouseY", 65536 + 7, 7}, {"MouseY", -40000, 25536},
  {"MouseWheel", 127, 127}, {"MouseWheel", 128, -128}, {"MouseWheel", 255, -1},
  {"MouseWheel", 300, 44}, {"MouseWheel", -129, 127},
  {"Impulse", 255, 255}, {"Impulse", 256, 0}, {"Impulse", -1, 255}, {"Impulse", 300, 44},
  {"Impulse", 100.7, 100},
  {"ForwardMove", 0.1, 0.10000000149011612}, {"SideMove", -450.25, -450.25},
  {"UpMove", 1e39, math.huge}, {"ForwardMove", "12.5", 12.5},
}
local widthCases = {}
for _, case in ipairs(widths) do
  widthCases[#widthCases + 1] = {("Set%s(%s)"):format(case[1], tostring(case[2])),
    function() return field(case[1], case[2]) end, case[3]}
end
cases.run("CUserCmd field widths", widthCases)

cases.run("CUserCmd", {
  {"a new command: no buttons, no movement, the angles, number and tick given", function()
    local cmd = command(7, 120, Angle(10, 20, 30))
    return cmd:GetButtons(), cmd:GetForwardMove(), cmd:GetSideMove(), cmd:GetUpMove(),
      cmd:GetMouseX(), cmd:GetMouseY(), cmd:GetMouseWheel(), cmd:GetImpulse(),
      cmd:GetViewAngles(), cmd:CommandNumber(), cmd:TickCount(), cmd:IsForced()
  end, values(0, 0, 0, 0, 0, 0, 0, 0, Angle(10, 20, 30), 7, 120, false)},
  {"its type: TYPE_USERCMD, type() CUserCmd, FindMetaTable's methods", function()
    local cmd = command()
    FindMetaTable("CUserCmd").Doubled = function(self) return self:GetButtons() * 2 end
    cmd:SetButtons(21)
    return TypeID(cmd), type(cmd), getmetatable(cmd) == FindMetaTable("CUserCmd"), cmd:Doubled(),
      tostring(cmd)
  end, values(TYPE_USERCMD, "CUserCmd", true, 42, "CUserCmd")},
  {"AddKey, RemoveKey, KeyDown, ClearButtons", function()
    local cmd = command()
    cmd:AddKey(IN_JUMP)
    cmd:AddKey(IN_ATTACK)
    cmd:AddKey(IN_JUMP)
    local both = cmd:GetButtons()
    cmd:RemoveKey(IN_ATTACK)
    cmd:RemoveKey(IN_DUCK)
    local jump, attack = cmd:KeyDown(IN_JUMP), cmd:KeyDown(IN_ATTACK)
    cmd:ClearButtons()
    return both, jump, attack, cmd:GetButtons()
  end, values(3, true, false, 0)},
  {"the top button bit, as bit.bor gives it", function()
    local cmd = command()
    cmd:AddKey(bit.lshift(1, 31))
    return cmd:GetButtons(), cmd:KeyDown(bit.lshift(1, 31))
  end, values(-2147483648, true)},
  {"ClearMovement clears the moves and keeps the rest", function()
    local cmd = command()
    cmd:SetForwardMove(10)
    cmd:SetSideMove(-20)
    cmd:SetUpMove(30)
    cmd:SetMouseX(5)
    cmd:SetButtons(IN_USE)
    cmd:ClearMovement()
    return cmd:GetForwardMove(), cmd:GetSideMove(), cmd:GetUpMove(), cmd:GetMouseX(), cmd:GetButtons()
  end, values(0, 0, 0, 5, IN_USE)},
  {"view angles: set and got as copies, at float precision", function()
    local cmd = command()
    local angles = Angle(1.1, 2, 3)
    cmd:SetViewAngles(angles)
    angles.p = 50
    local got = cmd:GetViewAngles()
    got.y = 60
    return cmd:GetViewAngles().p == 1.1, math.abs(cmd:GetViewAngles().p - 1.1) < 1e-6,
      cmd:GetViewAngles().y
  end, values(false, true, 2)},
  {"the world reads the fields a hook set", function()
    local cmd, fields = world.newUserCmd(1, 0, Angle())
    cmd:SetButtons(IN_FORWARD + IN_SPEED)
    cmd:SetViewAngles(Angle(5, 6, 7))
    return fields.buttons, fields.viewangles[1], world.closeUserCmd(cmd)
  end, values(IN_FORWARD + IN_SPEED, 6, nil)},
})

local kept = command()
world.closeUserCmd(kept)
cases.run("CUserCmd past its hook, and wrong arguments", {
  {"a getter on a kept command", function() return kept:GetButtons() end,
    raises("CUserCmd:GetButtons: the command is no longer valid (a CUserCmd is valid only inside "
      .. "the hook that got it)")},
  {"a setter on a kept command", function() kept:SetViewAngles(Angle()) end,
    raises("CUserCmd:SetViewAngles: the command is no longer valid")},
  {"CommandNumber on a kept command", function() return kept:CommandNumber() end,
    raises("CUserCmd:CommandNumber: the command is no longer valid")},
  {"a method on something else", function() return FindMetaTable("CUserCmd").GetButtons({}) end,
    raises("bad argument #1 to 'GetButtons' (CUserCmd expected, got table)")},
  {"a number that is none", function() command():SetMouseX({}) end,
    raises("bad argument #1 to 'SetMouseX' (number expected, got table)")},
  {"a key that is none", function() command():AddKey(nil) end,
    raises("bad argument #1 to 'AddKey' (number expected, got nil)")},
  {"view angles that are none", function() command():SetViewAngles(Vector()) end,
    raises("bad argument #1 to 'SetViewAngles' (Angle expected, got Vector)")},
  {"a weapon that is none", function() command():SelectWeapon("weapon_crowbar") end,
    raises("bad argument #1 to 'SelectWeapon' (Weapon expected, got string)")},
  {"fields are not for writing", function() command().buttons = 1 end,
    raises("attempt to index")},
})

-- A move as a player's command makes it: buttons now and before, moves, place.
local function move()
  return world.newMoveData({buttons = IN_JUMP + IN_DUCK, oldButtons = IN_DUCK + IN_USE, forward = 10,
    side = 0, up = 0, impulse = 0, maxSpeed = 400, origin = {1, 2, 3}, velocity = {0, 0, 0},
    angles = {0, 90, 0}})
end

local closed = move()
world.closeMoveData(closed)
cases.run("CMoveData", {
  {"its buttons now and before", function()
    local mv = move()
    return mv:KeyDown(IN_JUMP), mv:KeyPressed(IN_JUMP), mv:KeyPressed(IN_DUCK), mv:KeyReleased(IN_USE),
      mv:KeyWasDown(IN_USE), mv:KeyDown(IN_USE)
  end, values(true, true, false, true, true, false)},
  {"what a hook sets is what the world reads after it", function()
    local mv = move()
    mv:SetOrigin(Vector(7, 8, 9))
    mv:SetForwardSpeed(-5)
    mv:SetButtons(IN_ATTACK)
    local fields = world.closeMoveData(mv)
    return fields.origin, fields.forward, fields.buttons
  end, values({7, 8, 9}, -5, IN_ATTACK)},
  {"its place and angles as copies", function()
    local mv = move()
    local origin = mv:GetOrigin()
    origin.x = 100
    return mv:GetOrigin(), mv:GetAngles(), mv:GetMaxSpeed(), TypeID(mv), type(mv)
  end, values(Vector(1, 2, 3), Angle(0, 90, 0), 400, TYPE_MOVEDATA, "CMoveData")},
  {"a move kept past its hook", function() return closed:GetOrigin() end,
    raises("CMoveData:GetOrigin: the move is no longer valid")},
  {"an origin that is none", function() move():SetOrigin(Angle()) end,
    raises("bad argument #1 to 'SetOrigin' (Vector expected, got Angle)")},
})

cases.finish()
