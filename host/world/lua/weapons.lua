-- weapons: weapon classes written in Lua (SWEP tables), from lua/weapons/
-- (a file NAME.lua, or a folder NAME/ with init.lua on a server, cl_init.lua
-- on a client, else shared.lua) and the gamemode's entities/weapons/, each
-- run with the global SWEP and registered as the class NAME, or registered
-- with weapons.Register. A class's Base (weapon_base by default) fills what
-- it leaves out. Their entities are made as scripted entities are
-- (ents.Create, ply:Give), of the kind Weapon; the engine's own weapons
-- (weapon_crowbar, weapon_pistol, ...) have no Lua class. The Weapon type's
-- methods: clips, ammunition types, the next fire times, the hold type.
--
-- Entries made here in the world table:
--   world.createWeapon(class)   a weapon of the class, or nil for a class
--                               that is not a weapon's
--   world.giveDefaultClip(weapon)  fills its clips (the rest to its owner's
--                               ammunition), as a weapon given is
--   world.loadWeapons()         the start-up's loading of the files
local world = ...

local needString = world.needString
local methodArgumentError = world.methodArgumentError

weapons = {}
package.loaded.weapons = weapons

local stored = {}   -- class -> SWEP table
local lookups = {}  -- class -> the table its entities look keys up in
local isLookup = {}  -- those tables

