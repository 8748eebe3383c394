-- What the game leaves undefined is a Lua error here, naming the operation:
-- each case's message, and the state still working afterwards.
local check = require("check")

local many = {}
for i = 1, 256 do
  many[i] = i
end
local freedEarlier = interface.run("PushNumber 1; ReferenceCreate")
interface.run("ReferenceFree " .. freedEarlier)

check.misuse("positions", {
  {"Push of an empty position", "Push 3", "Push: ", args = {1, 2}},
  {"Push of position 0", "Push 0", "Push: ", args = {1}},
  {"Push from below the frame", "Push -3", "Push: ", args = {1, 2}},
  {"Push of an upvalue the function does not have", "Push UP1", "Push: "},
  {"GetField of an empty position", "GetField 2 x", "GetField: ", args = {{}}},
  {"SetField of an empty position", "PushNumber 1; SetField 5 x", "SetField: "},
  {"GetTable of an empty position", "PushString k; GetTable 4", "GetTable: "},
  {"SetTable of an empty position", "PushString k; PushString v; SetTable 5", "SetTable: "},
  {"RawGet of an empty position", "PushString k; RawGet 3", "RawGet: "},
  {"RawSet of an empty position", "PushString k; PushString v; RawSet 4", "RawSet: "},
  {"SetMetaTable of an empty position", "CreateTable; SetMetaTable 4", "SetMetaTable: "},
  {"GetMetaTable of an empty position", "GetMetaTable 3", "GetMetaTable: "},
  {"Insert at an empty position", "PushNumber 1; Insert 5", "Insert: "},
  {"Insert into an empty frame", "Insert 1", "Insert: "},
  {"Remove of an empty position", "Remove 3", "Remove: ", args = {1}},
  {"Next of an empty position", "PushNil; Next 4", "Next: "},
  {"Insert at a pseudo-position", "PushNumber 1; Insert GLOB", "Insert: "},
  {"Insert at an upvalue", "PushNumber 1; Insert UP1", "Insert: "},
  {"Remove of a pseudo-position", "Remove REG", "Remove: "},
})

check.misuse("not a table", {
  {"RawGet of a number", "PushString k; RawGet 1", "RawGet: ", args = {5}},
  {"RawSet of a string", "PushString k; PushString v; RawSet 1", "RawSet: ", args = {"s"}},
  {"Next of a number", "PushNil; Next 1", "Next: ", args = {1}},
  {"SetMetaTable with a number for the metatable", "PushNumber 1; SetMetaTable 1", "SetMetaTable: ",
    args = {{}}},
})

check.misuse("too few values", {
  {"Pop of more than there are", "Pop 3", "Pop: 3 values asked for, 2 on the stack", args = {1, 2}},
  {"Pop of a negative amount", "Pop -1", "Pop: ", args = {1}},
  {"Call with fewer values than its arguments", "PushCFunction add; Call 2 0", "Call: "},
  {"Call with no function below its arguments", "PushNumber 1; Call 1 0", "Call: "},
  {"Call of a negative count", "PushCFunction add; Call -1 0", "Call: "},
  {"Call asking for a negative count of results", "PushCFunction add; Call 0 -2", "Call: "},
  {"PCall with fewer values than its arguments", "PushCFunction add; PCall 1 0 0", "PCall: "},
  {"PCall with a handler at an empty position", "PushCFunction add; PCall 0 0 5", "PCall: "},
  {"PCall with a handler at a pseudo-position", "PushCFunction add; PCall 0 0 GLOB", "PCall: "},
  {"PushCClosure with fewer values than its upvalues", "PushNumber 1; PushCClosure upvalues 3",
    "PushCClosure: "},
  {"PushCClosure of a negative count", "PushCClosure upvalues -1", "PushCClosure: "},
  {"PushCClosure of 256 upvalues", "PushCClosure upvalues 256", "PushCClosure: ", args = many},
  {"SetTable without a key", "CreateTable; SetTable 1", "SetTable: "},
  {"SetTable of the globals with one value", "PushNumber 1; SetTable GLOB", "SetTable: "},
  {"SetField with nothing to store", "SetField GLOB x", "SetField: "},
  {"RawSet without a key", "CreateTable; RawSet 1", "RawSet: "},
  {"GetTable without a key", "GetTable GLOB", "GetTable: "},
  {"SetMetaTable with nothing to set", "SetMetaTable GLOB", "SetMetaTable: "},
  {"Next without a key", "Next GLOB", "Next: "},
  {"ReferenceCreate of nothing", "ReferenceCreate", "ReferenceCreate: "},
})

