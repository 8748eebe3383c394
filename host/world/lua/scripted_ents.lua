-- scripted_ents: entity classes written in Lua, from lua/entities/ (a file
-- NAME.lua, or a folder NAME/ with init.lua on a server, cl_init.lua on a
-- client, else shared.lua) and the gamemode's entities/entities/, each run
-- with the global ENT and registered as the class NAME; or registered with
-- scripted_ents.Register. A class's Base (by default the base of its Type,
-- base_anim for an "anim") fills what it leaves out.
--
-- An entity of a scripted class looks a key up in its own table, then in
-- its class's table and those of its bases, live: a function added to a
-- class later is found by the entities that exist. self.BaseClass is its
-- class's base, looked up the same way.
--
-- Entries made here in the world table:
--   world.scriptedClass(name)   the lookup table of the class name's
--                               entities, the class's name and its Type;
--                               nil when no class has that name
--   world.scriptedLevels(name)  the class's ENT table, then its bases'
--   world.loadScriptedEntities() the start-up's loading of the files
local world = ...

local needString = world.needString

scripted_ents = {}

local stored = {}   -- name -> {t = ENT, Base = name or nil, type = ENT.Type, isBaseType = true}
local aliases = {}  -- alias -> name
local lookups = {}  -- name -> the lookup table of its entities
local chains = {}   -- name -> its levels, made again after any Register

local baseOfType = {anim = "base_anim", point = "base_point", brush = "base_brush",
  filter = "base_filter"}

local function resolve(name)
  return aliases[name] or name
end

