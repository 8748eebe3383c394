-- The game as a headless dedicated server has it, and its start-up: the
-- autorun files, the gamemode, the scripted entities, the Initialize and
-- InitPostEntity hooks, then the commands of the command line. The map is a
-- name: the only entity it gives is the world (entity.lua).
--
-- Entries made here in the world table:
--   world.gamemode   the gamemode's folder name (+gamemode, default sandbox)
--   world.startUp()  the start-up (a game folder's; else the commands alone)
local world = ...

local function commandLineValue(name, default)
  local value = default
  for _, pair in ipairs(world.commandLine) do
    if pair[1] == name then value = pair[2] end
  end
  return value
end

world.gamemode = commandLineValue("gamemode", "sandbox")
local map = commandLineValue("map", "gm_construct")
-- As a dedicated server takes it: a whole number from 1 to 128; room for
-- bots by default.
local maxPlayers = math.floor(tonumber(commandLineValue("maxplayers", "16")) or 16)
maxPlayers = math.min(math.max(maxPlayers, 1), 128)

game = game or {}
function game.GetMap() return map end
function game.IsDedicated() return true end
function game.SinglePlayer() return false end
function game.MaxPlayers() return maxPlayers end
function engine.ActiveGamemode() return world.gamemode end

local protectedCall, runHook = world.protectedCall, world.runHook

-- The map's entities are the world alone: cleaning up removes every other
-- entity but the players and those of the classes in filters.
function game.CleanUpMap(_, filters)
  if filters ~= nil and type(filters) ~= "table" then
    world.argumentError(2, "game.CleanUpMap", "table", filters)
  end
  local kept = {}
  for _, class in ipairs(filters or {}) do kept[tostring(class):lower()] = true end
  protectedCall(runHook, "PreCleanupMap")
  for _, ent in ents.Iterator() do
    if ent:EntIndex() ~= 0 and not ent:IsPlayer() and not ent:IsMarkedForDeletion()
        and not kept[ent:GetClass():lower()] then
      ent:Remove()
    end
  end
  protectedCall(runHook, "PostCleanupMap")
end

-- Each folder's files in name order across the merged search path.
local function runAutorun(folder)
  local files = file.Find(folder .. "/*.lua", "LUA")
  for _, name in ipairs(files) do world.runLuaFile(folder .. "/" .. name) end
end

local function loadGamemode()
  local name = world.gamemode
  GM = {FolderName = name, Name = name, Folder = "gamemodes/" .. name, BaseClass = world.baseGamemode}
  local init = name .. "/gamemode/" .. (world.server and "init.lua" or "cl_init.lua")
  -- A client beside a server has the gamemode's cl_init.lua when init.lua sent it.
  local present = file.Exists(init, "LUA")
  if world.twoRealms and not world.server then present = present and world.isSentFile(init) end
  if present then world.runLuaFile(init) end
  world.inheritBaseGamemode(GM)
  baseclass.Set("gamemode_" .. name, GM)
  GAMEMODE = GM
end

local function runCommandLine()
  for _, pair in ipairs(world.commandLine) do
    if world.isCommand(pair[1]) then protectedCall(world.runCommand, pair[1], pair[2]) end
  end
end

function world.startUp(gameFolder)
  -- As a dedicated server's command line does: settings before any Lua
  -- runs (also those Lua makes later), commands once start-up is done.
  for _, pair in ipairs(world.commandLine) do world.setFromCommandLine(pair[1], pair[2]) end
  if gameFolder then
    runAutorun("autorun")
    runAutorun(world.server and "autorun/server" or "autorun/client")
    loadGamemode()
    world.loadScriptedEntities()
    world.loadWeapons()
    protectedCall(runHook, "Initialize")
    -- A client beside a server has it once the server's entities reach it.
    if world.server or not world.twoRealms then protectedCall(runHook, "InitPostEntity") end
  end
  runCommandLine()
end
