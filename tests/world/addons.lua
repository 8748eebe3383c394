-- What well-known addons call as they load on a server: the globals
-- (AccessorFunc, Format, LocalToWorld, WorldToLocal, ServerLog, the sorted
-- and random iterators, Lerp, Either, DeriveGamemode), game.ConsoleCommand, properties, EffectData and
-- util.Effect, system, a player's limits (sbox_max*), the entity kinds'
-- MetaBaseClass and the DamageInfo metatable's class name.
local cases = require("cases")
local values, raises = cases.values, cases.raises
local output = cases.output
local world = debug.getregistry()["vesk.world"]

local function rounded(v)
  local function r(n) return math.floor(n * 1000 + 0.5) / 1000 end
  if isvector(v) then return r(v.x), r(v.y), r(v.z) end
  return r(v.p), r(v.y), r(v.r)
end

cases.run("globals", {
  {"AccessorFunc: a getter and a setter of the key", function()
    local t = {}
    AccessorFunc(t, "m_name", "Name")
    t:SetName({1})
    return t.m_name[1], t:GetName() == t.m_name
  end, values(1, true)},
  {"AccessorFunc: forced to a number, a string, a boolean", function()
    local t = {}
    AccessorFunc(t, "n", "N", FORCE_NUMBER)
    AccessorFunc(t, "s", "S", FORCE_STRING)
    AccessorFunc(t, "b", "B", FORCE_BOOL)
    t:SetN("12")
    t:SetS(3)
    t:SetB("0")
    return t:GetN(), t:GetS(), t:GetB()
  end, values(12, "3", false)},
  {"AccessorFunc on a string", function() AccessorFunc("x", "k", "K") end,
    raises("bad argument #1 to 'AccessorFunc' (table expected, got string)")},
  {"Format is string.format", function() return Format("%02d %s", 7, "x") end, "07 x"},
  {"LocalToWorld: the origin's turn and offset", function()
    local pos, ang = LocalToWorld(Vector(10, 0, 0), Angle(0, 30, 0), Vector(0, 0, 5), Angle(0, 90, 0))
    return cases.pack(rounded(pos)), cases.pack(rounded(ang))
  end, values(cases.pack(0, 10, 5), cases.pack(0, 120, 0))},
  {"WorldToLocal undoes LocalToWorld", function()
    local origin, turn = Vector(3, -4, 2), Angle(20, 45, 10)
    local pos, ang = LocalToWorld(Vector(1, 2, 3), Angle(5, 6, 7), origin, turn)
    local back, backAngle = WorldToLocal(pos, ang, origin, turn)
    return cases.pack(rounded(back)), cases.pack(rounded(backAngle))
  end, values(cases.pack(1, 2, 3), cases.pack(5, 6, 7))},
  {"LocalToWorld without the origin's angles", function()
    LocalToWorld(Vector(), Angle(), Vector())
  end, raises("bad argument #4 to 'LocalToWorld' (Angle expected, got nil)")},
  {"ServerLog writes the line to the console", function()
    return output(ServerLog, "[admin] kicked Bot\n")
  end, "[admin] kicked Bot\n"},
  {"ServerLog of nothing", function() ServerLog() end,
    raises("bad argument #1 to 'ServerLog' (string expected, got nil)")},
})