local function chainOf(class)
  local chain, seen = {}, {}
  local level = class
  while level ~= nil and stored[level] ~= nil and not seen[level] do
    seen[level] = true
    chain[#chain + 1] = stored[level]
    level = stored[level].Base
  end
  return chain
end

local function lookupOf(class)
  local lookup = lookups[class]
  if lookup ~= nil then return lookup end
  lookup = setmetatable({}, {__index = function(_, key)
    local chain = chainOf(class)
    if key == "BaseClass" then
      local base = chain[1] and chain[1].Base
      if base ~= nil and stored[base] ~= nil then return lookupOf(base) end
      return nil
    end
    for i = 1, #chain do
      local v = chain[i][key]
      if v ~= nil then return v end
    end
  end})
  lookups[class] = lookup
  isLookup[lookup] = true
  return lookup
end

function weapons.Register(t, class)
  if type(t) ~= "table" then world.argumentError(1, "weapons.Register", "table", t) end
  class = needString(class, 2, "weapons.Register"):lower()
  if hook.Run("PreRegisterSWEP", t, class) == false then return end
  if t.Base == nil and class ~= "weapon_base" then t.Base = "weapon_base" end
  t.ClassName = class
  stored[class] = t
  baseclass.Set(class, t)
  list.Set("Weapon", class, {ClassName = class, PrintName = t.PrintName or class,
    Category = t.Category or "Other", Spawnable = t.Spawnable, AdminOnly = t.AdminOnly})
end

function weapons.GetStored(class)
  return stored[needString(class, 1, "weapons.GetStored")]
end

-- Fills what t leaves out from base, into the tables both have (a class's
-- Primary keeps its base's Ammo unless it sets its own).
local function inherit(t, base)
  for key, value in pairs(base) do
    local own = t[key]
    if own == nil then
      t[key] = type(value) == "table" and table.Copy(value) or value
    elseif type(own) == "table" and type(value) == "table" and key ~= "BaseClass" then
      inherit(own, value)
    end
  end
end

-- A copy of the class with what its bases add (their tables copied too).
local function copyOf(class)
  local chain = chainOf(class)
  if #chain == 0 then return nil end
  local copy = {}
  for i = 1, #chain do inherit(copy, chain[i]) end
  copy.Base = chain[1].Base
  copy.ClassName = chain[1].ClassName
  if #chain > 1 then copy.BaseClass = copyOf(chain[2].ClassName) end
  return copy
end

function weapons.Get(class)
  return copyOf(needString(class, 1, "weapons.Get"))
end

function weapons.GetList()
  local list = {}
  for _, t in pairs(stored) do list[#list + 1] = t end
  table.sort(list, function(a, b) return a.ClassName < b.ClassName end)
  return list
end

function weapons.IsBasedOn(class, base)
  local chain = chainOf(needString(class, 1, "weapons.IsBasedOn"))
  base = needString(base, 2, "weapons.IsBasedOn")
  for i = 2, #chain do
    if chain[i].ClassName == base then return true end
  end
  return false
end

function weapons.OnLoaded() end

-- Scripted entities and scripted weapons are made alike.
local scriptedClass, scriptedLevels = world.scriptedClass, world.scriptedLevels
function world.scriptedClass(name)
  local lookup, class, kind = scriptedClass(name)
  if lookup ~= nil then return lookup, class, kind end
  local key = name:lower()
  if stored[key] ~= nil then return lookupOf(key), key, "weapon" end
end

-- A weapon thinks while it is held and active: its owner's command runs
-- its Think, not the entities' pass.
local refreshThinking = world.refreshThinking
function world.refreshThinking(ent)
  local r = world.entityRecord(ent)
  if r ~= nil and isLookup[r.scripted] then return end
  refreshThinking(ent)
end

-- A weapon's entity gets its own copy of the class's tables, each filled
-- from its bases'.
function world.scriptedLevels(name)
  local key = name:lower()
  if stored[key] ~= nil and scriptedClass(name) == nil then
    local tables = {}
    for field, value in pairs(copyOf(key)) do
      if type(value) == "table" and field ~= "BaseClass" then tables[field] = value end
    end
    return {tables}
  end
  return scriptedLevels(name)
end

---------------------------------------------------------------------------
-- The engine's own weapons: their clip sizes and ammunition types.

local engineWeapons = {
  weapon_crowbar = {}, weapon_stunstick = {}, weapon_physcannon = {}, weapon_physgun = {},
  weapon_bugbait = {},
  weapon_pistol = {clip = 18, ammo = "Pistol"},
  weapon_357 = {clip = 6, ammo = "357"},
  weapon_smg1 = {clip = 45, ammo = "SMG1", ammo2 = "SMG1_Grenade"},
  weapon_ar2 = {clip = 30, ammo = "AR2", ammo2 = "AR2AltFire"},
  weapon_shotgun = {clip = 6, ammo = "Buckshot"},
  weapon_crossbow = {clip = 1, ammo = "XBowBolt"},
  weapon_rpg = {ammo = "RPG_Round"},
  weapon_frag = {ammo = "Grenade"},
  weapon_slam = {ammo = "slam"},
}

function world.createWeapon(class)
  local key = class:lower()
  if stored[key] == nil and engineWeapons[key] == nil then return nil end
  return ents.Create(key)
end

---------------------------------------------------------------------------
-- The Weapon type's methods.

local meta = FindMetaTable("Weapon")

-- By weapon: its clips and next fire times.
local states = setmetatable({}, {__mode = "k"})

local function stateOf(weapon, name)
  world.liveEntity(weapon, name)
  local s = states[weapon]
  if s == nil then
    if not weapon:IsWeapon() then methodArgumentError(1, name, "Weapon", weapon) end
    s = {clip1 = 0, clip2 = 0, nextPrimary = 0, nextSecondary = 0, holdType = "normal"}
    states[weapon] = s
  end
  return s
end

local function needNumber(value, number, name)
  local n = tonumber(value)
  if n == nil then methodArgumentError(number, name, "number", value) end
  return n
end

-- The class's Primary or Secondary settings, or the engine weapon's.
local function settings(weapon, which)
  local t = weapon[which]
  if type(t) == "table" then
    local ammo = t.Ammo
    if ammo == "none" or ammo == "" then ammo = nil end
    return tonumber(t.ClipSize) or -1, tonumber(t.DefaultClip) or 0, ammo
  end
  local engine = engineWeapons[weapon:GetClass()] or {}
  if which == "Primary" then return engine.clip or -1, engine.clip or 0, engine.ammo end
  return -1, 0, engine.ammo2
end

for i, which in ipairs({"Primary", "Secondary"}) do
  local clip = "clip" .. i
  meta["Clip" .. i] = function(self) return stateOf(self, "Clip" .. i)[clip] end
  meta["SetClip" .. i] = function(self, n)
    stateOf(self, "SetClip" .. i)[clip] = math.floor(needNumber(n, 2, "SetClip" .. i))
  end
  meta["GetMaxClip" .. i] = function(self)
    stateOf(self, "GetMaxClip" .. i)
    return (settings(self, which))
  end
  local ammoType = i == 1 and "GetPrimaryAmmoType" or "GetSecondaryAmmoType"
  meta[ammoType] = function(self)
    stateOf(self, ammoType)
    local _, _, ammo = settings(self, which)
    return ammo and game.GetAmmoID(ammo) or -1
  end
  meta["Ammo" .. i] = function(self)
    stateOf(self, "Ammo" .. i)
    local owner = self:GetOwner()
    local _, _, ammo = settings(self, which)
    if not IsValid(owner) or not owner:IsPlayer() or ammo == nil then return 0 end
    return owner:GetAmmoCount(ammo)
  end
end

function meta:HasAmmo()
  stateOf(self, "HasAmmo")
  local clip1, clip2 = settings(self, "Primary"), settings(self, "Secondary")
  if clip1 == -1 and clip2 == -1 and self:GetPrimaryAmmoType() == -1 then return true end
  return self:Clip1() > 0 or self:Clip2() > 0 or self:Ammo1() > 0 or self:Ammo2() > 0
end

for _, name in ipairs({"Primary", "Secondary"}) do
  local field = "next" .. name
  meta["GetNext" .. name .. "Fire"] = function(self) return stateOf(self, "GetNext" .. name .. "Fire")[field] end
  meta["SetNext" .. name .. "Fire"] = function(self, time)
    stateOf(self, "SetNext" .. name .. "Fire")[field] = needNumber(time, 2, "SetNext" .. name .. "Fire")
  end
end

function meta:GetHoldType() return stateOf(self, "GetHoldType").holdType end
function meta:SetHoldType(name)
  stateOf(self, "SetHoldType").holdType = needString(name, 2, "SetHoldType")
end
meta.SetWeaponHoldType = meta.SetHoldType

local function field(name, key, default)
  meta[name] = function(self)
    stateOf(self, name)
    local v = self[key]
    if v == nil then return default end
    return v
  end
end
field("GetPrintName", "PrintName", "Scripted Weapon")
field("GetSlot", "Slot", 0)
field("GetSlotPos", "SlotPos", 0)
field("GetWeight", "Weight", 0)
field("AllowsAutoSwitchTo", "AutoSwitchTo", true)
field("AllowsAutoSwitchFrom", "AutoSwitchFrom", true)
field("GetWeaponViewModel", "ViewModel", "")
field("GetWeaponWorldModel", "WorldModel", "")

-- No models, so no animations: each is taken and changes nothing.
function meta:SendWeaponAnim() stateOf(self, "SendWeaponAnim") end
function meta:GetActivity() stateOf(self, "GetActivity") return 0 end
function meta:CallOnClient() stateOf(self, "CallOnClient") end

-- Reloads from the owner's ammunition at once: there is no animation to wait for.
function meta:DefaultReload()
  local s = stateOf(self, "DefaultReload")
  local size, _, ammo = settings(self, "Primary")
  local owner = self:GetOwner()
  if size <= 0 or ammo == nil or not IsValid(owner) or not owner:IsPlayer() then return false end
  local wanted = math.min(size - s.clip1, owner:GetAmmoCount(ammo))
  if wanted <= 0 then return false end
  s.clip1 = s.clip1 + wanted
  owner:RemoveAmmo(wanted, ammo)
  return true
end

function world.giveDefaultClip(weapon)
  local s = stateOf(weapon, "Give")
  local owner = weapon:GetOwner()
  for i, which in ipairs({"Primary", "Secondary"}) do
    local size, default, ammo = settings(weapon, which)
    local inClip = size > 0 and math.min(default, size) or 0
    s["clip" .. i] = inClip
    if ammo ~= nil and default > inClip and IsValid(owner) then owner:GiveAmmo(default - inClip, ammo) end
  end
end

---------------------------------------------------------------------------
-- Ammunition types: the engine's, then those game.AddAmmoType adds, by id
-- from 1.

local ammoTypes, ammoIDs = {}, {}
function game.AddAmmoType(data)
  if type(data) ~= "table" or type(data.name) ~= "string" then
    world.argumentError(1, "game.AddAmmoType", "table with a name", data)
  end
  if ammoIDs[data.name:lower()] then return end
  ammoTypes[#ammoTypes + 1] = data
  ammoIDs[data.name:lower()] = #ammoTypes
end
for _, name in ipairs({"AR2", "AR2AltFire", "Pistol", "SMG1", "357", "XBowBolt", "Buckshot",
    "RPG_Round", "SMG1_Grenade", "Grenade", "slam", "AlyxGun", "SniperRound", "SniperPenetratedRound",
    "Thumper", "Gravity", "Battery", "GaussEnergy", "CombineCannon", "AirboatGun", "StriderMinigun",
    "HelicopterGun", "9mmRound", "357Round", "BuckshotHL1", "XBowBoltHL1", "MP5_Grenade",
    "RPG_Rocket", "Uranium", "GrenadeHL1", "Hornet", "snark", "TripMine", "SatchelCharge",
    "HL1_Grenade"}) do
  game.AddAmmoType({name = name})
end

function game.GetAmmoID(name)
  return ammoIDs[needString(name, 1, "game.GetAmmoID"):lower()] or -1
end

function game.GetAmmoName(id)
  local data = ammoTypes[world.needNumber(id, 1, "game.GetAmmoName")]
  return data and data.name or nil
end

function game.GetAmmoTypes()
  local list = {}
  for id, data in ipairs(ammoTypes) do list[id] = data.name end
  return list
end

function game.GetAmmoData(id)
  return ammoTypes[world.needNumber(id, 1, "game.GetAmmoData")]
end

function game.GetAmmoMax()
  return 9999
end

---------------------------------------------------------------------------
-- The base every scripted weapon derives from, as the game has it.

local base = {
  PrintName = "Scripted Weapon", Author = "", Contact = "", Purpose = "", Instructions = "",
  ViewModel = "models/weapons/v_pistol.mdl", WorldModel = "models/weapons/w_357.mdl",
  Spawnable = false, AdminOnly = false, Slot = 0, SlotPos = 10, Weight = 5,
  AutoSwitchTo = true, AutoSwitchFrom = true, HoldType = "pistol",
  Primary = {ClipSize = 8, DefaultClip = 32, Automatic = false, Ammo = "Pistol"},
  Secondary = {ClipSize = 8, DefaultClip = 32, Automatic = false, Ammo = "Pistol"},
}

function base:Initialize() self:SetHoldType(self.HoldType) end
function base:Deploy() return true end
function base:Holster() return true end
function base:Think() end
function base:OnRemove() end
function base:OwnerChanged() end
function base:Reload() self:DefaultReload() end

function base:CanPrimaryAttack()
  if self:Clip1() <= 0 then
    self:SetNextPrimaryFire(CurTime() + 0.2)
    self:Reload()
    return false
  end
  return true
end

function base:CanSecondaryAttack()
  if self:Clip2() <= 0 then
    self:SetNextSecondaryFire(CurTime() + 0.2)
    return false
  end
  return true
end

function base:TakePrimaryAmmo(count)
  if self:Clip1() <= 0 then
    if self:Ammo1() > 0 then self:GetOwner():RemoveAmmo(count, self.Primary.Ammo) end
    return
  end
  self:SetClip1(self:Clip1() - count)
end

function base:TakeSecondaryAmmo(count)
  if self:Clip2() <= 0 then
    if self:Ammo2() > 0 then self:GetOwner():RemoveAmmo(count, self.Secondary.Ammo) end
    return
  end
  self:SetClip2(self:Clip2() - count)
end

-- No bullets fly here: a shot only takes its ammunition.
function base:ShootBullet() end
function base:ShootEffects() end

function base:PrimaryAttack()
  if not self:CanPrimaryAttack() then return end
  self:ShootBullet(150, 1, 0.01)
  self:TakePrimaryAmmo(1)
  self:SetNextPrimaryFire(CurTime() + 0.2)
end

function base:SecondaryAttack()
  if not self:CanSecondaryAttack() then return end
  self:TakeSecondaryAmmo(1)
  self:SetNextSecondaryFire(CurTime() + 0.2)
end

weapons.Register(base, "weapon_base")

---------------------------------------------------------------------------
-- Loading the files.

local function loadClass(name, path, folder)
  local previous = SWEP
  SWEP = {Folder = folder, Primary = {}, Secondary = {}}
  local ran = world.runLuaFile(path)
  local t = SWEP
  SWEP = previous
  if ran and type(t) == "table" then weapons.Register(t, name) end
end

function world.loadWeapons()
  world.loadClassFolder("weapons", loadClass)
  world.loadClassFolder(world.gamemode .. "/entities/weapons", loadClass)
end
