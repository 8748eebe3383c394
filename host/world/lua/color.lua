-- Color(r, g, b, a): a table {r, g, b, a} with the metatable
-- FindMetaTable("Color"), where scripts add methods; IsColor(v). The
-- conversions to and from hue, saturation and value or lightness
-- (ColorToHSV, HSVToColor, ColorToHSL, HSLToColor: hue in degrees, the
-- others 0 to 1) are native functions in the game, which check their
-- arguments; the rest is Lua there too.
local world = ...

local abs, floor, min, max, random = math.abs, math.floor, math.min, math.max, math.random
local argumentError, needNumber = world.argumentError, world.needNumber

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

function meta:Lerp(target, fraction)
  return Color(self.r + (target.r - self.r) * fraction, self.g + (target.g - self.g) * fraction,
    self.b + (target.b - self.b) * fraction, self.a + (target.a - self.a) * fraction)
end

function meta:ToVector()
  return Vector(self.r / 255, self.g / 255, self.b / 255)
end

function ColorAlpha(color, alpha)
  return Color(color.r, color.g, color.b, alpha)
end

-- r, g and b drawn from 0 to 255; a too when randomAlpha is true.
function ColorRand(randomAlpha)
  return Color(random(0, 255), random(0, 255), random(0, 255),
    randomAlpha and random(0, 255) or 255)
end

-- A colour's r, g and b as 0 to 1, and the largest and smallest of them.
local function channels(color, name)
  if type(color) ~= "table" then
    argumentError(1, name, "table", color)
  end
  local r, g, b = (tonumber(color.r) or 0) / 255, (tonumber(color.g) or 0) / 255,
    (tonumber(color.b) or 0) / 255
  return r, g, b, max(r, g, b), min(r, g, b)
end

-- The hue, in [0, 360), of r, g and b whose largest is high and whose span
-- is spread (no hue, 0, for a grey).
local function hue(r, g, b, high, spread)
  if spread == 0 then
    return 0
  elseif high == r then
    return 60 * ((g - b) / spread % 6)
  elseif high == g then
    return 60 * ((b - r) / spread + 2)
  end
  return 60 * ((r - g) / spread + 4)
end

function ColorToHSV(color)
  local r, g, b, high, low = channels(color, "ColorToHSV")
  return hue(r, g, b, high, high - low), high == 0 and 0 or (high - low) / high, high
end

function ColorToHSL(color)
  local r, g, b, high, low = channels(color, "ColorToHSL")
  local lightness = (high + low) / 2
  local spread = high - low
  return hue(r, g, b, high, spread), spread == 0 and 0 or spread / (1 - abs(2 * lightness - 1)),
    lightness
end

-- The colour of the hue h (degrees, any number of turns) whose chroma,
-- the span of its r, g and b, is chroma, with low added to each; the
-- components rounded to whole numbers.
local function fromHue(h, chroma, low)
  local sector = h % 360 / 60
  local x = chroma * (1 - abs(sector % 2 - 1))
  local r, g, b
  if sector < 1 then
    r, g, b = chroma, x, 0
  elseif sector < 2 then
    r, g, b = x, chroma, 0
  elseif sector < 3 then
    r, g, b = 0, chroma, x
  elseif sector < 4 then
    r, g, b = 0, x, chroma
  elseif sector < 5 then
    r, g, b = x, 0, chroma
  else
    r, g, b = chroma, 0, x
  end
  return Color(floor((r + low) * 255 + 0.5), floor((g + low) * 255 + 0.5),
    floor((b + low) * 255 + 0.5))
end

function HSVToColor(h, s, v)
  h, s, v = needNumber(h, 1, "HSVToColor"), needNumber(s, 2, "HSVToColor"),
    needNumber(v, 3, "HSVToColor")
  return fromHue(h, v * s, v - v * s)
end

function HSLToColor(h, s, l)
  h, s, l = needNumber(h, 1, "HSLToColor"), needNumber(s, 2, "HSLToColor"),
    needNumber(l, 3, "HSLToColor")
  local chroma = (1 - abs(2 * l - 1)) * s
  return fromHue(h, chroma, l - chroma / 2)
end

function meta:ToHSV()
  return ColorToHSV(self)
end

function meta:ToHSL()
  return ColorToHSL(self)
end
