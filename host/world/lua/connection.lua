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

---------------------------------------------------------------------------
-- Entities following the server: after each server frame, what changed in
-- its entities since the last frame (made, removed, or a new state) goes to
-- the client with the globals; the client makes, changes and removes its
-- copies at the start of its next frame, each at the server's index. A
-- state is the class's position, angles, model and networked variables
-- (NW, NW2 with their kinds, the data table's slots). Players are not
-- among them: the client's own is LocalPlayer.
--   world.entityChanges()  on the server: {{change, index, value}, ...}
--   world.isEntityChange(prefix), world.followEntity(change, index, value)
--                          on the client: applies one the server sent
local kGone, kNew, kState = "\1gone", "\1new", "\1state"

function world.isEntityChange(prefix)
  return prefix == kGone or prefix == kNew or prefix == kState
end

local function copy(t, depth)
  if t == nil then return {} end
  local result = {}
  for key, value in pairs(t) do
    result[key] = (depth > 1 and type(value) == "table") and copy(value, depth - 1) or value
  end
  return result
end

local function same(a, b)
  if type(a) ~= "table" or type(b) ~= "table" then return a == b end
  for key, value in pairs(a) do
    if not same(value, b[key]) then return false end
  end
  for key in pairs(b) do
    if a[key] == nil then return false end
  end
  return true
end

if world.server then
  local sent = {}  -- index -> {ent = the entity, state = its state as sent}

  local function stateOf(ent, r)
    return {pos = ent:GetPos(), angles = ent:GetAngles(), model = r.model or "",
      nw = copy(world.networkedVars[ent], 1), nw2 = copy(r.nw2, 1),
      nw2Kinds = copy(r.nw2Kinds, 1), dt = copy(r.dt, 2)}
  end

  -- Whether the entity may differ from its state as sent, read from its
  -- record without making anything: the check each entity has each frame.
  -- One with a parent is made again, as its parent's move moves it.
  local function mayDiffer(ent, r, entry)
    local seen = entry.seen
    if seen == nil or r.parent ~= nil or seen.parent ~= nil then return true end
    if r.x ~= seen.x or r.y ~= seen.y or r.z ~= seen.z or r.pitch ~= seen.pitch
        or r.yaw ~= seen.yaw or r.roll ~= seen.roll or r.model ~= seen.model then
      return true
    end
    local state = entry.state
    return not same(world.networkedVars[ent] or {}, state.nw) or not same(r.nw2 or {}, state.nw2)
      or not same(r.dt or {}, state.dt)
  end

  function world.entityChanges()
    local byIndex, markedAt = world.entitiesByIndex, world.markedAt
    local gone, made, states = {}, {}, {}
    for index, entry in pairs(sent) do
      if byIndex[index] ~= entry.ent or markedAt[index] then
        gone[#gone + 1] = {kGone, index, true}
        sent[index] = nil
      end
    end
    for index = 1, world.highestIndex() do
      local ent = byIndex[index]
      if ent ~= nil and not markedAt[index] and not ent:IsPlayer() then
        local r = world.entityRecord(ent)
        local entry = sent[index]
        if entry == nil then
          entry = {ent = ent}
          sent[index] = entry
          made[#made + 1] = {kNew, index, r.class}
        end
        if mayDiffer(ent, r, entry) then
          local state = stateOf(ent, r)
          entry.seen = {x = r.x, y = r.y, z = r.z, pitch = r.pitch, yaw = r.yaw, roll = r.roll,
            model = r.model, parent = r.parent}
          if not same(state, entry.state) then
            entry.state = state
            states[#states + 1] = {kState, index, state}
          end
        end
      end
    end
    -- Removals first, so that an index given again is free for its new
    -- entity; every new entity before any state, so that a state naming one
    -- finds it.
    for _, change in ipairs(made) do gone[#gone + 1] = change end
    for _, change in ipairs(states) do gone[#gone + 1] = change end
    return gone
  end
elseif world.twoRealms then
  local copies = {}  -- index -> the client's copy of the server's entity there

  local function apply(ent, state)
    local r = world.entityRecord(ent)
    ent:SetPos(state.pos)
    ent:SetAngles(state.angles)
    if state.model ~= r.model then ent:SetModel(state.model) end
    world.networkedVars[ent] = state.nw
    r.nw2, r.nw2Kinds = state.nw2, state.nw2Kinds
    r.dt = state.dt
    if not r.spawned then ent:Spawn() end
  end

  function world.followEntity(change, index, value)
    if not isnumber(index) then return end
    local ent = copies[index]
    if change == kGone then
      copies[index] = nil
      if IsValid(ent) then
        ent:Remove()
        world.deleteRemovedEntities()
      end
    elseif change == kNew and isstring(value) and world.entitiesByIndex[index] == nil then
      local scripted, name, scriptedType = world.scriptedClass(value)
      copies[index] = world.createEntity(name or value,
        {index = index, make = world.entityMaker(name or value, scriptedType), scripted = scripted})
    elseif change == kState and IsValid(ent) and istable(value) then
      world.protectedCall(apply, ent, value)
    end
  end
end
