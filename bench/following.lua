-- The server's entities followed by the client: ENTITIES entities with two
-- networked variables each, CHANGED of them moved a tick; after TICKS ticks
-- the processor time of a server tick, its state sent to the client or not.
if CLIENT then return end
local count = CreateConVar("bench_entities", "1000"):GetInt()
local changed = CreateConVar("bench_changed", "10"):GetInt()
local ticks = CreateConVar("bench_ticks", "200"):GetInt()
local list = {}
hook.Add("Initialize", "bench", function()
  for i = 1, count do
    local ent = ents.Create("prop_physics")
    ent:SetNWString("owner", "bench")
    ent:SetNW2Int("n", i)
    ent:Spawn()
    list[i] = ent
  end
end)
local tick, started = 0, nil
hook.Add("Tick", "bench", function()
  tick = tick + 1
  if tick == 2 then started = os.clock() end
  for i = 1, changed do
    local ent = list[(tick * changed + i) % count + 1]
    ent:SetPos(Vector(tick, i, 0))
  end
  if tick == ticks + 1 then
    print(("  %d entities, %d moved a tick: %.1f µs a server tick"):format(count, changed,
      (os.clock() - started) / ticks * 1e6))
    engine.CloseServer()
  end
end)