local function levels(name)
  local chain = chains[name]
  if chain ~= nil then return chain end
  chain = {}
  local seen = {}
  local level = name
  while level ~= nil and stored[level] ~= nil and not seen[level] do
    seen[level] = true
    chain[#chain + 1] = stored[level].t
    level = stored[level].Base
  end
  chains[name] = chain
  return chain
end
world.scriptedLevels = function(name) return levels(resolve(name)) end

local function lookupOf(name)
  local lookup = lookups[name]
  if lookup ~= nil then return lookup end
  lookup = setmetatable({}, {__index = function(_, key)
    if key == "BaseClass" then
      local base = stored[name] and stored[name].Base
      if base ~= nil and base ~= name and stored[base] ~= nil then return lookupOf(base) end
      return nil
    end
    local chain = levels(name)
    for i = 1, #chain do
      local v = chain[i][key]
      if v ~= nil then return v end
    end
  end})
  lookups[name] = lookup
  return lookup
end

function world.scriptedClass(name)
  name = resolve(name)
  local entry = stored[name]
  if entry == nil then return nil end
  return lookupOf(name), name, scripted_ents.GetType(name)
end

function scripted_ents.Register(t, name)
  if type(t) ~= "table" then world.argumentError(1, "scripted_ents.Register", "table", t) end
  name = needString(name, 2, "scripted_ents.Register")
  if hook.Run("PreRegisterSENT", t, name) == false then return end
  if type(t.Base) == "string" then t.Base = t.Base:lower() end
  local base = t.Base or baseOfType[t.Type] or "base_anim"
  -- base_entity is where every chain ends.
  if base == name or (name == "base_entity" and t.Base == nil) then base = nil end
  local old = stored[name]
  t.ClassName = name
  stored[name] = {t = t, Base = base, type = t.Type, isBaseType = true}
  chains = {}
  baseclass.Set(name, t)
  if t.Spawnable or t.AdminOnly then
    list.Set("SpawnableEntities", name, {
      PrintName = t.PrintName, ClassName = name, Category = t.Category or "Other",
      NormalOffset = t.NormalOffset, DropToFloor = t.DropToFloor,
      ScriptedEntityType = t.ScriptedEntityType, IconOverride = t.IconOverride,
      AdminOnly = t.AdminOnly,
    })
  end
  -- A class registered again: its entities may have begun or stopped thinking.
  if old ~= nil then
    for _, ent in ents.Iterator() do
      if world.entityRecord(ent).scripted ~= nil then world.refreshThinking(ent) end
    end
  end
end

function scripted_ents.Alias(alias, name)
  aliases[needString(alias, 1, "scripted_ents.Alias")] = needString(name, 2, "scripted_ents.Alias")
end

function scripted_ents.GetStored(name)
  return stored[resolve(needString(name, 1, "scripted_ents.GetStored"))]
end

function scripted_ents.GetList()
  local list = {}
  for name, entry in pairs(stored) do list[name] = entry end
  return list
end

-- A copy of the class, each table in it copied, with what its bases add;
-- BaseClass the same of its base.
local function copyOf(name, seen)
  local entry = stored[name]
  if entry == nil or seen[name] then return nil end
  seen[name] = true
  local copy = {}
  for key, value in pairs(entry.t) do
    copy[key] = type(value) == "table" and key ~= "BaseClass" and table.Copy(value) or value
  end
  local base = entry.Base
  if base ~= nil then
    local inherited = copyOf(base, seen)
    if inherited == nil then
      MsgN(("ERROR: Trying to derive entity %s from non existant entity %s!"):format(name, base))
    else
      for key, value in pairs(inherited) do
        if copy[key] == nil then copy[key] = value end
      end
      copy.BaseClass = inherited
    end
  end
  return copy
end

function scripted_ents.Get(name)
  return copyOf(resolve(needString(name, 1, "scripted_ents.Get")), {})
end

-- The class's Type, or its bases'.
function scripted_ents.GetType(name)
  name = resolve(needString(name, 1, "scripted_ents.GetType"))
  for kind, base in pairs(baseOfType) do
    if name == base then return kind end
  end
  for _, level in ipairs(levels(name)) do
    if level.Type ~= nil then return level.Type end
  end
end

function scripted_ents.GetMember(name, key)
  for _, level in ipairs(levels(resolve(needString(name, 1, "scripted_ents.GetMember")))) do
    local v = level[key]
    if v ~= nil then return v end
  end
end

-- Whether base is among the bases of the class name (not name itself).
function scripted_ents.IsBasedOn(name, base)
  name = resolve(needString(name, 1, "scripted_ents.IsBasedOn"))
  base = needString(base, 2, "scripted_ents.IsBasedOn")
  local chain = levels(name)
  for i = 2, #chain do
    if chain[i].ClassName == base then return true end
  end
  return false
end

function scripted_ents.GetSpawnable()
  local list = {}
  for name, entry in pairs(stored) do
    if entry.t.Spawnable then list[#list + 1] = scripted_ents.Get(name) end
  end
  table.sort(list, function(a, b) return a.ClassName < b.ClassName end)
  return list
end

---------------------------------------------------------------------------
-- The bases the game has.

local function registerBase(name, t)
  t.Spawnable, t.AdminOnly = false, false
  t.PrintName = t.PrintName or ""
  scripted_ents.Register(t, name)
end

TRANSMIT_ALWAYS = 0
TRANSMIT_NEVER = 1
TRANSMIT_PVS = 2

-- Where every class's chain ends: the functions the engine calls on a
-- scripted entity, doing nothing, for a class's own to call through
-- BaseClass.
local root = {Type = "anim"}
function root:Initialize() end
function root:KeyValue() end
function root:OnRestore() end
function root:AcceptInput() return false end
function root:UpdateTransmitState() return TRANSMIT_PVS end
registerBase("base_entity", root)
registerBase("base_anim", {Type = "anim", Base = "base_entity"})
registerBase("base_point", {Type = "point", Base = "base_entity"})
registerBase("base_brush", {Type = "brush", Base = "base_entity"})
registerBase("base_filter", {Type = "filter", Base = "base_entity"})

-- What the sandbox's tools make: an overlay text and the player who made it.
local gmodEntity = {Type = "anim", Base = "base_anim"}

function gmodEntity:SetOverlayText(text)
  self:SetNWString("GModOverlayText", text)
end

function gmodEntity:GetOverlayText()
  return self:GetNWString("GModOverlayText")
end

function gmodEntity:SetPlayer(ply)
  self.Founder = ply
  if IsValid(ply) then self:SetNWString("FounderName", ply:Nick()) end
end

function gmodEntity:GetPlayer()
  local founder = self.Founder
  if IsValid(founder) then return founder end
  return NULL
end

function gmodEntity:GetPlayerName()
  local founder = self:GetPlayer()
  if IsValid(founder) then return founder:Nick() end
  return self:GetNWString("FounderName")
end

registerBase("base_gmodentity", gmodEntity)

---------------------------------------------------------------------------
-- Loading the files.

-- Runs a class's file with ENT = {Folder = folder}; registers it if the
-- file ran to its end (an error in it is reported).
local function loadClass(name, path, folder)
  local previous = ENT
  ENT = {Folder = folder}
  local ran = world.runLuaFile(path)
  local t = ENT
  ENT = previous
  if ran and type(t) == "table" then scripted_ents.Register(t, name) end
end

-- Each class of root, a file (NAME.lua) or a folder (NAME/init.lua or
-- shared.lua on a server, cl_init.lua or shared.lua on a client), given to
-- loadClass(name, file, folder); weapons load the same way.
function world.loadClassFolder(root, loadClass)
  local files, folders = file.Find(root .. "/*", "LUA")
  for _, found in ipairs(files) do
    if found:sub(-4):lower() == ".lua" then
      loadClass(found:sub(1, -5):lower(), root .. "/" .. found, root)
    end
  end
  local names = world.server and {"init.lua", "shared.lua"} or {"cl_init.lua", "shared.lua"}
  for _, folder in ipairs(folders) do
    local path = root .. "/" .. folder
    for _, name in ipairs(names) do
      if file.Exists(path .. "/" .. name, "LUA") then
        loadClass(folder:lower(), path .. "/" .. name, path)
        break
      end
    end
  end
end

function world.loadScriptedEntities()
  world.loadClassFolder("entities", loadClass)
  world.loadClassFolder(world.gamemode .. "/entities/entities", loadClass)
end
