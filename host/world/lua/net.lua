-- net: messages between the server and its client as streams of bits
-- (bit_stream.h), each with its name's pooled id in 16 bits first. A
-- message is written after net.Start and sent whole; it arrives on a later
-- tick, in the order sent, where net.Incoming reads its header and calls the
-- receiver of its name. Reading past a message's end gives zeros, empty
-- strings and NULL; reading with no message arriving is an error. With no
-- client connected the server's sends reach no one.
--
-- world.receiveMessages(sender, stateOnly) runs the receivers of what has
-- arrived for this realm; sender is the player they came from (nil on a client)
-- world.sendGlobals(all)  on the server: the globals changed since the last
--                      call (all: every one) and the entities changed to the
--                      client, in a message of id 0, which no name has
local world = ...

net = {Receivers = {}}

local network = world.network
local writer = world.newMessage()
local started = nil  -- the name of the message being written
local reading = nil  -- the reader of the message being received
local kHeaderBits = 16

local function needString(value, number, name)
  if type(value) ~= "string" then
    world.argumentError(number, name, "string", value)
  end
  return value
end

-- Its id, the same for the same name in any case: ids count from 1. A
-- client beside a server has the server's names and pools none.
if world.server or not world.twoRealms then
  function util.AddNetworkString(name)
    return network.pool(needString(name, 1, "util.AddNetworkString"))
  end
end

function util.NetworkStringToID(name)
  return network.poolId(needString(name, 1, "util.NetworkStringToID")) or 0
end

-- The name of an id, nil for one no name has.
function util.NetworkIDToString(id)
  return network.poolName(world.needNumber(id, 1, "util.NetworkIDToString"))
end

function net.Start(name)
  needString(name, 1, "net.Start")
  local id = network.poolId(name)
  if id == nil then
    error(string.format("net.Start: '%s' is not a registered message name " ..
      "(util.AddNetworkString registers it)", name), 2)
  end
  writer:clear()
  writer:uint(id, kHeaderBits)
  started = name
  return true
end

-- Receivers are kept by the name in lower case, as the game looks them up.
function net.Receive(name, func)
  needString(name, 1, "net.Receive")
  if type(func) ~= "function" then
    world.argumentError(2, "net.Receive", "function", func)
  end
  net.Receivers[name:lower()] = func
end

local function any() return true end
local function isBits(n) return type(n) == "number" and n >= 1 and n <= 32 and n % 1 == 0 end
local function isUInt64(v) return isstring(v) or isnumber(v) end

local function entityIndex(ent)
  if ent ~= nil and type(ent) ~= "boolean" and IsValid(ent) then return ent:EntIndex() end
  return 0
end

local function entityAt(index)
  if index <= 0 then return NULL end
  return Entity(index)
end

local writeType

local function writeTable(t)
  for key, value in pairs(t) do
    writeType(key)
    writeType(value)
  end
  writeType(nil)
end

-- Each type by its TypeID in 8 bits, then the value.
local typeWrites = {
  [TYPE_NIL or 0] = function() end,
  [TYPE_BOOL or 1] = function(v) writer:uint(v and 1 or 0, 1) end,
  [TYPE_NUMBER or 3] = function(v) writer:double(v) end,
  [TYPE_STRING or 4] = function(v) writer:string(v) end,
  [TYPE_TABLE or 5] = writeTable,
  [TYPE_ENTITY or 9] = function(v) writer:uint(entityIndex(v), 16) end,
  [TYPE_VECTOR or 10] = function(v) writer:float(v.x) writer:float(v.y) writer:float(v.z) end,
  [TYPE_ANGLE or 11] = function(v) writer:float(v.p) writer:float(v.y) writer:float(v.r) end,
}

function writeType(value)
  local id = TypeID(value)
  -- Players and the other kinds of entity travel as entities.
  if IsEntity and IsEntity(value) then id = TYPE_ENTITY or 9 end
  local write = typeWrites[id]
  if write == nil then
    error(("cannot write a value of type %s"):format(type(value)), 0)
  end
  writer:uint(id, 8)
  write(value)
end