check.misuse("counts past what a stack holds", {
  {"Call of INT_MAX arguments", "PushCFunction add; Call 2147483647 0", "Call: "},
  {"PCall of INT_MAX arguments", "PushCFunction add; PCall 2147483647 0 0", "PCall: "},
  {"Call asking for more results than a stack holds", "PushCClosure upvalues 0; Call 0 538976288",
    "Call: "},
  {"PCall asking for more results than a stack holds",
    "PushCClosure upvalues 0; PCall 0 538976288 0", "PCall: "},
})

check.misuse("NULL", {
  {"PushString of NULL", "PushString NULL", "PushString: "},
  {"PushString of NULL with a length", "PushString NULL 3", "PushString: "},
  {"GetField with a NULL name", "GetField 1 NULL", "GetField: ", args = {{}}},
  {"SetField with a NULL name", "PushNumber 1; SetField 1 NULL", "SetField: ", args = {{}}},
  {"CreateMetaTable of NULL", "CreateMetaTable NULL", "CreateMetaTable: "},
  {"CreateMetaTableType of NULL", "CreateMetaTableType NULL 100", "CreateMetaTableType: "},
  {"ThrowError of NULL", "ThrowError NULL", "ThrowError: "},
  {"ArgError of NULL", "ArgError 1 NULL", "ArgError: "},
  {"PushCFunction of NULL", "PushCFunction NULL", "PushCFunction: "},
  {"PushCClosure of NULL", "PushNumber 1; PushCClosure NULL 1", "PushCClosure: "},
})

check.misuse("references", {
  {"ReferenceFree of a reference never made", "ReferenceFree 4711", "ReferenceFree: "},
  {"ReferencePush of a reference never made", "ReferencePush 4711", "ReferencePush: "},
  {"ReferenceFree twice", "PushNumber 1; ReferenceCreate; ReferenceFree $; ReferenceFree $",
    "ReferenceFree: "},
  {"ReferencePush after ReferenceFree", "PushNumber 1; ReferenceCreate; ReferenceFree $; " ..
    "ReferencePush $", "ReferencePush: "},
  {"ReferenceFree of a reference freed in an earlier call", "ReferenceFree " .. freedEarlier,
    "ReferenceFree: "},
  {"ReferenceFree of 0", "ReferenceFree 0", "ReferenceFree: "},
  {"ReferencePush of 0", "ReferencePush 0", "ReferencePush: "},
  {"ReferenceFree of -3", "ReferenceFree -3", "ReferenceFree: "},
})

-- After every refused free, each new reference still has a slot of its own.
local log = interface.run("PushNumber 1; ReferenceCreate; PushNumber 2; ReferenceCreate; " ..
  "PushNumber 3; ReferenceCreate; ReferencePush $1; ReferencePush $2; ReferencePush $3; " ..
  "ReferenceFree $1; ReferenceFree $2; ReferenceFree $3; Top")
local a, b, c = log:match("^(%d+), (%d+), (%d+), 3$")
check.that("references", "references after the refused frees are distinct",
  a and a ~= b and b ~= c and a ~= c, log)

check.misuse("binding", {
  {"SetState of NULL", "SetState NULL", "SetState: "},
})

