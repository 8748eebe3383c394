-- The game's additions to the math library.
local world = ...

local floor, min, max, abs, random = math.floor, math.min, math.max, math.abs, math.random

local needNumber = world.needNumber

function math.Clamp(n, low, high)
  n = needNumber(n, 1, "math.Clamp")
  return min(max(n, needNumber(low, 2, "math.Clamp")), needNumber(high, 3, "math.Clamp"))
end

-- To the nearest at the given number of decimals (0 by default), halves up.
function math.Round(n, decimals)
  n = needNumber(n, 1, "math.Round")
  local scale = 10 ^ (decimals == nil and 0 or needNumber(decimals, 2, "math.Round"))
  return floor(n * scale + 0.5) / scale
end

function math.Rand(low, high)
  low = needNumber(low, 1, "math.Rand")
  return low + (needNumber(high, 2, "math.Rand") - low) * random()
end

-- value's place between inMin and inMax, as the same place between outMin
-- and outMax.
function math.Remap(value, inMin, inMax, outMin, outMax)
  value = needNumber(value, 1, "math.Remap")
  inMin = needNumber(inMin, 2, "math.Remap")
  inMax = needNumber(inMax, 3, "math.Remap")
  outMin = needNumber(outMin, 4, "math.Remap")
  outMax = needNumber(outMax, 5, "math.Remap")
  return outMin + (value - inMin) / (inMax - inMin) * (outMax - outMin)
end

-- current moved towards target by at most change, never past it.
function math.Approach(current, target, change)
  current = needNumber(current, 1, "math.Approach")
  target = needNumber(target, 2, "math.Approach")
  change = abs(needNumber(change, 3, "math.Approach"))
  if current < target then
    return min(current + change, target)
  end
  return max(current - change, target)
end

-- The rest the game writes in Lua, and so raise what Lua raises on an
-- argument they cannot use. math.huge and math.pi stay the engine's.
local sqrt, sin, cos, pi = math.sqrt, math.sin, math.cos, math.pi

function math.Distance(x1, y1, x2, y2)
  local dx, dy = x2 - x1, y2 - y1
  return sqrt(dx * dx + dy * dy)
end

function math.DistanceSqr(x1, y1, x2, y2)
  local dx, dy = x2 - x1, y2 - y1
  return dx * dx + dy * dy
end

-- Into [-180, 180).
function math.NormalizeAngle(degrees)
  return (degrees + 180) % 360 - 180
end

-- a - b the short way round, in [-180, 180).
function math.AngleDifference(a, b)
  return math.NormalizeAngle(a - b)
end

-- Towards 0, at the given number of decimals (0 by default).
function math.Truncate(n, decimals)
  local scale = 10 ^ (decimals or 0)
  local whole = n * scale
  return (whole < 0 and math.ceil(whole) or floor(whole)) / scale
end

-- The nearest multiple of multiple.
function math.SnapTo(n, multiple)
  return floor(n / multiple + 0.5) * multiple
end

-- Where current is between start and finish, 0 at start and 1 at finish.
function math.TimeFraction(start, finish, current)
  return (current - start) / (finish - start)
end

function math.IsNearlyEqual(a, b, tolerance)
  return abs(a - b) <= (tolerance or 1e-8)
end

function math.BinToInt(digits)
  return tonumber(digits, 2)
end

-- The binary digits of a whole number, by way of its octal ones.
local octalBits = {["0"] = "000", ["1"] = "001", ["2"] = "010", ["3"] = "011", ["4"] = "100",
  ["5"] = "101", ["6"] = "110", ["7"] = "111"}
function math.IntToBin(n)
  return (string.format("%o", n):gsub("%d", octalBits):match("^0*(.+)$"))
end

-- Progress from 0 to 1 that speeds up over the first easeIn of the way
-- (default 0) and slows down over the last easeOut (default 1), at an even
-- pace between; the two scaled down when they add up to more than 1.
function math.EaseInOut(progress, easeIn, easeOut)
  easeIn, easeOut = easeIn or 0, easeOut or 1
  if progress == 0 or progress == 1 then
    return progress
  end
  local both = easeIn + easeOut
  if both == 0 then
    return progress
  elseif both > 1 then
    easeIn, easeOut = easeIn / both, easeOut / both
  end
  -- Half the top speed, which covers the whole way in the time given.
  local halfSpeed = 1 / (2 - easeIn - easeOut)
  if progress < easeIn then
    return halfSpeed / easeIn * progress * progress
  elseif progress < 1 - easeOut then
    return halfSpeed * (2 * progress - easeIn)
  end
  local left = 1 - progress
  return 1 - halfSpeed / easeOut * left * left
end

-- The point at time (0 to tMax) on the uniform cubic B-spline of points (a
-- sequence of at least four Vectors), its knots spread evenly over tMax.
function math.BSplinePoint(time, points, tMax)
  local segments = #points - 3
  local position = math.Clamp(time / tMax, 0, 1) * segments
  local segment = math.min(floor(position), segments - 1)
  local u = position - segment
  local u2, u3 = u * u, u * u * u
  local p1, p2, p3, p4 = points[segment + 1], points[segment + 2], points[segment + 3],
    points[segment + 4]
  return Vector(0, 0, 0) + p1 * ((1 - u) ^ 3 / 6) + p2 * ((3 * u3 - 6 * u2 + 4) / 6)
    + p3 * ((-3 * u3 + 3 * u2 + 3 * u + 1) / 6) + p4 * (u3 / 6)
