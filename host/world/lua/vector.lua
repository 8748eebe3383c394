-- Vector: three 32-bit floats x, y, z (also [1] [2] [3]). Vector(x, y, z),
-- Vector(v) and Vector("x y z"), the operators that make new vectors (+ -
-- * / and unary -: * and / by a number or, component by component, by a
-- vector) and tostring are native, in host/library/lua_base/math_types.cpp;
-- the fields, == and the methods are here, on FindMetaTable("Vector").
--
-- The fields are read and written through the FFI, in the value's own block,
-- where a module's GetVector reads them too: the trace compiler turns a
-- method call into a few loads and stores, where a call into a native
-- function would end its trace (bench/vectors measures both). Values of
-- methods that give a number are rounded to float precision, as the game's
-- are.
--
-- For angle.lua and the other types here:
--   world.mathFloats(meta, id, name) a function (value, number, caller)
--       that gives the float[3] of a value of that type, or raises the
--       argument error; and one that gives it or nil
--   world.installMathFields(meta, floats, floatsOrNil, names, list)
--       __index, __newindex and __eq over the fields names maps to 0 to 2
--   world.toFloat(n) n rounded to float precision
local world = ...

local ffi = require("ffi")
local cast = ffi.cast
local getmetatable, tonumber, error, format = getmetatable, tonumber, error, string.format
local abs, sqrt, atan2, deg, random, min, max = math.abs, math.sqrt, math.atan2, math.deg,
  math.random, math.min, math.max
local rawtype = world.engineType
local methodArgumentError, needNumber = world.methodArgumentError, world.methodNeedNumber
local newVector, newAngle, Color = Vector, Angle, Color

-- A typed value's header (include/lua_interface.h): its data pointer, then
-- its type byte.
local headerType = ffi.typeof("struct { float *data; uint8_t type; }")
local headerPointer = ffi.typeof("$ *", headerType)
local headerSize = ffi.sizeof(headerType)
local wordPointer = ffi.typeof("const uint32_t *")
local sizeIndex = world.blockSizeIndex

function world.mathFloats(meta, id, name)
  -- The float[3] of a typed value of id with meta as its metatable, in a
  -- block that holds its header, with data; else nil.
  local function floatsOrNil(value)
    if rawtype(value) ~= "userdata" or getmetatable(value) ~= meta or
        cast(wordPointer, value)[sizeIndex] < headerSize then
      return nil
    end
    local header = cast(headerPointer, value)
    if header.type ~= id or header.data == nil then
      return nil
    end
    return header.data
  end

  local function floats(value, number, caller)
    local f = floatsOrNil(value)
    if f == nil then
      if rawtype(value) == "userdata" and getmetatable(value) == meta and
          cast(wordPointer, value)[sizeIndex] >= headerSize and
          cast(headerPointer, value).type == id then
        world.methodArgumentProblem(number, caller,
          name .. " with no data (its data pointer is NULL)")
      end
      methodArgumentError(number, caller, name, value)
    end
    return f
  end
  return floats, floatsOrNil
end

function world.installMathFields(meta, floats, floatsOrNil, names, list)
  local name = meta.MetaName
  local article = (name:find("^[AEIOU]") and "an " or "a ") .. name
  function meta.__index(value, key)
    local i = names[key]
    if i == nil then
      return meta[key]
    end
    return floats(value, 1, "__index")[i]
  end

  function meta.__newindex(value, key, n)
    local i = names[key]
    if i == nil then
      local text = (rawtype(key) == "string" or rawtype(key) == "number") and key or type(key)
      error(format("cannot set field '%s' of %s: it has %s", text, article, list), 2)
    end
    floats(value, 1, "__newindex")[i] = needNumber(n, 3, "__newindex")
  end

  function meta.__eq(a, b)
    local p, q = floatsOrNil(a), floatsOrNil(b)
    return p ~= nil and q ~= nil and p[0] == q[0] and p[1] == q[1] and p[2] == q[2]
  end
end

-- Through a float cdata rather than a float in memory: the trace compiler
-- makes two conversions of it, and no store that later loads must heed.
local float = ffi.typeof("float")
local function toFloat(n)
  return tonumber(cast(float, n))
end
world.toFloat = toFloat

local meta = FindMetaTable("Vector")
local vector, vectorOrNil = world.mathFloats(meta, TYPE_VECTOR, "Vector")
world.vectorFloats = vector
world.installMathFields(meta, vector, vectorOrNil, {x = 0, y = 1, z = 2, [1] = 0, [2] = 1, [3] = 2},
  "x, y and z")

