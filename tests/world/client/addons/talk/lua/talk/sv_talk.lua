-- The server's half: the client's player through its connection, beside a
-- bot that joined first; a message of every type to it and back, its user
-- info, its command.
local companion = player.CreateNextBot("Companion")
local events = {}
for _, event in ipairs({"PlayerConnect", "PlayerAuthed", "PlayerInitialSpawn", "PlayerSpawn",
    "PlayerDisconnected"}) do
  hook.Add(event, "talk", function(...)
    local first = ...
    if first == "Companion" or (isentity(first) and first:IsBot()) then return end
    events[#events + 1] = event
    if event == "PlayerConnect" then
      local name, address = ...
      talk.same("PlayerConnect's name", name, "Tester")
      talk.check("PlayerConnect's address", isstring(address), address)
    elseif event == "PlayerAuthed" then
      local ply, steamID = ...
      talk.same("PlayerAuthed's SteamID", steamID, "STEAM_0:1:4242")
      talk.same("the player's SteamID", ply:SteamID(), "STEAM_0:1:4242")
    elseif event == "PlayerInitialSpawn" then
      local ply, transition = ...
      talk.same("PlayerInitialSpawn's transition", transition, false)
      talk.same("a human", ply:IsBot(), false)
      talk.same("player.GetHumans", player.GetHumans()[1], ply)
      talk.same("the client's slot, kept free for it", ply:EntIndex(), 1)
      talk.same("the client's user id, kept free for it", ply:UserID(), 2)
      talk.same("the bot beside it", player.GetBots()[1], companion)
      talk.same("the bot's slot", companion:EntIndex(), 2)
      talk.same("every player", player.GetCount(), 2)
    elseif event == "PlayerSpawn" then
      local ply = ...
      talk.same("the connection's hooks in order", table.concat(events, " "),
        "PlayerConnect PlayerAuthed PlayerInitialSpawn PlayerSpawn")
      for i = 1, 3 do
        net.Start("talk_order")
        net.WriteUInt(i, 8)
        net.WriteUInt(engine.TickCount(), 16)
        net.Send({ply})
      end
      net.Start("talk_order")
      net.WriteUInt(99, 8)
      net.SendOmit(ply)
      net.Start("talk_types")
      talk.writeAll(ply)
      local bytes, bits = net.BytesWritten()
      talk.check("BytesWritten", bytes == math.ceil(bits / 8) and bits > 16, bits)
      net.Send(ply)
      GetConVar("talk_replicated"):SetString("9")
    end
  end)
end

local sentBits
net.Receive("TALK_BACK", function(length, ply)
  talk.same("the sender", ply, player.GetHumans()[1])
  talk.check("the length in bits", length > 0 and length == sentBits, length)
  talk.readAll("back", ply)
  talk.same("the client's database is not the server's",
    sql.QueryValue("SELECT name FROM sqlite_master WHERE name = 'talk_client'"), nil)
  talk.same("GetInfo", ply:GetInfo("talk_colour"), "blue")
  talk.same("GetInfoNum", ply:GetInfoNum("talk_size", 1), 12)
  talk.same("GetInfoNum of none", ply:GetInfoNum("talk_none", 3), 3)
  talk.changeEntities()
  -- The client's command arrives on a later tick, the entities' changes
  -- reach it after talk_entities.
  timer.Simple(0.3, engine.CloseServer)
end)
-- The client says how long its message was, in a command of its own.
concommand.Add("talk_server_only", function(ply, command, arguments)
  talk.same("a client's command has its player", ply, player.GetHumans()[1])
  talk.same("a client's command's argument", arguments[1], "word")
  sentBits = tonumber(arguments[2])
end)

hook.Add("ShutDown", "talk", function()
  talk.same("PlayerDisconnected before ShutDown", events[#events], "PlayerDisconnected")
  talk.finish()
end)

-- Globals: one set before the client connected, one after.
SetGlobalString("talk_before", "early")
hook.Add("PlayerInitialSpawn", "talk_globals", function()
  SetGlobalInt("talk_after", 7)
  SetGlobal2Vector("talk_where", Vector(1, 2, 3))
end)

-- Entities: two made before the client connected, one after it; one
-- removed and one changed once its messages came back.
util.AddNetworkString("talk_entities")
local box, prop
hook.Add("Initialize", "talk_entities", function()
  box = ents.Create("talk_box")
  box:SetPos(Vector(10, 20, 30))
  box:SetAngles(Angle(0, 90, 0))
  box:SetModel("models/props_junk/wood_crate001a.mdl")
  box:SetNWString("talk_owner", "server")
  box:SetNW2Int("talk_count", 4)
  box:Spawn()
  box:SetLevel(3)
  prop = ents.Create("prop_physics")
  prop:Spawn()
  SetGlobalInt("talk_box", box:EntIndex())
  SetGlobalInt("talk_prop", prop:EntIndex())
end)
hook.Add("PlayerSpawn", "talk_entities", function()
  local late = ents.Create("talk_late")
  late:SetNWEntity("talk_box", box)
  late:Spawn()
end)
function talk.changeEntities()
  local propIndex = prop:EntIndex()
  prop:Remove()
  box:SetPos(Vector(-1, -2, -3))
  box:SetNWString("talk_owner", "changed")
  box:SetLevel(8)
  -- A tick after the changes: the client has them when it reads this.
  timer.Simple(0.05, function()
    net.Start("talk_entities")
    net.WriteEntity(box)
    net.WriteUInt(propIndex, 16)
    net.Broadcast()
  end)
end
