-- bench/messages: both realms run this file (autorun/ reaches the client).
local per = GetConVarNumber("bench_per")
local ticks = GetConVarNumber("bench_ticks")
local payload = string.rep("x", 100)

if SERVER then
  CreateConVar("bench_per", "1000")
  CreateConVar("bench_ticks", "200")
  per, ticks = GetConVarNumber("bench_per"), GetConVarNumber("bench_ticks")
  util.AddNetworkString("bench")
  local sent, back, tick, started, clock
  net.Receive("bench", function()
    back = back + 1
  end)
  hook.Add("PlayerSpawn", "bench", function()
    sent, back, tick = 0, 0, 0
    started, clock = SysTime(), os.clock()
    hook.Add("Tick", "bench", function()
      tick = tick + 1
      if tick > ticks then
        local seconds, busy = SysTime() - started, os.clock() - clock
        print(("  server to client %.0f a second, back %.0f a second"):format(sent / seconds,
          back / seconds))
        print(("  %.2f microseconds of processor time a round trip, over %.2f s"):format(
          busy / back * 1e6, seconds))
        hook.Remove("Tick", "bench")
        engine.CloseServer()
        return
      end
      for _ = 1, per do
        net.Start("bench")
        net.WriteData(payload, 100)
        net.Broadcast()
      end
      sent = sent + per
    end)
  end)
else
  net.Receive("bench", function()
    local data = net.ReadData(100)
    net.Start("bench")
    net.WriteData(data, 100)
    net.SendToServer()
  end)
end
