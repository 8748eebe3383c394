-- Angle: its components under all their names, operators, text, methods,
-- Forward/Right/Up worked out by hand, and the errors of wrong arguments.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

local function pyr(a) return {a.p, a.y, a.r} end

-- Whether v is (x, y, z) to within float precision.
local function near(v, x, y, z)
  return math.abs(v.x - x) < 1e-6 and math.abs(v.y - y) < 1e-6 and math.abs(v.z - z) < 1e-6,
    tostring(v)
end

cases.run("Angle: components and operators", {
  {"p y r, pitch yaw roll, x y z and [1] [2] [3]", function()
    local a = Angle(1, 2, 3)
    return {a.p, a.y, a.r}, {a.pitch, a.yaw, a.roll}, {a.x, a.y, a.z}, {a[1], a[2], a[3]}
  end, values({1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3})},
  {"each name writes the same component", function()
    local a = Angle()
    a.pitch, a.yaw, a.z = 1, 2, 3
    local b = Angle()
    b.x, b[2], b.roll = 4, "5", 0.1
    return pyr(a), pyr(b)
  end, values({1, 2, 3}, {4, 5, 0.10000000149011612})},
  {"missing components are 0, Angle(a) copies, text is read", function()
    local a = Angle(1, 2, 3)
    return pyr(Angle(5)), pyr(Angle(a)), rawequal(Angle(a), a), pyr(Angle("10 20 30"))
  end, values({5, 0, 0}, {1, 2, 3}, false, {10, 20, 30})},
  {"writing another key", function() Angle().w = 1 end,
    raises("cannot set field 'w' of an Angle")},
  {"+ - and unary -", function()
    return pyr(Angle(1, 2, 3) + Angle(10, 20, 30)), pyr(Angle(1, 2, 3) - Angle(10, 20, 30)), pyr(-Angle(1, -2, 3))
  end, values({11, 22, 33}, {-9, -18, -27}, {-1, 2, -3})},
  {"* by a number either side, / by a number", function()
    return pyr(Angle(1, 2, 3) * 2), pyr(3 * Angle(1, 2, 3)), pyr(Angle(1, 2, 3) / 4)
  end, values({2, 4, 6}, {3, 6, 9}, {0.25, 0.5, 0.75})},
  {"== by components", function()
    return Angle(1, 2, 3) == Angle(1, 2, 3), Angle(1, 2, 3) == Angle(1, 2, 3.5)
  end, values(true, false)},
  {"* by an Angle", function() return Angle() * Angle() end,
    raises("bad argument #2 to '__mul' (number expected, got Angle)")},
  {"/ by a Vector", function() return Angle() / Vector() end,
    raises("bad argument #2 to '__div' (number expected, got Vector)")},
  {"+ a Vector", function() return Angle() + Vector() end,
    raises("bad argument #2 to '__add' (Angle expected, got Vector)")},
  {"tostring to three decimals", function() return tostring(Angle(1, 2.5, -0.1234)) end,
    "1.000 2.500 -0.123"},
  {"its type", function() return type(Angle()), TypeID(Angle()), isangle(Angle()), isvector(Angle()) end,
    values("Angle", TYPE_ANGLE, true, false)},
})

