-- The client's half: what it was sent, LocalPlayer, the replicated and
-- user-info settings, its module, its messages and commands to the server.
talk.same("CLIENT", CLIENT, true)
talk.same("SERVER", SERVER, false)
talk.same("LocalPlayer before InitPostEntity", IsValid(LocalPlayer()), false)
talk.same("the replicated setting has the server's value", GetConVar("talk_replicated"):GetString(), "5")
GetConVar("talk_replicated"):SetString("1")
talk.same("the replicated setting cannot be set here", GetConVar("talk_replicated"):GetString(), "5")
CreateConVar("talk_colour", "blue", FCVAR_USERINFO)
CreateConVar("talk_size", "10", FCVAR_USERINFO):SetInt(12)

-- The module of the client realm: gmcl_vesk from lua/bin.
local ok, err = pcall(require, "vesk")
talk.check("require of the client module", ok, err)
talk.same("TestFunction", ok and TestFunction(1, 2) == _G, true)

hook.Add("Initialize", "talk", function()
  talk.same("the gamemode's cl_init.lua", GAMEMODE.Name, "Talk on the client")
end)
talk.same("no global before the server's state arrives", GetGlobalString("talk_before", "none"), "none")

hook.Add("InitPostEntity", "talk", function()
  talk.same("LocalPlayer from InitPostEntity", IsValid(LocalPlayer()), true)
  talk.same("LocalPlayer's name", LocalPlayer():Nick(), "Tester")
  talk.same("LocalPlayer's slot and user id, the server's", LocalPlayer():EntIndex() .. " "
    .. LocalPlayer():UserID(), "1 2")
  talk.same("a global set before the client connected", GetGlobalString("talk_before"), "early")
  -- The server's entities are here: at its indices, with their state.
  local box, prop = Entity(GetGlobalInt("talk_box")), Entity(GetGlobalInt("talk_prop"))
  talk.check("the box at the server's index", IsValid(box), GetGlobalInt("talk_box"))
  talk.same("the prop at the server's index", IsValid(prop) and prop:GetClass(), "prop_physics")
  if not IsValid(box) then return end
  talk.same("its class", box:GetClass(), "talk_box")
  talk.same("its position", tostring(box:GetPos()), tostring(Vector(10, 20, 30)))
  talk.same("its angles", tostring(box:GetAngles()), tostring(Angle(0, 90, 0)))
  talk.same("its model", box:GetModel(), "models/props_junk/wood_crate001a.mdl")
  talk.same("its NW string", box:GetNWString("talk_owner"), "server")
  talk.same("its NW2 int", box:GetNW2Int("talk_count"), 4)
  talk.same("its NetworkVar, set after Spawn", box:GetLevel(), 3)
  talk.same("its Initialize ran here", box.initialized, true)
  local late = ents.FindByClass("talk_late")[1]
  talk.same("one made as the client spawned, its NW entity the box",
    IsValid(late) and late:GetNWEntity("talk_box"), box)
end)

net.Receive("talk_entities", function()
  local box, propIndex = net.ReadEntity(), net.ReadUInt(16)
  talk.same("ReadEntity gives the client's copy", box, Entity(GetGlobalInt("talk_box")))
  talk.same("a removed entity is gone here too", IsValid(Entity(propIndex)), false)
  talk.same("none of its class left", #ents.FindByClass("prop_physics"), 0)
  talk.same("a new position", tostring(box:GetPos()), tostring(Vector(-1, -2, -3)))
  talk.same("a new NW string", box:GetNWString("talk_owner"), "changed")
  talk.same("a new NetworkVar", box:GetLevel(), 8)
end)

local order = {}
net.Receive("talk_order", function(length)
  local i, sentAt = net.ReadUInt(8), net.ReadUInt(16)
  order[#order + 1] = i
  talk.same("a message's length in bits", length, 24)
  talk.check("a later tick than the sending one", engine.TickCount() > sentAt,
    engine.TickCount() .. " after " .. sentAt)
end)

net.Receive("talk_types", function(length)
  talk.same("messages in the order sent, SendOmit's not here", table.concat(order, " "), "1 2 3")
  talk.readAll("sent", LocalPlayer())
  talk.same("a global from a later tick", GetGlobalInt("talk_after"), 7)
  talk.same("a Global2 vector", tostring(GetGlobal2Vector("talk_where")), tostring(Vector(1, 2, 3)))
  talk.same("the replicated setting follows the server", GetConVar("talk_replicated"):GetString(), "9")
  net.Start("Talk_Back")
  talk.writeAll(LocalPlayer())
  local _, bits = net.BytesWritten()
  RunConsoleCommand("talk_server_only", "word", tostring(bits - 16))
  net.SendToServer()
end)

hook.Add("ShutDown", "talk", talk.finish)

-- Its own database, which the server's is not.
talk.same("the client's database", sql.Query("CREATE TABLE IF NOT EXISTS talk_client (x)"), nil)
