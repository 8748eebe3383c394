-- After a failed include, called through pcall or a wrapper, the next
-- relative include looks beside this file (inc/b.lua), not beside the one
-- that failed (inc/deeper/b.lua).
local function load(name) return include(name) end
pcall(include, "deeper/broken.lua")
print("after pcall", select(2, pcall(include, "b.lua")))
load("deeper/broken.lua")
print("after wrapper", load("b.lua"))
