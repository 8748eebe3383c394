-- A frame's work for bench/entities: THINKING scripted entities whose Think
-- does nothing, IDLE scripted entities with no Think, then FRAMES frames
-- and the server closes.
local thinking, idle, frames = tonumber(arg[1]), tonumber(arg[2]), tonumber(arg[3])
scripted_ents.Register({Type = "anim", Think = function() end}, "bench_thinker")
scripted_ents.Register({Type = "anim"}, "bench_idle")
for _ = 1, thinking do ents.Create("bench_thinker"):Spawn() end
for _ = 1, idle do ents.Create("bench_idle"):Spawn() end
timer.Create("end", 0, 0, function()
  if engine.TickCount() >= frames then engine.CloseServer() end
end)
-- Garbage of the set-up is not counted against the frames.
collectgarbage()
