-- minitest's runner, in either realm. Every file under lua/tests/PROJECT/
-- returns a group: {groupName, beforeEach, cases = {{name, func, async,
-- timeout}}}; a file named cl_*.lua runs on the client, sh_*.lua in both
-- realms, any other on the server. The cases run one after another:
-- func(state) for a plain case; func(state, done, fail) for an async one,
-- which passes when done() is called before its timeout. Each result is
-- printed as it comes; finished(results, failures) gets them all.
local minitest = {}

function minitest.realmOf(name)
  if name:sub(1, 3) == "cl_" then return "client" end
  if name:sub(1, 3) == "sh_" then return "shared" end
  return "server"
end

-- The test files of this realm, by their names along LUA.
function minitest.files(realm)
  local found = {}
  local _, projects = file.Find("tests/*", "LUA")
  for _, project in ipairs(projects) do
    for _, name in ipairs(file.Find("tests/" .. project .. "/*.lua", "LUA")) do
      local its = minitest.realmOf(name)
      if its == realm or its == "shared" then found[#found + 1] = "tests/" .. project .. "/" .. name end
    end
  end
  return found
end

function minitest.run(realm, finished)
  local queue, results, failures = {}, {}, 0
  for _, name in ipairs(minitest.files(realm)) do
    local group = include(name)
    if istable(group) then
      for _, case in ipairs(group.cases or {}) do queue[#queue + 1] = {group = group, case = case} end
    end
  end

  local function record(item, passed, reason)
    local result = {group = item.group.groupName, name = item.case.name, passed = passed,
      reason = reason and tostring(reason), realm = realm}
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
    finished(results, failures)
  end

  runNext()
end

return minitest
