-- A frame's work for bench/frames: HOOKS Tick hooks that do nothing,
-- WAITING timers far in the future, DUE timers that run every frame, then
-- FRAMES frames and the server closes.
local hooks, waiting, due, frames = tonumber(arg[1]), tonumber(arg[2]), tonumber(arg[3]), tonumber(arg[4])
local function nothing() end
for i = 1, hooks do hook.Add("Tick", "bench" .. i, nothing) end
for i = 1, waiting do timer.Create("waiting" .. i, 1e6 + i, 1, nothing) end
for i = 1, due do timer.Create("due" .. i, 0, 0, nothing) end
timer.Create("end", 0, 0, function()
  if engine.TickCount() >= frames then engine.CloseServer() end
end)
-- Garbage of the set-up is not counted against the frames.
collectgarbage()
