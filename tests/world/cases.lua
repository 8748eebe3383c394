-- Runs tables of cases against the world's libraries and reports each case
-- that does not come out as expected, with what it got.
--
-- A case: {name, func, expected}. func runs in protected mode; its results
-- are compared, as cases.show writes them, with expected: one value, or
-- several made by cases.values(...); cases.raises(text) expects an error
-- whose message (its position taken off) starts with text. A case whose
-- expected is cases.holds gets a test of its own: func returns true, or
-- false and what it got instead.
local cases = {}
local failures, total = 0, 0

local marker = {}

function cases.pack(...)
  return {n = select("#", ...), ...}
end

function cases.values(...)
  return {[marker] = "values", n = select("#", ...), ...}
end

function cases.raises(text)
  return {[marker] = "raises", text = text}
end

cases.holds = {[marker] = "holds"}

local function keyOrder(a, b)
  local ta, tb = type(a), type(b)
  if ta ~= tb then
    return ta < tb
  end
  if ta == "number" or ta == "string" then
    return a < b
  end
  return tostring(a) < tostring(b)
end

-- A value as text: strings quoted, numbers as %.17g, tables with their keys
-- in order, typed values by their type and text.
function cases.show(value, seen)
  local kind = type(value)
  if kind == "string" then
    return string.format("%q", value)
  elseif kind == "number" then
    return string.format("%.17g", value)
  elseif kind == "table" then
    seen = seen or {}
    if seen[value] then
      return "(cycle)"
    end
    seen[value] = true
    local keys = {}
    for k in pairs(value) do
      keys[#keys + 1] = k
    end
    table.sort(keys, keyOrder)
    local items = {}
    for _, k in ipairs(keys) do
      items[#items + 1] = "[" .. cases.show(k, seen) .. "] = " .. cases.show(value[k], seen)
    end
    seen[value] = nil
    local mark = IsColor(value) and "Color" or ""
    return mark .. "{" .. table.concat(items, ", ") .. "}"
  elseif kind == "Vector" or kind == "Angle" then
    return kind .. "(" .. tostring(value) .. ")"
  end
  return kind == "boolean" and tostring(value) or kind == "nil" and "nil" or kind
end

local function showAll(pack)
  local shown = {}
  for i = 1, pack.n do
    shown[i] = cases.show(pack[i])
  end
  return table.concat(shown, ", ")
end

-- An error message without the position the engine puts in front (its
-- chunk name may start with a drive, Z:/...).
function cases.message(message)
  return (tostring(message):gsub("^%a?:?[^%s:]+:%d+: ", "", 1))
end

local function outcome(expected, ok, pack)
  local kind = type(expected) == "table" and expected[marker]
  if kind == "raises" then
    local message = ok and "" or cases.message(pack[1])
    if not ok and message:sub(1, #expected.text) == expected.text then
      return true
    end
    return false, "error: " .. expected.text .. "...",
      ok and "no error: " .. showAll(pack) or "error: " .. message
  end
  if not ok then
    return false, kind == "holds" and "(checked by the case)" or cases.show(expected),
      "error: " .. tostring(pack[1])
  end
  if kind == "holds" then
    return pack[1] == true, "(checked by the case)", tostring(pack[2] or showAll(pack))
  end
  local wanted = kind == "values" and showAll(expected) or cases.show(expected)
  local got = showAll(pack)
  return got == wanted, wanted, got
end

function cases.run(group, list)
  for _, case in ipairs(list) do
    total = total + 1
    local name, func, expected = case[1], case[2], case[3]
    local results = cases.pack(pcall(func))
    local passed, wanted, got = outcome(expected, results[1], cases.pack(unpack(results, 2, results.n)))
    if not passed then
      failures = failures + 1
      print(string.format("FAILED %s: %s\n  expected: %s\n  got:      %s", group, name, wanted, got))
    end
  end
end

-- What func writes through the output functions (io.write), as text.
function cases.output(func, ...)
  local file = assert(io.tmpfile())
  local previous = io.output()
  io.output(file)
  local ok, err = pcall(func, ...)
  io.output(previous)
  file:seek("set")
  local text = file:read("*a")
  file:close()
  if not ok then
    error(err, 0)
  end
  return text
end

-- Reports the cases run since the last report; an error if any failed.
function cases.finish()
  local failed, ran = failures, total
  failures, total = 0, 0
  if failed > 0 then
    error(string.format("%d of %d cases failed", failed, ran), 0)
  end
  print(string.format("%d cases passed", ran))
end

return cases
