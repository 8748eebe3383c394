-- Call, PCall, PushCFunction, PushCClosure and its upvalues, GetCFunction,
-- ThrowError and ArgError.
local check = require("check")

check.cases("calls", {
  {"Call of a native function", "PushCFunction add; PushNumber 1; PushNumber 2; Call 2 1",
    "| 3"},
  {"Call of a Lua function with values of the starting stack", "Call 3 1", "| 9",
    args = {math.max, 3, 9, 4}},
  {"Call pads to the results asked for", "PushCFunction add; PushNumber 1; PushNumber 2; " ..
    "Call 2 3; Top", "3 | 3, nil, nil"},
  {"Call with -1 keeps every result", "PushNumber 1; PushString a; PushCClosure upvalues 2; " ..
    "Call 0 -1; Top", '2 | 1, "a"'},
  {"Call 0 0 drops the results", "PushCFunction add; PushNumber 1; PushNumber 1; Call 2 0; Top",
    "0 |"},
  {"Call pops the function and its arguments only", "Push 1; PushString x; PushString y; Call 2 1",
    '| function, "xy"', args = {function(a, b) return a .. b end}},
  {"Call lets a native function's error travel on", "PushCFunction raise; Call 0 0",
    "error: raised"},
  {"Call lets a Lua error travel on", "Push 1; Call 0 0", "error: lua boom",
    args = {function() error("lua boom", 0) end}},
  {"Call lets an argument error travel on", "PushCFunction add; PushString x; PushNumber 1; Call 2 1",
    "error: bad argument #1 to '?' (number expected, got string)"},
  {"PCall returns 0 and the results", "PushCFunction add; PushNumber 2; PushNumber 3; PCall 2 1 0",
    "0 | 5"},
  {"PCall pads to the results asked for", "PushCFunction add; PushNumber 1; PushNumber 1; " ..
    "PCall 2 2 0", "0 | 2, nil"},
  {"PCall returns 2 and the error value", "PushCFunction raise; PCall 0 1 0; Top", '2, 1 | "raised"'},
  {"PCall of a Lua error value that is not a string", "Push 1; PCall 0 1 0", "2 | function, table",
    args = {function() error({}) end}},
  {"PCall with a handler", "PushCFunction raise; PCall 0 1 1",
    '2 | function, "handled: raised"', args = {function(m) return "handled: " .. m end}},
  {"PCall returns 5 when the handler fails", "PushCFunction raise; PCall 0 1 1",
    function(log) return log == "5", log end, args = {function() error("again") end}},
  {"PushCClosure pops its upvalues", "PushNumber 1; PushNumber 2; PushCClosure upvalues 2; Top",
    "1 | function"},
  {"a closure reads its upvalues at the upvalue pseudo-positions",
    'PushNumber 5; PushString up; PushCClosure run 2; ' ..
    'PushString "GetNumber UP1; GetString UP2; Push UP1"; Call 1 -1', '| "5, up", 5'},
  {"an upvalue past the closure's count is empty",
    'PushNumber 1; PushCClosure run 1; PushString "GetType UP1; GetType UP2"; Call 1 1',
    '| "3, -1"'},
  {"PushCClosure with no upvalues", "PushCClosure upvalues 0; Call 0 -1; Top", "0 |"},
  {"a script calls the module's closure", "PushString a; PushString b; PushCClosure upvalues 2",
    function(log, f)
      local a, b = f()
      return a == "a" and b == "b", tostring(a) .. ", " .. tostring(b)
    end},
  {"a script calls the module's function", "PushCFunction add",
    function(log, f) return f(2, 3) == 5 end},
  {"GetCFunction gives the function pushed", "PushCFunction add; GetCFunction -1",
    "add | function"},
  {"GetCFunction of a closure gives its function",
    "PushNumber 1; PushCClosure upvalues 1; GetCFunction -1", "upvalues | function"},
  {"GetCFunction of the module's function a script holds", "GetCFunction 1", "run | function",
    args = {interface.run}},
  {"GetCFunction of a Lua function is NULL", "GetCFunction 1", "NULL | function",
    args = {function() end}},
  {"GetCFunction of a number is NULL", "GetCFunction 1", "NULL | 1", args = {1}},
  {"the function GetCFunction gave, pushed again, behaves the same",
    "PushCFunction add; GetCFunction -1; PushCFunction last; PushNumber 2; PushNumber 5; Call 2 1",
    "add | function, 7"},
  {"ThrowError raises the message exactly", 'ThrowError "boom, no position"',
    "error: boom, no position"},
  {"ThrowError inside a PCall is caught there", 'PushCClosure run 0; PushString "ThrowError x"; ' ..
    "PCall 1 0 0; Top", '2, 1 | "x"'},
  {"ArgError names the function and the argument", 'ArgError 2 "too big"',
    "error: (where) bad argument #2 to 'run' (too big)"},
  {"a program runs inside a native function it calls", 'PushCFunction run; PushString "Top"; ' ..
    "PushNumber 1; PushNumber 2; Call 3 -1", '| "2", 1, 2'},
})

check.finish()
