-- A module may keep the state record and the interface gmod13_open was
-- handed and use them in later calls; a coroutine's record is the
-- coroutine's own, with the same interface.
local check = require("check")

local state, base, isKept, baseKept = interface.where()
check.that("kept", "a later call on the main thread is handed the record open was",
  isKept and baseKept, tostring(isKept) .. " " .. tostring(baseKept))
local again = interface.where()
check.that("kept", "every call is handed the same record", again == state)

check.cases("kept", {
  {"a program through the kept record and interface", "PushNumber 5; PushString k; Top",
    '3 | "arg", 5, "k"', args = {"arg"}},
  {"the kept interface calls a native function", "PushCFunction add; PushNumber 1; PushNumber 2; " ..
    "Call 2 1", "| 3"},
}, "kept")

-- Inside a coroutine: the coroutine's record, the same interface, and the
-- same record again after a yield.
local co = coroutine.create(function()
  local s1, b1, s1Kept, b1Kept = interface.where()
  local log = interface.run("PushNumber 1; PushString x; Top")
  coroutine.yield(s1, b1, s1Kept, b1Kept, log)
  local s2, b2 = interface.where()
  return s2, b2
end)
local _, s1, b1, s1Kept, b1Kept, log = coroutine.resume(co)
check.that("coroutine", "a coroutine is handed its own record", s1 ~= state and not s1Kept,
  tostring(s1) .. " " .. tostring(state))
check.that("coroutine", "a coroutine's record has the same interface", b1 == base and b1Kept)
check.that("coroutine", "a program runs inside a coroutine", log == "2", log)

-- Between the coroutine's two calls the main thread calls the module.
local between = check.outcome(check.call("kept", "PushNumber 7; GetNumber -1"))
check.that("coroutine", "the kept record works while a coroutine is suspended",
  between == "7 | 7", between)
local _, s2, b2 = coroutine.resume(co)
check.that("coroutine", "the same record after a yield", s2 == s1 and b2 == base)

-- A coroutine made inside a coroutine, and many of them collected.
local inner = coroutine.wrap(function()
  return coroutine.wrap(function() return interface.where() end)()
end)
local s3, b3 = inner()
check.that("coroutine", "a coroutine made in a coroutine has the interface too",
  s3 ~= state and s3 ~= s1 and b3 == base)
for _ = 1, 1000 do
  coroutine.wrap(function() interface.run("CreateTable; Pop") end)()
end
collectgarbage()
local afterwards = check.outcome(check.call("kept", "Top", {1, 2}))
check.that("kept", "the kept record after 1000 coroutines and a collection",
  afterwards == "2 | 1, 2", afterwards)

-- The interface is bound to one thread at a time: a module's function called
-- on another (a coroutine) binds it there with SetState first. One that does
-- not is refused, on the thread that runs, naming the operation; so is one
-- whose interface was last bound to a coroutine the collector freed since.
local notBound = ": the interface is bound to another thread than the one running; call " ..
  "SetState with the state your function was given"
interface.prepare("PushNumber 4.5; GetNumber -1")
local fine, message = coroutine.wrap(function() return pcall(interface.unbound) end)()
check.that("bound", "a call in a coroutine without SetState is refused in the coroutine",
  not fine and message == "PushNumber" .. notBound and check.healthy(), message)

local unbound = {}
for _, case in ipairs({
  {"Top", "Top"}, {"PushNumber", "PushNumber 1"}, {"GetField", "GetField GLOB x"},
  {"Call", "Call 0 0"}, {"PCall", "PCall 0 0 0"}, {"CheckNumber", "CheckNumber 1"},
  {"GetTypeName", "GetTypeName 3"}, {"PushVector", "PushVector 1 2 3"},
  {"CreateMetaTable", "CreateMetaTable Vector"}, {"ReferencePush", "ReferencePush -1"},
}) do
  unbound[#unbound + 1] = {case[1] .. " on a collected coroutine's binding", case[2],
    case[1] .. notBound, entry = "unbound"}
end
unbound[#unbound + 1] = {"SetState of NULL raises on the running thread", "SetState NULL",
  "SetState: the state is NULL", entry = "unbound"}
check.misuse("bound", unbound)

-- Call and PCall bind the interface back to the thread they run on: the
-- function they called bound it to a coroutine of its own (run binds it to
-- the thread it is called on).
local bindsElsewhere = function() coroutine.wrap(function() interface.run("") end)() end
check.cases("bound", {
  {"bound back after Call", "Push 1; Call 0 0; PushNumber 5; Top", "2 | function, 5",
    args = {bindsElsewhere}},
  {"bound back after PCall", "Push 1; PCall 0 0 0; PushNumber 5; Top", "0, 2 | function, 5",
    args = {bindsElsewhere}},
  {"bound back after a PCall that failed", 'Push 1; PCall 0 0 0; PushNumber 5; Top',
    "2, 3 | function, \"late\", 5",
    args = {function() bindsElsewhere() error("late", 0) end}},
})

check.finish()
