-- The client beside the server (--client): on the server the human player
-- it is (the player library's), from PlayerConnect to PlayerDisconnected,
-- and what it sends each tick (messages, commands); on the client
-- LocalPlayer, its own player from InitPostEntity, which runs on its first
-- frame, once the server's state has reached it.
--
-- Entries made here in the world table:
--   world.clientInfo         who the client is, the same in both realms:
--                            name, steamID, address, its slot (index) and
--                            its user id
--   world.human              the client's player on the server, once it connects
--   world.connectClient()    PlayerConnect and PlayerAuthed
--   world.spawnClient()      PlayerInitialSpawn and PlayerSpawn
--   world.disconnectClient() PlayerDisconnected, when the run ends
local world = ...

local network, protectedCall = world.network, world.protectedCall

local function commandLineValue(name, default)
  local value = default
  for _, pair in ipairs(world.commandLine) do
    if pair[1]:lower() == name then value = pair[2] end
  end
  return value
end

local info = {
  name = commandLineValue("client_name", "Player"),
  steamID = commandLineValue("client_steamid", "STEAM_0:1:7099"),
  address = "127.0.0.1:27005",
  userID = 2,
  index = 1,
}
world.clientInfo = info

local frame = world.frame

if world.server then
  function world.connectClient()
    network.connect()
    world.sendGlobals(true)
    world.human = world.humanJoins(info)
  end

  function world.spawnClient()
    world.humanSpawns(world.human)
    world.sendGlobals(false)
  end

  function world.disconnectClient()
    world.humanLeaves(world.human)
  end

  function world.frame()
    if world.human then
      for _, command in ipairs(network.takeCommands()) do
        world.runClientCommand(world.human, command[1], {unpack(command, 2)})
      end
      world.receiveMessages(world.human)
    end
    frame()
    if world.human then world.sendGlobals(false) end
  end
elseif world.twoRealms then
  local first = true

  function LocalPlayer()
    return world.localPlayer or NULL
  end

  function world.frame()
    if first then
      first = false
      world.receiveMessages(nil, true)
      world.localPlayer = world.localHuman(info)
      protectedCall(world.runHook, "InitPostEntity")
    end
    world.followServer()
    world.receiveMessages(nil)
    frame()
  end
elseif not world.server then
  function LocalPlayer()
    return NULL
  end
end
