-- Vector: its constructors and text, components, operators and methods, at
-- float precision, and the errors of wrong arguments. Expected values are
-- worked out by hand: a float keeps 24 bits, so 0.1 is 0.100000001490116...
-- and 16777217 is 16777216.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

local f01 = 0.10000000149011612   -- 0.1 as a float
local f03 = 0.30000001192092896   -- 0.3 as a float, and 0.1f * 3 rounded to one
local f06, f08 = 0.60000002384185791, 0.80000001192092896

local function xyz(v) return v.x, v.y, v.z end

-- Returning a method's value directly is a tail call, which leaves the
-- engine no name for the method: errors are made in statements here.

-- Whether v is (x, y, z) to within float precision.
local function near(v, x, y, z)
  local ok = isvector(v) and math.abs(v.x - x) < 1e-6 and math.abs(v.y - y) < 1e-6 and
    math.abs(v.z - z) < 1e-6
  return ok, tostring(v)
end

cases.run("Vector: making one", {
  {"missing components are 0", function() return xyz(Vector(1, 2)) end, values(1, 2, 0)},
  {"no components", function() return xyz(Vector()) end, values(0, 0, 0)},
  {"nil is 0", function() return xyz(Vector(nil, 2, nil)) end, values(0, 2, 0)},
  {"numeric text is a number", function() return xyz(Vector("1", "0x10", " 3 ")) end,
    values(1, 16, 3)},
  {"components round to float precision", function() return xyz(Vector(0.1, 16777217, 1e39)) end,
    values(f01, 16777216, math.huge)},
  {"Vector(v) copies", function()
    local v = Vector(1, 2, 3)
    local copy = Vector(v)
    copy.x = 9
    return v.x, copy.x, copy.y, copy.z, rawequal(v, copy)
  end, values(1, 9, 2, 3, false)},
  {"a number of another kind", function() Vector({}) end,
    raises("bad argument #1 to 'Vector' (number expected, got table)")},
  {"text after the first argument", function() Vector(1, "two") end,
    raises("bad argument #2 to 'Vector' (number expected, got string)")},
  {"an Angle is not copied", function() Vector(Angle(1, 2, 3)) end,
    raises("bad argument #1 to 'Vector' (number expected, got Angle)")},
  {"its type", function() return type(Vector()), TypeID(Vector()), isvector(Vector()), isangle(Vector()) end,
    values("Vector", TYPE_VECTOR, true, false)},
})

-- Vector("..."): each of the first three words read as the decimal number
-- it begins with, 0 for one that begins with none or is missing.
local texts = {
  {"1 2 3", 1, 2, 3},
  {"  1.5\t-2e1\n3  ", 1.5, -20, 3},
  {"1 2", 1, 2, 0},
  {"", 0, 0, 0},
  {"abc", 0, 0, 0},
  {"1 x 3", 1, 0, 3},
  {"1,2,3", 1, 0, 0},
  {"1, 2, 3", 1, 2, 3},
  {"7. .5 -.5", 7, 0.5, -0.5},
  {"+4 - .", 4, 0, 0},
  {"1e 2e+ 3e-1", 1, 2, f03},
  {"1e999 -1e999 1e-999", math.huge, -math.huge, 0},
  {"1 2 3 4 5", 1, 2, 3},
  {"0x10 1.5.5 2e3e4", 0, 1.5, 2000},
  {"1\0 2 3", 1, 2, 3},
  {"0.1", f01, 0, 0},
  {"nan inf", 0, 0, 0},
}
local parsed = {}
for _, case in ipairs(texts) do
  parsed[#parsed + 1] = {string.format("Vector(%q)", case[1]), function()
    return xyz(Vector(case[1]))
  end, values(case[2], case[3], case[4])}
end
parsed[#parsed + 1] = {"Angle reads text the same way", function()
  local a = Angle("  90 -45.5e0 x")
  return a.p, a.y, a.r
end, values(90, -45.5, 0)}
cases.run("Vector from text", parsed)

