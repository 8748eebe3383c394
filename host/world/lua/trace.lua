-- Traces: util.TraceLine, util.TraceHull, util.TraceEntity and
-- util.QuickTrace. With no map and no collision boxes a trace hits nothing:
-- it goes all the way to its end.
local world = ...

local function needVector(value, name, field)
  if not isvector(value) then
    world.raise(("%s: the trace's %s must be a Vector, not %s"):format(name, field, type(value)))
  end
  return value
end

-- The result of a trace from start to stop that hits nothing, written into
-- output when one is given.
local function missed(start, stop, output)
  local dx, dy, dz = stop.x - start.x, stop.y - start.y, stop.z - start.z
  local length = math.sqrt(dx * dx + dy * dy + dz * dz)
  local normal = length > 0 and Vector(dx / length, dy / length, dz / length) or Vector(0, 0, 0)
  local result = output or {}
  result.Entity = NULL
  result.Fraction = 1
  result.FractionLeftSolid = 0
  result.Hit = false
  result.HitBox = 0
  result.HitGroup = 0
  result.HitNoDraw = false
  result.HitNonWorld = false
  result.HitNormal = Vector(0, 0, 0)
  result.HitPos = Vector(stop.x, stop.y, stop.z)
  result.HitSky = false
  result.HitTexture = "**empty**"
  result.HitWorld = false
  result.MatType = 0
  result.Normal = normal
  result.PhysicsBone = 0
  result.StartPos = Vector(start.x, start.y, start.z)
  result.SurfaceProps = 0
  result.StartSolid = false
  result.AllSolid = false
  result.SurfaceFlags = 0
  result.DispFlags = 0
  result.Contents = 0
  return result
end

local function trace(name, t, hull)
  if type(t) ~= "table" then world.argumentError(1, name, "table", t) end
  local start = needVector(t.start, name, "start")
  local stop = needVector(t.endpos, name, "endpos")
  if hull then
    needVector(t.mins, name, "mins")
    needVector(t.maxs, name, "maxs")
  end
  local output = t.output
  if output ~= nil and type(output) ~= "table" then
    world.raise(("%s: the trace's output must be a table, not %s"):format(name, type(output)))
  end
  return missed(start, stop, output)
end

function util.TraceLine(t) return trace("util.TraceLine", t) end
function util.TraceHull(t) return trace("util.TraceHull", t, true) end

function util.TraceEntity(t, ent)
  if TypeID(ent) ~= TYPE_ENTITY then world.argumentError(2, "util.TraceEntity", "Entity", ent) end
  return trace("util.TraceEntity", t)
end

-- From origin along direction (not normalised: its length is the reach).
function util.QuickTrace(origin, direction, filter)
  if not isvector(origin) then world.argumentError(1, "util.QuickTrace", "Vector", origin) end
  if not isvector(direction) then world.argumentError(2, "util.QuickTrace", "Vector", direction) end
  return util.TraceLine({start = origin, endpos = origin + direction, filter = filter})
end
