-- Color(r, g, b, a): a table {r, g, b, a} with the metatable
-- FindMetaTable("Color"), where scripts add methods; IsColor(v).
local world = ...

local meta = {MetaName = "Color"}
meta.__index = meta
debug.getregistry().Color = meta

-- A component: a number (or a numeric string) kept inside 0 to 255.
local function component(value, number)
  local n = tonumber(value)
  if n == nil then
    world.argumentError(number, "Color", "number", value)
  end
  return math.min(math.max(n, 0), 255)
end

function Color(r, g, b, a)
  return setmetatable({
    r = component(r, 1),
    g = component(g, 2),
    b = component(b, 3),
    a = a == nil and 255 or component(a, 4),
  }, meta)
end

function IsColor(v)
  return getmetatable(v) == meta
end

function meta:__tostring()
  return string.format("%d %d %d %d", self.r, self.g, self.b, self.a)
end

function meta.__eq(x, y)
  return x.r == y.r and x.g == y.g and x.b == y.b and x.a == y.a
end

function meta:Unpack()
  return self.r, self.g, self.b, self.a
end

function meta:SetUnpacked(r, g, b, a)
  self.r, self.g, self.b = component(r, 1), component(g, 2), component(b, 3)
  self.a = a == nil and 255 or component(a, 4)
end

function meta:ToTable()
  return {self.r, self.g, self.b, self.a}
end

function meta:Copy()
  return Color(self.r, self.g, self.b, self.a)
end