cases.run("Vector: components", {
  {"x y z and [1] [2] [3]", function()
    local v = Vector(1, 2, 3)
    return v.x, v.y, v.z, v[1], v[2], v[3]
  end, values(1, 2, 3, 1, 2, 3)},
  {"other keys read nil", function()
    local v = Vector(1, 2, 3)
    return v.w, v[0], v[4], v.X
  end, values(nil, nil, nil, nil)},
  {"the metatable's fields read through", function() return Vector().MetaName, Vector().MetaID end,
    values("Vector", TYPE_VECTOR)},
  {"writing rounds to float precision", function()
    local v = Vector()
    v.x, v[2], v.z = 0.1, "5", 16777217
    return xyz(v)
  end, values(f01, 5, 16777216)},
  {"writing another key", function() Vector().w = 1 end,
    raises("cannot set field 'w' of a Vector: it has x, y and z")},
  {"writing [4]", function() Vector()[4] = 1 end,
    raises("cannot set field '4' of a Vector: it has x, y and z")},
  {"writing a method's name", function() Vector().Add = 1 end,
    raises("cannot set field 'Add' of a Vector")},
  {"writing something not a number", function() Vector().x = {} end,
    raises("bad argument #3 to '__newindex' (number expected, got table)")},
})

cases.run("Vector: operators", {
  {"+ and -", function()
    return {xyz(Vector(1, 2, 3) + Vector(0.5, -2, 10))}, {xyz(Vector(1, 2, 3) - Vector(0.5, -2, 10))}
  end, values({1.5, 0, 13}, {0.5, 4, -7})},
  {"+ at float precision", function() return (Vector(0.1) + Vector(0.2)).x end, f03},
  {"* by a number, either side", function() return {xyz(Vector(1, 2, 3) * 2)}, {xyz(0.5 * Vector(1, 2, 3))} end,
    values({2, 4, 6}, {0.5, 1, 1.5})},
  {"* rounds the product", function() return (Vector(0.1) * 3).x end, f03},
  {"* numeric text", function() return (Vector(1, 2, 3) * "2").z end, 6},
  {"* by a vector, component by component", function() return xyz(Vector(1, 2, 3) * Vector(4, 5, -1)) end,
    values(4, 10, -3)},
  {"/ by a number and by a vector", function()
    return {xyz(Vector(1, 2, 3) / 2)}, {xyz(Vector(1, 2, 3) / Vector(4, 0.5, 3))}
  end, values({0.5, 1, 1.5}, {0.25, 4, 1})},
  {"/ rounds the quotient", function() return (Vector(2) / 3).x end, 0.6666666865348816},
  {"/ by 0", function() return xyz(Vector(1, -1, 0) / 0) end, values(math.huge, -math.huge, 0 / 0)},
  {"unary -", function() return xyz(-Vector(1, -2, 0)) end, values(-1, 2, -0)},
  {"== by components", function()
    return Vector(1, 2, 3) == Vector(1, 2, 3), Vector(1, 2, 3) == Vector(1, 2, 4),
      Vector(0.1) == Vector(0.1), Vector(1, 2, 3) ~= Vector(3, 2, 1), Vector() == Angle()
  end, values(true, false, true, true, false)},
  {"the operators make new vectors", function()
    local v = Vector(1, 2, 3)
    local w = v + Vector()
    w.x = 9
    return v.x, rawequal(v, v * 1)
  end, values(1, false)},
  {"+ a number", function() return Vector() + 1 end,
    raises("bad argument #2 to '__add' (Vector expected, got number)")},
  {"- an Angle", function() return Vector() - Angle() end,
    raises("bad argument #2 to '__sub' (Vector expected, got Angle)")},
  {"* a table", function() return Vector() * {} end,
    raises("bad argument #2 to '__mul' (number expected, got table)")},
  {"a number / a vector", function() return 2 / Vector(1, 1, 1) end,
    raises("bad argument #1 to '__div' (Vector expected, got number)")},
  {"tostring", function() return tostring(Vector(1, 2.5, -3)), tostring(Vector(0.1)) end,
    values("1.000000 2.500000 -3.000000", "0.100000 0.000000 0.000000")},
})