function meta:Add(v)
  local a, b = vector(self, 1, "Add"), vector(v, 2, "Add")
  a[0], a[1], a[2] = a[0] + b[0], a[1] + b[1], a[2] + b[2]
end

function meta:Sub(v)
  local a, b = vector(self, 1, "Sub"), vector(v, 2, "Sub")
  a[0], a[1], a[2] = a[0] - b[0], a[1] - b[1], a[2] - b[2]
end

-- By a number, or component by component by a vector.
function meta:Mul(by)
  local a = vector(self, 1, "Mul")
  local b = vectorOrNil(by)
  if b ~= nil then
    a[0], a[1], a[2] = a[0] * b[0], a[1] * b[1], a[2] * b[2]
  else
    local n = needNumber(by, 2, "Mul")
    a[0], a[1], a[2] = a[0] * n, a[1] * n, a[2] * n
  end
end

function meta:Div(by)
  local a = vector(self, 1, "Div")
  local b = vectorOrNil(by)
  if b ~= nil then
    a[0], a[1], a[2] = a[0] / b[0], a[1] / b[1], a[2] / b[2]
  else
    local n = needNumber(by, 2, "Div")
    a[0], a[1], a[2] = a[0] / n, a[1] / n, a[2] / n
  end
end

function meta:Set(v)
  local a, b = vector(self, 1, "Set"), vector(v, 2, "Set")
  a[0], a[1], a[2] = b[0], b[1], b[2]
end

function meta:SetUnpacked(x, y, z)
  local a = vector(self, 1, "SetUnpacked")
  a[0], a[1], a[2] = needNumber(x, 2, "SetUnpacked"), needNumber(y, 3, "SetUnpacked"),
    needNumber(z, 4, "SetUnpacked")
end

function meta:Zero()
  local a = vector(self, 1, "Zero")
  a[0], a[1], a[2] = 0, 0, 0
end

function meta:Negate()
  local a = vector(self, 1, "Negate")
  a[0], a[1], a[2] = -a[0], -a[1], -a[2]
end

-- To length 1; the zero vector stays as it is.
function meta:Normalize()
  local a = vector(self, 1, "Normalize")
  local length = sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
  if length > 0 then
    a[0], a[1], a[2] = a[0] / length, a[1] / length, a[2] / length
  end
end

-- Turned as the angle turns the axes: x along its Forward, y along its
-- left (-Right), z along its Up.
function meta:Rotate(angle)
  local a = vector(self, 1, "Rotate")
  local b = world.angleFloats(angle, 2, "Rotate")
  local fx, fy, fz, rx, ry, rz, ux, uy, uz = world.angleAxes(b[0], b[1], b[2])
  local x, y, z = a[0], a[1], a[2]
  a[0] = x * fx - y * rx + z * ux
  a[1] = x * fy - y * ry + z * uy
  a[2] = x * fz - y * rz + z * uz
end

-- Each component drawn between low and high (-1 and 1 when not given).
function meta:Random(low, high)
  local a = vector(self, 1, "Random")
  low = low == nil and -1 or needNumber(low, 2, "Random")
  high = high == nil and 1 or needNumber(high, 3, "Random")
  a[0] = low + (high - low) * random()
  a[1] = low + (high - low) * random()
  a[2] = low + (high - low) * random()
end

function meta:Unpack()
  local a = vector(self, 1, "Unpack")
  return a[0], a[1], a[2]
end

function meta:ToTable()
  local a = vector(self, 1, "ToTable")
  return {a[0], a[1], a[2]}
end

function meta:IsZero()
  local a = vector(self, 1, "IsZero")
  return a[0] == 0 and a[1] == 0 and a[2] == 0
end

function meta:GetNegated()
  local a = vector(self, 1, "GetNegated")
  return newVector(-a[0], -a[1], -a[2])
end

function meta:GetNormalized()
  local a = vector(self, 1, "GetNormalized")
  local x, y, z = a[0], a[1], a[2]
  local length = sqrt(x * x + y * y + z * z)
  if length > 0 then
    return newVector(x / length, y / length, z / length)
  end
  return newVector(x, y, z)
end
meta.GetNormal = meta.GetNormalized

function meta:Length()
  local a = vector(self, 1, "Length")
  return toFloat(sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]))
end

