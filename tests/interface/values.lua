-- Pushing and reading values: PushNil, PushString, PushNumber, PushBool,
-- PushUserdata, NewUserdata, GetString, GetNumber, GetBool, GetUserdata,
-- CheckString, CheckNumber, ObjLen, Equal and RawEqual.
local check = require("check")

-- Two different tables that __eq calls equal.
local same = {__eq = function() return true end}
local a, b = setmetatable({}, same), setmetatable({}, same)

check.cases("values", {
  {"each kind pushed", "PushNil; PushNumber 1.5; PushBool true; PushBool false; PushString abc; Top",
    '5 | nil, 1.5, true, false, "abc"'},
  {"PushNumber keeps every double", "PushNumber 1e300; PushNumber -0.25; PushNumber inf",
    "| 1e+300, -0.25, inf"},
  {"PushString with length 0 stops at the NUL", "PushString a\\0b; ObjLen -1", '1 | "a"'},
  {"PushString with a length takes that many bytes", "PushString abcdef 3", '| "abc"'},
  {"PushString with a length keeps NULs", "PushString a\\0b 3; ObjLen -1", '3 | "a\\0b"'},
  {"PushString of the empty string", 'PushString ""; ObjLen -1', '0 | ""'},
  {"GetString of a string", "GetString 1", 'abc | "abc"', args = {"abc"}},
  {"GetString gives the length", "GetString 1 len", 'a\\0b/3 | "a\\0b"', args = {"a\0b"}},
  {"GetString defaults to the top", "GetString", 'b | "a", "b"', args = {"a", "b"}},
  {"GetString converts a number in place", "GetString 1; GetType 1", '12, 4 | "12"', args = {12}},
  {"GetString of a table is NULL", "GetString 1", "NULL | table", args = {{}}},
  {"GetString of a table gives length 0", "GetString 1 len", "NULL/0 | table", args = {{}}},
  {"GetString of nil and of a boolean are NULL", "GetString 1; GetString 2", "NULL, NULL | nil, true",
    args = {n = 2, nil, true}},
  {"GetNumber of a number", "GetNumber 1", "2.5 | 2.5", args = {2.5}},
  {"GetNumber reads a string as a number", "GetNumber 1; GetNumber 2", '16, 1000 | " 0x10 ", "1e3"',
    args = {" 0x10 ", "1e3"}},
  {"GetNumber of anything else is 0", "GetNumber 1; GetNumber 2; GetNumber 3", '0, 0, 0 | "abc", table, true',
    args = {"abc", {}, true}},
  {"GetBool", "GetBool 1; GetBool 2; GetBool 3; GetBool 4; GetBool 5",
    'false, false, true, true, true | nil, false, 0, "", table', args = {n = 5, nil, false, 0, "", {}}},
  {"GetBool of an empty position is false", "GetBool 3", "false | 1", args = {1}},
  {"PushUserdata pushes a light userdata", "PushUserdata obj1; GetType -1; GetUserdata -1",
    "2, obj1 | userdata"},
  {"PushUserdata of NULL", "PushUserdata NULL; GetType -1; GetUserdata -1", "2, NULL | userdata"},
  {"NewUserdata gives a block of its size", "NewUserdata 40; ObjLen -1; GetUserdata -1",
    "block1, 40, block1 | userdata"},
  {"NewUserdata of 0 bytes", "NewUserdata 0; ObjLen -1; GetType -1", "block1, 0, 7 | userdata"},
  {"GetUserdata of other values is NULL", "GetUserdata 1; GetUserdata 2", 'NULL, NULL | "s", table',
    args = {"s", {}}},
  {"CheckString", "CheckString 1", 'abc | "abc"', args = {"abc"}},
  {"CheckString converts a number", "CheckString 1", '7 | "7"', args = {7}},
  {"CheckString of a table raises", "CheckString 1",
    "error: (where) bad argument #1 to 'run' (string expected, got table)", args = {{}}},
  {"CheckString of an empty position raises", "CheckString 2",
    "error: (where) bad argument #2 to 'run' (string expected, got no value)", args = {"a"}},
  {"CheckNumber", "CheckNumber 1; CheckNumber 2", '3, 16 | 3, "0x10"', args = {3, "0x10"}},
  {"CheckNumber of a string that is no number raises", "CheckNumber 1",
    "error: (where) bad argument #1 to 'run' (number expected, got string)", args = {"x"}},
  -- The engine turns a position from the top into one from the bottom after
  -- it has pushed its message: one past the value's own.
  {"CheckNumber defaults to the top", "CheckNumber",
    "error: (where) bad argument #3 to 'run' (number expected, got boolean)", args = {1, true}},
  {"ObjLen", "ObjLen 1; ObjLen 2; ObjLen 3", '4, 3, 0 | "abcd", table, true',
    args = {"abcd", {1, 2, 3}, true}},
  {"ObjLen of a number is its length as text, converted in place", "ObjLen 1", '2 | "12"',
    args = {12}},
  {"ObjLen of a userdata is its size", "NewUserdata 24; ObjLen -1", "block1, 24 | userdata"},
  {"Equal and RawEqual of equal values", "Equal 1 2; RawEqual 1 2", "1, 1 | 1, 1", args = {1, 1}},
  {"a string is not the number it reads as", "Equal 1 2; RawEqual 1 2", '0, 0 | 1, "1"',
    args = {1, "1"}},
  {"Equal uses __eq, RawEqual does not", "Equal 1 2; RawEqual 1 2", "1, 0 | table, table",
    args = {a, b}},
  {"RawEqual of the same table", "Push 1; RawEqual 1 2", "1 | table, table", args = {{}}},
})

check.finish()
