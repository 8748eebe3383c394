-- What a wrong argument, a wrong object or a freed route gets.
require("route")

local r = route.New():Add(Vector(0, 0, 0)):Add(Vector(0, 0, 2))
-- Called as methods, the engine counts the arguments after the object.
local cases = {
  {"Add without a Vector", function() r:Add(1) end, "bad argument #1 to 'Add' (Vector expected, got number)"},
  {"Add with an Angle", function() r:Add(Angle(0, 0, 0)) end, "(Vector expected, got Angle)"},
  {"a method on a table", function() r.Count({}) end, "bad argument #1 to 'Count' (Route expected, got table)"},
  {"a method with no object", function() r.Length() end, "(Route expected, got no value)"},
  {"Point 0", function() r:Point(0) end, "bad argument #1 to 'Point' (no such point)"},
  {"Point past the end", function() r:Point(3) end, "(no such point)"},
  {"Point 1.5", function() r:Point(1.5) end, "(no such point)"},
  {"Point of a string", function() r:Point("one") end, "(number expected, got string)"},
  {"Advance backwards", function() r:Advance(-1) end, "bad argument #1 to 'Advance' (the distance must be 0 or more)"},
  {"Advance by nan", function() r:Advance(0 / 0) end, "(the distance must be 0 or more)"},
  {"Advance on no points", function() route.New():Advance(1) end, "Advance: the Route has no points"},
  {"OnPass with a number", function() r:OnPass(1) end, "bad argument #1 to 'OnPass' (function expected, got number)"},
}
for _, case in ipairs(cases) do
  local ok, message = pcall(case[2])
  assert(not ok, case[1] .. ": no error")
  assert(message:find(case[3], 1, true), case[1] .. ": " .. tostring(message))
end

-- __gc called by hand frees the route once; the route is then refused, and
-- the collector's own call later does nothing.
local meta = FindMetaTable("Route")
assert(meta.MetaName == "Route" and meta.MetaID >= TYPE_COUNT, tostring(meta.MetaID))
local freed = route.New():Add(Vector(1, 1, 1))
meta.__gc(freed)
meta.__gc(freed)
local ok, message = pcall(freed.Count, freed)
assert(not ok and message:find("(the Route has been freed)", 1, true), tostring(message))
-- __gc of anything else is ignored.
meta.__gc({})
meta.__gc(Vector(1, 2, 3))
freed = nil
collectgarbage()

print("errors: ok")