-- The writes: each argument's check, then what it writes.
local writes = {
  WriteString = {{{isstring, "string"}}, function(s) writer:string(s) end},
  WriteData = {{{isstring, "string"}}, function(s, n) writer:data(n and s:sub(1, n) or s) end},
  WriteInt = {{{isnumber, "number"}, {isBits, "bit count from 1 to 32"}},
    function(v, bits) writer:int(v, bits) end},
  WriteUInt = {{{isnumber, "number"}, {isBits, "bit count from 1 to 32"}},
    function(v, bits) writer:uint(v, bits) end},
  WriteUInt64 = {{{isUInt64, "string"}}, function(v)
    local n = tonumber(v) or 0
    writer:uint(n % 4294967296, 32)
    writer:uint(math.floor(n / 4294967296), 32)
  end},
  WriteFloat = {{{isnumber, "number"}}, function(v) writer:float(v) end},
  WriteDouble = {{{isnumber, "number"}}, function(v) writer:double(v) end},
  WriteBool = {{{isbool, "boolean"}}, function(v) writer:uint(v and 1 or 0, 1) end},
  WriteBit = {{{any, "value"}}, function(v)
    writer:uint((v == true or (type(v) == "number" and v ~= 0)) and 1 or 0, 1)
  end},
  WriteVector = {{{isvector, "Vector"}}, typeWrites[TYPE_VECTOR or 10]},
  WriteNormal = {{{isvector, "Vector"}}, function(v)
    local length = math.sqrt(v.x * v.x + v.y * v.y + v.z * v.z)
    if length == 0 then length = 1 end
    writer:float(v.x / length) writer:float(v.y / length) writer:float(v.z / length)
  end},
  WriteAngle = {{{isangle, "Angle"}}, typeWrites[TYPE_ANGLE or 11]},
  WriteColor = {{{IsColor, "Color"}}, function(c, alpha)
    writer:uint(c.r, 8) writer:uint(c.g, 8) writer:uint(c.b, 8)
    if alpha ~= false then writer:uint(c.a, 8) end
  end},
  WriteTable = {{{istable, "table"}}, writeTable},
  WriteType = {{{any, "value"}}, writeType},
  WriteEntity = {{{any, "Entity"}}, function(e) writer:uint(entityIndex(e), 16) end},
  WritePlayer = {{{any, "Player"}}, function(p) writer:uint(entityIndex(p), 8) end},
}
for write, entry in pairs(writes) do
  local name, checks, body = "net." .. write, entry[1], entry[2]
  net[write] = function(...)
    if started == nil then
      error(name .. ": no message started (net.Start)", 2)
    end
    for i, check in ipairs(checks) do
      local value = select(i, ...)
      if not check[1](value) then
        world.argumentError(i, name, check[2], value)
      end
    end
    local ok, err = pcall(body, ...)
    if not ok then error(name .. ": " .. tostring(err), 2) end
  end
end

function net.BytesWritten()
  if started == nil then return nil end
  local bits = writer:bits()
  return math.ceil(bits / 8), bits
end

local function vector(x, y, z) return Vector and Vector(x, y, z) or {x = x, y = y, z = z} end
local function angle(p, y, r) return Angle and Angle(p, y, r) or {p = p, y = y, r = r} end

local readType

local function readTable()
  local t = {}
  while true do
    local key = readType()
    if key == nil then return t end
    t[key] = readType()
  end
end

local typeReads = {
  [TYPE_BOOL or 1] = function() return reading:uint(1) == 1 end,
  [TYPE_NUMBER or 3] = function() return reading:double() end,
  [TYPE_STRING or 4] = function() return reading:string() end,
  [TYPE_TABLE or 5] = readTable,
  [TYPE_ENTITY or 9] = function() return entityAt(reading:uint(16)) end,
  [TYPE_VECTOR or 10] = function() return vector(reading:float(), reading:float(), reading:float()) end,
  [TYPE_ANGLE or 11] = function() return angle(reading:float(), reading:float(), reading:float()) end,
}

-- A type's value; an unknown id, as past the end's zero, is nil.
function readType(id)
  id = id or reading:uint(8)
  local read = typeReads[id]
  return read and read() or nil
end

local reads = {
  ReadString = function() return reading:string() end,
  ReadData = function(n) return reading:data(tonumber(n) or 0) end,
  ReadInt = function(bits) return reading:int(bits) end,
  ReadUInt = function(bits) return reading:uint(bits) end,
  ReadUInt64 = function()
    local low, high = reading:uint(32), reading:uint(32)
    return string.format("%.0f", high * 4294967296 + low)
  end,
  ReadFloat = function() return reading:float() end,
  ReadDouble = function() return reading:double() end,
  ReadBool = function() return reading:uint(1) == 1 end,
  ReadBit = function() return reading:uint(1) end,
  ReadVector = typeReads[TYPE_VECTOR or 10],
  ReadNormal = typeReads[TYPE_VECTOR or 10],
  ReadAngle = typeReads[TYPE_ANGLE or 11],
  ReadColor = function(alpha)
    local r, g, b = reading:uint(8), reading:uint(8), reading:uint(8)
    local a = alpha ~= false and reading:uint(8) or 255
    return Color(r, g, b, a)
  end,
  ReadTable = readTable,
  ReadType = function(id) return readType(id) end,
  ReadEntity = typeReads[TYPE_ENTITY or 9],
  ReadPlayer = function() return entityAt(reading:uint(8)) end,
}
for read, body in pairs(reads) do
  local name = "net." .. read
  local message = name .. (world.twoRealms and ": no message is being read"
    or ": no message is being read (no one is connected)")
  net[read] = function(...)
    if reading == nil then
      error(message, 2)
    end
    local ok, result = pcall(body, ...)
    if not ok then error(name .. ": " .. tostring(result), 2) end
    return result
  end
