-- The math extensions: clamping and rounding, distances and angles,
-- binary digits, easing curves, splines and Bézier curves.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

-- Whether got is within 1e-9 of each wanted number, or holds each
-- Vector's components that close.
local function near(got, wanted)
  if isvector(wanted) then
    return isvector(got) and near(got.x, wanted.x) and near(got.y, wanted.y) and
      near(got.z, wanted.z)
  end
  return type(got) == "number" and math.abs(got - wanted) < 1e-9
end
local function nearCase(name, func, wanted)
  return {name, function()
    local got = func()
    return near(got, wanted), cases.show(got)
  end, holds}
end

cases.run("math", {
  {"Clamp", function() return math.Clamp(5, 0, 3), math.Clamp(-1, 0, 3), math.Clamp(2, 0, 3) end,
    values(3, 0, 2)},
  {"Round to a whole number", function() return math.Round(2.5), math.Round(2.4) end, values(3, 2)},
  {"Round rounds halves up", function() return math.Round(-2.5) end, -2},
  {"Round to decimals", function() return math.Round(3.14159, 2) end, 3.14},
  {"Rand stays between its bounds", function()
    for _ = 1, 100 do
      local n = math.Rand(2, 3)
      if n < 2 or n > 3 then
        return false, n
      end
    end
    return true
  end, holds},
  {"Remap", function() return math.Remap(5, 0, 10, 100, 200) end, 150},
  {"Approach moves by the change", function() return math.Approach(0, 10, 3) end, 3},
  {"Approach stops at the target", function() return math.Approach(9, 10, 3) end, 10},
  {"Approach downwards with a negative change", function() return math.Approach(10, 0, -4) end, 6},
  {"a bound that is not a number", function() return math.Clamp(1, "x", 2) end,
    raises("bad argument #2 to 'math.Clamp' (number expected, got string)")},
})


local zigzag = {Vector(0, 0, 0), Vector(6, 6, 0), Vector(12, 0, 0), Vector(18, 6, 0)}
local longZigzag = {Vector(0, 0, 0), Vector(6, 6, 0), Vector(12, 0, 0), Vector(18, 6, 0),
  Vector(24, 0, 0)}
local line = {Vector(0, 0, 0), Vector(6, 0, 0), Vector(12, 0, 0), Vector(18, 0, 0)}

