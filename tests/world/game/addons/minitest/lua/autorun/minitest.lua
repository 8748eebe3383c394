-- minitest: a test framework in the shape game projects use. Every file
-- under lua/tests/PROJECT/ returns a group: {groupName, beforeEach, cases =
-- {{name, func, async, timeout, skip}}}. On the first Tick it runs them all,
-- one case after another: func(state) for a plain case; func(state, done,
-- fail) for an async one, which passes when done() is called before its
-- timeout (seconds of game time). Each result is printed as it comes, all of
-- them go into data/minitest/results.json, and the server closes when the
-- last is done.
--
-- It announces what happens through hooks any addon can add to, as the
-- game's test frameworks do:
--   GLuaTest_StartedTestRun(groups)
--   GLuaTest_LogTestResult(result)   result: {success, skipped, case, testGroup,
--                                    errInfo = {reason, sourceFile, lineNumber}}
--   GLuaTest_LoggedTestFailure(errInfo)  after a failure is printed, also for
--                                    a file that did not load (no result)
--   GLuaTest_Finished(groups, results, duration)
-- and takes the settings gluatest_server_enable and gluatest_client_enable
-- (run in that realm; 1 by default) and gluatest_selftest_enable (its own
-- cases, lua/minitest/selftest.lua, too; 0 by default).
--
-- The server runs the files not named cl_*.lua; with a client connected, the
-- client runs those named cl_*.lua and sh_*.lua once the server's are done,
-- its hooks announcing that its run started and finished; then the server
-- closes. Its results and failures are sent back and announced by the
-- server's hooks, its group named "[client] NAME", unless
-- minitest_client_forward is 0: then the client's hooks announce them and
-- the server's announce its own run finished before the client's starts.
local serverEnable = CreateConVar("gluatest_server_enable", "1", FCVAR_REPLICATED)
local clientEnable = CreateConVar("gluatest_client_enable", "1", FCVAR_REPLICATED)
if SERVER then
  util.AddNetworkString("minitest_client")
  util.AddNetworkString("minitest_result")
end
local selftestEnable = CreateConVar("gluatest_selftest_enable", "0")
local clientForward = CreateConVar("minitest_client_forward", "1", FCVAR_REPLICATED)

-- On the client: whether the server announces its results.
local function forwarding() return CLIENT and clientForward:GetBool() end

local groups, queue, results = {}, {}, {}
local passed, failures = 0, 0  -- failures: the failed cases and the files that did not load
local startedAt

-- A file along LUA by its name under the game folder: lua/ first, then each
-- addon's lua/ in name order, as the search path merges them.
local function gamePath(name)
  if file.Exists("lua/" .. name, "MOD") then return "lua/" .. name end
  local _, addons = file.Find("addons/*", "MOD")
  for _, addon in ipairs(addons) do
    local path = "addons/" .. addon .. "/lua/" .. name
    if file.Exists(path, "MOD") then return path end
  end
end

