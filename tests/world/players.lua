-- Bots and players: joining in the game's order of events, the player
-- library, a player's state, weapons, deaths (with and without the base
-- gamemode's part), leaving, and what a bot says. Each group ends with no
-- player left, the removed ones deleted as at the end of a frame.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds
local output = cases.output
local world = debug.getregistry()["vesk.world"]

local function endFrame() world.deleteRemovedEntities() end

-- Every player gone (their leaving written where no one reads it).
local function reset()
  output(function()
    for _, ply in ipairs(player.GetAll()) do ply:Kick() end
  end)
  endFrame()
end

local function bot(name)
  return player.CreateNextBot(name or "Bot")
end

-- What func does, as a list: each hook and game event of events, with the
-- text describe gives of its arguments; and what it wrote.
local function logged(events, func)
  local log = {}
  for event, describe in pairs(events) do
    gameevent.Listen(event)
    hook.Add(event, "logged", function(...) log[#log + 1] = event .. describe(...) end)
  end
  local text = output(func)
  for event in pairs(events) do hook.Remove(event, "logged") end
  return log, text
end

local function none() return "" end
-- A game event's fields; a user id as the name of its player.
local function data(...)
  local keys = {...}
  return function(t)
    local parts = {}
    for i, key in ipairs(keys) do
      local v = t[key]
      if key == "userid" or (key == "attacker" and v ~= 0) then v = Player(v):Nick() end
      parts[i] = tostring(v)
    end
    return " " .. table.concat(parts, " ")
  end
end

-- The base gamemode's part, for the cases that need a running gamemode.
local function withGamemode(gm, func)
  local previous = GAMEMODE
  world.inheritBaseGamemode(gm)
  GAMEMODE = gm
  local results = cases.pack(pcall(func))
  GAMEMODE = previous
  if not results[1] then error(results[2], 0) end
  return unpack(results, 2, results.n)
end

cases.run("bots joining", {
  {"CreateNextBot: a Player in the first slot, spawned: alive with 100 health", function()
    reset()
    local b = bot("Bot01")
    return type(b), TypeID(b), b:EntIndex(), IsValid(b), b:IsPlayer(), b:IsBot(), b:Alive(),
      b:Health(), b:GetMaxHealth(), b:Armor(), tostring(b), b:GetClass()
  end, values("Player", TYPE_ENTITY, 1, true, true, true, true, 100, 100, 0, "Player [1][Bot01]",
    "player")},
  {"its events and hooks, in the game's order", function()
    reset()
    return (logged({
      OnEntityCreated = function(e) return " " .. tostring(e:IsPlayer()) end,
      player_connect = function(t)
        return (" %s %s %s %d %d %s"):format(t.name, t.networkid, type(t.userid), t.index, t.bot, t.address)
      end,
      PlayerConnect = function(name, address) return " " .. name .. " " .. address end,
      PlayerInitialSpawn = function(p, transition) return " " .. p:Nick() .. " " .. tostring(transition) end,
      PlayerAuthed = function(p, steamID) return " " .. steamID end,
      player_activate = data("userid"),
      PlayerSpawn = function(p, transition) return " " .. p:Health() .. " " .. tostring(transition) end,
      player_spawn = data("userid"),
    }, function() bot("Joiner") end))
  end, {"player_connect Joiner BOT number 0 1 none", "PlayerConnect Joiner none", "OnEntityCreated true",
    "PlayerAuthed BOT", "PlayerInitialSpawn Joiner false", "player_activate Joiner", "PlayerSpawn 100 false",
    "player_spawn Joiner"}},
  {"Player's methods fall back to Entity's; those a script adds are every player's", function()
    local b = player.GetAll()[1]
    local meta = FindMetaTable("Player")
    meta.Greeting = function(self) return "hi " .. self:Nick() end
    b:SetPos(Vector(1, 2, 3))
    return getmetatable(b) == meta, b:Greeting(), b:GetPos(), b.anything == nil
  end, values(true, "hi Joiner", Vector(1, 2, 3), true)},
  {"a name in use is given with (1), (2) in front", function()
    reset()
    return bot("Same"):Nick(), bot("Same"):Nick(), bot("Same"):Nick()
  end, values("Same", "(1)Same", "(2)Same")},
  {"user ids count up and are never given again; Player(id)", function()
    reset()
    local a = bot("A")
    local b = bot("B")
    local id = a:UserID()
    output(function() a:Kick() end)
    endFrame()
    local c = bot("C")
    return b:UserID() - id, c:UserID() - id, c:EntIndex(), Player(b:UserID()) == b, Player(id) == NULL
  end, values(1, 2, 1, true, true)},
  {"the player library", function()
    reset()
    local a, b = bot("A"), bot("B")
    local iterated = {}
    for i, p in player.Iterator() do iterated[i] = p:Nick() end
    return #player.GetAll(), #player.GetBots(), #player.GetHumans(), player.GetCount(),
      player.GetByID(2) == b, player.GetByID(9) == NULL, player.GetBySteamID("BOT") == a,
      player.GetBySteamID("STEAM_0:1:1"), player.GetBySteamID64(b:SteamID64()) == b, iterated
  end, values(2, 2, 0, 2, true, true, true, false, true, {"A", "B"})},
  {"no bot when every slot is taken", function()
    reset()
    local made = 0
    while bot("Filler") ~= nil do made = made + 1 end
    return made, game.MaxPlayers(), player.GetCount()
  end, values(16, 16, 16)},
  {"a bot's identity", function()
    reset()
    local b = bot("Who")
    return b:SteamID(), b:SteamID64(), b:IPAddress(), b:Ping(), b:IsListenServerHost(),
      b:IsConnected(), b:GetInfo("cl_playermodel"), b:GetInfoNum("rate", 5), b:Name(), b:GetName()
  end, values("BOT", "90071996842377217", "none", 0, false, true, "", 5, "Who", "Who")},
  {"SteamIDs both ways, beyond a double's precision", function()
    return util.SteamIDTo64("STEAM_0:1:12345"), util.SteamIDFrom64("76561197960290419"),
      util.SteamIDTo64("STEAM_0:0:2147483647"), util.SteamIDFrom64("76561202255233022"),
      util.SteamIDTo64("BOT"), util.SteamIDFrom64("12")
  end, values("76561197960290419", "STEAM_0:1:12345", "76561202255233022", "STEAM_0:0:2147483647",
    "0", "STEAM_0:0:0")},
  {"CreateNextBot without a name", function() player.CreateNextBot() end,
    raises("bad argument #1 to 'player.CreateNextBot' (string expected, got nil)")},
})
reset()

cases.run("players' state", {
  {"user groups: user by default, admin, superadmin, kept as the networked UserGroup", function()
    local b = bot("Grouped")
    local got = {b:GetUserGroup(), tostring(b:IsAdmin()), tostring(b:IsSuperAdmin())}
    b:SetUserGroup("admin")
    got[#got + 1] = ("%s %s %s"):format(b:IsAdmin(), b:IsSuperAdmin(), b:IsUserGroup("admin"))
    b:SetUserGroup("superadmin")
    got[#got + 1] = ("%s %s %s"):format(b:IsAdmin(), b:IsSuperAdmin(), b:GetNWString("UserGroup"))
    return got
  end, {"user", "false", "false", "true false true", "true true superadmin"}},
  {"SetTeam: PlayerChangedTeam runs before the change, not for the same team", function()
    local b = bot("Teamed")
    local log = {}
    hook.Add("PlayerChangedTeam", "log", function(p, old, new)
      log[#log + 1] = ("%d>%d now %d"):format(old, new, p:Team())
    end)
    b:SetTeam(3)
    b:SetTeam(3)
    hook.Remove("PlayerChangedTeam", "log")
    return b:Team(), log
  end, values(3, {"1001>3 now 1001"})},
  {"frags and deaths: Set and Add, whole numbers", function()
    local b = bot("Scored")
    b:AddFrags(2)
    b:AddFrags(1.7)
    b:SetDeaths(5)
    b:AddDeaths(-1)
    return b:Frags(), b:Deaths()
  end, values(3, 4)},
  {"eyes: 64 over the feet, the aim along the eye angles", function()
    local b = bot("Eyes")
    b:SetPos(Vector(10, 0, 0))
    b:SetEyeAngles(Angle(0, 90, 0))
    local aim = b:GetAimVector()
    return b:EyePos(), b:GetShootPos(), b:EyeAngles(), math.abs(aim.x) < 1e-6, aim.y
  end, values(Vector(10, 0, 64), Vector(10, 0, 64), Angle(0, 90, 0), true, 1)},
  {"speeds and armour with their setters", function()
    local b = bot("Fast")
    b:SetWalkSpeed(250)
    b:SetRunSpeed(500)
    b:SetJumpPower(300)
    b:SetArmor(40.9)
    return b:GetWalkSpeed(), b:GetRunSpeed(), b:GetJumpPower(), b:Armor(), b:GetMaxArmor()
  end, values(250, 500, 300, 40, 100)},
  {"god mode and freezing as the player's flags", function()
    local b = bot("God")
    b:GodEnable()
    b:Freeze(true)
    local on = {b:HasGodMode(), b:IsFrozen(), b:IsFlagSet(FL_GODMODE), b:IsFlagSet(FL_FAKECLIENT)}
    b:GodDisable()
    b:Freeze(false)
    return on, b:HasGodMode(), b:IsFrozen()
  end, values({true, true, true, true}, false, false)},
  {"a player's method on another entity", function()
    return FindMetaTable("Player").Nick(ents.Create("prop_physics"))
  end, raises("bad argument #1 to 'Nick' (Player expected, got Entity)")},
  {"a player's method on NULL", function() return FindMetaTable("Player").Nick(NULL) end,
    raises("Tried to use a NULL entity!")},
})
reset()

cases.run("team", {
  {"the teams every server has", function()
    return team.Valid(TEAM_CONNECTING), team.GetName(TEAM_UNASSIGNED), team.GetName(TEAM_SPECTATOR),
      team.Joinable(TEAM_SPECTATOR), TEAM_CONNECTING, TEAM_UNASSIGNED, TEAM_SPECTATOR
  end, values(true, "Unassigned", "Spectator", true, 0, 1001, 1002)},
  {"SetUp, and what a team is not", function()
    team.SetUp(1, "Red", Color(255, 0, 0))
    return team.Valid(1), team.GetName(1), team.GetColor(1), team.Joinable(1), team.Valid(99),
      team.GetName(99), team.GetColor(99)
  end, values(true, "Red", Color(255, 0, 0), true, false, "", Color(255, 255, 255))},
  {"players by their Team(), their frags and deaths summed", function()
    team.SetUp(2, "Blue", Color(0, 0, 255))
    local a, b, c = bot("A"), bot("B"), bot("C")
    a:SetTeam(1)
    b:SetTeam(2)
    c:SetTeam(2)
    b:SetFrags(3)
    c:SetFrags(4)
    c:SetDeaths(2)
    local names = {}
    for i, p in ipairs(team.GetPlayers(2)) do names[i] = p:Nick() end
    return names, team.NumPlayers(1), team.NumPlayers(2), team.TotalFrags(2), team.TotalDeaths(2),
      team.BestAutoJoinTeam()
  end, values({"B", "C"}, 1, 2, 7, 2, 1)},
  {"scores: Set, Add, 0 for a team with none", function()
    team.SetScore(1, 5)
    team.AddScore(1, 2)
    return team.GetScore(1), team.GetScore(2), team.GetAllTeams()[1].Score
  end, values(7, 0, 7)},
})
reset()

cases.run("weapons", {
  {"Give an engine weapon: owned, active, its clip full", function()
    local b = bot("Armed")
    local w = b:Give("weapon_pistol")
    return IsValid(w), w:IsWeapon(), type(w), w:GetOwner() == b, b:GetActiveWeapon() == w,
      w:Clip1(), w:GetMaxClip1(), w:GetPrimaryAmmoType() == game.GetAmmoID("Pistol")
  end, values(true, true, "Weapon", true, true, 18, 18, true)},
  {"Give of a weapon held already, or of no weapon's class: NULL", function()
    local b = bot("Armed2")
    b:Give("weapon_crowbar")
    return b:Give("weapon_crowbar") == NULL, b:Give("prop_physics") == NULL, #b:GetWeapons(),
      b:HasWeapon("weapon_crowbar"), b:HasWeapon("weapon_357")
  end, values(true, true, 1, true, false)},
  {"a scripted weapon: its class, weapon_base's defaults, the rest of its clip as ammunition", function()
    weapons.Register({PrintName = "Tester", Primary = {ClipSize = 10, DefaultClip = 25, Ammo = "SMG1"}},
      "weapon_tester")
    local b = bot("Scripted")
    local w = b:Give("weapon_tester")
    return w:GetClass(), w:IsScripted(), w:Clip1(), b:GetAmmoCount("SMG1"), w:GetPrintName(),
      w.Secondary.Ammo, w.BaseClass.PrintName, weapons.IsBasedOn("weapon_tester", "weapon_base"),
      weapons.Get("weapon_tester").Slot
  end, values("weapon_tester", true, 10, 15, "Tester", "Pistol", "Scripted Weapon", true, 0)},
  {"the base's attack takes from the clip and reloads from the ammunition", function()
    local b = bot("Shooter")
    local w = b:Give("weapon_tester")
    w:PrimaryAttack()
    w:SetNextPrimaryFire(0)
    w:PrimaryAttack()
    local fired = w:Clip1()
    w:Reload()
    return fired, w:Clip1(), b:GetAmmoCount("SMG1")
  end, values(8, 10, 13)},
  {"SelectWeapon, StripWeapon, StripWeapons", function()
    local b = bot("Switcher")
    local first, second = b:Give("weapon_crowbar"), b:Give("weapon_357")
    b:SelectWeapon("weapon_357")
    local active = b:GetActiveWeapon() == second
    b:StripWeapon("weapon_357")
    local after = {b:GetActiveWeapon() == NULL, second:IsMarkedForDeletion(), #b:GetWeapons()}
    b:StripWeapons()
    return active, after, #b:GetWeapons(), first:IsMarkedForDeletion()
  end, values(true, {true, true, 1}, 0, true)},
  {"ammunition: Give, Set, Remove, never below none", function()
    local b = bot("Ammo")
    b:GiveAmmo(30, "Buckshot")
    b:RemoveAmmo(50, "buckshot")
    b:SetAmmo(7, "357")
    return b:GetAmmoCount("Buckshot"), b:GetAmmoCount("357"), b:GetAmmoCount("AR2")
  end, values(0, 7, 0)},
})
reset()

cases.run("deaths", {
  {"damage to none: the hurt hooks and events, then the death's, in order", function()
    local victim, killer = bot("Victim"), bot("Killer")
    local log = logged({
      PlayerHurt = function(p, attacker, left, taken) return (" %s %s %d %d"):format(p:Nick(), attacker:Nick(), left, taken) end,
      player_hurt = data("userid", "attacker", "health"),
      DoPlayerDeath = function(p, attacker, dmg) return (" %s %s %d"):format(p:Nick(), attacker:Nick(), dmg:GetDamage()) end,
      PlayerDeath = function(p, inflictor, attacker) return (" %s %s"):format(p:Nick(), attacker:Nick()) end,
      PostPlayerDeath = function(p) return " " .. p:Nick() end,
      entity_killed = data("entindex_killed", "entindex_attacker"),
    }, function()
      victim:TakeDamage(60, killer, killer)
      victim:TakeDamage(60, killer, killer)
    end)
    return log, victim:Alive(), victim:Health()
  end, values({"PlayerHurt Victim Killer 40 60", "player_hurt Victim Killer 40", "PlayerHurt Victim Killer 0 60",
    "player_hurt Victim Killer 0", "DoPlayerDeath Victim Killer 60", "PlayerDeath Victim Killer",
    "PostPlayerDeath Victim", "entity_killed 1 2"}, false, 0)},
  {"a dead player takes no damage, and has no weapons", function()
    local b = bot("Dead")
    local w = b:Give("weapon_pistol")
    b:Kill()
    b:TakeDamage(10)
    return b:Alive(), b:Health(), w:IsMarkedForDeletion(), #b:GetWeapons()
  end, values(false, 0, true, 0)},
  {"under the base gamemode: a death counts, a kill counts, one's own costs a frag", function()
    return withGamemode({}, function()
      local a, b = bot("A"), bot("B")
      b:TakeDamage(200, a, a)
      a:Kill()
      return a:Frags(), a:Deaths(), b:Frags(), b:Deaths(), b.NextSpawnTime == CurTime() + 2
    end)
  end, values(0, 1, 0, 1, true)},
  {"KillSilent: PlayerSilentDeath instead of DoPlayerDeath and PlayerDeath", function()
    local b = bot("Silent")
    return (logged({PlayerSilentDeath = none, DoPlayerDeath = none, PlayerDeath = none,
      PostPlayerDeath = none}, function() b:KillSilent() end)), b:Alive()
  end, values({"PlayerSilentDeath", "PostPlayerDeath"}, false)},
  {"PlayerShouldTakeDamage false and god mode refuse damage", function()
    local a, b = bot("Shielded"), bot("God")
    hook.Add("PlayerShouldTakeDamage", "shield", function(p) if p == a then return false end end)
    b:GodEnable()
    a:TakeDamage(30)
    b:TakeDamage(30)
    hook.Remove("PlayerShouldTakeDamage", "shield")
    return a:Health(), b:Health()
  end, values(100, 100)},
  {"Spawn brings a dead player back", function()
    local b = bot("Back")
    b:Kill()
    local log = logged({PlayerSpawn = none, player_spawn = none}, function() b:Spawn() end)

    return log, b:Alive(), b:Health()
  end, values({"PlayerSpawn", "player_spawn"}, true, 100)},
  {"the gamemode's PlayerSpawn: the player class's settings, the default model", function()
    return withGamemode({}, function()
      player_manager.RegisterClass("player_tester", {StartHealth = 150, WalkSpeed = 123}, "player_default")
      local b = bot("Classed")
      player_manager.SetPlayerClass(b, "player_tester")
      b:Spawn()
      return b:Health(), b:GetWalkSpeed(), b:GetRunSpeed(), b:GetModel(),
        player_manager.GetPlayerClass(b), player_manager.RunClass(b, "GetHandsModel").model
    end)
  end, values(150, 123, 600, "models/player/kleiner.mdl", "player_tester", "models/weapons/c_arms_citizen.mdl")},
})
reset()

cases.run("leaving", {
  {"Kick: player_disconnect, PlayerDisconnected, EntityRemoved, and the server's line", function()
    local b = bot("Leaver")
    return logged({
      player_disconnect = data("userid", "reason", "name", "networkid", "bot"),
      PlayerDisconnected = function(p) return " " .. p:Nick() .. " " .. tostring(IsValid(p)) end,
      EntityRemoved = function(e) return " " .. tostring(e:IsPlayer()) end,
    }, function() b:Kick("bye") end)
  end, values({"player_disconnect Leaver bye Leaver BOT 1", "PlayerDisconnected Leaver true",
    "EntityRemoved true"}, "Dropped Leaver from server (bye)\n")},
  {"a kicked player: out of player.GetAll at once, valid to the end of the frame", function()
    local b = bot("Going")
    output(function() b:Kick() end)
    return IsValid(b), b:IsMarkedForDeletion(), player.GetCount(), Entity(b:EntIndex()) == b
  end, values(true, true, 0, true)},
  {"after the frame: NULL in its slot, its methods raise naming the method, the slot given again", function()
    endFrame()
    local gone = Entity(1)
    local b = bot("Next")
    return gone == NULL, b:EntIndex()
  end, values(true, 1)},
  {"a removed player's method", function()
    local b = bot("Removed")
    output(function() b:Kick() end)
    endFrame()
    return b:Nick()
  end, raises("Tried to use a NULL entity! (Nick on Player [2][Removed], which was removed)")},
  {"Remove on a player disconnects it as Kick does", function()
    local b = bot("Removed")
    local log, text = logged({PlayerDisconnected = function(p) return " " .. p:Nick() end},
      function() b:Remove() end)
    return log, player.GetCount(), text
  end, values({"PlayerDisconnected Removed"}, 1, "Dropped Removed from server (Kicked)\n")},
})
reset()

cases.run("messages", {
  {"ChatPrint and PrintMessage: written on the server's output", function()
    local b = bot("Reader")
    return output(function()
      b:ChatPrint("hello")
      b:PrintMessage(HUD_PRINTCONSOLE, "to the console\n")
      PrintMessage(HUD_PRINTTALK, "to all")
      MsgAll("every", "one\n")
    end)
  end, "(to Reader) hello\n(to Reader) to the console\nto all\neveryone\n"},
  {"Say: what the hooks make of it is said, with player_say", function()
    local b = bot("Talker")
    hook.Add("PlayerSay", "loud", function(p, text, teamOnly)
      if text == "quiet" then return "" end
      return text:upper() .. (teamOnly and "!" or "")
    end)
    local log, text = logged({player_say = data("userid", "text", "teamonly")}, function()
      b:Say("hello")
      b:Say("quiet")
      b:Say("team", true)
    end)
    hook.Remove("PlayerSay", "loud")
    return text, log
  end, values("Talker: HELLO\n(TEAM) Talker: TEAM!\n",
    {"player_say Talker HELLO false", "player_say Talker TEAM! true"})},
  {"Say through the gamemode's PlayerSay when no hook answers", function()
    local b = bot("Moderated")
    return withGamemode({PlayerSay = function(_, p, text) return p:Nick() .. " said " .. text end}, function()
      return output(function() b:Say("hi") end)
    end)
  end, "Moderated: Moderated said hi\n"},
  {"a hook's answer before the gamemode's", function()
    local b = bot("Hooked")
    hook.Add("PlayerSay", "first", function() return "from the hook" end)
    local text = withGamemode({PlayerSay = function() return "from the gamemode" end}, function()
      return output(function() b:Say("hi") end)
    end)
    hook.Remove("PlayerSay", "first")
    return text
  end, "Hooked: from the hook\n"},
  {"ConCommand: say, and a command that gets the player", function()
    local b = bot("Typist")
    local got
    concommand.Add("players_test_command", function(p, name, args, text) got = {p == b, name, args[2], text} end)
    local text = output(function()
      b:ConCommand("say hello there")
      b:ConCommand("players_test_command one \"two words\"")
    end)
    concommand.Remove("players_test_command")
    return text, got
  end, values("Typist: hello there\n", {true, "players_test_command", "two words", 'one "two words"'})},
  {"name at a player's console: its new name, player_changename", function()
    local b = bot("Old")
    bot("Taken")
    local log = logged({player_changename = data("userid", "oldname", "newname")}, function()
      b:ConCommand('name "New Name"')
      b:ConCommand("name Taken")
    end)
    return log, b:Nick(), tostring(b) == ("Player [%d][(1)Taken]"):format(b:EntIndex())
  end, values({"player_changename New Name Old New Name", "player_changename (1)Taken New Name (1)Taken"},
    "(1)Taken", true)},
})
reset()

cases.finish()
