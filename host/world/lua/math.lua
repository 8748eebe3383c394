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