-- The line an error message names in file (its chunk name's file), if it
-- names that file; a long name is shortened at the front ("...").
local function lineIn(message, path)
  local where, line = tostring(message):match("^(.-):(%d+): ")
  if where == nil then return nil end
  where = where:gsub("^%.%.%.", "")
  if path:sub(-#where) == where then return tonumber(line) end
end

local function reasonOf(message)
  local text = tostring(message)
  return text:match("^.-:%d+: (.*)$") or text
end

-- On the client: what the server announces for it (kind "result" or
-- "failure"), a message each.
local function forward(kind, info, result)
  net.Start("minitest_result")
  net.WriteString(kind)
  net.WriteTable({info = info, group = result and result.testGroup.groupName, name = result and
    result.case.name, success = result and result.success, skipped = result and result.skipped})
  net.SendToServer()
end

-- loose: a failure of no result (a file that did not load), which the
-- client sends on its own.
local function logFailure(info, loose)
  if forwarding() and loose then forward("failure", info) end
  MsgC(Color(255, 0, 0), "FAIL ", Color(255, 255, 255), info.sourceFile or "?", ":",
    tostring(info.lineNumber or "?"), ": ", info.reason, "\n")
  if not forwarding() then hook.Run("GLuaTest_LoggedTestFailure", info) end
end

local function loadGroup(name)
  local path = gamePath(name)
  local func, err = CompileString(file.Read(name, "LUA") or "", path, false)
  local ok, group = false, err
  if type(func) == "function" then ok, group = pcall(func) end
  if ok and istable(group) then
    group.source = "@" .. path
    return group
  end
  failures = failures + 1
  local info = {reason = ok and "the file returned no group" or reasonOf(group), sourceFile = path,
    lineNumber = not ok and lineIn(group, path) or nil}
  logFailure(info, true)
end

local function loadGroups()
  local _, projects = file.Find("tests/*", "LUA")
  local names = {}
  for _, project in ipairs(projects) do
    for _, name in ipairs((file.Find("tests/" .. project .. "/*.lua", "LUA"))) do
      local client, shared = name:match("^cl_") ~= nil, name:match("^sh_") ~= nil
      if SERVER and (client or shared) then AddCSLuaFile("tests/" .. project .. "/" .. name) end
      if (SERVER and not client) or (CLIENT and (client or shared)) then
        names[#names + 1] = "tests/" .. project .. "/" .. name
      end
    end
  end
  if SERVER and selftestEnable:GetBool() then names[#names + 1] = "minitest/selftest.lua" end
  for _, name in ipairs(names) do
    local group = loadGroup(name)
    if group then
      groups[#groups + 1] = group
      for _, case in ipairs(group.cases or {}) do queue[#queue + 1] = {group = group, case = case} end
    end
  end
end

-- Where in the group's file a failure happened: the line the message names
-- there, else the innermost frame of the file on the stack, else the case's
-- own first line.
local function errInfoOf(item, message, level)
  local path = item.group.source:sub(2)
  local line = lineIn(message, path)
  for depth = level or 3, 40 do
    if line then break end
    local frame = debug.getinfo(depth, "Sl")
    if frame == nil then break end
    if frame.source == item.group.source then line = frame.currentline end
  end
  line = line or debug.getinfo(item.case.func, "S").linedefined
  return {reason = reasonOf(message), sourceFile = path, lineNumber = line}
end

local function record(item, outcome, info)
  local result = {case = item.case, testGroup = item.group, success = outcome == "passed",
    skipped = outcome == "skipped" or nil, errInfo = info}
  results[#results + 1] = result
  local label = item.group.groupName .. " / " .. item.case.name
  if outcome == "passed" then
    passed = passed + 1
    MsgC(Color(0, 255, 0), "PASS ", Color(255, 255, 255), label, "\n")
  elseif outcome == "skipped" then
    MsgC(Color(255, 255, 0), "SKIP ", Color(255, 255, 255), label, "\n")
  end
  if forwarding() then
    forward("result", info, result)
  else
    hook.Run("GLuaTest_LogTestResult", result)
  end
  if outcome == "failed" then
    failures = failures + 1
    MsgC(Color(255, 0, 0), "FAIL ", Color(255, 255, 255), label, ": ", info.reason, "\n")
    logFailure(info)
  end
end

local runNext

local function finish()
  file.CreateDir("minitest")
  local kept = {}
  for i, result in ipairs(results) do
    kept[i] = {group = result.testGroup.groupName, name = result.case.name, passed = result.success,
      reason = result.errInfo and result.errInfo.reason}
  end
  file.Write("minitest/results.json", util.TableToJSON(kept, true))
  MsgN(("minitest: %d passed, %d failed"):format(passed, failures))
  if failures > 0 then ErrorNoHalt(("minitest: %d cases failed\n"):format(failures)) end
  if CLIENT then
    hook.Run("GLuaTest_Finished", groups, results, SysTime() - startedAt)
    forward("finished")
    return
  end
  if clientEnable:GetBool() and player ~= nil and #player.GetHumans() > 0 then
    if not clientForward:GetBool() then
      hook.Run("GLuaTest_Finished", groups, results, SysTime() - startedAt)
    end
    net.Start("minitest_client")
    net.Broadcast()
    return
  end
  hook.Run("GLuaTest_Finished", groups, results, SysTime() - startedAt)
  engine.CloseServer()
end

-- The server's side of the client's run: each of its results and failures
-- announced here, the run finished with its last.
if SERVER then
  net.Receive("minitest_result", function()
    local kind, sent = net.ReadString(), net.ReadTable()
    if kind == "failure" then
      hook.Run("GLuaTest_LoggedTestFailure", sent.info)
    elseif kind == "result" then
      local group = {groupName = "[client] " .. tostring(sent.group)}
      local result = {case = {name = sent.name}, testGroup = group, success = sent.success == true,
        skipped = sent.skipped, errInfo = sent.info}
      results[#results + 1] = result
      hook.Run("GLuaTest_LogTestResult", result)
      if not result.success and not result.skipped then
        hook.Run("GLuaTest_LoggedTestFailure", result.errInfo)
      end
    elseif kind == "finished" then
      if clientForward:GetBool() then
        hook.Run("GLuaTest_Finished", groups, results, SysTime() - startedAt)
      end
      engine.CloseServer()
    end
  end)
else
  net.Receive("minitest_client", function()
    if not clientEnable:GetBool() then return forward("finished") end
    startedAt = SysTime()
    loadGroups()
    hook.Run("GLuaTest_StartedTestRun", groups)
    runNext()
  end)
end

local function runAsync(item, state)
  local settled = false
  local function settle(outcome, info)
    if settled then return end
    settled = true
    timer.Remove("minitest_timeout")
    record(item, outcome, info)
    timer.Simple(0, runNext)
  end
  timer.Create("minitest_timeout", item.case.timeout or 5, 1, function()
    settle("failed", {reason = "timed out", sourceFile = item.group.source:sub(2),
      lineNumber = debug.getinfo(item.case.func, "S").linedefined})
  end)
  local function done() settle("passed") end
  local function fail(reason)
    settle("failed", errInfoOf(item, reason or "failed", 3))
  end
  local ok, err = xpcall(item.case.func, function(message) return errInfoOf(item, message) end,
    state, done, fail)
  if not ok then settle("failed", err) end
end

function runNext()
  while #queue > 0 do
    local item = table.remove(queue, 1)
    local state = {}
    if item.case.skip then
      record(item, "skipped")
    else
      if item.group.beforeEach then item.group.beforeEach(state) end
      if item.case.async then
        runAsync(item, state)
        return
      end
      local ok, info = xpcall(item.case.func, function(message) return errInfoOf(item, message) end,
        state)
      record(item, ok and "passed" or "failed", not ok and info or nil)
    end
  end
  finish()
end

hook.Add("Tick", "minitest", function()
  hook.Remove("Tick", "minitest")
  if CLIENT then return end
  if not serverEnable:GetBool() then return end
  startedAt = SysTime()
  loadGroups()
  hook.Run("GLuaTest_StartedTestRun", groups)
  runNext()
end)