end

-- The cubic Bézier curve from p0 to p3 by p1 and p2, at fraction (0 to 1):
-- numbers or Vectors.
function math.CubicBezier(fraction, p0, p1, p2, p3)
  local rest = 1 - fraction
  return p0 * (rest * rest * rest) + p1 * (3 * rest * rest * fraction)
    + p2 * (3 * rest * fraction * fraction) + p3 * (fraction * fraction * fraction)
end

-- The easing curves by their usual names: each takes progress from 0 to 1
-- and gives 0 at 0 and 1 at 1.
local ease = {}
math.ease = ease

local back = 1.70158
local backInOut = back * 1.525
local elastic = 2 * pi / 3
local elasticInOut = 2 * pi / 4.5

function ease.InSine(x) return 1 - cos(x * pi / 2) end
function ease.OutSine(x) return sin(x * pi / 2) end
function ease.InOutSine(x) return -(cos(pi * x) - 1) / 2 end

-- In, Out and InOut of x to the power.
local function powers(name, power)
  ease["In" .. name] = function(x) return x ^ power end
  ease["Out" .. name] = function(x) return 1 - (1 - x) ^ power end
  ease["InOut" .. name] = function(x)
    if x < 0.5 then
      return 2 ^ (power - 1) * x ^ power
    end
    return 1 - (-2 * x + 2) ^ power / 2
  end
end
powers("Quad", 2)
powers("Cubic", 3)
powers("Quart", 4)
powers("Quint", 5)

function ease.InExpo(x) return x == 0 and 0 or 2 ^ (10 * x - 10) end
function ease.OutExpo(x) return x == 1 and 1 or 1 - 2 ^ (-10 * x) end
function ease.InOutExpo(x)
  if x == 0 or x == 1 then
    return x
  elseif x < 0.5 then
    return 2 ^ (20 * x - 10) / 2
  end
  return (2 - 2 ^ (-20 * x + 10)) / 2
end

function ease.InCirc(x) return 1 - sqrt(1 - x * x) end
function ease.OutCirc(x) return sqrt(1 - (x - 1) ^ 2) end
function ease.InOutCirc(x)
  if x < 0.5 then
    return (1 - sqrt(1 - (2 * x) ^ 2)) / 2
  end
  return (sqrt(1 - (-2 * x + 2) ^ 2) + 1) / 2
end

function ease.InBack(x) return (back + 1) * x ^ 3 - back * x * x end
function ease.OutBack(x) return 1 + (back + 1) * (x - 1) ^ 3 + back * (x - 1) ^ 2 end
function ease.InOutBack(x)
  if x < 0.5 then
    return (2 * x) ^ 2 * ((backInOut + 1) * 2 * x - backInOut) / 2
  end
  return ((2 * x - 2) ^ 2 * ((backInOut + 1) * (x * 2 - 2) + backInOut) + 2) / 2
end

function ease.InElastic(x)
  if x == 0 or x == 1 then
    return x
  end
  return -2 ^ (10 * x - 10) * sin((x * 10 - 10.75) * elastic)
end
function ease.OutElastic(x)
  if x == 0 or x == 1 then
    return x
  end
  return 2 ^ (-10 * x) * sin((x * 10 - 0.75) * elastic) + 1
end
function ease.InOutElastic(x)
  if x == 0 or x == 1 then
    return x
  elseif x < 0.5 then
    return -(2 ^ (20 * x - 10) * sin((20 * x - 11.125) * elasticInOut)) / 2
  end
  return 2 ^ (-20 * x + 10) * sin((20 * x - 11.125) * elasticInOut) / 2 + 1
end

-- A ball dropped on the floor: four bounces, each lower.
function ease.OutBounce(x)
  local n, d = 7.5625, 2.75
  if x < 1 / d then
    return n * x * x
  elseif x < 2 / d then
    x = x - 1.5 / d
    return n * x * x + 0.75
  elseif x < 2.5 / d then
    x = x - 2.25 / d
    return n * x * x + 0.9375
  end
  x = x - 2.625 / d
  return n * x * x + 0.984375
end
function ease.InBounce(x) return 1 - ease.OutBounce(1 - x) end
function ease.InOutBounce(x)
  if x < 0.5 then
    return (1 - ease.OutBounce(1 - 2 * x)) / 2
  end
  return (1 + ease.OutBounce(2 * x - 1)) / 2
end

-- Lerp(delta, from, to): from when delta is 0 (or less), to when it is 1
-- (or more).
function Lerp(delta, from, to)
  delta = world.needNumber(delta, 1, "Lerp")
  from, to = world.needNumber(from, 2, "Lerp"), world.needNumber(to, 3, "Lerp")
  if delta >= 1 then return to end
  if delta <= 0 then return from end
  return from + (to - from) * delta
end

function Either(condition, ifTrue, ifFalse)
  if condition then return ifTrue end
  return ifFalse
end
