-- Angle: three 32-bit floats, pitch, yaw and roll in degrees (p y r, pitch
-- yaw roll, x y z and [1] [2] [3] name the same three). As for Vector
-- (vector.lua): Angle(p, y, r), Angle(a), Angle("p y r"), + - * / by a
-- number, unary - and tostring are native; the fields, == and the methods
-- are here, on FindMetaTable("Angle").
--
-- An angle turns the axes: x to its Forward, y to its left (-Right), z to
-- its Up; positive pitch looks down, positive yaw turns from +x towards +y,
-- positive roll tips Up towards the right (Right down).
--   world.angleAxes(p, y, r) Forward, Right and Up as nine numbers
--   world.axesAngle(fx, fy, fz, lx, ly, lz, upZ) the pitch, yaw and roll of
--       the axes Forward and left, and the z of Up
--   world.angleFloats as vector.lua's vector checks
local world = ...

local abs, sqrt, sin, cos, atan2, rad, deg, floor, fmod, random = math.abs, math.sqrt, math.sin,
  math.cos, math.atan2, math.rad, math.deg, math.floor, math.fmod, math.random
local needNumber, methodArgumentError = world.methodNeedNumber, world.methodArgumentError
local newVector, newAngle = Vector, Angle

local meta = FindMetaTable("Angle")
local angle, angleOrNil = world.mathFloats(meta, TYPE_ANGLE, "Angle")
world.angleFloats = angle
local names = {p = 0, y = 1, r = 2, pitch = 0, yaw = 1, roll = 2, x = 0, z = 2, [1] = 0, [2] = 1,
  [3] = 2}
world.installMathFields(meta, angle, angleOrNil, names,
  "p, y and r (or pitch, yaw and roll, or x, y and z)")
local vector = world.vectorFloats

local function angleAxes(p, y, r)
  p, y, r = rad(p), rad(y), rad(r)
  local sp, cp, sy, cy, sr, cr = sin(p), cos(p), sin(y), cos(y), sin(r), cos(r)
  return cp * cy, cp * sy, -sp,
    cr * sy - sr * sp * cy, -sr * sp * sy - cr * cy, -sr * cp,
    cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp
end
world.angleAxes = angleAxes

-- Straight up or down (no Forward along the ground), yaw goes into the
-- left axis and roll is 0.
local function axesAngle(fx, fy, fz, lx, ly, lz, upZ)
  local ground = sqrt(fx * fx + fy * fy)
  local pitch = deg(atan2(-fz, ground))
  if ground > 0.001 then
    return pitch, deg(atan2(fy, fx)), deg(atan2(lz, upZ))
  end
  return pitch, deg(atan2(-lx, ly)), 0
end
world.axesAngle = axesAngle

function meta:Add(a)
  local x, y = angle(self, 1, "Add"), angle(a, 2, "Add")
  x[0], x[1], x[2] = x[0] + y[0], x[1] + y[1], x[2] + y[2]
end

function meta:Sub(a)
  local x, y = angle(self, 1, "Sub"), angle(a, 2, "Sub")
  x[0], x[1], x[2] = x[0] - y[0], x[1] - y[1], x[2] - y[2]
end

function meta:Mul(n)
  local x = angle(self, 1, "Mul")
  n = needNumber(n, 2, "Mul")
  x[0], x[1], x[2] = x[0] * n, x[1] * n, x[2] * n
end

function meta:Div(n)
  local x = angle(self, 1, "Div")
  n = needNumber(n, 2, "Div")
  x[0], x[1], x[2] = x[0] / n, x[1] / n, x[2] / n
end

function meta:Set(a)
  local x, y = angle(self, 1, "Set"), angle(a, 2, "Set")
  x[0], x[1], x[2] = y[0], y[1], y[2]
end

function meta:SetUnpacked(p, y, r)
  local x = angle(self, 1, "SetUnpacked")
  x[0], x[1], x[2] = needNumber(p, 2, "SetUnpacked"), needNumber(y, 3, "SetUnpacked"),
    needNumber(r, 4, "SetUnpacked")
end

function meta:Zero()
  local x = angle(self, 1, "Zero")
  x[0], x[1], x[2] = 0, 0, 0
end

-- Each component into [-180, 180], keeping its sign where it can: 180
-- stays 180, 540 is 180 and -540 is -180.
local function normalized(degrees)
  degrees = fmod(degrees, 360)
  if degrees > 180 then
    return degrees - 360
  elseif degrees < -180 then
    return degrees + 360
  end
  return degrees
end

function meta:Normalize()
  local x = angle(self, 1, "Normalize")
  x[0], x[1], x[2] = normalized(x[0]), normalized(x[1]), normalized(x[2])
end

