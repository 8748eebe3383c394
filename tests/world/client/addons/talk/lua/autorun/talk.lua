-- Both halves of the addon: this file reaches the client unmarked.
talk = {}
local realm = SERVER and "server" or "client"
local passed, failed = 0, 0

-- A check's outcome, one line each; talk.finish says the counts.
function talk.check(name, ok, detail)
  if ok then
    passed = passed + 1
  else
    failed = failed + 1
    print(("talk %s: FAILED %s: %s"):format(realm, name, tostring(detail)))
  end
end

function talk.same(name, got, expected)
  talk.check(name, got == expected, ("got %s, expected %s"):format(tostring(got), tostring(expected)))
end

function talk.finish()
  print(("talk %s: %d passed, %d failed"):format(realm, passed, failed))
end

-- Every type, written in this order by both sides.
function talk.writeAll(entity)
  net.WriteString("text with ünïcode")
  net.WriteData("a\0b\255", 4)
  net.WriteInt(-5, 4)
  net.WriteInt(-2147483648, 32)
  net.WriteUInt(4294967295, 32)
  net.WriteUInt(5, 3)
  net.WriteUInt64("1099511627776")
  net.WriteFloat(0.5)
  net.WriteDouble(1 / 3)
  net.WriteBool(true)
  net.WriteBit(false)
  net.WriteVector(Vector(1, -2, 3.5))
  net.WriteNormal(Vector(0, 3, 4))
  net.WriteAngle(Angle(10, 20, 30))
  net.WriteColor(Color(1, 2, 3, 4))
  net.WriteColor(Color(5, 6, 7), false)
  net.WriteEntity(entity)
  net.WritePlayer(entity)
  net.WriteTable({1, "two", nested = {x = true}})
  net.WriteType(42)
  net.WriteType("typed")
end

function talk.readAll(side, entity)
  local function same(name, got, expected) talk.same(side .. " " .. name, got, expected) end
  same("String", net.ReadString(), "text with ünïcode")
  same("Data", net.ReadData(4), "a\0b\255")
  same("Int 4", net.ReadInt(4), -5)
  same("Int 32", net.ReadInt(32), -2147483648)
  same("UInt 32", net.ReadUInt(32), 4294967295)
  same("UInt 3", net.ReadUInt(3), 5)
  same("UInt64", net.ReadUInt64(), "1099511627776")
  same("Float", net.ReadFloat(), 0.5)
  same("Double", net.ReadDouble(), 1 / 3)
  same("Bool", net.ReadBool(), true)
  same("Bit", net.ReadBit(), 0)
  local v = net.ReadVector()
  same("Vector", tostring(v), tostring(Vector(1, -2, 3.5)))
  local n = net.ReadNormal()
  same("Normal", ("%.3f %.3f %.3f"):format(n.x, n.y, n.z), "0.000 0.600 0.800")
  local a = net.ReadAngle()
  same("Angle", tostring(a), tostring(Angle(10, 20, 30)))
  local c = net.ReadColor()
  same("Color", ("%d %d %d %d"):format(c.r, c.g, c.b, c.a), "1 2 3 4")
  c = net.ReadColor(false)
  same("Color without alpha", ("%d %d %d %d"):format(c.r, c.g, c.b, c.a), "5 6 7 255")
  same("Entity", net.ReadEntity(), entity)
  same("Player", net.ReadPlayer(), entity)
  local t = net.ReadTable()
  same("Table", t[1] == 1 and t[2] == "two" and t.nested.x, true)
  same("Type number", net.ReadType(), 42)
  same("Type string", net.ReadType(), "typed")
  local bytes, bits = net.BytesLeft()
  same("nothing left", bytes .. " " .. bits, "0 0")
  -- Past the end: zeros and empty strings.
  same("UInt past the end", net.ReadUInt(8), 0)
  same("String past the end", net.ReadString(), "")
  same("Table past the end", next(net.ReadTable()), nil)
  same("Entity past the end", IsValid(net.ReadEntity()), false)
end

AddCSLuaFile("talk/cl_talk.lua")
AddCSLuaFile("talk/empty.lua")
CreateConVar("talk_replicated", "5", FCVAR_REPLICATED)
if SERVER then
  util.AddNetworkString("Talk_Types")
  util.AddNetworkString("talk_back")
  util.AddNetworkString("talk_order")
  include("talk/sv_talk.lua")
else
  include("talk/cl_talk.lua")
  -- Never marked: the client has no such file.
  talk.same("an unsent file", include("talk/cl_unsent.lua"), nil)
end
