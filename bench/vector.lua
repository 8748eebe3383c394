-- The work for bench/vectors: N times one operation on Vectors or Angles,
-- or the same arithmetic on plain tables {x, y, z}. The values are the
-- loop's locals, as in a script's hot loop, but in the cases "on
-- upvalues"; the cases over 64 values take one after another, so that
-- nothing of one call is the same as in the one before.
--
-- usage: luahost bench/vector.lua CASE N
local case, n = arg[1], tonumber(arg[2])
local sqrt, cos, sin, rad = math.sqrt, math.cos, math.sin, math.rad

local function many(make)
  local list = {}
  for i = 1, 64 do list[i] = make(i) end
  return list
end

local upvalueVector, upvalueOther = Vector(1, 2, 3), Vector(0.5, 0.25, 0.125)
local upvalueTable, upvalueTableOther = {x = 1, y = 2, z = 3}, {x = 0.5, y = 0.25, z = 0.125}
local last, sum

local cases = {
  ["table field"] = function()
    local t = {x = 1, y = 2, z = 3}
    for _ = 1, n do t.x = t.x + 1 end
  end,
  ["vector field"] = function()
    local v = Vector(1, 2, 3)
    for _ = 1, n do v.x = v.x + 1 end
  end,
  ["table update"] = function()
    local t, u = {x = 1, y = 2, z = 3}, {x = 0.5, y = 0.25, z = 0.125}
    for _ = 1, n do t.x, t.y, t.z = t.x + u.x, t.y + u.y, t.z + u.z end
  end,
  ["vector Add"] = function()
    local v, w = Vector(1, 2, 3), Vector(0.5, 0.25, 0.125)
    for _ = 1, n do v:Add(w) end
  end,
  ["angle Add"] = function()
    local a, b = Angle(1, 2, 3), Angle(0.5, 0.25, 0.125)
    for _ = 1, n do a:Add(b) end
  end,
  ["tables update"] = function()
    local ts, u = many(function(i) return {x = i, y = 2, z = 3} end), {x = 0.5, y = 0.25, z = 0.125}
    for i = 1, n do
      local t = ts[i % 64 + 1]
      t.x, t.y, t.z = t.x + u.x, t.y + u.y, t.z + u.z
    end
  end,
  ["vectors Add"] = function()
    local vs, w = many(function(i) return Vector(i, 2, 3) end), Vector(0.5, 0.25, 0.125)
    for i = 1, n do vs[i % 64 + 1]:Add(w) end
  end,
  -- By -1, so that the values neither grow nor dwindle to nothing.
  ["table scale"] = function()
    local t = {x = 1, y = 2, z = 3}
    for _ = 1, n do t.x, t.y, t.z = t.x * -1, t.y * -1, t.z * -1 end
  end,
  ["vector Mul"] = function()
    local v = Vector(1, 2, 3)
    for _ = 1, n do v:Mul(-1) end
  end,
  ["tables dot"] = function()
    local ts, u, s = many(function(i) return {x = i, y = 2, z = 3} end), {x = 0.5, y = 0.25, z = 0.125}, 0
    for i = 1, n do
      local t = ts[i % 64 + 1]
      s = s + (t.x * u.x + t.y * u.y + t.z * u.z)
    end
    sum = s
  end,
  ["vectors Dot"] = function()
    local vs, w, s = many(function(i) return Vector(i, 2, 3) end), Vector(0.5, 0.25, 0.125), 0
    for i = 1, n do s = s + vs[i % 64 + 1]:Dot(w) end
    sum = s
  end,
  ["tables length"] = function()
    local ts, s = many(function(i) return {x = i, y = 2, z = 3} end), 0
    for i = 1, n do
      local t = ts[i % 64 + 1]
      s = s + sqrt(t.x * t.x + t.y * t.y + t.z * t.z)
    end
    sum = s
  end,
  ["vectors Length"] = function()
    local vs, s = many(function(i) return Vector(i, 2, 3) end), 0
    for i = 1, n do s = s + vs[i % 64 + 1]:Length() end
    sum = s
  end,
  ["tables equal"] = function()
    local ts, u, s = many(function(i) return {x = i, y = 2, z = 3} end), {x = 5, y = 2, z = 3}, 0
    for i = 1, n do
      local t = ts[i % 64 + 1]
      if t.x == u.x and t.y == u.y and t.z == u.z then s = s + 1 end
    end
    sum = s
  end,
  ["vectors =="] = function()
    local vs, w, s = many(function(i) return Vector(i, 2, 3) end), Vector(5, 2, 3), 0
    for i = 1, n do if vs[i % 64 + 1] == w then s = s + 1 end end
    sum = s
  end,
  ["table new"] = function()
    for i = 1, n do last = {x = i, y = 2, z = 3} end
  end,
  ["vector new"] = function()
    for i = 1, n do last = Vector(i, 2, 3) end
  end,
  ["table sum"] = function()
    local t, u = {x = 1, y = 2, z = 3}, {x = 0.5, y = 0.25, z = 0.125}
    for _ = 1, n do last = {x = t.x + u.x, y = t.y + u.y, z = t.z + u.z} end
  end,
  ["vector +"] = function()
    local v, w = Vector(1, 2, 3), Vector(0.5, 0.25, 0.125)
    for _ = 1, n do last = v + w end
  end,
  ["table forward"] = function()
    local a = {p = 10, y = 20, r = 30}
    for _ = 1, n do
      local p, y = rad(a.p), rad(a.y)
      last = {x = cos(p) * cos(y), y = cos(p) * sin(y), z = -sin(p)}
    end
  end,
  ["angle Forward"] = function()
    local a = Angle(10, 20, 30)
    for _ = 1, n do last = a:Forward() end
  end,
  -- A native function's call, for what a native method would cost: the
  -- trace compiler cannot follow it.
  ["isvector"] = function()
    local v, s = Vector(1, 2, 3), 0
    for _ = 1, n do if isvector(v) then s = s + 1 end end
    sum = s
  end,
  ["table update, on upvalues"] = function()
    for _ = 1, n do
      upvalueTable.x, upvalueTable.y, upvalueTable.z = upvalueTable.x + upvalueTableOther.x,
        upvalueTable.y + upvalueTableOther.y, upvalueTable.z + upvalueTableOther.z
    end
  end,
  ["vector Add, on upvalues"] = function()
    for _ = 1, n do upvalueVector:Add(upvalueOther) end
  end,
  ["empty loop"] = function()
    for _ = 1, n do end
  end,
}

local run = cases[case]
if run == nil then
  error("bench/vector.lua: no case '" .. tostring(case) .. "'", 0)
end
-- Garbage of the set-up is not counted against the operations.
collectgarbage()
run()
-- Keeps the results alive, so that no loop is left out for giving nothing.
if sum == -1 or last == 0 then print(sum, last) end
