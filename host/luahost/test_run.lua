-- luahost --test: what the test framework announces through its hooks, and
-- the reports made of it once the frames end: a line a failure (on GitHub's
-- runners a workflow annotation too), the summary, the JUnit XML text.
--
-- Called with the world table and the run's facts:
--   placed    where the project sits in the game folder ("addons/NAME/", "")
--   within    the game folder's place in the project ("garrysmod/", "")
--   others    the game folder's addons that are not the project's
--             ("addons/gluatest/", ...)
--   folder    the game folder's absolute name, '/' between parts, ending in '/'
--   annotate  whether to write GitHub workflow annotations
--   relay     in the client's state alone: relay(kind, ...) calls the
--             server's record.take(kind, ...) with strings, numbers and
--             booleans
-- In the server's state returns the run's record: record.report(timedOut)
-- writes the lines and returns why the runner did not finish (nil when it
-- did), the number of failures and the JUnit XML text. The run is finished
-- once the server's runner is, and with a client and gluatest_client_enable
-- 1, the client's too.
local world, facts = ...

local protectedCall, closeServer = world.protectedCall, world.closeServer
local fileExists, SysTime = file.Exists, SysTime
local tostring, tonumber, type, ipairs, print, rawget = tostring, tonumber, type, ipairs, print, rawget
local format, concat = string.format, table.concat

local relay = facts.relay
local results = {}   -- {group, name, outcome = "passed" | "failed" | "skipped", reason, source, line}
local logged = {}    -- the errInfo tables of the results: a failure logged for one counts once
local loose = {}     -- failures logged for no result (a file that did not load): {info, copy}
local started, finished = false, false
local awaitsClient, clientFinished = false, false

local function textOf(value)
  if value == nil then return nil end
  local ok, text = pcall(tostring, value)
  return ok and text or "?"
end

local function fieldOf(object, name)
  if type(object) ~= "table" then return nil end
  return rawget(object, name)
end

local function failureOf(info)
  return {
    reason = textOf(fieldOf(info, "reason")) or "failed",
    source = textOf(fieldOf(info, "sourceFile")),
    line = tonumber(fieldOf(info, "lineNumber")),
  }
end

local function logResult(result)
  local info = fieldOf(result, "errInfo")
  local entry = {
    group = textOf(fieldOf(fieldOf(result, "testGroup"), "groupName")) or "?",
    name = textOf(fieldOf(fieldOf(result, "case"), "name")) or "?",
  }
  -- Only a success counts as one: a result the framework marks neither way
  -- fails the run rather than passing unseen.
  if fieldOf(result, "skipped") == true then
    entry.outcome = "skipped"
  elseif fieldOf(result, "success") == true then
    entry.outcome = "passed"
  else
    entry.outcome = "failed"
    local failure = failureOf(info)
    entry.reason, entry.source, entry.line = failure.reason, failure.source, failure.line
  end
  return entry, info
end

-- Each hook returns nothing, so that the framework's own functions for the
-- event still run, and reports its own error rather than ending the call.
local function listen(event, func)
  hook.Add(event, "luahost.testRun", function(...) protectedCall(func, ...) end)
end

if relay then
  -- The client's state: each event passed on as it comes, an errInfo table
  -- by a number of its own, so that the server counts a failure logged for
  -- a result once.
  local numbers, count = setmetatable({}, {__mode = "k"}), 0
  local function numberOf(info)
    if type(info) ~= "table" then return nil end
    if numbers[info] == nil then
      count = count + 1
      numbers[info] = count
    end
    return numbers[info]
  end
  listen("GLuaTest_StartedTestRun", function() relay("started") end)
  listen("GLuaTest_LogTestResult", function(result)
    local entry, info = logResult(result)
    relay("result", entry.group, entry.name, entry.outcome, entry.reason, entry.source, entry.line,
      numberOf(info))
  end)
  listen("GLuaTest_LoggedTestFailure", function(info)
    local failure = failureOf(info)
    relay("failure", failure.reason, failure.source, failure.line, numberOf(info))
  end)
  listen("GLuaTest_Finished", function() relay("finished") end)
  return nil
end

local function closeWhenDone()
  if finished and (clientFinished or not awaitsClient) then closeServer() end
end

