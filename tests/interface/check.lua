-- Runs tables of cases through the interface module and reports each case
-- that does not come out as expected, with what it got.
--
-- A case: {name, program, expected, args = {...}}. The program runs through
-- interface.run with args as its starting stack (args.n when it holds nils).
-- expected is the outcome as text: the log, " | ", the values left on the
-- stack as check.show writes them ("3, abc | 1, \"x\""), or "error: " and
-- the message (check.message); or a function given the log and the values, returning true,
-- or false and what it got instead.
require("interface")

local check = {}
local failures, total = 0, 0

function check.pack(...)
  return {n = select("#", ...), ...}
end

-- A value as the expected outcomes write it: strings quoted, numbers as
-- %.14g, other values by their type's name.
function check.show(value)
  local kind = type(value)
  if kind == "string" then
    return string.format("%q", value)
  elseif kind == "number" then
    return string.format("%.14g", value)
  elseif kind == "boolean" or kind == "nil" then
    return tostring(value)
  end
  return kind
end

local function trim(text)
  return (text:gsub("^%s+", ""):gsub("%s+$", ""))
end

-- interface.run or .kept, called by name from a Lua frame of its own, so that
-- argument errors name it; true and the results, or false and the error.
-- unbound: the program through the kept interface without SetState, bound
-- last to a coroutine that has ended and been collected since.
local entries = {
  run = function(...) local results = check.pack(interface.run(...)) return results end,
  kept = function(...) local results = check.pack(interface.kept(...)) return results end,
  unbound = function(program)
    interface.prepare(program)
    coroutine.wrap(function() interface.run("") end)()
    collectgarbage()
    collectgarbage()
    local results = check.pack(interface.unbound())
    return results
  end,
}
function check.call(entry, program, args)
  args = args or {}
  return pcall(entries[entry], program, unpack(args, 1, args.n or #args))
end

-- An error message with the position the engine puts in front of argument
-- errors (the script's line that called the module) written as "(where) ".
function check.message(message)
  return (tostring(message):gsub("^[^%s:]+:%d+: ", "(where) ", 1))
end

function check.outcome(ok, results)
  if not ok then
    return "error: " .. check.message(results)
  end
  local shown = {}
  for i = 2, results.n do
    shown[#shown + 1] = check.show(results[i])
  end
  return trim(tostring(results[1]) .. " | " .. table.concat(shown, ", "))
end

function check.fail(group, name, program, expected, got)
  failures = failures + 1
  print(string.format("FAILED %s: %s\n  program:  %s\n  expected: %s\n  got:      %s", group,
    name, program, tostring(expected), tostring(got)))
end

-- Runs each case; entry is "run" (the default) or "kept".
function check.cases(group, cases, entry)
  for _, case in ipairs(cases) do
    total = total + 1
    local name, program, expected = case[1], case[2], case[3]
    local ok, results = check.call(entry or "run", program, case.args)
    local got = check.outcome(ok, results)
    local passed
    if type(expected) == "function" then
      local detail
      if ok then
        passed, detail = expected(unpack(results, 1, results.n))
      end
      got = detail or got
      expected = "(checked by the case)"
    else
      passed = got == expected
    end
    if not passed then
      check.fail(group, name, program, expected, got)
    end
  end
end

-- After a misuse the state must still run programs and scripts as before.
local healthy = "PushNumber 1; PushString a; CreateTable; PushString v; SetField -2 k; " ..
  "GetField -1 k; Top; GetString -1"
local healthyOutcome = '4, v | 1, "a", table, "v"'
function check.healthy()
  local got = check.outcome(check.call("run", healthy, {}))
  if got ~= healthyOutcome then
    return false, "afterwards: " .. got
  end
  collectgarbage()
  local t = {}
  for i = 1, 100 do
    t[i] = ("x"):rep(i)
  end
  if #t ~= 100 or #t[100] ~= 100 then
    return false, "afterwards scripts no longer run"
  end
  return true
end

-- A misuse case: {name, program, message, args = {...}}: the run raises an
-- error whose message starts with message, and the state still works.
function check.misuse(group, cases)
  local verbose = os.getenv("VESK_INTERFACE_VERBOSE")
  for _, case in ipairs(cases) do
    total = total + 1
    local name, program, message = case[1], case[2], case[3]
    local ok, results = check.call(case.entry or "run", program, case.args)
    if verbose then
      print(name .. ": " .. check.outcome(ok, results))
    end
    if ok or check.message(results):sub(1, #message) ~= message then
      check.fail(group, name, program, "error: " .. message .. "...", check.outcome(ok, results))
    else
      local fine, detail = check.healthy()
      if not fine then
        check.fail(group, name, program, "the state still working", detail)
      end
    end
  end
end

-- One check that is not a table of programs.
function check.that(group, name, passed, got)
  total = total + 1
  if not passed then
    check.fail(group, name, "-", "(checked by the case)", got)
  end
end

-- Reports the cases run since the last report; an error if any failed.
function check.finish()
  local failed, ran = failures, total
  failures, total = 0, 0
  if failed > 0 then
    error(string.format("%d of %d cases failed", failed, ran), 0)
  end
  print(string.format("%d cases passed", ran))
end

return check
