-- Networking with no one connected: registered names, a message started,
-- written and sent to no one, and the errors of what cannot be.
local cases = require("cases")
local values, raises = cases.values, cases.raises

local send = SERVER and net.Broadcast or net.SendToServer

cases.run("net", {
  {"AddNetworkString gives an id, the same for the same name", function()
    local id = util.AddNetworkString("world_message")
    return id == util.AddNetworkString("world_message"), util.NetworkStringToID("world_message") == id,
      util.NetworkIDToString(id)
  end, values(true, true, "world_message")},
  {"an unregistered name has id 0", function() return util.NetworkStringToID("world_none") end, 0},
  {"a message is started, written and sent", function()
    util.AddNetworkString("world_sent")
    local started = net.Start("world_sent")
    net.WriteString("text")
    net.WriteInt(-5, 8)
    net.WriteUInt(5, 32)
    net.WriteBool(true)
    net.WriteFloat(0.5)
    net.WriteTable({a = 1})
    net.WriteVector(Vector(1, 2, 3))
    net.WriteAngle(Angle())
    net.WriteColor(Color(1, 2, 3))
    send()
    return started
  end, true},
  {"WriteType of a function", function()
    net.Start("world_sent")
    local ok, err = pcall(net.WriteType, print)
    send()
    return ok, err
  end, values(false, "net.WriteType: cannot write a value of type function")},
  {"a message holds 64 KB with its 2-byte name, no more", function()
    net.Start("world_sent")
    net.WriteData(string.rep("x", 65534))
    local bytes = net.BytesWritten()
    local ok, err = pcall(net.WriteBit, true)
    send()
    return bytes, ok, err
  end, values(65536, false, "net.WriteBit: the message is larger than 65536 bytes")},
  {"Receive keeps the handler by the name in lower case", function()
    local handler = function() end
    net.Receive("World_Received", handler)
    return net.Receivers.world_received == handler
  end, true},
  {"Start of a name nobody registered", function() net.Start("world_unregistered") end,
    raises("net.Start: 'world_unregistered' is not a registered message name")},
  {"a write with no message started", function() net.WriteString("x") end,
    raises("net.WriteString: no message started (net.Start)")},
  {"a send with no message started", function() send() end,
    raises(SERVER and "net.Broadcast: no message started" or "net.SendToServer: no message started")},
  {"a write of the wrong type", function()
    util.AddNetworkString("world_typed")
    net.Start("world_typed")
    net.WriteString(5)
  end, raises("bad argument #1 to 'net.WriteString' (string expected, got number)")},
  {"a bit count out of range", function()
    net.Start("world_typed")
    net.WriteUInt(1, 33)
  end, raises("bad argument #2 to 'net.WriteUInt' (bit count from 1 to 32 expected, got number)")},
  {"a read: no message ever arrives", function() net.ReadString() end,
    raises("net.ReadString: no message is being read (no one is connected)")},
  {"the realm's sends", function()
    return net.Broadcast ~= nil, net.Send ~= nil, net.SendToServer ~= nil
  end, values(SERVER, SERVER, CLIENT)},
})

cases.finish()
