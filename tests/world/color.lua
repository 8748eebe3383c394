-- Color's conversions to and from hue, saturation and value or lightness
-- (worked out by hand for the primaries and a few mixtures, and round trips
-- over a grid of colours), its other methods and functions, and the errors
-- of the native ones.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

local function rgba(c) return {c.r, c.g, c.b, c.a} end

-- Hue, saturation and value, and hue, saturation and lightness, of colours
-- whose components are 0, 255 or a mixture whose share of 255 is plain.
local known = {
  {Color(255, 0, 0), {0, 1, 1}, {0, 1, 0.5}},
  {Color(0, 255, 0), {120, 1, 1}, {120, 1, 0.5}},
  {Color(0, 0, 255), {240, 1, 1}, {240, 1, 0.5}},
  {Color(255, 255, 0), {60, 1, 1}, {60, 1, 0.5}},
  {Color(255, 0, 255), {300, 1, 1}, {300, 1, 0.5}},
  {Color(0, 0, 0), {0, 0, 0}, {0, 0, 0}},
  {Color(255, 255, 255), {0, 0, 1}, {0, 0, 1}},
  -- 51 is 0.2 of 255: value 0.2 and lightness 0.2 for a grey.
  {Color(51, 51, 51), {0, 0, 0.2}, {0, 0, 0.2}},
  -- Orange: hue 60 * (51/255) / 1 = 12; lightness (1 + 0) / 2.
  {Color(255, 51, 0), {12, 1, 1}, {12, 1, 0.5}},
  -- Red at half strength over a grey of 0.2: spread 0.4, top 0.6.
  {Color(153, 51, 51), {0, 0.4 / 0.6, 0.6}, {0, 0.4 / (1 - math.abs(2 * 0.4 - 1)), 0.4}},
}
local conversions = {}
local function close(got, expected)
  for i = 1, 3 do
    if math.abs(got[i] - expected[i]) > 1e-9 then return false end
  end
  return true
end
for _, case in ipairs(known) do
  conversions[#conversions + 1] = {"ColorToHSV and ColorToHSL of " .. tostring(case[1]), function()
    local hsv, hsl = {ColorToHSV(case[1])}, {ColorToHSL(case[1])}
    return close(hsv, case[2]) and close(hsl, case[3]),
      table.concat(hsv, " ") .. " / " .. table.concat(hsl, " ")
  end, holds}
end
cases.run("Color: to hue, saturation and value or lightness", conversions)

cases.run("Color: from hue, saturation and value or lightness", {
  {"HSVToColor of the primaries", function()
    return rgba(HSVToColor(0, 1, 1)), rgba(HSVToColor(120, 1, 1)), rgba(HSVToColor(240, 1, 1))
  end, values({255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255})},
  {"the hue goes round", function() return rgba(HSVToColor(420, 1, 1)), rgba(HSVToColor(-120, 1, 1)) end,
    values({255, 255, 0, 255}, {0, 0, 255, 255})},
  {"components are rounded to whole numbers", function()
    -- 240 at half saturation: 0.5, 0.5, 1, and 127.5 rounds up.
    return rgba(HSVToColor(240, 0.5, 1)), rgba(HSVToColor(0, 0, 0.2))
  end, values({128, 128, 255, 255}, {51, 51, 51, 255})},
  {"HSLToColor", function()
    return rgba(HSLToColor(0, 1, 0.5)), rgba(HSLToColor(120, 1, 0.25)), rgba(HSLToColor(0, 0, 1))
  end, values({255, 0, 0, 255}, {0, 128, 0, 255}, {255, 255, 255, 255})},
  {"the colours are Colors", function()
    return IsColor(HSVToColor(0, 1, 1)), getmetatable(HSLToColor(0, 1, 1)) == FindMetaTable("Color")
  end, values(true, true)},
  {"HSV and HSL round trips over a grid of colours", function()
    for r = 0, 255, 17 do
      for g = 0, 255, 51 do
        for b = 0, 255, 15 do
          local c = Color(r, g, b)
          local viaHSV, viaHSL = HSVToColor(ColorToHSV(c)), HSLToColor(ColorToHSL(c))
          if viaHSV ~= c or viaHSL ~= c then
            return false, tostring(c) .. " came back as " .. tostring(viaHSV) .. " and " .. tostring(viaHSL)
          end
        end
      end
    end
    return true
  end, holds},
  {"ToHSV and ToHSL are the methods", function()
    return {Color(255, 51, 0):ToHSV()}, {Color(255, 0, 0):ToHSL()}
  end, values({12, 1, 1}, {0, 1, 0.5})},
})

cases.run("Color: the other methods and functions", {
  {"ToVector", function()
    local v = Color(255, 51, 0):ToVector()
    return isvector(v), v.x, v.y, v.z
  end, values(true, 1, 0.20000000298023224, 0)},
  {"Lerp gives a new colour, alpha too", function()
    local from = Color(0, 0, 0, 0)
    return rgba(from:Lerp(Color(255, 100, 50, 255), 0.5)), rgba(from)
  end, values({127.5, 50, 25, 127.5}, {0, 0, 0, 0})},
  {"Copy is a colour of its own", function()
    local c = Color(1, 2, 3, 4)
    local copy = c:Copy()
    copy.r = 9
    return rawequal(c, copy), c.r, IsColor(copy)
  end, values(false, 1, true)},
  {"SetUnpacked", function()
    local c = Color(1, 2, 3, 4)
    c:SetUnpacked(5, 6, 7, 8)
    return rgba(c)
  end, {5, 6, 7, 8}},
  {"ColorAlpha is a new colour with that alpha", function()
    local c = Color(1, 2, 3)
    local faded = ColorAlpha(c, 100)
    return rgba(faded), c.a, IsColor(faded)
  end, values({1, 2, 3, 100}, 255, true)},
  {"ColorRand: whole components from 0 to 255, alpha 255 unless asked", function()
    local alphas = {}
    for _ = 1, 200 do
      local c, d = ColorRand(), ColorRand(true)
      for _, n in ipairs({c.r, c.g, c.b, d.r, d.a}) do
        if n < 0 or n > 255 or n % 1 ~= 0 then return false, tostring(c) .. ", " .. tostring(d) end
      end
      if c.a ~= 255 then return false, tostring(c) end
      alphas[d.a] = true
    end
    return next(alphas, next(alphas)) ~= nil, "ColorRand(true) always gave the same alpha"
  end, holds},
})

cases.run("Color: wrong arguments", {
  {"ColorToHSV of a number", function() ColorToHSV(5) end,
    raises("bad argument #1 to 'ColorToHSV' (table expected, got number)")},
  {"ColorToHSL of nothing", function() ColorToHSL() end,
    raises("bad argument #1 to 'ColorToHSL' (table expected, got nil)")},
  {"HSVToColor of a colour's name", function() HSVToColor("red", 1, 1) end,
    raises("bad argument #1 to 'HSVToColor' (number expected, got string)")},
  {"HSLToColor without lightness", function() HSLToColor(0, 1) end,
    raises("bad argument #3 to 'HSLToColor' (number expected, got nil)")},
  {"numeric text is a number", function() return rgba(HSVToColor("0", "1", "1")) end, {255, 0, 0, 255}},
})

cases.finish()
