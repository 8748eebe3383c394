-- GetType, IsType, GetTypeName, CheckType, the type metatables
-- (CreateMetaTable, CreateMetaTableType, PushMetaTable), typed values
-- (PushUserType, SetUserType) and their header, read and written directly.
local check = require("check")

local function id(log)
  return tonumber(log:match("^(%d+)"))
end

check.cases("types", {
  {"GetType of the engine's types", "GetType 1; GetType 2; GetType 3; GetType 4; GetType 5; " ..
    "GetType 6; GetType 7; GetType 8; PushUserdata obj1; GetType -1; Pop",
    "0, 1, 3, 4, 5, 6, 8, 7, 2 | nil, true, 1, \"s\", table, function, thread, userdata",
    args = {n = 8, nil, true, 1, "s", {}, print, coroutine.create(print), newproxy()}},
  {"GetType of an empty position is -1", "GetType 1; GetType 5", "-1, -1 |"},
  {"GetType of pseudo-positions", "GetType GLOB; GetType REG", "5, 5 |"},
  {"GetTypeName of the engine's types", "GetTypeName 0; GetTypeName 1; GetTypeName 2; " ..
    "GetTypeName 3; GetTypeName 4; GetTypeName 5; GetTypeName 6; GetTypeName 7; GetTypeName 8",
    "nil, boolean, userdata, number, string, table, function, userdata, thread |"},
  {"GetTypeName of the game's types", "GetTypeName 9; GetTypeName 10; GetTypeName 11; " ..
    "GetTypeName 12; GetTypeName 27; GetTypeName 43",
    "Entity, Vector, Angle, PhysObj, ConVar, SurfaceInfo |"},
  {"GetTypeName of none", "GetTypeName -1", "no value |"},
  {"IsType of the engine's types", "IsType 1 3; IsType 1 4; IsType 2 4; IsType 2 3; IsType 3 0",
    'true, false, true, false, true | 1, "1", nil', args = {n = 3, 1, "1", nil}},
  {"IsType: every full userdata is 7, a typed value is also its id",
    "PushVector 1 2 3; IsType -1 7; IsType -1 10; IsType -1 11; NewUserdata 16; IsType -1 7; " ..
    "IsType -1 10; Pop 2", "true, true, false, block1, true, false |"},
  {"IsType of a light userdata", "PushUserdata obj1; IsType -1 2; IsType -1 7; Pop",
    "true, false |"},
  {"CheckType of the right type returns", "CheckType 1 3; CheckType 2 5; Top", "2 | 1, table",
    args = {1, {}}},
  {"CheckType of the wrong type", "CheckType 1 3",
    "error: (where) bad argument #1 to 'run' (number expected, got string)", args = {"x"}},
  {"CheckType names a game type expected", "CheckType 1 10",
    "error: (where) bad argument #1 to 'run' (Vector expected, got string)", args = {"x"}},
  -- Counted from the top, the engine's number is one past the value's own
  -- (it counts its message), as for its own checks.
  {"CheckType names a typed value got", "PushVector 1 2 3; CheckType -1 3",
    "error: (where) bad argument #2 to 'run' (number expected, got Vector)"},
  {"CheckType of an empty position", "CheckType 2 5",
    "error: (where) bad argument #2 to 'run' (table expected, got no value)", args = {1}},
  {"CreateMetaTable makes a metatable with MetaName and MetaID",
    "CreateMetaTable Gadget; GetField -1 MetaName; GetField -2 MetaID",
    function(log, mt, name, mid)
      local n = tonumber(log)
      return n and n >= 44 and n <= 255 and name == "Gadget" and mid == n,
        log .. " " .. tostring(name) .. " " .. tostring(mid)
    end},
  {"the same name gives the same id and table", "CreateMetaTable Gadget; CreateMetaTable Gadget; " ..
    "RawEqual -1 -2; Pop 2", function(log)
      local a, b, same = log:match("^(%d+), (%d+), (%d)$")
      return a == b and same == "1", log
    end},
  {"another name gives another id", "CreateMetaTable Gizmo; CreateMetaTable Gadget; Pop 2",
    function(log)
      local a, b = log:match("^(%d+), (%d+)$")
      return a and a ~= b, log
    end},
  {"the metatable is the registry's under its name",
    "CreateMetaTable Gadget; GetField REG Gadget; RawEqual -1 -2; Pop 2",
    function(log) return log:match(", 1$") ~= nil, log end},
  {"CreateMetaTable of Vector is the game's", "CreateMetaTable Vector; CreateMetaTable Angle; " ..
    "Pop 2", "10, 11 |"},
  {"CreateMetaTableType records the id", "CreateMetaTableType Widget 120; GetField -1 MetaID; " ..
    "GetField -2 MetaName; PushMetaTable 120; RawEqual -1 1; Pop",
    'true, 1 | table, 120, "Widget"'},
  {"CreateMetaTableType then CreateMetaTable of the name", "CreateMetaTableType Sprocket 121; " ..
    "CreateMetaTable Sprocket; RawEqual -1 -2; Pop 2", "121, 1 |"},
  {"GetTypeName of a module's type", "CreateMetaTable Gadget; GetTypeName $; Pop",
    function(log) return log:match("^%d+, Gadget$") ~= nil, log end},
  {"PushMetaTable of Entity, Vector and Angle", "PushMetaTable 9; GetField -1 MetaName; " ..
    "PushMetaTable 10; GetField -1 MetaName; PushMetaTable 11; GetField -1 MetaName",
    'true, true, true | table, "Entity", table, "Vector", table, "Angle"'},
  {"PushMetaTable of an id without one pushes nothing", "PushMetaTable 13; PushMetaTable 250; Top",
    "false, false, 0 |"},
  {"PushUserType makes a typed value", "CreateMetaTable Gadget; Pop; PushUserType obj1 $1; " ..
    "GetType -1; IsType -1 $1; IsType -1 7; ReadHeader -1; GetMetaTable -1; GetField -1 MetaName; " ..
    "Remove -2",
    function(log, v, name)
      local n = id(log)
      return log == string.format("%d, %d, true, true, obj1 %d, true", n, n, n) and
        type(v) == "Gadget" and name == "Gadget", log .. " " .. type(v)
    end},
  {"SetUserType replaces the data pointer", "CreateMetaTable Gadget; Pop; PushUserType obj1 $1; " ..
    "SetUserType -1 obj2; ReadHeader -1; GetType -1",
    function(log, v)
      local n = id(log)
      return log == string.format("%d, obj2 %d, %d", n, n, n), log
    end},
  {"a typed value made by hand is one", "CreateMetaTable Gadget; Pop; NewUserdata 24; " ..
    "WriteHeader -1 obj1 $1; PushMetaTable $1; SetMetaTable -2; GetType -1; IsType -1 $1; " ..
    "ReadHeader -1; PushUserType obj1 $1; GetMetaTable -1; GetMetaTable -3; RawEqual -1 -2; Pop 2",
    function(log, byHand, made)
      local n = id(log)
      return log == string.format("%d, block1, true, %d, true, obj1 %d, true, true, 1", n, n, n) and
        type(byHand) == "Gadget" and type(made) == "Gadget", log
    end},
  {"a new block's type byte is 7", "NewUserdata 16; ReadHeader -1; GetType -1",
    function(log) return log:match("^block1, [%w]+ 7, 7$") ~= nil, log end},
  {"a block smaller than the header is plain userdata", "NewUserdata 4; GetType -1; Pop",
    "block1, 7 |"},
  {"GetType reads the type byte itself", "NewUserdata 16; WriteHeader -1 NULL 99; GetType -1; " ..
    "IsType -1 99; IsType -1 7; Pop", "block1, 99, true, true |"},
})

check.finish()