cases.run("math additions", {
  {"Distance and DistanceSqr",
    function() return math.Distance(1, 1, 4, 5), math.DistanceSqr(1, 1, 4, 5) end, values(5, 25)},
  {"NormalizeAngle into [-180, 180)", function()
    return math.NormalizeAngle(190), math.NormalizeAngle(-190), math.NormalizeAngle(180),
      math.NormalizeAngle(720), math.NormalizeAngle(-45)
  end, values(-170, 170, -180, 0, -45)},
  {"AngleDifference the short way round", function()
    return math.AngleDifference(10, 350), math.AngleDifference(350, 10),
      math.AngleDifference(90, 0)
  end, values(20, -20, 90)},
  {"Truncate towards 0", function()
    return math.Truncate(1.789), math.Truncate(-1.789), math.Truncate(-1.789, 1),
      math.Truncate(2.5, 0)
  end, values(1, -1, -1.7, 2)},
  {"SnapTo the nearest multiple",
    function() return math.SnapTo(7, 5), math.SnapTo(8, 5), math.SnapTo(-7, 5) end,
    values(5, 10, -5)},
  {"TimeFraction",
    function() return math.TimeFraction(10, 20, 15), math.TimeFraction(10, 20, 25) end,
    values(0.5, 1.5)},
  {"IsNearlyEqual", function()
    return math.IsNearlyEqual(1, 1 + 1e-9), math.IsNearlyEqual(1, 1.1),
      math.IsNearlyEqual(1, 1.1, 0.2)
  end, values(true, false, true)},
  {"IntToBin", function()
    return math.IntToBin(0), math.IntToBin(1), math.IntToBin(5), math.IntToBin(255),
      math.IntToBin(1024)
  end, values("0", "1", "101", "11111111", "10000000000")},
  {"BinToInt",
    function() return math.BinToInt("0"), math.BinToInt("101"), math.BinToInt("11111111") end,
    values(0, 5, 255)},
  {"EaseInOut at its ends",
    function() return math.EaseInOut(0, 0.3, 0.3), math.EaseInOut(1, 0.3, 0.3) end, values(0, 1)},
  nearCase("EaseInOut speeds up over the first part",
    function() return math.EaseInOut(0.1, 0.5, 0.5) end, 0.02),
  nearCase("EaseInOut runs evenly between", function() return math.EaseInOut(0.4, 0.25, 0.25) end,
    0.4 * 4 / 3 - 1 / 6),
  nearCase("EaseInOut slows down over the last part",
    function() return math.EaseInOut(0.9, 0.5, 0.5) end, 0.98),
  {"EaseInOut by default slows down the whole way", function() return math.EaseInOut(0.5) end,
    0.75},
  {"EaseInOut with no easing is the progress", function() return math.EaseInOut(0.3, 0, 0) end,
    0.3},
  nearCase("EaseInOut with easing that adds up to more than 1 is scaled down",
    function() return math.EaseInOut(0.25, 1, 1) end, 0.125),
  nearCase("BSplinePoint at the start", function() return math.BSplinePoint(0, zigzag, 1) end,
    Vector(6, 4, 0)),
  nearCase("BSplinePoint at the end", function() return math.BSplinePoint(1, zigzag, 1) end,
    Vector(12, 2, 0)),
  nearCase("BSplinePoint where two segments meet",
    function() return math.BSplinePoint(1, longZigzag, 2) end, Vector(12, 2, 0)),
  nearCase("BSplinePoint between", function() return math.BSplinePoint(0.5, line, 1) end,
    Vector(9, 0, 0)),
  {"CubicBezier of numbers", function()
    return math.CubicBezier(0, 1, 2, 3, 4), math.CubicBezier(0.5, 0, 1, 1, 0),
      math.CubicBezier(1, 1, 2, 3, 4)
  end, values(1, 0.75, 4)},
  nearCase("CubicBezier of Vectors", function()
    return math.CubicBezier(0.5, Vector(0, 0, 0), Vector(0, 10, 0), Vector(10, 10, 0),
      Vector(10, 0, 0))
  end, Vector(5, 7.5, 0)),
  {"math.huge and math.pi are the engine's",
    function() return math.huge == 1 / 0, math.pi == math.acos(-1) end, values(true, true)},
  -- Written in Lua by the game: what Lua raises.
  {"Distance of nothing", function() return math.Distance() end,
    raises("attempt to perform arithmetic on local 'x2' (a nil value)")},
  {"an easing curve of text", function() return math.ease.InQuad("x") end,
    raises("attempt to perform arithmetic on")},
})

-- Every curve: 0 at 0, 1 at 1, and the InOut ones halfway at half.
local easeNames = {}
for _, kind in ipairs({"Sine", "Quad", "Cubic", "Quart", "Quint", "Expo", "Circ", "Back",
    "Elastic", "Bounce"}) do
  for _, form in ipairs({"In", "Out", "InOut"}) do
    easeNames[#easeNames + 1] = form .. kind
  end
end
local easeCases = {}
for _, name in ipairs(easeNames) do
  easeCases[#easeCases + 1] = {name .. " at its ends and halfway", function()
    local curve = math.ease[name]
    local halfway = name:sub(1, 5) ~= "InOut" or near(curve(0.5), 0.5)
    return near(curve(0), 0) and near(curve(1), 1) and halfway,
      string.format("%.17g %.17g %.17g", curve(0), curve(1), curve(0.5))
  end, holds}
end
local known = {InQuad = 0.25, OutQuad = 0.75, InCubic = 0.125, OutCubic = 0.875, InQuart = 0.0625,
  OutQuart = 0.9375, InQuint = 0.03125, OutQuint = 0.96875, InSine = 1 - math.sqrt(0.5),
  OutSine = math.sqrt(0.5), InExpo = 1 / 32, OutExpo = 31 / 32, InCirc = 1 - math.sqrt(0.75),
  OutCirc = math.sqrt(0.75), InBack = -0.0876975, OutBack = 1.0876975, OutBounce = 0.765625,
  InBounce = 0.234375, InElastic = -0.015625, OutElastic = 1.015625}
for name, value in pairs(known) do
  easeCases[#easeCases + 1] = nearCase(name .. " halfway",
    function() return math.ease[name](0.5) end, value)
end
easeCases[#easeCases + 1] = {"math.ease has the thirty curves and no more",
  function() return table.Count(math.ease) end, #easeNames}
cases.run("math.ease", easeCases)

cases.finish()
