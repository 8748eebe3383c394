-- A route's points, its length, and where Advance takes the traveller.
require("route")

local function near(a, b)
  return math.abs(a.x - b.x) < 1e-4 and math.abs(a.y - b.y) < 1e-4 and math.abs(a.z - b.z) < 1e-4
end

-- 5 along the first segment, 12 up the second: 17 long.
local function threePoints()
  return route.New():Add(Vector(0, 0, 0)):Add(Vector(3, 4, 0)):Add(Vector(3, 4, 12))
end

local r = threePoints()
assert(type(r) == "Route", "type(r) is " .. type(r))
assert(r:Count() == 3 and r:Length() == 17)
assert(tostring(r) == "Route: 3 points, 17 long", tostring(r))
assert(r:Point(1) == Vector(0, 0, 0) and r:Point(3) == Vector(3, 4, 12))
-- Point hands out a copy: changing it leaves the route as it was.
local p = r:Point(2)
p.x = 100
assert(r:Point(2) == Vector(3, 4, 0))

local empty = route.New()
assert(empty:Count() == 0 and empty:Length() == 0)
assert(tostring(empty) == "Route: 0 points, 0 long")

-- Each step from where the last one ended; the end is as far as it goes.
local steps = {
  {0, Vector(0, 0, 0)},
  {2.5, Vector(1.5, 2, 0)},
  {2.5, Vector(3, 4, 0)},
  {6, Vector(3, 4, 6)},
  {100, Vector(3, 4, 12)},
  {1, Vector(3, 4, 12)},
}
r = threePoints()
for i, step in ipairs(steps) do
  local at = r:Advance(step[1])
  assert(isvector(at), "step " .. i .. " returned " .. type(at))
  assert(near(at, step[2]), "step " .. i .. ": at " .. tostring(at) .. ", expected " .. tostring(step[2]))
end

-- Points added after the traveller stopped at the end extend its way on.
r:Add(Vector(3, 4, 20))
assert(near(r:Advance(4), Vector(3, 4, 16)))

-- A route of one point: the traveller stays on it.
local single = route.New():Add(Vector(1, 2, 3))
assert(single:Advance(10) == Vector(1, 2, 3) and single:Length() == 0)

print("walk: ok")