local meta = FindMetaTable("Vector")

-- Each method that changes the vector in place, what it leaves and that it
-- returns nothing.
local inPlace = {
  {"Add", {Vector(1, 2, 3)}, Vector(2, 4, 6)},
  {"Sub", {Vector(1, 1, 1)}, Vector(0, 1, 2)},
  {"Mul", {2}, Vector(2, 4, 6)},
  {"Mul", {"0.5"}, Vector(0.5, 1, 1.5)},
  {"Mul", {Vector(2, 0, -1)}, Vector(2, 0, -3)},
  {"Div", {2}, Vector(0.5, 1, 1.5)},
  {"Div", {Vector(2, 4, 3)}, Vector(0.5, 0.5, 1)},
  {"Set", {Vector(7, 8, 9)}, Vector(7, 8, 9)},
  {"SetUnpacked", {7, "8", 9}, Vector(7, 8, 9)},
  {"Zero", {}, Vector(0, 0, 0)},
  {"Negate", {}, Vector(-1, -2, -3)},
  {"Rotate", {Angle(0, 90, 0)}, Vector(-2, 1, 3)},
}
local inPlaceCases = {}
for _, case in ipairs(inPlace) do
  local name, arguments, expected = case[1], case[2], case[3]
  inPlaceCases[#inPlaceCases + 1] = {string.format("%s(%s)", name, cases.show(arguments[1])), function()
    local v = Vector(1, 2, 3)
    local results = cases.pack(v[name](v, unpack(arguments)))
    local ok = results.n == 0 and v:IsEqualTol(expected, 1e-6)
    return ok, tostring(v) .. " and " .. results.n .. " results"
  end, holds}
end
inPlaceCases[#inPlaceCases + 1] = {"Add at float precision", function()
  local v = Vector(0.1)
  v:Add(Vector(0.2))
  return v.x
end, f03}
inPlaceCases[#inPlaceCases + 1] = {"Normalize", function()
  local v = Vector(3, 4, 0)
  local results = select("#", v:Normalize())
  local zero = Vector()
  zero:Normalize()
  return {xyz(v)}, {xyz(zero)}, results
end, values({f06, f08, 0}, {0, 0, 0}, 0)}
inPlaceCases[#inPlaceCases + 1] = {"Random stays between its bounds", function()
  local v = Vector()
  if select("#", v:Random()) ~= 0 then return false, "Random gave a value" end
  for _ = 1, 100 do
    v:Random(2, 3)
    if v.x < 2 or v.x > 3 or v.y < 2 or v.y > 3 or v.z < 2 or v.z > 3 then
      return false, tostring(v)
    end
    v:Random()
    if math.abs(v.x) > 1 or math.abs(v.y) > 1 or math.abs(v.z) > 1 then
      return false, tostring(v)
    end
  end
  return true
end, holds}
cases.run("Vector: methods in place", inPlaceCases)

