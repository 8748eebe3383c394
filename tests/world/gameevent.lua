-- gameevent: an event runs the hook of its name with its data, once a
-- script listens to it. The events come from the world's event source.
local cases = require("cases")
local values, raises = cases.values, cases.raises
local world = debug.getregistry()["vesk.world"]

local seen = {}
local function record(event)
  hook.Add(event, "record", function(data) seen[#seen + 1] = event .. ":" .. tostring(data.name) end)
end

cases.run("gameevent", {
  {"an event nobody listens to runs no hook", function()
    seen = {}
    record("player_connect")
    world.gameEvent("player_connect", {name = "bot01"})
    return #seen
  end, 0},
  {"once listened to, the event runs its hook with the data, each time", function()
    seen = {}
    gameevent.Listen("player_connect")
    world.gameEvent("player_connect", {name = "bot01"})
    world.gameEvent("player_connect", {name = "bot02"})
    return seen
  end, {"player_connect:bot01", "player_connect:bot02"}},
  {"the name regardless of case; the hook is the event's own name", function()
    seen = {}
    record("player_disconnect")
    gameevent.Listen("Player_Disconnect")
    world.gameEvent("player_disconnect", {name = "bot01"})
    return seen
  end, {"player_disconnect:bot01"}},
  {"the gamemode's function of the name answers too", function()
    local answered
    GAMEMODE = {player_spawn = function(self, data) answered = data.userid end}
    gameevent.Listen("player_spawn")
    world.gameEvent("player_spawn", {userid = 3})
    GAMEMODE = nil
    return answered
  end, 3},
  {"Listen without a name", function() gameevent.Listen() end,
    raises("bad argument #1 to 'gameevent.Listen' (string expected, got nil)")},
})

cases.finish()