check.misuse("types", {
  {"SetUserType of a string", "PushString x; SetUserType -1 obj1", "SetUserType: "},
  {"SetUserType of a plain userdata", "NewUserdata 16; SetUserType -1 obj1", "SetUserType: "},
  {"SetUserType of a block smaller than the header", "NewUserdata 4; SetUserType -1 obj1",
    "SetUserType: "},
  {"SetUserType of an empty position", "SetUserType 3 obj1", "SetUserType: "},
  {"GetVector of a string", "GetVector 1", "(where) bad argument #1 to 'run' (Vector expected, got string)",
    args = {"x"}},
  {"GetVector of an Angle", "PushAngle 1 2 3; GetVector -1",
    "(where) bad argument #2 to 'run' (Vector expected, got Angle)"},
  {"GetVector of a plain userdata", "NewUserdata 32; GetVector -1",
    "(where) bad argument #2 to 'run' (Vector expected, got userdata)"},
  {"GetVector of an empty position", "GetVector 1",
    "(where) bad argument #1 to 'run' (Vector expected, got no value)"},
  {"GetAngle of a number", "GetAngle 1", "(where) bad argument #1 to 'run' (Angle expected, got number)",
    args = {1}},
  {"GetAngle of a Vector", "PushVector 1 2 3; GetAngle -1",
    "(where) bad argument #2 to 'run' (Angle expected, got Vector)"},
  {"GetVector of a Vector made by hand with no data", "NewUserdata 32; WriteHeader -1 NULL 10; " ..
    "PushMetaTable 10; SetMetaTable -2; GetVector -1",
    "(where) bad argument #2 to 'run' (Vector with no data (its data pointer is NULL))"},
  {"CreateMetaTableType of an id past 255", "CreateMetaTableType Big 256", "CreateMetaTableType: "},
  {"CreateMetaTableType of a negative id", "CreateMetaTableType Negative -5",
    "CreateMetaTableType: "},
  {"PushUserType of an id past 255", "PushUserType obj1 256", "PushUserType: "},
  {"CreateMetaTableType of an id another name has", "CreateMetaTableType Other 10",
    "CreateMetaTableType: "},
  {"CreateMetaTableType of a name made with another id", "CreateMetaTableType Vector 12",
    "CreateMetaTableType: "},
  {"PushSpecial 3", "PushSpecial 3", "PushSpecial: "},
  {"PushSpecial -1", "PushSpecial -1", "PushSpecial: "},
})

-- A misuse inside a native function a program calls is caught by its PCall.
local caught = check.outcome(check.call("run", 'PushCFunction run; PushString "Pop 5"; PCall 1 1 0'))
check.that("nested", "a misuse in a nested call is caught by PCall",
  caught == '2 | "Pop: 5 values asked for, 0 on the stack"', caught)

-- A misuse inside a coroutine is an error there, and the main thread runs on.
local ok, message = coroutine.wrap(function() return pcall(interface.run, "Pop 2", 1) end)()
check.that("nested", "a misuse inside a coroutine", not ok and
  tostring(message):sub(1, 5) == "Pop: " and check.healthy(), message)

-- Module-made ids run out at 255: the next is an error, never a wrap.
local ids, last = {}, nil
for i = 1, 300 do
  local fine, made = pcall(interface.run, "CreateMetaTable Exhaust" .. i .. "; Pop")
  if not fine then
    last = made
    break
  end
  ids[#ids + 1] = tonumber(made)
end
local unique, seen = true, {}
for _, n in ipairs(ids) do
  unique = unique and not seen[n] and n > 43 and n <= 255
  seen[n] = true
end
check.that("types", "CreateMetaTable past id 255 is an error",
  last ~= nil and tostring(last):sub(1, 17) == "CreateMetaTable: " and unique and
  ids[#ids] == 255 and check.healthy(), tostring(last) .. " after " .. #ids .. " ids")

check.finish()