cases.run("Vector: methods that give values", {
  {"Unpack and ToTable", function() return Vector(1, 2, 3):ToTable(), Vector(0.1, 2, 3):Unpack() end,
    values({1, 2, 3}, f01, 2, 3)},
  {"IsZero", function() return Vector():IsZero(), Vector(0, 0, 1e-30):IsZero() end, values(true, false)},
  {"GetNegated leaves the vector", function()
    local v = Vector(1, -2, 3)
    return {xyz(v:GetNegated())}, {xyz(v)}
  end, values({-1, 2, -3}, {1, -2, 3})},
  {"GetNormalized and GetNormal", function()
    return {xyz(Vector(0, 3, 4):GetNormalized())}, {xyz(Vector(0, 0, -2):GetNormal())},
      {xyz(Vector():GetNormalized())}
  end, values({0, f06, f08}, {0, 0, -1}, {0, 0, 0})},
  {"Length and LengthSqr", function()
    return Vector(1, 2, 3):Length(), Vector(3, 4, 12):Length(), Vector(0.1):LengthSqr()
  end, values(3.7416574954986572, 13, 0.010000000707805157)},
  {"Length2D and Length2DSqr leave z out", function()
    return Vector(3, 4, 100):Length2D(), Vector(3, 4, 100):Length2DSqr()
  end, values(5, 25)},
  {"Distance and DistToSqr", function()
    return Vector(1, 1, 1):Distance(Vector(4, 5, 13)), Vector(1, 1, 1):DistToSqr(Vector(4, 5, 13))
  end, values(13, 169)},
  {"Distance2D and Distance2DSqr", function()
    return Vector(1, 1, 1):Distance2D(Vector(4, 5, 13)), Vector(1, 1, 1):Distance2DSqr(Vector(4, 5, 13))
  end, values(5, 25)},
  {"Dot and DotProduct", function()
    return Vector(1, 2, 3):Dot(Vector(4, -5, 6)), Vector(0.1, 0, 0):DotProduct(Vector(1, 0, 0))
  end, values(12, f01)},
  {"Cross", function()
    return {xyz(Vector(1, 2, 3):Cross(Vector(4, 5, 6)))}, {xyz(Vector(1, 0, 0):Cross(Vector(0, 1, 0)))}
  end, values({-3, 6, -3}, {0, 0, 1})},
  {"IsEqualTol", function()
    local v = Vector(1, 2, 3)
    return v:IsEqualTol(Vector(1.5, 2, 2.5), 0.5), v:IsEqualTol(Vector(1.5, 2, 2.4), 0.5)
  end, values(true, false)},
  {"WithinAABox, either corner first, faces included", function()
    local v = Vector(1, 2, 3)
    return v:WithinAABox(Vector(0, 0, 0), Vector(4, 4, 4)), v:WithinAABox(Vector(4, 4, 3), Vector(0, 2, 0)),
      v:WithinAABox(Vector(0, 0, 0), Vector(4, 1.9, 4))
  end, values(true, true, false)},
  {"ToColor", function() return Vector(1, 0.5, 0):ToColor(), Vector(2, -1, 0.2):ToColor() end,
    values(Color(255, 127.5, 0), Color(255, 0, Vector(0.2).x * 255))},
})

-- Vector:Angle(): pitch down positive and yaw from +x towards +y, both in
-- [0, 360).
local directions = {
  {Vector(1, 0, 0), 0, 0},
  {Vector(0, 1, 0), 0, 90},
  {Vector(-1, 0, 0), 0, 180},
  {Vector(0, -1, 0), 0, 270},
  {Vector(0, 0, 1), 270, 0},
  {Vector(0, 0, -5), 90, 0},
  {Vector(1, 1, -math.sqrt(2)), 45, 45},
  {Vector(-1, -1, math.sqrt(2)), 315, 225},
  {Vector(), 0, 0},
}
local angleCases = {}
for _, case in ipairs(directions) do
  angleCases[#angleCases + 1] = {"Angle of " .. tostring(case[1]), function()
    local a = case[1]:Angle()
    return isangle(a) and math.abs(a.p - case[2]) < 1e-4 and math.abs(a.y - case[3]) < 1e-4 and a.r == 0,
      tostring(a)
  end, holds}
