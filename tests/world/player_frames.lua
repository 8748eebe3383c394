-- Players over real frames: each tick's user command after Tick's hooks
-- (StartCommand, SetupMove, PlayerTick, PlayerPostThink, for each player by
-- slot), what StartCommand sets being the tick's input, a command kept past
-- its hook, and the base gamemode bringing a dead bot back. The cases run
-- side by side, each watching its own bots; every log is checked when the
-- run ends.
local frame_cases = require("frame_cases")
local world = debug.getregistry()["vesk.world"]
GAMEMODE = {}
world.inheritBaseGamemode(GAMEMODE)

local first = engine.TickCount()
local function at() return engine.TickCount() - first end

-- A hook on event for the bots of a case alone.
local function watch(event, id, bots, func)
  hook.Add(event, id, function(ply, ...)
    if bots[ply] then return func(ply, ...) end
  end)
end

local function set(...)
  local s = {}
  for _, ply in ipairs({...}) do s[ply] = true end
  return s
end

-- What func writes (a kick's line) goes where no one reads it.
local function quietly(func)
  local previous = io.output()
  io.output(assert(io.tmpfile()))
  local ok, err = pcall(func)
  io.output(previous)
  if not ok then error(err, 0) end
end

local cases = {
  {"after Tick's hooks: each player's command, by slot", "T A:S A:M A:P A:Q B:S B:M B:P B:Q T", function(log, id)
    local a, b = player.CreateNextBot("A"), player.CreateNextBot("B")
    local bots, ticks = set(a, b), 0
    hook.Add("Tick", id, function()
      ticks = ticks + 1
      if ticks > 2 then
        for _, event in ipairs({"Tick", "StartCommand", "SetupMove", "PlayerTick", "PlayerPostThink"}) do
          hook.Remove(event, id)
        end
        return
      end
      log("T")
    end)
    for event, mark in pairs({StartCommand = "S", SetupMove = "M", PlayerTick = "P", PlayerPostThink = "Q"}) do
      watch(event, id, bots, function(ply)
        if ticks == 1 then log(ply:Nick() .. ":" .. mark) end
      end)
    end
  end},
  {"a command for every tick: CommandNumber counts up, TickCount is the tick", "1:0 2:1 3:2", function(log, id)
    local b = player.CreateNextBot("Counter")
    local start
    watch("StartCommand", id, set(b), function(_, cmd)
      start = start or engine.TickCount()
      log(cmd:CommandNumber() .. ":" .. cmd:TickCount() - start)
      if cmd:CommandNumber() == 3 then hook.Remove("StartCommand", id) end
    end)
  end},
  {"a bot's command: no buttons, no movement, its eye angles as its view", "0 0 0 {5.000 6.000 0.000} false",
   function(log, id)
    local b = player.CreateNextBot("Idle")
    b:SetEyeAngles(Angle(5, 6, 0))
    watch("StartCommand", id, set(b), function(_, cmd)
      hook.Remove("StartCommand", id)
      log(cmd:GetButtons(), cmd:GetForwardMove(), cmd:GetMouseX(), "{" .. tostring(cmd:GetViewAngles()) .. "}",
        cmd:IsForced())
    end)
  end},
  {"what StartCommand sets is the tick's input", "down pressed mv:down eyes:10 | up released", function(log, id)
    local b = player.CreateNextBot("Jumper")
    local tick = 0
    watch("StartCommand", id, set(b), function(_, cmd)
      tick = tick + 1
      if tick == 1 then
        cmd:AddKey(IN_JUMP)
        cmd:SetViewAngles(Angle(10, 0, 0))
      end
    end)
    watch("PlayerTick", id, set(b), function(ply, mv)
      if tick == 1 then
        log(ply:KeyDown(IN_JUMP) and "down" or "up", ply:KeyPressed(IN_JUMP) and "pressed" or "",
          mv:KeyDown(IN_JUMP) and "mv:down" or "mv:up")
      else
        log("|", ply:KeyDown(IN_JUMP) and "down" or "up", ply:KeyReleased(IN_JUMP) and "released" or "")
        hook.Remove("StartCommand", id)
        hook.Remove("PlayerTick", id)
      end
    end)
    watch("PlayerPostThink", id, set(b), function(ply)
      if tick == 1 then log("eyes:" .. ply:EyeAngles().p) end
      if tick > 1 then hook.Remove("PlayerPostThink", id) end
    end)
  end},
  {"a command kept past its hook raises, naming the method", "CUserCmd:GetButtons: the command is no longer valid",
   function(log, id)
    local b = player.CreateNextBot("Keeper")
    watch("StartCommand", id, set(b), function(_, cmd)
      hook.Remove("StartCommand", id)
      timer.Simple(0, function()
        local ok, err = pcall(cmd.GetButtons, cmd)
        log(ok and "no error" or err:match("CUserCmd:GetButtons: the command is no longer valid"))
      end)
    end)
  end},
  {"a move's origin set in PlayerTick is the player's after the tick", "12 0 0", function(log, id)
    local b = player.CreateNextBot("Mover")
    watch("PlayerTick", id, set(b), function(_, mv)
      hook.Remove("PlayerTick", id)
      mv:SetOrigin(Vector(12, 0, 0))
      timer.Simple(0, function()
        local pos = b:GetPos()
        log(pos.x, pos.y, pos.z)
      end)
    end)
  end},
  {"SelectWeapon in the command makes the weapon active", "weapon_crowbar weapon_357", function(log, id)
    local b = player.CreateNextBot("Chooser")
    b:Give("weapon_crowbar")
    local second = b:Give("weapon_357")
    log(b:GetActiveWeapon():GetClass())
    watch("StartCommand", id, set(b), function(_, cmd)
      hook.Remove("StartCommand", id)
      cmd:SelectWeapon(second)
      timer.Simple(0, function() log(b:GetActiveWeapon():GetClass()) end)
    end)
  end},
  {"a weapon thinks while it is held and active, once a tick", "held:3 other:0 ground:0", function(log, id)
    local thoughts = {}
    weapons.Register({Think = function(self) thoughts[self] = (thoughts[self] or 0) + 1 end}, "weapon_thinker")
    weapons.Register({Think = function(self) thoughts[self] = (thoughts[self] or 0) + 1 end}, "weapon_thinker2")
    local b = player.CreateNextBot("Holder")
    local held, other = b:Give("weapon_thinker"), b:Give("weapon_thinker2")
    local ground = ents.Create("weapon_thinker")
    ground:Spawn()
    local ticks = 0
    hook.Add("Tick", id, function()
      ticks = ticks + 1
      if ticks <= 3 then return end
      hook.Remove("Tick", id)
      log("held:" .. (thoughts[held] or 0), "other:" .. (thoughts[other] or 0), "ground:" .. (thoughts[ground] or 0))
    end)
  end},
  {"a bot kicked in its StartCommand: no more of its hooks, gone at the frame's end", "S gone", function(log, id)
    local b = player.CreateNextBot("Kicked")
    watch("StartCommand", id, set(b), function(ply)
      log("S")
      hook.Remove("StartCommand", id)
      quietly(function() ply:Kick() end)
      -- A timer made now runs in this frame, before its end; one made then, in the next.
      timer.Simple(0, function()
        timer.Simple(0, function() log(IsValid(b) and "still there" or "gone") end)
      end)
    end)
    for _, event in ipairs({"SetupMove", "PlayerTick", "PlayerPostThink"}) do
      watch(event, id, set(b), function() log(event) end)
    end
  end},
  {"the base gamemode brings a dead bot back two seconds after its death", "dead back after 2 s",
   function(log, id)
    local b = player.CreateNextBot("Phoenix")
    local died
    timer.Simple(0, function()
      b:Kill()
      died = at()
      log(b:Alive() and "alive" or "dead")
    end)
    watch("PlayerSpawn", id, set(b), function()
      if died == nil then return end
      hook.Remove("PlayerSpawn", id)
      local seconds = (at() - died) * engine.TickInterval()
      log(math.abs(seconds - 2) <= 1.5 * engine.TickInterval() and "back after 2 s" or ("back after " .. seconds))
    end)
  end},
}

local logs = frame_cases.start(cases, "player_frames_")
-- Long enough for the slowest case, the respawn.
timer.Simple(2.5, function() end)

frame_cases.check(cases, logs, "player frame")