listen("GLuaTest_StartedTestRun", function() started = true end)
listen("GLuaTest_LogTestResult", function(result)
  local entry, info = logResult(result)
  if type(info) == "table" then logged[info] = true end
  results[#results + 1] = entry
end)
listen("GLuaTest_LoggedTestFailure", function(info)
  loose[#loose + 1] = {info = info, failure = failureOf(info)}
end)
listen("GLuaTest_Finished", function()
  finished = true
  local clientEnable = GetConVar("gluatest_client_enable")
  awaitsClient = world.twoRealms == true and clientEnable ~= nil and clientEnable:GetBool()
  closeWhenDone()
end)

-- The project's name of a file the framework names (a chunk's name under the
-- game folder, a name along LUA, an absolute name): nil for a file of the
-- framework, a requirement or the world.
local function projectPath(source)
  if source == nil then return nil end
  source = source:gsub("\\", "/"):gsub("^@", "")
  if source:sub(1, #facts.folder) == facts.folder then source = source:sub(#facts.folder + 1) end
  local placed = facts.placed
  local function owned(name)
    if name:sub(1, #placed) ~= placed then return false end
    for _, other in ipairs(facts.others) do
      if name:sub(1, #other) == other then return false end
    end
    return fileExists(name, "MOD")
  end
  for _, name in ipairs({source, placed .. "lua/" .. source, "gamemodes/" .. source}) do
    if owned(name) then return facts.within .. name:sub(#placed + 1) end
  end
  return nil
end

-- GitHub's workflow commands: a property's value, and the message.
local function commandValue(text)
  return (text:gsub("[%%\r\n:,]", {["%"] = "%25", ["\r"] = "%0D", ["\n"] = "%0A",
    [":"] = "%3A", [","] = "%2C"}))
end

local function commandMessage(text)
  return (text:gsub("[%%\r\n]", {["%"] = "%25", ["\r"] = "%0D", ["\n"] = "%0A"}))
end

-- XML 1.0 takes well-formed UTF-8 and no control character but tab and the
-- line breaks: each byte of anything else becomes U+FFFD.
local function xmlCharacters(text)
  local out, i, n = {}, 1, #text
  while i <= n do
    local c = text:byte(i)
    local size = c < 0x80 and 1 or (c >= 0xC2 and c <= 0xDF) and 2 or (c >= 0xE0 and c <= 0xEF) and 3
      or (c >= 0xF0 and c <= 0xF4) and 4 or 0
    local ok = size > 0 and i + size - 1 <= n
    if ok and size == 1 then
      ok = c >= 0x20 or c == 0x09 or c == 0x0A or c == 0x0D
    elseif ok then
      local second = text:byte(i + 1)
      -- Overlong forms, surrogates and values past U+10FFFF.
      local low, high = 0x80, 0xBF
      if c == 0xE0 then low = 0xA0 elseif c == 0xED then high = 0x9F
      elseif c == 0xF0 then low = 0x90 elseif c == 0xF4 then high = 0x8F end
      ok = second >= low and second <= high
      for k = i + 2, i + size - 1 do
        local b = text:byte(k)
        if b < 0x80 or b > 0xBF then ok = false end
      end
    end
    if ok then
      out[#out + 1] = text:sub(i, i + size - 1)
      i = i + size
    else
      out[#out + 1] = "\239\191\189"
      i = i + 1
    end
  end
  return concat(out)
end

local xmlEntities = {["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ['"'] = "&quot;",
  ["'"] = "&apos;", ["\t"] = "&#9;", ["\n"] = "&#10;", ["\r"] = "&#13;"}

local function xmlValue(text)
  return (xmlCharacters(text):gsub("[&<>\"'\t\n\r]", xmlEntities))
end

local function xmlText(text)
  return (xmlCharacters(text):gsub("[&<>]", xmlEntities))
end

local function where(failure)
  local path = projectPath(failure.source)
  local at = path or failure.source
  if at and failure.line then at = at .. ":" .. failure.line end
  return path, at
end

local function announce(failure, title)
  local path, at = where(failure)
  print(format("luahost: failed: %s%s: %s", at and (at .. ": ") or "", title, failure.reason))
  if not facts.annotate then return end
  local properties = {}
  if path then
    properties[#properties + 1] = "file=" .. commandValue(path)
    if failure.line then properties[#properties + 1] = "line=" .. failure.line end
  end
  properties[#properties + 1] = "title=" .. commandValue(title)
  local message = failure.reason
  if not path and at then message = at .. ": " .. message end
  print(format("::error %s::%s", concat(properties, ","), commandMessage(message)))
end

local function attributes(list)
  local out = {}
  for i = 1, #list, 2 do
    if list[i + 1] ~= nil then out[#out + 1] = format(' %s="%s"', list[i], xmlValue(tostring(list[i + 1]))) end
  end
  return concat(out)
end

local function failureElement(tag, failure)
  local path, at = where(failure)
  return format("      <%s%s>%s</%s>\n", tag,
    attributes({"message", failure.reason, "file", path, "line", path and failure.line}),
    xmlText((at and (at .. ": ") or "") .. failure.reason), tag)
end

local function junit(counts, seconds, extra)
  local suites, order = {}, {}
  for _, entry in ipairs(results) do
    local suite = suites[entry.group]
    if suite == nil then
      suite = {name = entry.group, entries = {}, failed = 0, skipped = 0}
      suites[entry.group] = suite
      order[#order + 1] = suite
    end
    suite.entries[#suite.entries + 1] = entry
    if entry.outcome == "failed" then suite.failed = suite.failed + 1 end
    if entry.outcome == "skipped" then suite.skipped = suite.skipped + 1 end
  end
  local out = {'<?xml version="1.0" encoding="UTF-8"?>\n',
    format("<testsuites%s>\n", attributes({"name", "luahost --test", "tests", counts.total,
      "failures", counts.failed, "errors", #extra, "skipped", counts.skipped,
      "time", format("%.3f", seconds)}))}
  for _, suite in ipairs(order) do
    out[#out + 1] = format("  <testsuite%s>\n", attributes({"name", suite.name,
      "tests", #suite.entries, "failures", suite.failed, "errors", 0, "skipped", suite.skipped}))
    for _, entry in ipairs(suite.entries) do
      local path = entry.outcome == "failed" and projectPath(entry.source) or nil
      local head = format("    <testcase%s", attributes({"name", entry.name, "classname", entry.group,
        "file", path, "line", path and entry.line}))
      if entry.outcome == "passed" then
        out[#out + 1] = head .. "/>\n"
      elseif entry.outcome == "skipped" then
        out[#out + 1] = head .. ">\n      <skipped/>\n    </testcase>\n"
      else
        out[#out + 1] = head .. ">\n" .. failureElement("failure", entry) .. "    </testcase>\n"
      end
    end
    out[#out + 1] = "  </testsuite>\n"
  end
  if #extra > 0 then
    out[#out + 1] = format("  <testsuite%s>\n", attributes({"name", "errors outside the cases",
      "tests", #extra, "failures", 0, "errors", #extra, "skipped", 0}))
    for _, failure in ipairs(extra) do
      local path, at = where(failure)
      out[#out + 1] = format("    <testcase%s>\n", attributes({"name", at or "?",
        "classname", "errors outside the cases", "file", path, "line", path and failure.line}))
      out[#out + 1] = failureElement("error", failure) .. "    </testcase>\n"
    end
    out[#out + 1] = "  </testsuite>\n"
  end
  out[#out + 1] = "</testsuites>\n"
  return concat(out)
end

local record = {}

-- What the client's state relays (see above), a table standing for each of
-- its errInfo numbers.
local clientInfos = {}
local function clientInfo(number)
  if number == nil then return nil end
  clientInfos[number] = clientInfos[number] or {}
  return clientInfos[number]
end

function record.take(kind, ...)
  if kind == "result" then
    local group, name, outcome, reason, source, line, number = ...
    results[#results + 1] = {group = "[client] " .. group, name = name, outcome = outcome,
      reason = reason, source = source, line = line}
    if number then logged[clientInfo(number)] = true end
  elseif kind == "failure" then
    local reason, source, line, number = ...
    loose[#loose + 1] = {info = clientInfo(number),
      failure = {reason = reason, source = source, line = line}}
  elseif kind == "finished" then
    clientFinished = true
    closeWhenDone()
  end
end

function record.report(timedOut)
  local seconds = SysTime()
  local counts = {total = #results, passed = 0, failed = 0, skipped = 0}
  for _, entry in ipairs(results) do
    counts[entry.outcome] = counts[entry.outcome] + 1
    if entry.outcome == "failed" then announce(entry, entry.group .. " / " .. entry.name) end
  end
  local extra = {}
  for _, item in ipairs(loose) do
    if not (type(item.info) == "table" and logged[item.info]) then
      extra[#extra + 1] = item.failure
      announce(item.failure, "an error outside the cases")
    end
  end
  local why
  if timedOut then
    why = started and "the time ran out" or "the time ran out before the runner started"
  elseif not started then
    why = "it never started (no GLuaTest_StartedTestRun)"
  elseif not finished then
    why = "the server closed before GLuaTest_Finished"
  elseif awaitsClient and not clientFinished then
    why = "the server closed before the client's GLuaTest_Finished"
  end
  if why and facts.annotate then
    print(format("::error title=%s::%s", commandValue(timedOut and "Timed out"
      or "Test runner did not exit cleanly"), commandMessage(why)))
  end
  print(format("luahost: %d passed, %d failed, %d skipped in %.2f s%s", counts.passed,
    counts.failed + #extra, counts.skipped, seconds, why and ("; " .. why) or ""))
  return why, counts.failed + #extra, junit(counts, seconds, extra)
end

return record