end
angleCases[#angleCases + 1] = {"AngleEx: roll from up", function()
  local level = Vector(1, 0, 0):AngleEx(Vector(0, 0, 1))
  local rolled = Vector(1, 0, 0):AngleEx(Vector(0, -1, 0))
  local tilted = Vector(0, 1, 0):AngleEx(Vector(0, 0, 5))
  return level:IsEqualTol(Angle(0, 0, 0), 1e-4) and rolled:IsEqualTol(Angle(0, 0, 90), 1e-4) and
    tilted:IsEqualTol(Angle(0, 90, 0), 1e-4), tostring(level) .. ", " .. tostring(rolled) .. ", " .. tostring(tilted)
end, holds}
angleCases[#angleCases + 1] = {"AngleEx of an angle's Forward and Up gives it back", function()
  for _, a in ipairs({Angle(30, 45, 60), Angle(-80, 170, -120), Angle(10, -100, 5)}) do
    local back = a:Forward():AngleEx(a:Up())
    if not back:IsEqualTol(a, 1e-3) then
      return false, tostring(a) .. " gave " .. tostring(back)
    end
  end
  return true
end, holds}
angleCases[#angleCases + 1] = {"Rotate turns x to Forward, y to left and z to Up", function()
  local a = Angle(30, 45, 60)
  local f, r, u = a:Forward(), a:Right(), a:Up()
  local v = Vector(2, -3, 5)
  v:Rotate(a)
  return near(v, 2 * f.x + 3 * r.x + 5 * u.x, 2 * f.y + 3 * r.y + 5 * u.y, 2 * f.z + 3 * r.z + 5 * u.z)
end, holds}
cases.run("Vector: directions", angleCases)

cases.run("Vector: the metatable", {
  {"the methods are the metatable's", function()
    return meta.Add ~= nil and Vector().Add == meta.Add and FindMetaTable("Vector") == getmetatable(Vector())
  end, true},
  {"a script's method", function()
    function meta:Twice() self:Mul(2) end
    local v = Vector(1, 2, 3)
    v:Twice()
    meta.Twice = nil
    return xyz(v)
  end, values(2, 4, 6)},
  {"a wrapped method", function()
    local length = meta.Length
    meta.Length = function(self) return length(self) * 10 end
    local ok, result = pcall(function() return Vector(3, 4, 0):Length() end)
    meta.Length = length
    return ok, result
  end, values(true, 50)},
})

cases.run("Vector: wrong arguments", {
  {"Add of a number", function() Vector():Add(5) end,
    raises("bad argument #1 to 'Add' (Vector expected, got number)")},
  {"Dot of an Angle", function() Vector():Dot(Angle()) end,
    raises("bad argument #1 to 'Dot' (Vector expected, got Angle)")},
  {"Mul of text that is no number", function() Vector():Mul("twice") end,
    raises("bad argument #1 to 'Mul' (number expected, got string)")},
  {"SetUnpacked with a component missing", function() Vector():SetUnpacked(1, 2) end,
    raises("bad argument #3 to 'SetUnpacked' (number expected, got nil)")},
  {"called from the metatable, the vector counts", function() meta.Add(Vector(), {}) end,
    raises("bad argument #2 to 'Add' (Vector expected, got table)")},
  {"Length of something else", function() return meta.Length("x") end,
    raises("bad argument #1 to 'Length' (Vector expected, got string)")},
  {"a method on bad self", function() local t = {Length = meta.Length} t:Length() end,
    raises("calling 'Length' on bad self (Vector expected, got table)")},
  {"Rotate by a Vector", function() Vector():Rotate(Vector()) end,
    raises("bad argument #1 to 'Rotate' (Angle expected, got Vector)")},
  {"WithinAABox without its second corner", function() Vector():WithinAABox(Vector()) end,
    raises("bad argument #2 to 'WithinAABox' (Vector expected, got nil)")},
  {"a table with the metatable is no Vector", function()
    return meta.Length(setmetatable({}, meta))
  end, raises("bad argument #1 to 'Length' (Vector expected, got table)")},
})

cases.run("VectorRand", {
  {"between -1 and 1", function()
    for _ = 1, 100 do
      local v = VectorRand()
      if math.abs(v.x) > 1 or math.abs(v.y) > 1 or math.abs(v.z) > 1 then return false, tostring(v) end
    end
    return true
  end, holds},
  {"between its bounds", function()
    for _ = 1, 100 do
      local v = VectorRand(10, "11")
      if v.x < 10 or v.x > 11 or v.y < 10 or v.y > 11 or v.z < 10 or v.z > 11 then return false, tostring(v) end
    end
    return true
  end, holds},
  {"a bound that is no number", function() VectorRand("low") end,
    raises("bad argument #1 to 'VectorRand' (number expected, got string)")},
})

cases.finish()
