-- The timer library, coroutine.wait and the frame loop, from a script:
-- every case starts at once, logs what its timers do with the frame (tick)
-- they ran on, and is checked when the loop has ended, which it does once no
-- timer is left.
local frame_cases = require("frame_cases")
local tick = 1 / 66  -- engine.TickInterval(): delays of whole ticks are exact

local function at() return engine.TickCount() end

local cases = {
  {"Simple(0) runs on the next frame, never at once", "ran@1", function(log, id)
    timer.Simple(0, function() log("ran@" .. at()) end)
  end},
  {"a delay runs on the first frame at or after it", "ran@3", function(log, id)
    timer.Simple(3 * tick, function() log("ran@" .. at()) end)
  end},
  {"repetitions, then the timer no longer exists", "1 2 3 gone@4", function(log, id)
    timer.Create(id, 0, 3, function() log(at()) end)
    timer.Simple(4 * tick, function() log((timer.Exists(id) and "there@" or "gone@") .. at()) end)
  end},
  {"RepsLeft counts down; 0 repetitions run without end", "2 1 left0 endless", function(log, id)
    timer.Create(id, 0, 3, function() if timer.Exists(id) then log(timer.RepsLeft(id)) end end)
    timer.Simple(4 * tick, function() log("left" .. tostring(timer.RepsLeft(id) or 0)) end)
    timer.Create(id .. "e", 0, 0, function()
      if at() == 5 then log(timer.RepsLeft(id .. "e") == 0 and "endless" or "ends") timer.Remove(id .. "e") end
    end)
  end},
  {"creating an identifier again replaces the timer", "second@2", function(log, id)
    timer.Create(id, tick, 1, function() log("first@" .. at()) end)
    timer.Create(id, 2 * tick, 1, function() log("second@" .. at()) end)
  end},
  {"a timer removed from inside runs no more", "1 2", function(log, id)
    timer.Create(id, 0, 0, function() log(at()) if at() == 2 then timer.Remove(id) end end)
  end},
  {"a timer that removes a later one due in the same frame", "a@2", function(log, id)
    timer.Create(id .. "a", 2 * tick, 1, function() log("a@" .. at()) timer.Remove(id .. "b") end)
    timer.Create(id .. "b", 2 * tick, 1, function() log("b@" .. at()) end)
  end},
  {"a timer made by a timer with no delay waits for the next frame", "outer@1 inner@2", function(log, id)
    timer.Simple(0, function()
      log("outer@" .. at())
      timer.Simple(0, function() log("inner@" .. at()) end)
    end)
  end},
  {"a repeating timer with no delay runs once a frame", "1 2 3", function(log, id)
    timer.Create(id, 0, 3, function() log(at()) end)
  end},
  {"Pause keeps the time left, UnPause goes on with it", "paused true resumed ran@7", function(log, id)
    timer.Create(id, 3 * tick, 1, function() log("ran@" .. at()) end)
    timer.Simple(tick, function()
      log("paused " .. tostring(timer.Pause(id)))
      timer.Simple(4 * tick, function() log("resumed") timer.UnPause(id) end)
    end)
  end},
  {"Stop rewinds, Start runs the whole delay again", "stopped start ran@5", function(log, id)
    timer.Create(id, 2 * tick, 1, function() log("ran@" .. at()) end)
    timer.Simple(tick, function() timer.Stop(id) log("stopped") end)
    timer.Simple(3 * tick, function() log("start") timer.Start(id) end)
  end},
  {"Toggle pauses and runs again", "false true ran@4", function(log, id)
    timer.Create(id, 2 * tick, 1, function() log("ran@" .. at()) end)
    timer.Simple(tick, function() log(tostring(timer.Toggle(id))) end)
    timer.Simple(3 * tick, function() log(tostring(timer.Toggle(id))) end)
  end},
  {"Adjust sets a new delay from now", "true ran@5", function(log, id)
    timer.Create(id, tick, 1, function() log("ran@" .. at()) end)
    log(tostring(timer.Adjust(id, 5 * tick)))
  end},
  {"TimeLeft, and the answers for a timer that is not there", "left 2 paused -2 nil nil false false", function(log, id)
    timer.Create(id, 2 * tick, 1, function() end)
    log("left " .. math.floor(timer.TimeLeft(id) / tick + 0.5))
    timer.Pause(id)
    log("paused " .. math.floor(timer.TimeLeft(id) / tick - 0.5 + 1))
    timer.Remove(id)
    log(tostring(timer.TimeLeft(id)), tostring(timer.RepsLeft(id)), tostring(timer.Adjust(id, 1)),
      tostring(timer.Start(id)))
  end},
  {"CurTime advances a tick per frame", "true true", function(log, id)
    timer.Simple(6 * tick, function()
      log(tostring(CurTime() == 6 * tick), tostring(FrameTime() == engine.TickInterval()))
    end)
  end},
  {"many timers run by due time, those due together in the order scheduled", "in order", function(log, id)
    local expected, got, order = {}, {}, 0
    local function add(i, ticks)
      order = order + 1
      expected[i] = {ticks = ticks, order = order, i = i}
    end
    for i = 1, 200 do
      local ticks = (i * 7) % 13 + 1
      timer.Create(id .. i, ticks * tick, 1, function() got[#got + 1] = i end)
      add(i, ticks)
    end
    -- Out of the middle of the heap, and moved within it.
    for i = 5, 200, 5 do timer.Remove(id .. i) expected[i] = nil end
    for i = 3, 200, 9 do
      if timer.Adjust(id .. i, 20 * tick) then add(i, 20) end
    end
    local list = {}
    for _, e in pairs(expected) do list[#list + 1] = e end
    table.sort(list, function(a, b)
      if a.ticks ~= b.ticks then return a.ticks < b.ticks end
      return a.order < b.order
    end)
    timer.Simple(30 * tick, function()
      local wanted = {}
      for k, e in ipairs(list) do wanted[k] = e.i end
      local a, b = table.concat(wanted, ","), table.concat(got, ",")
      log(a == b and "in order" or ("expected " .. a .. " got " .. b))
    end)
  end},
  {"coroutine.wait(0) returns on the next frame; a resume before then yields again",
   "suspended@0 suspended@0 done@1", function(log)
    local co = coroutine.create(function() coroutine.wait(0) log("done@" .. at()) end)
    for _ = 1, 2 do
      coroutine.resume(co)
      log(coroutine.status(co) .. "@" .. at())
    end
    timer.Simple(0, function() coroutine.resume(co) end)
  end},
  {"coroutine.wait, resumed every frame, returns once game time has advanced that much",
   "text@2 3 ticks@3 0.05s@4", function(log, id)
    local function waiter(seconds, what)
      local co = coroutine.create(function() coroutine.wait(seconds) log(what .. "@" .. at()) end)
      coroutine.resume(co)
      timer.Create(id .. what, 0, 0, function()
        coroutine.resume(co)
        if coroutine.status(co) == "dead" then timer.Remove(id .. what) end
      end)
    end
    waiter(3 * tick, "3 ticks")
    waiter(0.05, "0.05s")
    waiter(tostring(2 * tick), "text")
  end},
  {"bad arguments are errors", "delay function", function(log, id)
    local _, a = pcall(timer.Simple, "x", print)
    local _, b = pcall(timer.Create, id, 1, 1, 42)
    log(a:match("number expected") and "delay" or a, b:match("function expected") and "function" or b)
  end},
}

frame_cases.check(cases, frame_cases.start(cases, "case"), "timer")
