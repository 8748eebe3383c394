-- The game's addition to the coroutine library: coroutine.wait.
local CurTime, yield = CurTime, coroutine.yield

-- Yields until game time has advanced by seconds, and by a frame at least:
-- each resume before then yields again. Game time is ticks over the tick
-- rate, which a wait of whole ticks can miss by a rounding error; hence the
-- margin.
function coroutine.wait(seconds)
  local start = CurTime()
  local due = start + seconds - 1e-9
  while true do
    yield()
    local now = CurTime()
    if now > start and now >= due then return end
  end
end