end

function net.BytesLeft()
  if reading == nil then return nil end
  local bits = reading:bitsLeft()
  return math.ceil(bits / 8), bits
end

local function finish(name)
  if started == nil then
    error(name .. ": no message started (net.Start)", 3)
  end
  started = nil
  network.send(writer:bytes(), writer:bits())
end

-- Whether the players a send names (a player, a list, a RecipientFilter)
-- include the client's.
local function includesClient(target)
  local human = world.human
  if human == nil then return false end
  if target == human then return true end
  if type(target) == "table" then
    for _, ply in ipairs(target) do
      if ply == human then return true end
    end
  elseif target ~= nil and type(target) ~= "boolean" and target.GetPlayers then
    return includesClient(target:GetPlayers())
  end
  return false
end

local function dropped()
  started = nil
end

if world.server then
  function net.Send(target)
    if started ~= nil and not includesClient(target) then return dropped() end
    finish("net.Send")
  end
  function net.SendOmit(target)
    if started ~= nil and includesClient(target) then return dropped() end
    finish("net.SendOmit")
  end
  function net.SendPAS() finish("net.SendPAS") end
  function net.SendPVS() finish("net.SendPVS") end
  function net.Broadcast() finish("net.Broadcast") end

  -- Code for every client to run.
  function BroadcastLua(code)
    world.needString(code, 1, "BroadcastLua")
  end
else
  function net.SendToServer() finish("net.SendToServer") end
end

-- The game's entry for a message that arrived: its header read, then its
-- receiver called with the length of the rest in bits.
function net.Incoming(length, sender)
  local id = reading:uint(kHeaderBits)
  if id == 0 then
    if not world.server then
      while reading:bitsLeft() > 0 do
        local prefix = readType()
        if prefix == nil then break end
        if world.isEntityChange(prefix) then
          world.followEntity(prefix, readType(), readType())
        else
          world.applyGlobal(prefix, readType(), readType())
        end
      end
    end
    return
  end
  local name = network.poolName(id)
  if name == nil then return end
  local func = net.Receivers[name:lower()]
  if func == nil then
    MsgN("net: unhandled message '", name, "'")
    return
  end
  func(length - kHeaderBits, sender)
end

-- The types a global travels as; any other as nil.
local globalTypes = {[TYPE_BOOL or 1] = true, [TYPE_NUMBER or 3] = true, [TYPE_STRING or 4] = true,
  [TYPE_ENTITY or 9] = true, [TYPE_VECTOR or 10] = true, [TYPE_ANGLE or 11] = true}

-- Entity changes (world.entityChanges) follow the globals, a message of id
-- 0 closed and another begun wherever one would grow past kStateBits.
local kStateBits = 60000 * 8
function world.sendGlobals(all)
  if started ~= nil then return end
  local changes = world.globalChanges(all)
  local entities = world.entityChanges and world.entityChanges() or {}
  if #changes == 0 and #entities == 0 then return end
  writer:clear()
  writer:uint(0, kHeaderBits)
  for _, change in ipairs(changes) do
    writeType(change[1])
    writeType(change[2])
    local value = change[3]
    local entity = IsEntity and IsEntity(value)
    writeType((entity or globalTypes[TypeID(value)]) and value or nil)
  end
  for _, change in ipairs(entities) do
    if writer:bits() > kStateBits then
      writeType(nil)
      network.send(writer:bytes(), writer:bits())
      writer:clear()
      writer:uint(0, kHeaderBits)
    end
    writeType(change[1])
    writeType(change[2])
    writeType(change[3])
  end
  writeType(nil)
  network.send(writer:bytes(), writer:bits())
end

-- With stateOnly, only the engine's messages are read; the others wait for
-- the next call (a client's first frame: its state before InitPostEntity).
local waiting = {}
function world.receiveMessages(sender, stateOnly)
  for _, message in ipairs(network.receive()) do waiting[#waiting + 1] = message end
  local messages, kept = waiting, {}
  waiting = kept
  for _, message in ipairs(messages) do
    if stateOnly and world.readMessage(message[1], message[2]):uint(kHeaderBits) ~= 0 then
      kept[#kept + 1] = message
    else
      reading = world.readMessage(message[1], message[2])
      world.protectedCall(net.Incoming, message[2], sender)
      reading = nil
    end
  end
end
