-- player_manager: the player models by name, and player classes: tables of
-- settings and functions (with a base they fall back to) that a player runs
-- as its class, on an object of its own ({Player = ply}).
local world = ...

player_manager = {}
package.loaded.player_manager = player_manager

local models, hands = {}, {}

function player_manager.AddValidModel(name, model)
  models[name] = model
end

function player_manager.AllValidModels()
  return models
end

function player_manager.AddValidHands(name, model, skin, body, matchBodySkin)
  hands[name] = {model = model, skin = skin or 0, body = body or "0000000",
    matchBodySkin = matchBodySkin or false}
end

local defaultModel = "models/player/kleiner.mdl"
player_manager.AddValidModel("kleiner", defaultModel)
player_manager.AddValidHands("kleiner", "models/weapons/c_arms_citizen.mdl", 0, "0000000")

function player_manager.TranslatePlayerModel(name)
  return models[name] or defaultModel
end

function player_manager.TranslateToPlayerModelName(model)
  model = tostring(model):lower()
  for name, path in pairs(models) do
    if path:lower() == model then return name end
  end
  return "kleiner"
end

function player_manager.TranslatePlayerHands(name)
  return hands[name] or hands.kleiner
end

---------------------------------------------------------------------------
-- Classes.

local classes = {}   -- name -> {t = table, base = name or nil}
local lookups = {}   -- name -> the table a class's objects look keys up in
local current = setmetatable({}, {__mode = "k"})    -- player -> class name
local instances = setmetatable({}, {__mode = "k"})  -- player -> its class object

local function lookupOf(name)
  local lookup = lookups[name]
  if lookup ~= nil then return lookup end
  lookup = setmetatable({}, {__index = function(_, key)
    local level, seen = name, {}
    while level ~= nil and classes[level] ~= nil and not seen[level] do
      seen[level] = true
      local v = classes[level].t[key]
      if v ~= nil then return v end
      level = classes[level].base
    end
  end})
  lookups[name] = lookup
  return lookup
end

function player_manager.RegisterClass(name, t, base)
  name = world.needString(name, 1, "player_manager.RegisterClass")
  if type(t) ~= "table" then world.argumentError(2, "player_manager.RegisterClass", "table", t) end
  classes[name] = {t = t, base = base}
  t.BaseClass = base and lookupOf(base) or nil
  baseclass.Set(name, t)
end

function player_manager.GetPlayerClasses()
  local list = {}
  for name, class in pairs(classes) do list[name] = class.t end
  return list
end

local function instanceOf(ply)
  local name = current[ply]
  if name == nil or classes[name] == nil then return nil end
  local instance = instances[ply]
  if instance == nil then
    instance = setmetatable({Player = ply}, {__index = lookupOf(name)})
    instances[ply] = instance
  end
  return instance
end

function player_manager.RunClass(ply, funcName, ...)
  local instance = instanceOf(ply)
  if instance == nil then return end
  local func = instance[funcName]
  if type(func) ~= "function" then return end
  return func(instance, ...)
end

function player_manager.SetPlayerClass(ply, name)
  name = world.needString(name, 2, "player_manager.SetPlayerClass")
  if classes[name] == nil then
    ErrorNoHalt(("player_manager.SetPlayerClass - attempt to use unknown player class %s!\n"):format(name))
    return
  end
  current[ply], instances[ply] = name, nil
  player_manager.RunClass(ply, "SetupDataTables")
  player_manager.RunClass(ply, "Init")
end

function player_manager.GetPlayerClass(ply)
  return current[ply]
end

function player_manager.GetPlayerClassTable(ply)
  local name = current[ply]
  return name and lookupOf(name) or nil
end

function player_manager.ClearPlayerClass(ply)
  current[ply], instances[ply] = nil, nil
end

-- At each spawn: the class's settings become the player's.
function player_manager.OnPlayerSpawn(ply)
  local class = instanceOf(ply)
  if class == nil then return end
  ply:SetSlowWalkSpeed(class.SlowWalkSpeed)
  ply:SetWalkSpeed(class.WalkSpeed)
  ply:SetRunSpeed(class.RunSpeed)
  ply:SetCrouchedWalkSpeed(class.CrouchedWalkSpeed)
  ply:SetDuckSpeed(class.DuckSpeed)
  ply:SetUnDuckSpeed(class.UnDuckSpeed)
  ply:SetJumpPower(class.JumpPower)
  ply:SetMaxHealth(class.MaxHealth)
  ply:SetMaxArmor(class.MaxArmor)
  ply:SetHealth(class.StartHealth)
  ply:SetArmor(class.StartArmor)
end

-- The class every other derives from, with the game's settings.
local default = {
  DisplayName = "Default Class", SlowWalkSpeed = 200, WalkSpeed = 400, RunSpeed = 600,
  CrouchedWalkSpeed = 0.3, DuckSpeed = 0.3, UnDuckSpeed = 0.3, JumpPower = 200,
  CanUseFlashlight = true, MaxHealth = 100, MaxArmor = 100, StartHealth = 100, StartArmor = 0,
  DropWeaponOnDie = false, TeammateNoCollide = true, AvoidPlayers = true, UseVMHands = true,
}
function default:SetupDataTables() end
function default:Init() end
function default:Spawn() end
function default:Loadout() end
function default:SetModel()
  self.Player:SetModel(player_manager.TranslatePlayerModel(self.Player:GetInfo("cl_playermodel")))
end
function default:Death() end
function default:StartMove() end
function default:Move() end
function default:FinishMove() end
function default:GetHandsModel()
  return player_manager.TranslatePlayerHands(player_manager.TranslateToPlayerModelName(self.Player:GetModel()))
end
player_manager.RegisterClass("player_default", default, nil)
