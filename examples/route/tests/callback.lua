-- The callback OnPass keeps: called for each point reached, replaced,
-- dropped, and let go of when the route goes.
require("route")

local function line(n)
  local r = route.New()
  for i = 0, n - 1 do r:Add(Vector(i, 0, 0)) end
  return r
end

-- Each point reached, in order, with its index and a Vector of it.
local r = line(5)
local reached = {}
r:OnPass(function(index, point)
  assert(isvector(point))
  reached[#reached + 1] = index .. "@" .. point.x
end)
r:Advance(1.5)
r:Advance(0)
r:Advance(2.5)
assert(table.concat(reached, " ") == "2@1 3@2 4@3 5@4", table.concat(reached, " "))

-- A new callback replaces the old one; nil stops the calls.
r = line(3)
local calls = {first = 0, second = 0}
r:OnPass(function() calls.first = calls.first + 1 end)
r:Advance(1)
r:OnPass(function() calls.second = calls.second + 1 end)
r:Advance(1)
r:OnPass(nil)
r:Add(Vector(3, 0, 0))
r:Advance(1)
assert(calls.first == 1 and calls.second == 1, calls.first .. " " .. calls.second)

-- An error in the callback reaches the caller; the route stays usable, the
-- traveller at the point whose call failed.
r = line(3)
r:OnPass(function(index) if index == 2 then error("stop at 2") end end)
local ok, message = pcall(r.Advance, r, 2)
assert(not ok and message:find("stop at 2", 1, true), tostring(message))
r:OnPass(nil)
assert(r:Advance(0) == Vector(1, 0, 0))

-- The callback may change the route on the way: points it adds are walked on.
r = line(2)
local seen = {}
r:OnPass(function(index)
  seen[#seen + 1] = index
  if index == 2 then r:Add(Vector(2, 0, 0)) end
end)
r:Advance(5)
assert(table.concat(seen, " ") == "2 3", table.concat(seen, " "))

-- The route holds its callback alive, and lets go of it when replaced or
-- when the route is collected.
local held = setmetatable({}, {__mode = "k"})
local function track()
  local f = function() end
  held[f] = true
  return f
end
local function count()
  collectgarbage()
  collectgarbage()
  local n = 0
  for _ in pairs(held) do n = n + 1 end
  return n
end
r = line(2)
r:OnPass(track())
assert(count() == 1, "the callback was not kept")
r:OnPass(track())
assert(count() == 1, "the replaced callback was not let go")
r = nil
assert(count() == 0, "the collected route's callback was not let go")

print("callback: ok")
