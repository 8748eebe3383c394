-- RecipientFilter: the sets of players its methods make, in the order they
-- were added; a player that leaves is in none.
local cases = require("cases")
local values, raises = cases.values, cases.raises
local world = debug.getregistry()["vesk.world"]

local function reset()
  cases.output(function()
    for _, ply in ipairs(player.GetAll()) do ply:Kick() end
  end)
  world.deleteRemovedEntities()
end

reset()
local red, blue, green, grey = player.CreateNextBot("Red"), player.CreateNextBot("Blue"),
  player.CreateNextBot("Green"), player.CreateNextBot("Grey")
red:SetTeam(1)
blue:SetTeam(2)
green:SetTeam(1)

local function names(filter)
  local list = {}
  for i, ply in ipairs(filter:GetPlayers()) do list[i] = ply:Nick() end
  return list
end

-- A filter made by the steps: {method, argument...} each.
local function made(...)
  local filter = RecipientFilter()
  for _, step in ipairs({...}) do filter[step[1]](filter, unpack(step, 2)) end
  return names(filter), filter:GetCount()
end

cases.run("RecipientFilter sets", {
  {"a new filter: no one", function() return made() end, values({}, 0)},
  {"AddAllPlayers: every player, by slot", function() return made({"AddAllPlayers"}) end,
    values({"Red", "Blue", "Green", "Grey"}, 4)},
  {"AddPlayer keeps the order added, each player once", function()
    return made({"AddPlayer", green}, {"AddPlayer", red}, {"AddPlayer", green})
  end, values({"Green", "Red"}, 2)},
  {"RemovePlayer", function() return made({"AddAllPlayers"}, {"RemovePlayer", blue}) end,
    values({"Red", "Green", "Grey"}, 3)},
  {"AddPlayers of a list, and of another filter", function()
    local other = RecipientFilter()
    other:AddPlayer(grey)
    return made({"AddPlayers", {blue, red}}, {"AddPlayers", other})
  end, values({"Blue", "Red", "Grey"}, 3)},
  {"RemovePlayers of a list, and of another filter", function()
    local other = RecipientFilter()
    other:AddPlayer(grey)
    return made({"AddAllPlayers"}, {"RemovePlayers", {red}}, {"RemovePlayers", other})
  end, values({"Blue", "Green"}, 2)},
  {"AddRecipientsByTeam", function() return made({"AddRecipientsByTeam", 1}) end,
    values({"Red", "Green"}, 2)},
  {"RemoveRecipientsByTeam", function() return made({"AddAllPlayers"}, {"RemoveRecipientsByTeam", 1}) end,
    values({"Blue", "Grey"}, 2)},
  {"RemoveRecipientsNotOnTeam", function()
    return made({"AddAllPlayers"}, {"RemoveRecipientsNotOnTeam", 2})
  end, values({"Blue"}, 1)},
  {"AddPAS and AddPVS: every player, with no map to divide them", function()
    return (made({"AddPAS", Vector(0, 0, 0)})), (made({"AddPVS", Vector(1e6, 0, 0)}))
  end, values({"Red", "Blue", "Green", "Grey"}, {"Red", "Blue", "Green", "Grey"})},
  {"RemovePAS and RemovePVS: every player", function()
    return (made({"AddAllPlayers"}, {"RemovePAS", Vector()})),
      (made({"AddAllPlayers"}, {"RemovePVS", Vector()}))
  end, values({}, {})},
  {"RemoveAllPlayers", function() return made({"AddAllPlayers"}, {"RemoveAllPlayers"}) end, values({}, 0)},
  {"RemoveMismatchedPlayers keeps those the other filter has", function()
    local other = RecipientFilter()
    other:AddPlayers({grey, blue, red})
    return made({"AddPlayer", green}, {"AddPlayer", blue}, {"AddPlayer", red}, {"RemoveMismatchedPlayers", other})
  end, values({"Blue", "Red"}, 2)},
  {"GetPlayers gives a copy", function()
    local filter = RecipientFilter()
    filter:AddPlayer(red)
    filter:GetPlayers()[2] = blue
    return filter:GetCount()
  end, 1},
  {"its type", function()
    local filter = RecipientFilter()
    return TypeID(filter), type(filter), getmetatable(filter) == FindMetaTable("CRecipientFilter"),
      tostring(filter)
  end, values(TYPE_RECIPIENTFILTER, "CRecipientFilter", true, "CRecipientFilter")},
  {"net.Send to a filter reaches no one and is no error", function()
    util.AddNetworkString("recipient_filter_test")
    local filter = RecipientFilter()
    filter:AddAllPlayers()
    net.Start("recipient_filter_test")
    net.WriteString("x")
    net.Send(filter)
    return filter:GetCount()
  end, 4},
  {"a player that leaves is in no filter, from its Kick on", function()
    local filter = RecipientFilter()
    filter:AddAllPlayers()
    cases.output(function() grey:Kick() end)
    local kicked = names(filter)
    world.deleteRemovedEntities()
    return kicked, filter:GetCount()
  end, values({"Red", "Blue", "Green"}, 3)},
})

cases.run("RecipientFilter's arguments", {
  {"AddPlayer of an entity that is no player", function() RecipientFilter():AddPlayer(ents.Create("prop_physics")) end,
    raises("bad argument #1 to 'AddPlayer' (Player expected, got Entity)")},
  {"AddPlayers of a list with something else in it", function() RecipientFilter():AddPlayers({red, 5}) end,
    raises("bad argument #1 to 'AddPlayers' (Player expected, got number)")},
  {"AddPAS without a position", function() RecipientFilter():AddPAS() end,
    raises("bad argument #1 to 'AddPAS' (Vector expected, got nil)")},
  {"a method on something that is no filter", function() FindMetaTable("CRecipientFilter").GetCount({}) end,
    raises("bad argument #1 to 'GetCount' (CRecipientFilter expected, got table)")},
})

reset()
cases.finish()
