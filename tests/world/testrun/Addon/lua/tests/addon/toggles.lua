-- Cases of their own outcome, each turned on by its setting.
local cases = {}
local function on(name) return GetConVar("addon_" .. name):GetBool() end

if on("fail") then
  cases[#cases + 1] = {name = "fails", func = function()
    error("expected 1, got 2\n::warning::not a command", 0)
  end}
end
if on("quit") then
  -- The server closes with the case still running: the runner never finishes.
  cases[#cases + 1] = {name = "quits", async = true, func = function()
    RunConsoleCommand("quit")
  end}
end
if on("hang") then
  cases[#cases + 1] = {name = "never done", async = true, timeout = 600, func = function() end}
end
if on("wait") then
  -- A timer, and coroutine.wait in a coroutine resumed every frame.
  cases[#cases + 1] = {name = "waits a minute of game time", async = true, timeout = 90,
   func = function(_, done, fail)
    local game, real = CurTime(), SysTime()
    local waiting = coroutine.create(function() coroutine.wait(60) end)
    hook.Add("Think", "addon_wait", function() coroutine.resume(waiting) end)
    timer.Simple(60, function()
      hook.Remove("Think", "addon_wait")
      local waited = CurTime() - game
      if waited < 60 then return fail("waited " .. waited .. " s of game time") end
      if coroutine.status(waiting) ~= "dead" then return fail("coroutine.wait(60) still waits") end
      if SysTime() - real >= waited then return fail("real time followed game time") end
      done()
    end)
  end}
end
return {groupName = "toggles", cases = cases}