-- Angle(30, 45, 60): sin 30 = 1/2, cos 30 = sin 60 = sqrt(3)/2, sin 45 =
-- cos 45 = sqrt(2)/2, cos 60 = 1/2.
local r2, r3, r6 = math.sqrt(2), math.sqrt(3), math.sqrt(6)
local directions = {
  {Angle(0, 0, 0), {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
  {Angle(0, 90, 0), {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
  {Angle(0, 180, 0), {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  {Angle(90, 0, 0), {0, 0, -1}, {0, -1, 0}, {1, 0, 0}},
  {Angle(-90, 0, 0), {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}},
  {Angle(0, 0, 90), {1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
  {Angle(45, 0, 0), {r2 / 2, 0, -r2 / 2}, {0, -1, 0}, {r2 / 2, 0, r2 / 2}},
  {Angle(30, 45, 60), {r6 / 4, r6 / 4, -1 / 2}, {r2 / 4 - r6 / 8, -r6 / 8 - r2 / 4, -3 / 4},
    {r2 / 8 + r6 / 4, r2 / 8 - r6 / 4, r3 / 4}},
}
local directionCases = {}
for _, case in ipairs(directions) do
  for i, method in ipairs({"Forward", "Right", "Up"}) do
    local expected = case[i + 1]
    directionCases[#directionCases + 1] = {method .. " of " .. tostring(case[1]), function()
      local v = case[1][method](case[1])
      return near(v, expected[1], expected[2], expected[3])
    end, holds}
  end
end
directionCases[#directionCases + 1] = {"Forward, Right and Up are Vectors at float precision",
  function()
    local f = Angle(30, 45, 60):Forward()
    return isvector(f), f.z, f.x
  end, values(true, -0.5, 0.61237245798110962)}
cases.run("Angle: Forward, Right and Up", directionCases)

local meta = FindMetaTable("Angle")

local inPlace = {
  {"Add", {Angle(1, 1, 1)}, Angle(11, 21, 31)},
  {"Sub", {Angle(1, 1, 1)}, Angle(9, 19, 29)},
  {"Mul", {"2"}, Angle(20, 40, 60)},
  {"Div", {10}, Angle(1, 2, 3)},
  {"Set", {Angle(7, 8, 9)}, Angle(7, 8, 9)},
  {"SetUnpacked", {7, 8, 9}, Angle(7, 8, 9)},
  {"Zero", {}, Angle(0, 0, 0)},
}
local inPlaceCases = {}
for _, case in ipairs(inPlace) do
  local name, arguments, expected = case[1], case[2], case[3]
  inPlaceCases[#inPlaceCases + 1] = {name, function()
    local a = Angle(10, 20, 30)
    local results = cases.pack(a[name](a, unpack(arguments)))
    return results.n == 0 and a == expected, tostring(a) .. " and " .. results.n .. " results"
  end, holds}
end
-- Normalize: each component into [-180, 180].
for _, case in ipairs({
  {Angle(190, -190, 540), {-170, 170, 180}},
  {Angle(180, -180, 360), {180, -180, 0}},
  {Angle(-540, 725, -359), {-180, 5, 1}},
  {Angle(1, -2, 3), {1, -2, 3}},
}) do
  inPlaceCases[#inPlaceCases + 1] = {"Normalize of " .. tostring(case[1]), function()
    local a = Angle(case[1])
    a:Normalize()
    return pyr(a)
  end, case[2]}
end
-- RotateAroundAxis: counter-clockwise seen from the axis's tip.
for _, case in ipairs({
  {Angle(0, 0, 0), Vector(0, 0, 1), 90, Angle(0, 90, 0)},
  {Angle(0, 0, 0), Vector(0, 0, 5), -45, Angle(0, -45, 0)},
  {Angle(0, 0, 0), Vector(1, 0, 0), 90, Angle(0, 0, 90)},
  {Angle(0, 0, 0), Vector(0, 1, 0), 90, Angle(90, 0, 0)},
  {Angle(0, 90, 0), Vector(0, 1, 0), 30, Angle(0, 90, 30)},
  {Angle(10, 20, 30), Vector(0, 0, 0), 90, Angle(10, 20, 30)},
}) do
  inPlaceCases[#inPlaceCases + 1] = {string.format("RotateAroundAxis(%s, %s) of %s", tostring(case[2]),
    case[3], tostring(case[1])), function()
    local a = Angle(case[1])
    local results = cases.pack(a:RotateAroundAxis(case[2], case[3]))
    return results.n == 0 and a:IsEqualTol(case[4], 1e-3), tostring(a)
  end, holds}
end
inPlaceCases[#inPlaceCases + 1] = {"RotateAroundAxis turns Forward, Right and Up alike", function()
  local a = Angle(30, 45, 60)
  local axis = Vector(1, 2, 3):GetNormalized()
  local rotated = Angle(a)
  rotated:RotateAroundAxis(axis, 70)
  for _, method in ipairs({"Forward", "Right", "Up"}) do
    local v = a[method](a)
    local w = rotated[method](rotated)
    -- The angle between each axis and the rotation's is kept, and the
    -- axis turned lies where Rodrigues' formula puts it.
    local c, s = math.cos(math.rad(70)), math.sin(math.rad(70))
    local expected = v * c + axis:Cross(v) * s + axis * (axis:Dot(v) * (1 - c))
    if not w:IsEqualTol(expected, 1e-4) then
      return false, method .. ": " .. tostring(w) .. " against " .. tostring(expected)
    end
  end
  return true
end, holds}
inPlaceCases[#inPlaceCases + 1] = {"SnapTo rounds a component and returns the angle", function()
  local a = Angle(44, 67.4, 100)
  local result = a:SnapTo("p", 45):SnapTo("yaw", 45):SnapTo("r", 30)
  return rawequal(result, a), pyr(a)
end, values(true, {45, 45, 90})}
inPlaceCases[#inPlaceCases + 1] = {"Random", function()
  local a = Angle()
  for _ = 1, 100 do
    a:Random(-10, 10)
    if math.abs(a.p) > 10 or math.abs(a.y) > 10 or math.abs(a.r) > 10 then return false, tostring(a) end
    a:Random()
    if math.abs(a.p) > 360 or math.abs(a.y) > 360 or math.abs(a.r) > 360 then return false, tostring(a) end
  end
  return true
end, holds}
cases.run("Angle: methods in place", inPlaceCases)

cases.run("Angle: methods that give values", {
  {"Unpack and ToTable", function() return Angle(1, 2, 3):ToTable(), Angle(4, 5, 6):Unpack() end,
    values({1, 2, 3}, 4, 5, 6)},
  {"IsZero", function() return Angle():IsZero(), Angle(0, 0, 1):IsZero() end, values(true, false)},
  {"IsEqualTol", function()
    return Angle(1, 2, 3):IsEqualTol(Angle(1, 2.5, 3), 0.5), Angle(1, 2, 3):IsEqualTol(Angle(1, 2.5, 3), 0.4)
  end, values(true, false)},
  {"the methods are the metatable's", function()
    return Angle().Forward == meta.Forward and getmetatable(Angle()) == FindMetaTable("Angle")
  end, true},
})

cases.run("Angle: wrong arguments", {
  {"Add of a Vector", function() Angle():Add(Vector()) end,
    raises("bad argument #1 to 'Add' (Angle expected, got Vector)")},
  {"Mul of a table", function() Angle():Mul({}) end,
    raises("bad argument #1 to 'Mul' (number expected, got table)")},
  {"SnapTo of no component", function() Angle():SnapTo("q", 45) end,
    raises("bad argument #1 to 'SnapTo' (p, y or r expected, got string)")},
  {"SnapTo to multiples of 0", function() Angle():SnapTo("p", 0) end,
    raises("bad argument #2 to 'SnapTo' (a divisor other than 0 expected, got number)")},
  {"RotateAroundAxis without degrees", function() Angle():RotateAroundAxis(Vector(0, 0, 1)) end,
    raises("bad argument #2 to 'RotateAroundAxis' (number expected, got nil)")},
  {"Forward of a Vector", function() meta.Forward(Vector()) end,
    raises("bad argument #1 to 'Forward' (Angle expected, got Vector)")},
})

cases.run("AngleRand", {
  {"pitch in [-90, 90], yaw and roll in [-180, 180]", function()
    for _ = 1, 200 do
      local a = AngleRand()
      if math.abs(a.p) > 90 or math.abs(a.y) > 180 or math.abs(a.r) > 180 then return false, tostring(a) end
    end
    return true
  end, holds},
  {"all three between its bounds", function()
    for _ = 1, 100 do
      local a = AngleRand(5, 6)
      for _, c in ipairs(pyr(a)) do
        if c < 5 or c > 6 then return false, tostring(a) end
      end
    end
    return true
  end, holds},
  {"a bound that is no number", function() AngleRand({}) end,
    raises("bad argument #1 to 'AngleRand' (number expected, got table)")},
})

cases.finish()
