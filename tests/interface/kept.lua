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

check.finish()
