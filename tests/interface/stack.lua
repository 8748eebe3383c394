-- Top, Push, Pop, Insert, Remove and PushSpecial on the frame of a native
-- function, at positions from the bottom, from the top and pseudo-positions.
local check = require("check")

check.cases("stack", {
  {"Top counts the starting stack", "Top", "3 | 1, 2, 3", args = {1, 2, 3}},
  {"Top of an empty frame", "Top", "0 |"},
  {"Top counts nils", "Top", "3 | nil, nil, nil", args = {n = 3}},
  {"Push copies from the bottom", "Push 1", '| "a", "b", "a"', args = {"a", "b"}},
  {"Push copies from the top", "Push -2", '| "a", "b", "a"', args = {"a", "b"}},
  {"Push of the top", "Push -1; Top", '3 | "a", "b", "b"', args = {"a", "b"}},
  {"Pop takes one by default", "Pop; Top", "2 | 1, 2", args = {1, 2, 3}},
  {"Pop takes the amount", "Pop 2", "| 1", args = {1, 2, 3}},
  {"Pop of everything", "Pop 3; Top", "0 |", args = {1, 2, 3}},
  {"Pop 0 takes nothing", "Pop 0", "| 1, 2", args = {1, 2}},
  {"Insert at the bottom", "Insert 1", "| 3, 1, 2", args = {1, 2, 3}},
  {"Insert from the top", "Insert -2", "| 1, 3, 2", args = {1, 2, 3}},
  {"Insert at the top changes nothing", "Insert -1", "| 1, 2, 3", args = {1, 2, 3}},
  {"Remove at the bottom", "Remove 1", "| 2, 3", args = {1, 2, 3}},
  {"Remove from the top", "Remove -2", "| 1, 3", args = {1, 2, 3}},
  {"Remove of the only value", "Remove 1; Top", "0 |", args = {1}},
  {"pushes grow the frame past the engine's twenty free slots",
    string.rep("PushNumber 7; ", 40) .. "Top",
    function(log, ...)
      local n = select("#", ...)
      return log == "41" and n == 41 and select(1, ...) == "first" and select(41, ...) == 7,
        log .. " with " .. n .. " values"
    end, args = {"first"}},
  {"the globals pseudo-position", "Push GLOB", function(log, g) return g == _G end},
  {"the registry pseudo-position", "Push REG", function(log, r) return r == debug.getregistry() end},
  {"the environment pseudo-position is the function's", "Push ENV",
    function(log, e) return e == _G end},
  {"PushSpecial 0 is the globals", "PushSpecial 0; Push GLOB; RawEqual -1 -2; Pop 2", "1 |"},
  {"PushSpecial 1 is the environment", "PushSpecial 1; Push ENV; RawEqual -1 -2; Pop 2", "1 |"},
  {"PushSpecial 2 is the registry", "PushSpecial 2; Push REG; RawEqual -1 -2; Pop 2", "1 |"},
  {"positions count from the frame, not the thread", "Push 1; Call 0 1; GetString -1; Top",
    '0, 2 | function, "0"', args = {function() return interface.run("Top") end}},
})

check.finish()
