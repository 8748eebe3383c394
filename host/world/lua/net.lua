-- Networking with no one connected: message names are registered
-- (util.AddNetworkString), a message is started, written and sent as in the
-- game, its arguments checked, and it reaches no one. net.Start of a name
-- nobody registered is an error, as a write or a send with no message
-- started is; no message ever arrives, so a read is an error too.
-- BroadcastLua's code, likewise, reaches no one.
local world = ...

net = {Receivers = {}}

local ids, names = {}, {}
local started = nil  -- the name of the message being written

local function needString(value, number, name)
  if type(value) ~= "string" then
    world.argumentError(number, name, "string", value)
  end
  return value
end

-- Its id, the same for the same name: ids count from 1.
function util.AddNetworkString(name)
  needString(name, 1, "util.AddNetworkString")
  if ids[name] == nil then
    names[#names + 1] = name
    ids[name] = #names
  end
  return ids[name]
end

function util.NetworkStringToID(name)
  return ids[needString(name, 1, "util.NetworkStringToID")] or 0
end

-- The name of an id, nil for one no name has.
function util.NetworkIDToString(id)
  return names[world.needNumber(id, 1, "util.NetworkIDToString")]
end

function net.Start(name)
  needString(name, 1, "net.Start")
  if ids[name] == nil then
    error(string.format("net.Start: '%s' is not a registered message name " ..
      "(util.AddNetworkString registers it)", name), 2)
  end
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

local function needStarted(name)
  if started == nil then
    error(name .. ": no message started (net.Start)", 3)
  end
end

local function any() return true end
local function isBits(n) return type(n) == "number" and n >= 1 and n <= 32 and n % 1 == 0 end

-- The writes and what each argument must be.
local writes = {
  WriteString = {{isstring, "string"}},
  WriteData = {{isstring, "string"}},
  WriteInt = {{isnumber, "number"}, {isBits, "bit count from 1 to 32"}},
  WriteUInt = {{isnumber, "number"}, {isBits, "bit count from 1 to 32"}},
  WriteUInt64 = {{function(v) return isstring(v) or isnumber(v) end, "string"}},
  WriteFloat = {{isnumber, "number"}},
  WriteDouble = {{isnumber, "number"}},
  WriteBool = {{isbool, "boolean"}},
  WriteBit = {{any, "value"}},
  WriteVector = {{isvector, "Vector"}},
  WriteNormal = {{isvector, "Vector"}},
  WriteAngle = {{isangle, "Angle"}},
  WriteColor = {{IsColor, "Color"}},
  WriteTable = {{istable, "table"}},
  WriteType = {{any, "value"}},
  WriteEntity = {{any, "Entity"}},
  WritePlayer = {{any, "Player"}},
  WriteMatrix = {{any, "VMatrix"}},
}
for write, checks in pairs(writes) do
  local name = "net." .. write
  net[write] = function(...)
    needStarted(name)
    for i, check in ipairs(checks) do
      local value = select(i, ...)
      if not check[1](value) then
        world.argumentError(i, name, check[2], value)
      end
    end
  end
end

local function send(name)
  return function()
    needStarted(name)
    started = nil
  end
end
if world.server then
  net.Send = send("net.Send")
  net.SendOmit = send("net.SendOmit")
  net.SendPAS = send("net.SendPAS")
  net.SendPVS = send("net.SendPVS")
  net.Broadcast = send("net.Broadcast")

  -- Code for every client to run.
  function BroadcastLua(code)
    world.needString(code, 1, "BroadcastLua")
  end
else
  net.SendToServer = send("net.SendToServer")
end

local reads = {"ReadString", "ReadData", "ReadInt", "ReadUInt", "ReadUInt64", "ReadFloat",
  "ReadDouble", "ReadBool", "ReadBit", "ReadVector", "ReadNormal", "ReadAngle", "ReadColor",
  "ReadTable", "ReadType", "ReadEntity", "ReadPlayer", "ReadMatrix"}
for _, read in ipairs(reads) do
  local message = "net." .. read .. ": no message is being read (no one is connected)"
  net[read] = function()
    error(message, 2)
  end
end
