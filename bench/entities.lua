-- Times of a frame with entities that think and entities that do not, of
-- the ents library over 10,000 entities, and memory across making and
-- removing them, for bench/entities. Each figure is the median of
-- REPEATS runs (default 15), in microseconds a call; a frame is run by
-- calling the world's own, without its pace.
local world = debug.getregistry()["vesk.world"]
local repeats = tonumber(arg[1]) or 15
local count = 10000

local function median(list)
  table.sort(list)
  return list[math.ceil(#list / 2)]
end

-- Microseconds a call of func, run often enough to take about 20 ms.
local function time(func)
  local runs = 1
  while true do
    local start = SysTime()
    for _ = 1, runs do func() end
    local took = SysTime() - start
    if took >= 0.02 then return took / runs * 1e6 end
    runs = runs * 2
  end
end

local function measure(name, func)
  local samples = {}
  for i = 1, repeats do samples[i] = time(func) end
  print(("| %s | %.1f |"):format(name, median(samples)))
end

local function clear()
  for _, e in ents.Iterator() do
    if e:EntIndex() ~= 0 and not e:IsMarkedForDeletion() then e:Remove() end
  end
  world.deleteRemovedEntities()
end

-- A frame (the world's own, unpaced) with thinking entities whose Think
-- does nothing and idle ones with no Think.
scripted_ents.Register({Type = "anim", Think = function() end}, "bench_thinker")
scripted_ents.Register({Type = "anim"}, "bench_idle")
print("| entities thinking | entities without Think | microseconds a frame |")
print("|---:|---:|---:|")
for _, case in ipairs({{0, 0}, {0, 10000}, {1000, 0}, {1000, 10000}, {10000, 0}, {10000, 10000}}) do
  for _ = 1, case[1] do ents.Create("bench_thinker"):Spawn() end
  for _ = 1, case[2] do ents.Create("bench_idle"):Spawn() end
  collectgarbage()
  local samples = {}
  for i = 1, repeats do samples[i] = time(world.frame) end
  print(("| %d | %d | %.1f |"):format(case[1], case[2], median(samples)))
  clear()
end
print()

print("| over 10,000 entities | microseconds a call |")
print("|---|---:|")
for i = 1, count do ents.Create(i % 2 == 0 and "prop_physics" or "prop_dynamic") end
for i = 1, 10 do ents.Create("rare_thing") end
measure("`ents.FindByClass(\"prop_physics\")`, 5,000 found", function() ents.FindByClass("prop_physics") end)
measure("`ents.FindByClass(\"prop_*\")`, 10,000 found", function() ents.FindByClass("prop_*") end)
measure("`ents.FindByClass(\"rare_thing\")`, 10 found", function() ents.FindByClass("rare_thing") end)
measure("`for _, e in ents.Iterator()`, the whole loop", function()
  for _, e in ents.Iterator() do local _ = e end
end)
measure("`ents.GetAll()`", function() ents.GetAll() end)
clear()

-- Making 10,000 entities and removing them, to the end of the frame, again
-- and again: the memory in use after a full collection, at each round.
print()
print("| round | microseconds to make, spawn and remove 10,000 | memory in use after, KB |")
print("|---:|---:|---:|")
for round = 1, 40 do
  local start = SysTime()
  for _ = 1, count do
    local e = ents.Create("prop_physics")
    e:Spawn()
    e:SetPos(Vector(1, 2, 3))
    e.field = true
  end
  clear()
  local took = (SysTime() - start) * 1e6
  collectgarbage()
  collectgarbage()
  if round <= 3 or round % 10 == 0 then
    print(("| %d | %.0f | %.0f |"):format(round, took, collectgarbage("count")))
  end
end
