-- Vector and Angle values between scripts and the module: PushVector,
-- PushAngle, GetVector, GetAngle, their header and floats read and written
-- directly, one made by hand, and what scripts do with them.
local check = require("check")

local script = Vector(1, 2, 3)

check.cases("vector", {
  {"PushVector then GetVector", "PushVector 1 2 3; GetVector -1; GetType -1", "1 2 3, 10 | Vector"},
  {"PushAngle then GetAngle", "PushAngle 4 5 6; GetAngle -1; GetType -1", "4 5 6, 11 | Angle"},
  {"a script's Vector and Angle reach the module", "GetVector 1; GetAngle 2",
    "1.5 -2 3, 10 20 30 | Vector, Angle", args = {Vector(1.5, -2, 3), Angle(10, 20, 30)}},
  {"components left out are 0", "GetVector 1; GetAngle 2", "1 0 0, 0 0 0 | Vector, Angle",
    args = {Vector(1), Angle()}},
  {"each PushVector is a value of its own", "PushVector 1 2 3; PushVector 1 2 3; WriteFloats -1 9 9 9; GetVector -2; " ..
    "GetVector -1", "1 2 3, 9 9 9 | Vector, Vector"},
  {"a Vector's header: id 10, data at its three floats",
    "PushVector 1 2 3; ReadHeader -1; ReadFloats -1",
    function(log) return log:match("^%w+ 10, 1 2 3$") ~= nil, log end},
  {"an Angle's header: id 11", "PushAngle 7 8 9; ReadHeader -1; ReadFloats -1",
    function(log) return log:match("^%w+ 11, 7 8 9$") ~= nil, log end},
  {"the module writes a script's Vector in place", "WriteFloats 1 7 8 9; GetVector 1",
    function(log, v) return log == "7 8 9" and v.x == 7 and v.y == 8 and v.z == 9, log end,
    args = {Vector(1, 2, 3)}},
  {"SetUserType points a Vector at the module's floats", "PushVector 0 0 0; SetUserType -1 obj1; " ..
    "GetVector -1; ReadHeader -1", "1 2 3, obj1 10 | Vector"},
  {"a Vector made by hand", "NewUserdata 32; WriteHeader -1 inline 10; WriteFloats -1 7 8 9; " ..
    "PushMetaTable 10; SetMetaTable -2; GetVector -1; GetType -1",
    function(log, v)
      return log == "block1, true, 7 8 9, 10" and isvector(v) and v == Vector(7, 8, 9) and
        v + Vector(1, 1, 1) == Vector(8, 9, 10), log
    end},
  {"an Angle made by hand", "NewUserdata 32; WriteHeader -1 inline 11; WriteFloats -1 1 2 3; " ..
    "PushMetaTable 11; SetMetaTable -2; GetAngle -1",
    function(log, a) return log == "block1, true, 1 2 3" and isangle(a) and a.p == 1 and a.r == 3, log end},
  {"the Vector metatable", "PushMetaTable 10; GetField -1 MetaName; GetField -2 MetaID",
    function(log, mt, name, mid)
      return log == "true" and mt == FindMetaTable("Vector") and name == "Vector" and mid == 10, log
    end},
  {"the Angle metatable is the registry's", "PushMetaTable 11; GetField REG Angle; RawEqual -1 -2",
    "true, 1 | table, table"},
  {"a Vector the module pushed, in a script", "PushVector 1 2 3",
    function(log, v)
      return type(v) == "Vector" and isvector(v) and not isangle(v) and v.x == 1 and v.y == 2 and
        v.z == 3 and v[1] == 1 and v[3] == 3 and v == Vector(1, 2, 3) and
        v + Vector(1, 1, 1) == Vector(2, 3, 4) and v - v == Vector(0, 0, 0) and
        v * 2 == Vector(2, 4, 6) and v / 2 == Vector(0.5, 1, 1.5) and -v == Vector(-1, -2, -3) and
        tostring(v) == "1.000000 2.000000 3.000000", tostring(v)
    end},
  {"an Angle the module pushed, in a script", "PushAngle 10 20 30",
    function(log, a)
      return type(a) == "Angle" and isangle(a) and not isvector(a) and a.p == 10 and a.y == 20 and
        a.r == 30 and a[2] == 20 and a == Angle(10, 20, 30) and a * 2 == Angle(20, 40, 60) and
        tostring(a) == "10.000 20.000 30.000", tostring(a)
    end},
  {"the script's own Vector is unchanged by a copy the module reads", "GetVector 1; Pop",
    function(log) return log == "1 2 3" and script == Vector(1, 2, 3), log end, args = {script}},
  {"a method's change in place is what the module reads", "GetVector 1; GetAngle 2",
    "2 3 4, 1 92 3 | Vector, Angle", args = {(function()
      local v, a = Vector(1, 2, 3), Angle(1, 2, 3)
      v:Add(Vector(1, 1, 1))
      a.yaw = a.yaw + 90
      return v, a
    end)()}},
  {"the module's write is what the methods read", "WriteFloats 1 3 4 0",
    function(log, v) return v:Length() == 5 and v:Dot(Vector(1, 0, 0)) == 3 and v.y == 4, log end,
    args = {Vector(1, 2, 3)}},
  {"the methods of a Vector the module pushed", "PushVector 3 4 0",
    function(log, v)
      v:Normalize()
      return v.x == Vector(0.6).x and v:Angle() == Vector(0.6, 0.8, 0):Angle() and
        v:GetNormalized():Length() == 1, tostring(v)
    end},
  {"the methods of a Vector made by hand", "NewUserdata 32; WriteHeader -1 inline 10; " ..
    "WriteFloats -1 1 2 3; PushMetaTable 10; SetMetaTable -2",
    function(log, v) return v:Dot(v) == 14 and v.z == 3 and v * 2 == Vector(2, 4, 6), log end},
  {"the methods of an Angle made by hand", "NewUserdata 32; WriteHeader -1 inline 11; " ..
    "WriteFloats -1 0 90 0; PushMetaTable 11; SetMetaTable -2",
    function(log, a) return a:Forward():IsEqualTol(Vector(0, 1, 0), 1e-6) and a.yaw == 90, log end},
  {"a Vector with no data", "NewUserdata 32; WriteHeader -1 NULL 10; PushMetaTable 10; SetMetaTable -2",
    function(log, v)
      local ok, message = pcall(function() local _ = v:Length() end)
      local field = select(2, pcall(function() return v.x end))
      return not ok and message:find("calling 'Length' on bad self (Vector with no data", 1, true) ~= nil and
        field:find("'__index' (Vector with no data", 1, true) ~= nil and not (v == Vector()), message .. " / " .. field
    end},
  {"a block too small for a header, with the Vector metatable", "NewUserdata 4; PushMetaTable 10; SetMetaTable -2",
    function(log, v)
      local ok, message = pcall(function() v:Add(Vector()) end)
      return not ok and message:find("calling 'Add' on bad self (Vector expected, got userdata)", 1, true) ~= nil,
        message
    end},
  {"an Angle's header with the Vector metatable", "NewUserdata 32; WriteHeader -1 inline 11; " ..
    "PushMetaTable 10; SetMetaTable -2",
    function(log, v)
      local ok, message = pcall(function() v:Zero() end)
      return not ok and message:find("on bad self (Vector expected, got Angle)", 1, true) ~= nil, message
    end},
})

-- One text for a value on every platform: NaN and the infinities as the
-- engine writes numbers, whatever the C library's own text.
local nan = 0 / 0
for _, case in ipairs({
  {"NaN and the infinities", Vector(nan, 1 / 0, -1 / 0), "nan inf -inf"},
  {"a NaN with its sign set", Angle(-nan, -(-nan), 0), "nan nan 0.000"},
  {"the largest float", Vector(-3.4028234663852886e38, 1.5, 0),
    "-340282346638528859811704183484516925440.000000 1.500000 0.000000"},
}) do
  check.that("vector", "tostring: " .. case[1], tostring(case[2]) == case[3], tostring(case[2]))
end

check.that("vector", "the TYPE_ globals",
  TYPE_NONE == -1 and TYPE_NIL == 0 and TYPE_TABLE == 5 and TYPE_USERDATA == 7 and
  TYPE_VECTOR == 10 and TYPE_ANGLE == 11, tostring(TYPE_VECTOR) .. " " .. tostring(TYPE_ANGLE))

check.finish()
