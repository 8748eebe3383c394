-- The gamemode's part: what the game's base gamemode does for the events of
-- players and entities. The running gamemode inherits each function it
-- leaves out (self.BaseClass, and baseclass.Get("gamemode_base"), reach
-- them), so that hook.Call falls back to them. gamemode.Call runs the
-- running gamemode's function of an event.
--
-- world.baseGamemode  the base's table
local world = ...

local base = {FolderName = "base", Name = "Base", Folder = "gamemodes/base"}
world.baseGamemode = base
baseclass.Set("gamemode_base", base)

function base:PlayerConnect() end
function base:PlayerAuthed() end
function base:PlayerInitialSpawn() end
function base:PlayerDisconnected() end

-- The player's class, if it has one, then its loadout and its model.
function base:PlayerSpawn(ply, transition)
  player_manager.OnPlayerSpawn(ply, transition)
  player_manager.RunClass(ply, "Spawn")
  hook.Call("PlayerLoadout", GAMEMODE, ply)
  hook.Call("PlayerSetModel", GAMEMODE, ply)
end

function base:PlayerLoadout(ply)
  player_manager.RunClass(ply, "Loadout")
end

function base:PlayerSetModel(ply)
  ply:SetModel(player_manager.TranslatePlayerModel(ply:GetInfo("cl_playermodel")))
end

-- A death counts for the player, a kill for its killer; one's own, against.
function base:DoPlayerDeath(ply, attacker)
  ply:AddDeaths(1)
  if IsValid(attacker) and attacker:IsPlayer() then
    attacker:AddFrags(attacker == ply and -1 or 1)
  end
end

function base:PlayerDeath(ply)
  ply.NextSpawnTime = CurTime() + 2
  ply.DeathTime = CurTime()
end

function base:PlayerSilentDeath(ply)
  ply.NextSpawnTime = CurTime() + 2
  ply.DeathTime = CurTime()
end

function base:PostPlayerDeath() end

-- A bot comes back once its time to wait is over; a player who presses a key.
function base:PlayerDeathThink(ply)
  if ply.NextSpawnTime ~= nil and ply.NextSpawnTime > CurTime() then return end
  if ply:IsBot() or ply:KeyPressed(IN_ATTACK) or ply:KeyPressed(IN_ATTACK2) or ply:KeyPressed(IN_JUMP) then
    ply:Spawn()
  end
end

function base:PlayerShouldTakeDamage() return true end
function base:PlayerHurt() end
function base:EntityTakeDamage() end
function base:OnEntityCreated() end
function base:EntityRemoved() end
function base:PlayerSay(_, text) return text end
function base:PlayerSwitchWeapon() return false end
function base:PlayerCanPickupWeapon() return true end
function base:WeaponEquip() end
function base:PlayerChangedTeam() end
function base:StartCommand() end
function base:SetupMove() end
function base:PlayerTick() end
function base:PlayerPostThink() end
function base:CanPlayerSuicide() return true end

gamemode = {}

-- The running gamemode's function of the event, with the gamemode first;
-- false when it has none.
function gamemode.Call(name, ...)
  local gm = GAMEMODE
  if gm == nil or gm[name] == nil then return false end
  return gm[name](gm, ...)
end

function gamemode.Get(name)
  if name == "base" then return base end
  if GAMEMODE ~= nil and GAMEMODE.FolderName == name then return GAMEMODE end
end

-- The running gamemode inherits what it leaves out.
function world.inheritBaseGamemode(gm)
  for key, value in pairs(base) do
    if gm[key] == nil then gm[key] = value end
  end
  if gm.BaseClass == nil then gm.BaseClass = base end
end
