-- Compiles and runs chunks of code and reports each case that does not come
-- out as expected, with what it got.
--
-- A case: {name, code, expected}. The code is compiled with load() under the
-- chunk name "case", so that messages read "case:LINE: ...". expected is the
-- outcome as text: the values the chunk returned as check.show writes them
-- ('1, true, "d"'), "compile error: " and the message, or "error: " and the
-- message of a runtime error. A case with loop = true runs with the JIT
-- compiler off and then on, often enough for its loops to be compiled, and
-- must give the same outcome every time.
local check = {}
local failures, total = 0, 0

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

local function shown(ok, ...)
  if not ok then
    return "error: " .. tostring((...))
  end
  local values = {}
  for i = 1, select("#", ...) do
    values[i] = check.show(select(i, ...))
  end
  return table.concat(values, ", ")
end

-- The outcome of a compiled chunk, called once.
function check.run(chunk)
  return shown(pcall(chunk))
end

-- Compiles the code; the chunk, or nil and the outcome of a compile error.
function check.compile(code)
  local chunk, message = load(code, "=case")
  if not chunk then
    return nil, "compile error: " .. message
  end
  return chunk
end

function check.fail(group, name, code, expected, got)
  failures = failures + 1
  print(string.format("FAILED %s: %s\n  code:     %q\n  expected: %s\n  got:      %s", group, name,
    code, tostring(expected), tostring(got)))
end

-- The outcome with the JIT compiler off, then, with it on, the first
-- outcome that differs from that one over enough runs to compile the loops.
local function loopOutcome(chunk)
  jit.off()
  jit.flush()
  local off = check.run(chunk)
  jit.on()
  for _ = 1, 100 do
    local on = check.run(chunk)
    if on ~= off then
      return off .. " (JIT off) but " .. on .. " (JIT on)"
    end
  end
  return off
end

function check.cases(group, cases)
  for _, case in ipairs(cases) do
    total = total + 1
    local name, code, expected = case[1], case[2], case[3]
    local chunk, got = check.compile(code)
    if chunk then
      got = case.loop and loopOutcome(chunk) or check.run(chunk)
    end
    if got ~= expected then
      check.fail(group, name, code, expected, got)
    end
  end
end

-- One check that is not a table of cases.
function check.that(group, name, passed, got)
  total = total + 1
  if not passed then
    check.fail(group, name, "-", "(checked by the case)", got)
  end
end

-- Reports the cases run since the last report; an error if any failed.
function check.finish(group)
  local failed, ran = failures, total
  failures, total = 0, 0
  if failed > 0 then
    error(string.format("%s: %d of %d cases failed", group, failed, ran), 0)
  end
  print(string.format("%s: %d cases passed", group, ran))
end

return check