-- v turned about the unit axis k by the angle whose sine and cosine are s
-- and c (Rodrigues: v c + (k x v) s + k (k . v) (1 - c)).
local function turned(vx, vy, vz, kx, ky, kz, s, c)
  local along = (kx * vx + ky * vy + kz * vz) * (1 - c)
  return vx * c + (ky * vz - kz * vy) * s + kx * along,
    vy * c + (kz * vx - kx * vz) * s + ky * along,
    vz * c + (kx * vy - ky * vx) * s + kz * along
end

-- Turned by degrees about the axis, counter-clockwise seen from its tip.
function meta:RotateAroundAxis(axis, degrees)
  local x = angle(self, 1, "RotateAroundAxis")
  local k = vector(axis, 2, "RotateAroundAxis")
  degrees = needNumber(degrees, 3, "RotateAroundAxis")
  local kx, ky, kz = k[0], k[1], k[2]
  local length = sqrt(kx * kx + ky * ky + kz * kz)
  if length == 0 then
    return
  end
  kx, ky, kz = kx / length, ky / length, kz / length
  local s, c = sin(rad(degrees)), cos(rad(degrees))
  local fx, fy, fz, rx, ry, rz, ux, uy, uz = angleAxes(x[0], x[1], x[2])
  fx, fy, fz = turned(fx, fy, fz, kx, ky, kz, s, c)
  local lx, ly, lz = turned(-rx, -ry, -rz, kx, ky, kz, s, c)
  local _, _, upZ = turned(ux, uy, uz, kx, ky, kz, s, c)
  x[0], x[1], x[2] = axesAngle(fx, fy, fz, lx, ly, lz, upZ)
end

-- Each component drawn between low and high (-360 and 360 when not given).
function meta:Random(low, high)
  local x = angle(self, 1, "Random")
  low = low == nil and -360 or needNumber(low, 2, "Random")
  high = high == nil and 360 or needNumber(high, 3, "Random")
  x[0] = low + (high - low) * random()
  x[1] = low + (high - low) * random()
  x[2] = low + (high - low) * random()
end

-- The component (p, y or r, or another of its names) rounded to the
-- nearest multiple of divisor, halves up as math.Round; returns the angle.
function meta:SnapTo(component, divisor)
  local x = angle(self, 1, "SnapTo")
  local i = type(component) == "string" and names[component] or nil
  if i == nil then
    methodArgumentError(2, "SnapTo", "p, y or r", component)
  end
  divisor = needNumber(divisor, 3, "SnapTo")
  if divisor == 0 then
    methodArgumentError(3, "SnapTo", "a divisor other than 0", divisor)
  end
  x[i] = floor(x[i] / divisor + 0.5) * divisor
  return self
end

function meta:Unpack()
  local x = angle(self, 1, "Unpack")
  return x[0], x[1], x[2]
end

function meta:ToTable()
  local x = angle(self, 1, "ToTable")
  return {x[0], x[1], x[2]}
end

function meta:IsZero()
  local x = angle(self, 1, "IsZero")
  return x[0] == 0 and x[1] == 0 and x[2] == 0
end

function meta:IsEqualTol(a, tolerance)
  local x, y = angle(self, 1, "IsEqualTol"), angle(a, 2, "IsEqualTol")
  tolerance = needNumber(tolerance, 3, "IsEqualTol")
  return abs(x[0] - y[0]) <= tolerance and abs(x[1] - y[1]) <= tolerance and
    abs(x[2] - y[2]) <= tolerance
end

function meta:Forward()
  local x = angle(self, 1, "Forward")
  local p, y = rad(x[0]), rad(x[1])
  return newVector(cos(p) * cos(y), cos(p) * sin(y), -sin(p))
end

function meta:Right()
  local x = angle(self, 1, "Right")
  local _, _, _, rx, ry, rz = angleAxes(x[0], x[1], x[2])
  return newVector(rx, ry, rz)
end

function meta:Up()
  local x = angle(self, 1, "Up")
  local _, _, _, _, _, _, ux, uy, uz = angleAxes(x[0], x[1], x[2])
  return newVector(ux, uy, uz)
end

-- Pitch between -90 and 90, yaw and roll between -180 and 180, or each
-- between low and high where they are given.
function AngleRand(low, high)
  low = low ~= nil and world.needNumber(low, 1, "AngleRand") or nil
  high = high ~= nil and world.needNumber(high, 2, "AngleRand") or nil
  local function draw(defaultLow, defaultHigh)
    local from, to = low or defaultLow, high or defaultHigh
    return from + (to - from) * random()
  end
  return newAngle(draw(-90, 90), draw(-180, 180), draw(-180, 180))
end

-- Lerp of each component.
function LerpAngle(delta, from, to)
  delta = world.needNumber(delta, 1, "LerpAngle")
  if not isangle(from) then world.argumentError(2, "LerpAngle", "Angle", from) end
  if not isangle(to) then world.argumentError(3, "LerpAngle", "Angle", to) end
  return Angle(Lerp(delta, from.p, to.p), Lerp(delta, from.y, to.y), Lerp(delta, from.r, to.r))
end