function meta:LengthSqr()
  local a = vector(self, 1, "LengthSqr")
  return toFloat(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
end

function meta:Length2D()
  local a = vector(self, 1, "Length2D")
  return toFloat(sqrt(a[0] * a[0] + a[1] * a[1]))
end

function meta:Length2DSqr()
  local a = vector(self, 1, "Length2DSqr")
  return toFloat(a[0] * a[0] + a[1] * a[1])
end

local function squaredDistance(self, v, name, components)
  local a, b = vector(self, 1, name), vector(v, 2, name)
  local dx, dy = a[0] - b[0], a[1] - b[1]
  local dz = components == 3 and a[2] - b[2] or 0
  return dx * dx + dy * dy + dz * dz
end

function meta:Distance(v)
  return toFloat(sqrt(squaredDistance(self, v, "Distance", 3)))
end

function meta:DistToSqr(v)
  return toFloat(squaredDistance(self, v, "DistToSqr", 3))
end

function meta:Distance2D(v)
  return toFloat(sqrt(squaredDistance(self, v, "Distance2D", 2)))
end

function meta:Distance2DSqr(v)
  return toFloat(squaredDistance(self, v, "Distance2DSqr", 2))
end

function meta:Dot(v)
  local a, b = vector(self, 1, "Dot"), vector(v, 2, "Dot")
  return toFloat(a[0] * b[0] + a[1] * b[1] + a[2] * b[2])
end

meta.DotProduct = meta.Dot

function meta:Cross(v)
  local a, b = vector(self, 1, "Cross"), vector(v, 2, "Cross")
  return newVector(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
end

-- An angle's components in [0, 360): the ±0 of atan2 as 0.
local function turn(degrees)
  if degrees < 0 then
    return degrees + 360
  end
  return degrees == 0 and 0 or degrees
end

-- The angle that looks along the vector: pitch down positive, yaw from +x
-- towards +y, both in [0, 360); roll 0. Straight up is pitch 270, straight
-- down 90; the zero vector gives the zero angle.
function meta:Angle()
  local a = vector(self, 1, "Angle")
  local x, y, z = a[0], a[1], a[2]
  return newAngle(turn(deg(atan2(-z, sqrt(x * x + y * y)))), turn(deg(atan2(y, x))), 0)
end

-- The angle that looks along the vector with its Up as near to up as it
-- can be: the roll the forward direction and up decide.
function meta:AngleEx(up)
  local a, u = vector(self, 1, "AngleEx"), vector(up, 2, "AngleEx")
  local fx, fy, fz = a[0], a[1], a[2]
  local length = sqrt(fx * fx + fy * fy + fz * fz)
  if length > 0 then
    fx, fy, fz = fx / length, fy / length, fz / length
  end
  -- left = up x forward, then up = forward x left.
  local lx, ly, lz = u[1] * fz - u[2] * fy, u[2] * fx - u[0] * fz, u[0] * fy - u[1] * fx
  length = sqrt(lx * lx + ly * ly + lz * lz)
  if length > 0 then
    lx, ly, lz = lx / length, ly / length, lz / length
  end
  return newAngle(world.axesAngle(fx, fy, fz, lx, ly, lz, fx * ly - fy * lx))
end

function meta:IsEqualTol(v, tolerance)
  local a, b = vector(self, 1, "IsEqualTol"), vector(v, 2, "IsEqualTol")
  tolerance = needNumber(tolerance, 3, "IsEqualTol")
  return abs(a[0] - b[0]) <= tolerance and abs(a[1] - b[1]) <= tolerance and
    abs(a[2] - b[2]) <= tolerance
end

-- Inside the box whose opposite corners are the two vectors, in either
-- order, or on one of its faces.
function meta:WithinAABox(corner, opposite)
  local a = vector(self, 1, "WithinAABox")
  local b, c = vector(corner, 2, "WithinAABox"), vector(opposite, 3, "WithinAABox")
  for i = 0, 2 do
    if a[i] < min(b[i], c[i]) or a[i] > max(b[i], c[i]) then
      return false
    end
  end
  return true
end

-- Each component times 255 as the colour's r, g and b, kept inside 0 to 255.
function meta:ToColor()
  local a = vector(self, 1, "ToColor")
  return Color(a[0] * 255, a[1] * 255, a[2] * 255)
end

-- Each component drawn between low and high (-1 and 1 when not given).
function VectorRand(low, high)
  low = low == nil and -1 or world.needNumber(low, 1, "VectorRand")
  high = high == nil and 1 or world.needNumber(high, 2, "VectorRand")
  return newVector(low + (high - low) * random(), low + (high - low) * random(),
    low + (high - low) * random())
end

-- Lerp of each component.
function LerpVector(delta, from, to)
  delta = world.needNumber(delta, 1, "LerpVector")
  if not isvector(from) then world.argumentError(2, "LerpVector", "Vector", from) end
  if not isvector(to) then world.argumentError(3, "LerpVector", "Vector", to) end
  return newVector(Lerp(delta, from.x, to.x), Lerp(delta, from.y, to.y), Lerp(delta, from.z, to.z))
end
