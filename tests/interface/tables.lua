-- CreateTable, GetTable, GetField, SetField, SetTable, RawGet, RawSet, Next,
-- SetMetaTable and GetMetaTable: with and without metamethods, on positions
-- and on the pseudo-positions.
local check = require("check")

-- A table whose reads and writes go through metamethods that say so.
local function watched()
  local seen = {}
  return setmetatable({}, {
    __index = function(_, k) return "index " .. tostring(k) end,
    __newindex = function(t, k, v) seen[#seen + 1] = tostring(k) .. "=" .. tostring(v) end,
  }), seen
end

local t1, seen1 = watched()
local t2, seen2 = watched()
local t3, seen3 = watched()

check.cases("tables", {
  {"SetField then GetField", "CreateTable; PushString v; SetField -2 k; GetField -1 k",
    '| table, "v"'},
  {"SetTable pops the key and the value", "CreateTable; PushString k; PushNumber 5; SetTable -3; " ..
    "Top; PushString k; GetTable -2; Top", "1, 2 | table, 5"},
  {"SetTable and GetTable with any key", "CreateTable; PushBool true; PushString yes; SetTable 1; " ..
    "PushBool true; GetTable 1", '| table, "yes"'},
  {"GetField of a missing field is nil", "CreateTable; GetField -1 nothing", "| table, nil"},
  {"GetField uses __index", "GetField 1 x", '| table, "index x"', args = {t1}},
  {"GetTable uses __index", "PushNumber 3; GetTable 1", '| table, "index 3"', args = {t1}},
  {"RawGet does not", "PushString x; RawGet 1", "| table, nil", args = {t1}},
  {"SetField uses __newindex", "PushNumber 1; SetField 1 a; Pop",
    function() return seen1[1] == "a=1" and rawget(t1, "a") == nil, tostring(seen1[1]) end,
    args = {t1}},
  {"SetTable uses __newindex", "PushString b; PushNumber 2; SetTable 1; Pop",
    function() return seen2[1] == "b=2" and rawget(t2, "b") == nil, tostring(seen2[1]) end,
    args = {t2}},
  {"RawSet does not", "PushString c; PushNumber 3; RawSet 1; Top; Pop",
    function(log) return log == "1" and #seen3 == 0 and rawget(t3, "c") == 3, log end,
    args = {t3}},
  {"GetField of the globals", "GetField GLOB string; GetType -1; Pop",
    "5 |"},
  {"SetField of the globals", "PushNumber 42; SetField GLOB interface_answer; Top",
    function(log) return log == "0" and interface_answer == 42, log end},
  {"GetTable of the registry", "PushString _LOADED; GetTable REG; GetField -1 string; " ..
    "GetField GLOB string; RawEqual -1 -2; Pop 3", "1 |"},
  {"GetField of a nested field", "GetField 1 a; GetField -1 b", '| table, table, "deep"',
    args = {{a = {b = "deep"}}}},
  {"Next walks a table", "PushNil; Next 1; Pop; Next 1; Top", '1, 0, 1 | table',
    args = {{only = true}}},
  {"Next gives the key and the value", "PushNil; Next 1", '1 | table, "only", true',
    args = {{only = true}}},
  {"Next of an empty table", "CreateTable; PushNil; Next -2; Top", "0, 1 | table"},
  {"Next of the array part in order", "PushNil; Next 1; Push -2; Next 1; Push -2; Next 1",
    '1, 1, 0 | table, 1, "a", 2, "b"', args = {{"a", "b"}}},
  {"SetMetaTable then GetMetaTable", "CreateTable; CreateTable; PushString mt; SetField -2 name; " ..
    "SetMetaTable -2; GetMetaTable -1; GetField -1 name", 'true | table, table, "mt"'},
  {"GetMetaTable of a value without one pushes nothing", "GetMetaTable 1; Top", "false, 1 | table",
    args = {{}}},
  {"GetMetaTable of a string is the strings'", "GetMetaTable 1; GetField -1 __index; " ..
    "GetField GLOB string; RawEqual -1 -2; Pop 3", 'true, 1 | "s"', args = {"s"}},
  {"SetMetaTable with nil takes it away", "PushNil; SetMetaTable 1; GetMetaTable 1",
    "false | table", args = {setmetatable({}, {})}},
  {"SetMetaTable on the globals' pseudo-position",
    "CreateTable; SetMetaTable GLOB; GetMetaTable GLOB; Pop; PushNil; SetMetaTable GLOB; " ..
    "GetMetaTable GLOB", "true, false |"},
})

-- The engine's own errors for indexing what is not indexable travel on.
local ok, message = check.call("run", "PushNumber 1; GetField -1 x")
check.that("tables", "GetField of a number raises the engine's error",
  not ok and tostring(message):find("attempt to index", 1, true) ~= nil, message)

check.finish()