cases.run("iterators", {
  {"SortedPairs: by key, and descending", function()
    local t, up, down = {c = 3, a = 1, b = 2}, {}, {}
    for key, value in SortedPairs(t) do up[#up + 1] = key .. value end
    for key in SortedPairs(t, true) do down[#down + 1] = key end
    return table.concat(up, " "), table.concat(down, " ")
  end, values("a1 b2 c3", "c b a")},
  {"SortedPairsByValue and SortedPairsByMemberValue", function()
    local byValue, byMember = {}, {}
    for key in SortedPairsByValue({x = 3, y = 1, z = 2}) do byValue[#byValue + 1] = key end
    for key in SortedPairsByMemberValue({x = {n = 1}, y = {n = 3}, z = {n = 2}}, "n", true) do
      byMember[#byMember + 1] = key
    end
    return table.concat(byValue, " "), table.concat(byMember, " ")
  end, values("y z x", "y z x")},
  {"RandomPairs: each pair once", function()
    local t, seen, n = {10, 20, 30, k = 40}, {}, 0
    for key, value in RandomPairs(t) do
      n = n + 1
      seen[key] = value
    end
    return n, seen[1] + seen[2] + seen[3] + seen.k
  end, values(4, 100)},
  {"SortedPairs of a string", function() SortedPairs("abc") end,
    raises("bad argument #1 to 'SortedPairs' (table expected, got string)")},
  {"Lerp: between, and held at the ends", function()
    return Lerp(0.25, 0, 8), Lerp(2, 0, 8), Lerp(-1, 0, 8)
  end, values(2, 8, 0)},
  {"LerpVector and LerpAngle", function()
    return LerpVector(0.5, Vector(0, 0, 0), Vector(2, 4, 6)), LerpAngle(0.5, Angle(0, 0, 0), Angle(10, 20, 30))
  end, values(Vector(1, 2, 3), Angle(5, 10, 15))},
  {"Lerp of nothing", function() Lerp() end,
    raises("bad argument #1 to 'Lerp' (number expected, got nil)")},
  {"LerpVector of an Angle", function() LerpVector(0.5, Angle(), Vector()) end,
    raises("bad argument #2 to 'LerpVector' (Vector expected, got Angle)")},
  {"Either, and IsFirstTimePredicted on a server", function()
    return Either(true, 1, 2), Either(nil, 1, 2), IsFirstTimePredicted()
  end, values(1, 2, true)},
})

cases.run("gamemodes", {
  {"DeriveGamemode(\"base\"): the base's functions and BaseClass", function()
    local running = GM
    GM = {FolderName = "mine"}
    DeriveGamemode("base")
    local gm = GM
    GM = running
    return gm.BaseClass == gamemode.Get("base"), gm.PlayerSpawn == gamemode.Get("base").PlayerSpawn,
      gm.FolderName
  end, values(true, true, "mine")},
  {"DeriveGamemode keeps what the gamemode has", function()
    local running = GM
    local own = function() end
    GM = {PlayerSpawn = own}
    DeriveGamemode("base")
    local kept = GM.PlayerSpawn == own
    GM = running
    return kept
  end, true},
  {"DeriveGamemode of a gamemode that is not there", function() DeriveGamemode("nowhere") end,
    raises("DeriveGamemode: no gamemode 'nowhere'")},
  {"DeriveGamemode of a table", function() DeriveGamemode({}) end,
    raises("bad argument #1 to 'DeriveGamemode' (string expected, got table)")},
})

cases.run("game.ConsoleCommand", {
  {"each line and each ; is a command", function()
    game.ConsoleCommand("sbox_maxprops 7; sbox_maxnpcs 3\nsbox_maxlamps 1\n")
    local got = {GetConVar("sbox_maxprops"):GetInt(), GetConVar("sbox_maxnpcs"):GetInt(),
      GetConVar("sbox_maxlamps"):GetInt()}
    game.ConsoleCommand("sbox_maxprops 150;sbox_maxnpcs 10;sbox_maxlamps 3\n")
    return unpack(got)
  end, values(7, 3, 1)},
  {"a command of Lua's gets its arguments", function()
    local got
    concommand.Add("addons_probe", function(_, _, args) got = args end)
    game.ConsoleCommand("addons_probe a \"b c\"\n")
    concommand.Remove("addons_probe")
    return got[1], got[2]
  end, values("a", "b c")},
  {"of nothing", function() game.ConsoleCommand() end,
    raises("bad argument #1 to 'game.ConsoleCommand' (string expected, got nil)")},
})

cases.run("properties", {
  {"Add: the entry by name, with its name, order and label", function()
    local entry = {MenuLabel = "Remove"}
    properties.Add("addons_remove", entry)
    return properties.List.addons_remove == entry, entry.InternalName, entry.Order, entry.MenuLabel
  end, values(true, "addons_remove", 0, "Remove")},
  {"Add without a table", function() properties.Add("x", 5) end,
    raises("bad argument #2 to 'properties.Add' (table expected, got number)")},
  {"CanBeTargeted: an entity near the player, not a far one, nor NULL nor a player", function()
    local ply = player.CreateNextBot("Target")
    local near, far = ents.Create("prop_physics"), ents.Create("prop_physics")
    near:SetPos(ply:EyePos() + Vector(100, 0, 0))
    far:SetPos(ply:EyePos() + Vector(5000, 0, 0))
    local got = {properties.CanBeTargeted(near, ply), properties.CanBeTargeted(far, ply),
      properties.CanBeTargeted(NULL, ply), properties.CanBeTargeted(ply, ply)}
    near:Remove()
    far:Remove()
    output(ply.Kick, ply)
    world.deleteRemovedEntities()
    return unpack(got)
  end, values(true, false, false, false)},
  {"CanBeTargeted without a player", function() properties.CanBeTargeted(ents.Create("prop_physics")) end,
    raises("bad argument #2 to 'properties.CanBeTargeted' (Player expected, got nil)")},
})

cases.run("EffectData and util.Effect", {
  {"a new one: its type, zeros and NULL", function()
    local e = EffectData()
    return type(e), TypeID(e) == TYPE_EFFECTDATA, e:GetOrigin(), e:GetScale(), e:GetFlags(),
      e:GetEntity() == NULL
  end, values("CEffectData", true, Vector(), 0, 0, true)},
  {"fields: vectors as copies, whole numbers cut, floats kept", function()
    local e = EffectData()
    local origin = Vector(1, 2, 3)
    e:SetOrigin(origin)
    origin.x = 9
    e:SetFlags(3.7)
    e:SetScale(2.5)
    e:SetAngles(Angle(0, 90, 0))
    return e:GetOrigin(), e:GetFlags(), e:GetScale(), e:GetAngles()
  end, values(Vector(1, 2, 3), 3, 2.5, Angle(0, 90, 0))},
  {"SetOrigin of a number", function() EffectData():SetOrigin(1) end,
    raises("bad argument #1 to 'SetOrigin' (Vector expected, got number)")},
  {"util.Effect goes to no one", function()
    return cases.pack(util.Effect("Explosion", EffectData())).n
  end, 0},
  {"util.Effect without the data", function() util.Effect("Explosion") end,
    raises("bad argument #2 to 'util.Effect' (CEffectData expected, got nil)")},
})

cases.run("system", {
  {"the OS is the build's, one of the three", function()
    local n = 0
    for _, is in ipairs({system.IsWindows(), system.IsLinux(), system.IsOSX()}) do
      if is then n = n + 1 end
    end
    return n, system.IsWindows() == (jit.os == "Windows")
  end, values(1, true)},
  {"no window, no focus, no country", function()
    return system.IsWindowed(), system.HasFocus(), system.GetCountry()
  end, values(false, false, "")},
  {"times: whole seconds since start, Steam's since the epoch", function()
    local app, up = system.AppTime(), system.UpTime()
    return app == math.floor(app), app <= SysTime(), up == math.floor(up),
      math.abs(system.SteamTime() - os.time()) <= 1
  end, values(true, true, true, true)},
})

local function bot() return player.CreateNextBot("Builder") end
local function gone(ply, ...)
  for _, ent in ipairs({...}) do if IsValid(ent) then ent:Remove() end end
  output(ply.Kick, ply)
  world.deleteRemovedEntities()
end

cases.run("a player's limits", {
  {"the sandbox's limits are settings", function()
    return GetConVar("sbox_maxprops"):GetInt(), GetConVar("sbox_maxnpcs"):GetInt()
  end, values(150, 10)},
  {"AddCount and GetCount; a removed entity leaves the count", function()
    local ply = bot()
    local a, b = ents.Create("prop_physics"), ents.Create("prop_physics")
    ply:AddCount("props", a)
    ply:AddCount("props", b)
    local before, minus = ply:GetCount("props"), ply:GetCount("props", 1)
    a:Remove()
    local after, other = ply:GetCount("props"), ply:GetCount("npcs")
    gone(ply, b)
    return before, minus, after, other
  end, values(2, 1, 1, 0)},
  {"CheckLimit: under the limit, at it, none (-1)", function()
    local ply = bot()
    local a = ents.Create("prop_physics")
    RunConsoleCommand("sbox_maxprops", "1")
    local under = ply:CheckLimit("props")
    ply:AddCount("props", a)
    local at = ply:CheckLimit("props")
    RunConsoleCommand("sbox_maxprops", "-1")
    local unlimited = ply:CheckLimit("props")
    RunConsoleCommand("sbox_maxprops", "150")
    gone(ply, a)
    return under, at, unlimited
  end, values(true, false, true)},
  {"CheckLimit: a PlayerCheckLimit hook's answer decides", function()
    local ply = bot()
    local seen
    hook.Add("PlayerCheckLimit", "addons", function(_, kind, count, limit)
      seen = {kind, count, limit}
      return false
    end)
    local answer = ply:CheckLimit("props")
    hook.Remove("PlayerCheckLimit", "addons")
    gone(ply)
    return answer, seen[1], seen[2], seen[3]
  end, values(false, "props", 0, 150)},
  {"CheckLimit of nothing", function()
    local ply = bot()
    local _, message = pcall(function() ply:CheckLimit() end)
    gone(ply)
    error(message:gsub("^[^:]*:%d+: ", ""), 0)
  end, raises("bad argument #1 to 'CheckLimit' (string expected, got nil)")},
})

cases.run("metatables", {
  {"each kind's MetaBaseClass is Entity's", function()
    local entity = FindMetaTable("Entity")
    return FindMetaTable("Player").MetaBaseClass == entity, FindMetaTable("Weapon").MetaBaseClass == entity,
      FindMetaTable("NPC").MetaBaseClass == entity
  end, values(true, true, true)},
  {"CTakeDamageInfo is DamageInfo's", function()
    return FindMetaTable("CTakeDamageInfo") == FindMetaTable("DamageInfo"),
      getmetatable(DamageInfo()) == FindMetaTable("CTakeDamageInfo")
  end, values(true, true)},
})

cases.finish()
