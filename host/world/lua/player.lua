-- Players: bots that join the server. A player is an entity of the kind
-- Player (TYPE_ENTITY, its metatable FindMetaTable("Player") falling back
-- to Entity's) in a slot from 1 to game.MaxPlayers(). player.CreateNextBot
-- connects one (player_connect, PlayerInitialSpawn, player_activate) and
-- spawns it (health 100, alive, PlayerSpawn). Each tick, after Tick's hooks,
-- each player runs its user command: StartCommand with a CUserCmd (a bot's
-- has no buttons and no movement, its view the bot's eye angles), SetupMove
-- with a CMoveData, then PlayerTick; while dead, PlayerDeathThink. Kick
-- disconnects (player_disconnect, PlayerDisconnected) and removes the
-- player. Player data (SetPData) lives in the sql database, in the table
-- playerpdata, keyed by SteamID64 and name as the game keys it.
--
-- Entries made here in the world table:
--   world.playerState(ply)     the state of a player that exists, or nil
--   world.runPlayerCommands()  each tick: each player's user command
--   world.renamePlayer(ply, name)  the player's name becomes name (one in use
--                              given with (1) in front): player_changename
local world = ...

local protectedCall, callReported = world.protectedCall, world.callReported
local methodArgumentError = world.methodArgumentError
local live, records = world.liveEntity, world.entityRecord
local byIndex = world.entitiesByIndex
local gameEvent = world.gameEvent
local newUserCmd, closeUserCmd = world.newUserCmd, world.closeUserCmd
local newMoveData, closeMoveData = world.newMoveData, world.closeMoveData
local band, bor, bnot, tobit = bit.band, bit.bor, bit.bnot, bit.tobit
local type, tonumber, tostring, ipairs, format = type, tonumber, tostring, ipairs, string.format
local sin, cos, rad = math.sin, math.cos, math.rad

local meta, makePlayer = world.defineEntityType("Player")

-- By player: its state, from its connection to its removal.
local states = setmetatable({}, {__mode = "k"})
function world.playerState(ply) return states[ply] end

local nextUserID = 1

HUD_PRINTNOTIFY = 1
HUD_PRINTCONSOLE = 2
HUD_PRINTTALK = 3
HUD_PRINTCENTER = 4

---------------------------------------------------------------------------
-- Checks.

local function stateOf(ply, name)
  live(ply, name)
  local s = states[ply]
  if s == nil then methodArgumentError(1, name, "Player", ply) end
  return s
end

local function needNumber(value, number, name)
  local n = tonumber(value)
  if n == nil then methodArgumentError(number, name, "number", value) end
  return n
end

local function needString(value, number, name)
  local kind = type(value)
  if kind == "string" then return value end
  if kind == "number" then return tostring(value) end
  methodArgumentError(number, name, "string", value)
end

local function whole(n)
  return tobit(n >= 0 and math.floor(n) or math.ceil(n))
end

local function isPlayer(v)
  return states[v] ~= nil and records(v) ~= nil
end

-- A player that has joined and is not leaving.
local function present(ply)
  local r = records(ply)
  return r ~= nil and not r.marked and not states[ply].disconnected
end

---------------------------------------------------------------------------
-- Joining, spawning, dying and leaving.

-- A name already in use becomes (1)name, (2)name..., as the engine names it.
local function freeName(name)
  local taken = {}
  for _, ply in ipairs(player.GetAll()) do taken[states[ply].name] = true end
  if not taken[name] then return name end
  for n = 1, math.huge do
    local candidate = format("(%d)%s", n, name)
    if not taken[candidate] then return candidate end
  end
end

function world.renamePlayer(ply, name)
  local s = states[ply]
  if name == s.name then return end
  local old = s.name
  s.name = freeName(name)
  gameEvent("player_changename", {userid = s.userID, oldname = old, newname = s.name})
end

local weaponsOf, stripWeapons

local function spawn(ply, s)
  local r = live(ply, "Spawn")
  s.alive = true
  r.health, r.maxHealth = 100, 100
  s.armor = 0
  r.flags = band(r.flags, bnot(FL_FROZEN))
  protectedCall(hook.Run, "PlayerSpawn", ply, false)
  if present(ply) then gameEvent("player_spawn", {userid = s.userID}) end
end

local function entityKilled(ply, attacker, inflictor, bits)
  gameEvent("entity_killed", {entindex_killed = ply:EntIndex(),
    entindex_attacker = IsValid(attacker) and attacker:EntIndex() or 0,
    entindex_inflictor = IsValid(inflictor) and inflictor:EntIndex() or 0,
    damagebits = bits})
end

local function die(ply, s, attacker, inflictor, dmg, silent)
  if not s.alive then return end
  s.alive = false
  stripWeapons(ply, s)
  if silent then
    protectedCall(hook.Run, "PlayerSilentDeath", ply)
  else
    protectedCall(hook.Run, "DoPlayerDeath", ply, attacker, dmg)
    protectedCall(hook.Run, "PlayerDeath", ply, inflictor, attacker)
  end
  protectedCall(hook.Run, "PostPlayerDeath", ply)
  entityKilled(ply, attacker, inflictor, dmg:GetDamageType())
end

-- The player is there for its leaving's event and hook, and gone after.
local function disconnect(ply, s, reason)
  if s.leaving then return end
  s.leaving = true
  gameEvent("player_disconnect", {userid = s.userID, reason = reason, name = s.name,
    networkid = s.steamID, bot = s.bot and 1 or 0})
  protectedCall(hook.Run, "PlayerDisconnected", ply)
  for _, weapon in ipairs(weaponsOf(s)) do weapon:Remove() end
  s.disconnected = true
  MsgN(format("Dropped %s from server (%s)", s.name, reason))
end

local kind = {
  describe = function(ply, r)
    return format("Player [%d][%s]", r.index, states[ply].name)
  end,
  -- The engine's own refusals: a dead player, god mode, and the gamemode's
  -- PlayerShouldTakeDamage.
  refusesDamage = function(ply, r, dmg)
    local s = states[ply]
    if not s.alive or band(r.flags, FL_GODMODE) ~= 0 then return true end
    local ok, should = callReported(hook.Run, "PlayerShouldTakeDamage", ply, dmg:GetAttacker())
    return ok and should == false
  end,
  damaged = function(ply, r, dmg)
    local s = states[ply]
    local attacker = dmg:GetAttacker()
    protectedCall(hook.Run, "PlayerHurt", ply, attacker, math.max(r.health, 0), dmg:GetDamage())
    gameEvent("player_hurt", {userid = s.userID,
      attacker = isPlayer(attacker) and states[attacker].userID or 0, health = math.max(r.health, 0)})
    if r.health <= 0 and records(ply) == r then
      r.health = 0
      die(ply, s, attacker, dmg:GetInflictor(), dmg)
    end
  end,
  -- A player removed as an entity leaves as a kicked one does.
  removing = function(ply)
    disconnect(ply, states[ply], "Kicked")
  end,
}

---------------------------------------------------------------------------
-- The player library.

player = {}

-- The slot and user id the client beside the server joins with are kept
-- free for it, so that both realms know its player by the same ones.
local function freeSlot()
  local client = world.twoRealms and world.clientInfo
  for index = 1, game.MaxPlayers() do
    if byIndex[index] == nil and not (client and world.human == nil and index == client.index) then
      return index
    end
  end
end

local function takeUserID()
  local client = world.twoRealms and world.clientInfo
  if client and nextUserID == client.userID then nextUserID = nextUserID + 1 end
  nextUserID = nextUserID + 1
  return nextUserID - 1
end

-- A player in the slot, with the state every player starts with; its
-- entity made (OnEntityCreated), nothing else run yet.
local function join(index, userID, who)
  local s = {
    name = freeName(who.name), userID = userID, bot = who.bot, human = who.human,
    steamID = who.steamID, steamID64 = who.steamID64, address = who.address,
    team = TEAM_UNASSIGNED, alive = false, armor = 0, maxArmor = 100, frags = 0, deaths = 0,
    buttons = 0, lastButtons = 0, eyes = {0, 0, 0}, commands = 0, weapons = {}, ammo = {},
    connected = CurTime(), walkSpeed = 200, runSpeed = 400, slowWalkSpeed = 100,
    crouchedWalkSpeed = 0.3, duckSpeed = 0.3, unDuckSpeed = 0.3, jumpPower = 200, maxSpeed = 400,
    stepSize = 18, ladderClimbSpeed = 200, playerColor = {0.24, 0.34, 0.41},
    weaponColor = {0.30, 1.80, 2.10}, observerMode = 0,
  }
  -- The state is there before the entity's creation hook sees the player.
  local ply = makePlayer()
  states[ply] = s
  world.createEntity("player", {make = function() return ply end, index = index, kind = kind})
  local r = records(ply)
  r.flags = bor(r.flags, FL_CLIENT, who.bot and FL_FAKECLIENT or 0)
  r.minX, r.minY, r.minZ, r.maxX, r.maxY, r.maxZ = -16, -16, 0, 16, 16, 72
  r.moveType = MOVETYPE_WALK
  r.model = "models/player.mdl"
  ply:SetNWString("UserGroup", "user")
  return ply, s
end

-- Connecting: player_connect, PlayerConnect, the player, PlayerAuthed.
local function connect(index, userID, who)
  gameEvent("player_connect", {name = who.name, networkid = who.steamID, userid = userID,
    index = index - 1, bot = who.bot and 1 or 0, address = who.address})
  protectedCall(hook.Run, "PlayerConnect", who.name, who.address)
  local ply, s = join(index, userID, who)
  if present(ply) then protectedCall(hook.Run, "PlayerAuthed", ply, who.steamID, tostring(userID)) end
  return ply, s
end

-- In the game at last: PlayerInitialSpawn, player_activate, its spawn.
local function enter(ply, s)
  if not present(ply) then return end
  protectedCall(hook.Run, "PlayerInitialSpawn", ply, false)
  if not present(ply) then return end
  gameEvent("player_activate", {userid = s.userID})
  if present(ply) then spawn(ply, s) end
end

if world.server then
  function player.CreateNextBot(name)
    name = world.needString(name, 1, "player.CreateNextBot")
    local index = freeSlot()
    if index == nil then return nil end
    -- A bot's SteamID64 is the first of its kind's, and its slot.
    local ply, s = connect(index, takeUserID(), {name = name, bot = true, steamID = "BOT",
      steamID64 = format("90071996842377%d", 216 + index), address = "none"})
    enter(ply, s)
    return ply
  end
end

-- The client beside the server (connection.lua): on the server, its
-- human player joining, entering and leaving; on the client, its own.
function world.humanJoins(info)
  return (connect(info.index, info.userID, {name = info.name, steamID = info.steamID,
    steamID64 = util.SteamIDTo64(info.steamID), address = info.address, human = true}))
end

function world.humanSpawns(ply)
  enter(ply, states[ply])
end

function world.humanLeaves(ply)
  local s = states[ply]
  if s ~= nil and records(ply) ~= nil then
    disconnect(ply, s, "Disconnect by user.")
    if not records(ply).marked then ply:Remove() end
  end
end

function world.localHuman(info)
  local ply, s = join(info.index, info.userID, {name = info.name, steamID = info.steamID,
    steamID64 = util.SteamIDTo64(info.steamID), address = info.address, human = true})
  s.alive = true
  records(ply).health, records(ply).maxHealth = 100, 100
  return ply
end

function player.GetAll()
  local all = {}
  for index = 1, game.MaxPlayers() do
    local ply = byIndex[index]
    if ply ~= nil and states[ply] ~= nil and present(ply) then all[#all + 1] = ply end
  end
  return all
end

local function whereBot(bot)
  return function()
    local found = {}
    for _, ply in ipairs(player.GetAll()) do
      if (states[ply].bot == true) == bot then found[#found + 1] = ply end
    end
    return found
  end
end
player.GetBots = whereBot(true)
-- The client beside the server, when it has one.
player.GetHumans = whereBot(false)

function player.GetCount()
  return #player.GetAll()
end

local iterated, iteratedAt = {}, -1
local function step(list, i)
  i = i + 1
  local ply = list[i]
  if ply ~= nil then return i, ply end
end

function player.Iterator()
  local changes = world.entitiesChanged()
  if changes ~= iteratedAt then
    iterated, iteratedAt = player.GetAll(), changes
  end
  return step, iterated, 0
end

function player.GetByID(index)
  local ply = byIndex[world.needNumber(index, 1, "player.GetByID")]
  if ply ~= nil and states[ply] ~= nil then return ply end
  return NULL
end

local function findBy(field, value)
  for _, ply in ipairs(player.GetAll()) do
    if states[ply][field] == value then return ply end
  end
  return false
end

function player.GetBySteamID(id)
  return findBy("steamID", world.needString(id, 1, "player.GetBySteamID"):upper())
end

function player.GetBySteamID64(id)
  return findBy("steamID64", tostring(id))
end

function player.GetByUniqueID(id)
  return findBy("userID", tonumber(id))
end

function player.GetByAccountID()
  return false
end

function Player(userID)
  local id = world.needNumber(userID, 1, "Player")
  local found = findBy("userID", id)
  return found or NULL
end

---------------------------------------------------------------------------
-- Who the player is.

function meta:IsPlayer() return true end
function meta:IsBot() return stateOf(self, "IsBot").bot == true end

function meta:Nick() return stateOf(self, "Nick").name end
function meta:Name() return stateOf(self, "Name").name end
function meta:GetName() return stateOf(self, "GetName").name end
function meta:UserID() return stateOf(self, "UserID").userID end
function meta:SteamID() return stateOf(self, "SteamID").steamID end
function meta:SteamID64() return stateOf(self, "SteamID64").steamID64 end
function meta:AccountID()
  stateOf(self, "AccountID")
  return 0
end
-- A bot's: its user id, which no other player of the run has.
function meta:UniqueID() return stateOf(self, "UniqueID").userID end
function meta:IPAddress() return stateOf(self, "IPAddress").address end
function meta:Ping()
  stateOf(self, "Ping")
  return 0
end
function meta:PacketLoss()
  stateOf(self, "PacketLoss")
  return 0
end
function meta:TimeConnected() return CurTime() - stateOf(self, "TimeConnected").connected end
function meta:IsConnected() return stateOf(self, "IsConnected").disconnected ~= true end
function meta:IsFullyAuthenticated()
  stateOf(self, "IsFullyAuthenticated")
  return true
end
function meta:IsListenServerHost()
  stateOf(self, "IsListenServerHost")
  return false
end
function meta:IsTimingOut()
  stateOf(self, "IsTimingOut")
  return false
end
function meta:IsSpeaking()
  stateOf(self, "IsSpeaking")
  return false
end
function meta:IsTyping()
  stateOf(self, "IsTyping")
  return false
end

-- Its client's settings made with FCVAR_USERINFO, as the client last set
-- them; a bot has none.
local function userInfo(s, name)
  if s.human then return world.network.userInfo(name) end
end

function meta:GetInfo(name)
  local s = stateOf(self, "GetInfo")
  return userInfo(s, needString(name, 2, "GetInfo")) or ""
end

function meta:GetInfoNum(name, default)
  local s = stateOf(self, "GetInfoNum")
  local value = tonumber(userInfo(s, needString(name, 2, "GetInfoNum")) or "")
  if value == nil then return needNumber(default, 3, "GetInfoNum") end
  return value
end

---------------------------------------------------------------------------
-- User groups, kept where the game keeps them (the networked "UserGroup").

function meta:GetUserGroup()
  stateOf(self, "GetUserGroup")
  return self:GetNWString("UserGroup", "user")
end

function meta:SetUserGroup(name)
  stateOf(self, "SetUserGroup")
  self:SetNWString("UserGroup", needString(name, 2, "SetUserGroup"))
end

function meta:IsUserGroup(name)
  stateOf(self, "IsUserGroup")
  return self:GetNWString("UserGroup", "user") == needString(name, 2, "IsUserGroup")
end

function meta:IsSuperAdmin()
  stateOf(self, "IsSuperAdmin")
  return self:GetNWString("UserGroup", "user") == "superadmin"
end

function meta:IsAdmin()
  stateOf(self, "IsAdmin")
  local group = self:GetNWString("UserGroup", "user")
  return group == "admin" or group == "superadmin"
end

---------------------------------------------------------------------------
-- Team, life, score.

function meta:Team() return stateOf(self, "Team").team end

function meta:SetTeam(index)
  local s = stateOf(self, "SetTeam")
  index = whole(needNumber(index, 2, "SetTeam"))
  local old = s.team
  if old ~= index then protectedCall(hook.Run, "PlayerChangedTeam", self, old, index) end
  s.team = index
end

function meta:Alive() return stateOf(self, "Alive").alive end

function meta:Spawn()
  spawn(self, stateOf(self, "Spawn"))
end

local function killWith(ply, s, silent, name)
  local dmg = DamageInfo()
  dmg:SetDamage(math.max(ply:Health(), 0))
  dmg:SetAttacker(ply)
  dmg:SetInflictor(ply)
  dmg:SetDamageType(DMG_GENERIC)
  live(ply, name).health = 0
  die(ply, s, ply, ply, dmg, silent)
end

function meta:Kill() killWith(self, stateOf(self, "Kill"), false, "Kill") end
function meta:KillSilent() killWith(self, stateOf(self, "KillSilent"), true, "KillSilent") end

function meta:Armor() return stateOf(self, "Armor").armor end
function meta:SetArmor(amount)
  stateOf(self, "SetArmor").armor = whole(needNumber(amount, 2, "SetArmor"))
end
function meta:GetMaxArmor() return stateOf(self, "GetMaxArmor").maxArmor end
function meta:SetMaxArmor(amount)
  stateOf(self, "SetMaxArmor").maxArmor = whole(needNumber(amount, 2, "SetMaxArmor"))
end

-- Frags and Deaths with their Set and Add.
for _, field in ipairs({"Frags", "Deaths"}) do
  local key = field:lower()
  meta[field] = function(self) return stateOf(self, field)[key] end
  local set, add = "Set" .. field, "Add" .. field
  meta[set] = function(self, n)
    stateOf(self, set)[key] = whole(needNumber(n, 2, set))
  end
  meta[add] = function(self, n)
    local s = stateOf(self, add)
    s[key] = whole(s[key] + needNumber(n, 2, add))
  end
end

function meta:Kick(reason)
  local s = stateOf(self, "Kick")
  reason = reason == nil and "No reason given" or needString(reason, 2, "Kick")
  disconnect(self, s, reason)
  if records(self) ~= nil and not records(self).marked then self:Remove() end
end

function meta:Ban(minutes, kick)
  stateOf(self, "Ban")
  needNumber(minutes, 2, "Ban")
  if kick then self:Kick("Banned") end
end

---------------------------------------------------------------------------
-- Messages: a bot reads none, so they are written to the server's output.

local function written(ply, text)
  MsgN(format("(to %s) %s", states[ply].name, (tostring(text):gsub("\n$", ""))))
end

function meta:ChatPrint(text)
  stateOf(self, "ChatPrint")
  written(self, needString(text, 2, "ChatPrint"))
end

function meta:PrintMessage(kind, text)
  stateOf(self, "PrintMessage")
  needNumber(kind, 2, "PrintMessage")
  written(self, needString(text, 3, "PrintMessage"))
end

-- To every player's console, and the server's.
function MsgAll(...)
  Msg(...)
end

function PrintMessage(kind, text)
  world.needNumber(kind, 1, "PrintMessage")
  MsgN((world.needString(text, 2, "PrintMessage"):gsub("\n$", "")))
end

-- What a player says goes through PlayerSay, whose answer (the hooks', else
-- the gamemode's) is what is said; nothing when that is "".
function meta:Say(text, teamOnly)
  local s = stateOf(self, "Say")
  text = needString(text, 2, "Say")
  teamOnly = teamOnly and true or false
  local ok, said = callReported(hook.Run, "PlayerSay", self, text, teamOnly)
  if ok and said ~= nil then text = tostring(said) end
  if text == "" or not present(self) then return end
  MsgN(format("%s%s: %s", teamOnly and "(TEAM) " or "", s.name, text))
  gameEvent("player_say", {userid = s.userID, text = text, teamonly = teamOnly})
end

function meta:ConCommand(line)
  stateOf(self, "ConCommand")
  world.runPlayerCommand(self, needString(line, 2, "ConCommand"))
end

function meta:SendLua(code)
  stateOf(self, "SendLua")
  needString(code, 2, "SendLua")
end

---------------------------------------------------------------------------
-- Where it looks and what it presses.

local function forward(p, y)
  local cp = cos(rad(p))
  return Vector(cp * cos(rad(y)), cp * sin(rad(y)), -sin(rad(p)))
end

function meta:EyeAngles()
  local e = stateOf(self, "EyeAngles").eyes
  return Angle(e[1], e[2], e[3])
end

function meta:SetEyeAngles(a)
  local s = stateOf(self, "SetEyeAngles")
  if not isangle(a) then methodArgumentError(2, "SetEyeAngles", "Angle", a) end
  s.eyes = {a.p, a.y, a.r}
end

-- The eyes stand 64 units over the feet, 28 while crouching.
function meta:EyePos()
  stateOf(self, "EyePos")
  local pos = self:GetPos()
  return Vector(pos.x, pos.y, pos.z + (self:Crouching() and 28 or 64))
end
meta.GetShootPos = meta.EyePos

function meta:GetAimVector()
  local e = stateOf(self, "GetAimVector").eyes
  return forward(e[1], e[2])
end

function meta:Crouching()
  stateOf(self, "Crouching")
  return band(records(self).flags, FL_DUCKING) ~= 0
end

function meta:KeyDown(key)
  return band(stateOf(self, "KeyDown").buttons, needNumber(key, 2, "KeyDown")) ~= 0
end

function meta:KeyDownLast(key)
  return band(stateOf(self, "KeyDownLast").lastButtons, needNumber(key, 2, "KeyDownLast")) ~= 0
end

function meta:KeyPressed(key)
  local s = stateOf(self, "KeyPressed")
  local bits = needNumber(key, 2, "KeyPressed")
  return band(s.buttons, bits) ~= 0 and band(s.lastButtons, bits) == 0
end

function meta:KeyReleased(key)
  local s = stateOf(self, "KeyReleased")
  local bits = needNumber(key, 2, "KeyReleased")
  return band(s.buttons, bits) == 0 and band(s.lastButtons, bits) ~= 0
end

-- Speeds and powers, each with its getter and setter.
local speeds = {WalkSpeed = "walkSpeed", RunSpeed = "runSpeed", SlowWalkSpeed = "slowWalkSpeed",
  CrouchedWalkSpeed = "crouchedWalkSpeed", DuckSpeed = "duckSpeed", UnDuckSpeed = "unDuckSpeed",
  JumpPower = "jumpPower", MaxSpeed = "maxSpeed", StepSize = "stepSize",
  LadderClimbSpeed = "ladderClimbSpeed"}
for name, field in pairs(speeds) do
  local getter, setter = "Get" .. name, "Set" .. name
  meta[getter] = function(self) return stateOf(self, getter)[field] end
  meta[setter] = function(self, n)
    stateOf(self, setter)[field] = needNumber(n, 2, setter)
  end
end

local colours = {PlayerColor = "playerColor", WeaponColor = "weaponColor"}
for name, field in pairs(colours) do
  local getter, setter = "Get" .. name, "Set" .. name
  meta[getter] = function(self)
    local c = stateOf(self, getter)[field]
    return Vector(c[1], c[2], c[3])
  end
  meta[setter] = function(self, v)
    local s = stateOf(self, setter)
    if not isvector(v) then methodArgumentError(2, setter, "Vector", v) end
    s[field] = {v.x, v.y, v.z}
  end
end

-- Flags with a method of their own.
local function flagSwitch(on, off, test, bits)
  meta[on] = function(self)
    stateOf(self, on)
    local r = records(self)
    r.flags = bor(r.flags, bits)
  end
  meta[off] = function(self)
    stateOf(self, off)
    local r = records(self)
    r.flags = band(r.flags, bnot(bits))
  end
  meta[test] = function(self)
    stateOf(self, test)
    return band(records(self).flags, bits) ~= 0
  end
end
flagSwitch("GodEnable", "GodDisable", "HasGodMode", FL_GODMODE)
flagSwitch("Lock", "UnLock", "IsLocked", bor(FL_FROZEN, FL_GODMODE))

function meta:Freeze(frozen)
  stateOf(self, "Freeze")
  local r = records(self)
  r.flags = frozen == false and band(r.flags, bnot(FL_FROZEN)) or bor(r.flags, FL_FROZEN)
end

function meta:IsFrozen()
  stateOf(self, "IsFrozen")
  return band(records(self).flags, FL_FROZEN) ~= 0
end

function meta:SetNoTarget(on)
  stateOf(self, "SetNoTarget")
  local r = records(self)
  r.flags = on and bor(r.flags, FL_NOTARGET) or band(r.flags, bnot(FL_NOTARGET))
end

-- No vehicles, view models, hands or spectating targets on a headless
-- server: the player's own answers.
function meta:InVehicle()
  stateOf(self, "InVehicle")
  return false
end
for _, name in ipairs({"GetVehicle", "GetViewModel", "GetHands", "GetObserverTarget"}) do
  meta[name] = function(self)
    stateOf(self, name)
    return NULL
  end
end
function meta:GetViewEntity()
  stateOf(self, "GetViewEntity")
  return self
end
function meta:GetObserverMode() return stateOf(self, "GetObserverMode").observerMode end
function meta:Spectate(mode)
  stateOf(self, "Spectate").observerMode = whole(needNumber(mode, 2, "Spectate"))
end
function meta:UnSpectate() stateOf(self, "UnSpectate").observerMode = 0 end

---------------------------------------------------------------------------
-- Weapons and ammunition. A weapon given is an entity of its class, owned
-- by the player (weapons.lua makes it); one of them is active.

function weaponsOf(s)
  local kept = {}
  for _, weapon in ipairs(s.weapons) do
    local r = records(weapon)
    if r ~= nil and not r.marked then kept[#kept + 1] = weapon end
  end
  s.weapons = kept
  return kept
end

function stripWeapons(ply, s)
  for _, weapon in ipairs(weaponsOf(s)) do weapon:Remove() end
  s.weapons, s.active = {}, nil
end

local function held(s, class)
  for _, weapon in ipairs(weaponsOf(s)) do
    if weapon:GetClass() == class then return weapon end
  end
end

local function switchTo(ply, s, weapon)
  local old = s.active
  if old == weapon then return true end
  local ok, blocked = callReported(hook.Run, "PlayerSwitchWeapon", ply, old or NULL, weapon)
  if ok and blocked == true then return false end
  s.active = weapon
  return true
end

function meta:GetWeapons()
  local list = {}
  for i, weapon in ipairs(weaponsOf(stateOf(self, "GetWeapons"))) do list[i] = weapon end
  return list
end

function meta:HasWeapon(class)
  return held(stateOf(self, "HasWeapon"), needString(class, 2, "HasWeapon")) ~= nil
end

function meta:GetWeapon(class)
  return held(stateOf(self, "GetWeapon"), needString(class, 2, "GetWeapon")) or NULL
end

function meta:GetActiveWeapon()
  local s = stateOf(self, "GetActiveWeapon")
  local active = s.active
  if active ~= nil and records(active) ~= nil and not records(active).marked then return active end
  return NULL
end

-- Gives a weapon of the class, or nothing when the player holds one already
-- or the class is not a weapon's; the first becomes the active one.
function meta:Give(class, noAmmo)
  local s = stateOf(self, "Give")
  class = needString(class, 2, "Give")
  if not s.alive or held(s, class) then return NULL end
  local weapon = world.createWeapon(class)
  if weapon == nil then return NULL end
  s.weapons[#s.weapons + 1] = weapon
  weapon:SetOwner(self)
  weapon:SetPos(self:GetPos())
  weapon:Spawn()
  if not noAmmo then world.giveDefaultClip(weapon) end
  protectedCall(hook.Run, "WeaponEquip", weapon, self)
  local equip = weapon.Equip
  if type(equip) == "function" then protectedCall(equip, weapon, self) end
  if s.active == nil then switchTo(self, s, weapon) end
  return weapon
end

function meta:StripWeapon(class)
  local s = stateOf(self, "StripWeapon")
  local weapon = held(s, needString(class, 2, "StripWeapon"))
  if weapon == nil then return end
  if s.active == weapon then s.active = nil end
  weapon:Remove()
end

function meta:StripWeapons() stripWeapons(self, stateOf(self, "StripWeapons")) end

function meta:SelectWeapon(class)
  local s = stateOf(self, "SelectWeapon")
  local weapon = held(s, needString(class, 2, "SelectWeapon"))
  if weapon ~= nil then switchTo(self, s, weapon) end
end

function meta:SetActiveWeapon(weapon)
  local s = stateOf(self, "SetActiveWeapon")
  if weapon == nil or weapon == NULL then
    s.active = nil
  elseif TypeID(weapon) ~= TYPE_ENTITY then
    methodArgumentError(2, "SetActiveWeapon", "Weapon", weapon)
  else
    s.active = weapon
  end
end

function meta:DropWeapon(weapon)
  local s = stateOf(self, "DropWeapon")
  weapon = weapon or s.active
  if weapon == nil or weapon == NULL then return end
  local kept = {}
  for _, w in ipairs(weaponsOf(s)) do
    if w ~= weapon then kept[#kept + 1] = w end
  end
  s.weapons = kept
  if s.active == weapon then s.active = nil end
  weapon:SetOwner(NULL)
end

-- Ammunition by type: a name (in lower case) or an id.
local function ammoKey(kind, number, name)
  if type(kind) == "number" then return kind end
  return needString(kind, number, name):lower()
end

function meta:GetAmmoCount(kind)
  return stateOf(self, "GetAmmoCount").ammo[ammoKey(kind, 2, "GetAmmoCount")] or 0
end

function meta:SetAmmo(count, kind)
  local s = stateOf(self, "SetAmmo")
  s.ammo[ammoKey(kind, 3, "SetAmmo")] = math.max(whole(needNumber(count, 2, "SetAmmo")), 0)
end

function meta:GiveAmmo(count, kind)
  local s = stateOf(self, "GiveAmmo")
  local key = ammoKey(kind, 3, "GiveAmmo")
  local n = whole(needNumber(count, 2, "GiveAmmo"))
  s.ammo[key] = math.max((s.ammo[key] or 0) + n, 0)
  return n
end

function meta:RemoveAmmo(count, kind)
  local s = stateOf(self, "RemoveAmmo")
  local key = ammoKey(kind, 3, "RemoveAmmo")
  s.ammo[key] = math.max((s.ammo[key] or 0) - whole(needNumber(count, 2, "RemoveAmmo")), 0)
end

function meta:GetAmmo()
  local copy = {}
  for key, n in pairs(stateOf(self, "GetAmmo").ammo) do copy[key] = n end
  return copy
end

function meta:StripAmmo() stateOf(self, "StripAmmo").ammo = {} end

---------------------------------------------------------------------------
-- Player data: the sql database's playerpdata table, as the game keeps it
-- (made on the first use, so a run that keeps none writes no database).

local pdataReady = false
local function pdata(statement)
  if not pdataReady then
    sql.Query("CREATE TABLE IF NOT EXISTS playerpdata ( infoid TEXT NOT NULL PRIMARY KEY, value TEXT )")
    pdataReady = true
  end
  return sql.Query(statement)
end

local function pdataKey(steamID64, key)
  return sql.SQLStr(format("%s[%s]", steamID64, key))
end

local function setPData(steamID64, key, value)
  return pdata(format("REPLACE INTO playerpdata ( infoid, value ) VALUES ( %s, %s )",
    pdataKey(steamID64, key), sql.SQLStr(tostring(value)))) ~= false
end

local function getPData(steamID64, key, default)
  local rows = pdata(format("SELECT value FROM playerpdata WHERE infoid = %s LIMIT 1",
    pdataKey(steamID64, key)))
  if type(rows) ~= "table" or rows[1] == nil or rows[1].value == nil then return default end
  return rows[1].value
end

local function removePData(steamID64, key)
  return pdata(format("DELETE FROM playerpdata WHERE infoid = %s", pdataKey(steamID64, key))) ~= false
end

function meta:SetPData(key, value)
  local s = stateOf(self, "SetPData")
  return setPData(s.steamID64, needString(key, 2, "SetPData"), value)
end

function meta:GetPData(key, default)
  local s = stateOf(self, "GetPData")
  return getPData(s.steamID64, needString(key, 2, "GetPData"), default)
end

function meta:RemovePData(key)
  local s = stateOf(self, "RemovePData")
  return removePData(s.steamID64, needString(key, 2, "RemovePData"))
end

-- The same by SteamID64, for a player who need not be there.
function util.SetPData(steamID64, key, value)
  return setPData(world.needString(steamID64, 1, "util.SetPData"),
    world.needString(key, 2, "util.SetPData"), value)
end

function util.GetPData(steamID64, key, default)
  return getPData(world.needString(steamID64, 1, "util.GetPData"),
    world.needString(key, 2, "util.GetPData"), default)
end

function util.RemovePData(steamID64, key)
  return removePData(world.needString(steamID64, 1, "util.RemovePData"),
    world.needString(key, 2, "util.RemovePData"))
end

-- SteamIDs as text and as 64-bit numbers (in decimal text, beyond a
-- double's precision): STEAM_0:Y:Z is 76561197960265728 + 2Z + Y.
local ffi = require("ffi")
local accountBase = ffi.new("uint64_t", 76561197960265728ULL)

function util.SteamIDTo64(id)
  local y, z = world.needString(id, 1, "util.SteamIDTo64"):match("^STEAM_%d+:([01]):(%d+)$")
  if y == nil then return "0" end
  return (tostring(accountBase + tonumber(z) * 2 + tonumber(y)):gsub("ULL$", ""))
end

function util.SteamIDFrom64(id)
  local digits = world.needString(id, 1, "util.SteamIDFrom64")
  if not digits:match("^%d+$") or #digits > 20 then return "STEAM_0:0:0" end
  local n = ffi.new("uint64_t", 0)
  for digit in digits:gmatch("%d") do n = n * 10 + tonumber(digit) end
  if n < accountBase then return "STEAM_0:0:0" end
  local account = n - accountBase
  return format("STEAM_0:%d:%s", tonumber(account % 2), (tostring(account / 2):gsub("ULL$", "")))
end

---------------------------------------------------------------------------
-- Each tick's command.

local function runCommand(ply, s, r)
  s.commands = s.commands + 1
  local e = s.eyes
  local cmd, fields = newUserCmd(s.commands, engine.TickCount(), Angle(e[1], e[2], e[3]))
  protectedCall(hook.Run, "StartCommand", ply, cmd)
  local pos, vel = ply:GetPos(), ply:GetVelocity()
  local a = fields.viewangles
  local move = {buttons = fields.buttons, oldButtons = s.buttons, forward = fields.forwardmove,
    side = fields.sidemove, up = fields.upmove, impulse = fields.impulse, maxSpeed = s.maxSpeed,
    origin = {pos.x, pos.y, pos.z}, velocity = {vel.x, vel.y, vel.z}, angles = {a[0], a[1], a[2]}}
  local mv = newMoveData(move)
  if present(ply) then protectedCall(hook.Run, "SetupMove", ply, mv, cmd) end
  local weapon = closeUserCmd(cmd)
  s.lastButtons, s.buttons = s.buttons, move.buttons
  s.eyes = {a[0], a[1], a[2]}
  r.flags = band(move.buttons, IN_DUCK) ~= 0 and bor(r.flags, FL_DUCKING) or band(r.flags, bnot(FL_DUCKING))
  if weapon ~= nil and IsValid(weapon) and held(s, weapon:GetClass()) == weapon then
    switchTo(ply, s, weapon)
  end
  if present(ply) then protectedCall(hook.Run, "PlayerTick", ply, mv) end
  closeMoveData(mv)
  if records(ply) ~= r then return end
  r.x, r.y, r.z = move.origin[1], move.origin[2], move.origin[3]
  r.vx, r.vy, r.vz = move.velocity[1], move.velocity[2], move.velocity[3]
  if not present(ply) then return end
  if s.alive then
    local active = s.active
    local think = active ~= nil and records(active) ~= nil and active.Think
    if type(think) == "function" then protectedCall(think, active) end
  else
    protectedCall(hook.Run, "PlayerDeathThink", ply)
  end
  if present(ply) then protectedCall(hook.Run, "PlayerPostThink", ply) end
end

function world.runPlayerCommands()
  for index = 1, game.MaxPlayers() do
    local ply = byIndex[index]
    local s = ply and states[ply]
    if s ~= nil and present(ply) then runCommand(ply, s, records(ply)) end
  end
end
