-- minitest: a test framework in the shape game projects use. Every file
-- under lua/tests/PROJECT/ returns a group: {groupName, beforeEach, cases =
-- {{name, func, async, timeout}}}. On the first Tick it runs them all, one
-- case after another: func(state) for a plain case; func(state, done, fail)
-- for an async one, which passes when done() is called before its timeout.
-- Each result is printed as it comes, all of them go into
-- data/minitest/results.json, and the server closes when the last is done.
local groups, queue, results = {}, {}, {}
local failures = 0

local function loadGroups()
  local _, projects = file.Find("tests/*", "LUA")
  for _, project in ipairs(projects) do
    local files = file.Find("tests/" .. project .. "/*.lua", "LUA")
    for _, name in ipairs(files) do
      local group = include("tests/" .. project .. "/" .. name)
      if istable(group) then
        groups[#groups + 1] = group
        for _, case in ipairs(group.cases or {}) do queue[#queue + 1] = {group = group, case = case} end
      end
    end
  end
end

local function record(item, passed, reason)
  local result = {group = item.group.groupName, name = item.case.name, passed = passed, reason = reason}
  results[#results + 1] = result
  if passed then
    MsgC(Color(0, 255, 0), "PASS ", Color(255, 255, 255), result.group, " / ", result.name, "\n")
  else
    failures = failures + 1
    MsgC(Color(255, 0, 0), "FAIL ", Color(255, 255, 255), result.group, " / ", result.name, ": ",
      tostring(reason), "\n")
  end
end

local runNext

local function finish()
  file.CreateDir("minitest")
  file.Write("minitest/results.json", util.TableToJSON(results, true))
  MsgN(("minitest: %d passed, %d failed"):format(#results - failures, failures))
  if failures > 0 then ErrorNoHalt(("minitest: %d cases failed\n"):format(failures)) end
  engine.CloseServer()
end

local function runAsync(item, state)
  local settled = false
  local function settle(passed, reason)
    if settled then return end
    settled = true
    timer.Remove("minitest_timeout")
    record(item, passed, reason)
    timer.Simple(0, runNext)
  end
  timer.Create("minitest_timeout", item.case.timeout or 5, 1, function()
    settle(false, "timed out")
  end)
  local ok, err = pcall(item.case.func, state, function() settle(true) end,
    function(reason) settle(false, reason or "failed") end)
  if not ok then settle(false, err) end
end

function runNext()
  while #queue > 0 do
    local item = table.remove(queue, 1)
    local state = {}
    if item.group.beforeEach then item.group.beforeEach(state) end
    if item.case.async then
      runAsync(item, state)
      return
    end
    local ok, err = pcall(item.case.func, state)
    record(item, ok, err)
  end
  finish()
end

hook.Add("Tick", "minitest", function()
  hook.Remove("Tick", "minitest")
  loadGroups()
  runNext()
end)
