-- Cases over real frames: {name, expected, func}. Each func starts at once,
-- given log(...) and an id of its own; what it logs is checked against
-- expected when the server shuts down.
local frame_cases = {}

-- log's values as one entry: each as tostring, spaces between.
function frame_cases.entry(...)
  local parts = {}
  for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
  return table.concat(parts, " ")
end

-- Starts every case, its id prefix .. its index; returns their logs.
function frame_cases.start(cases, prefix)
  local logs = {}
  for index, case in ipairs(cases) do
    local log = {}
    logs[index] = log
    local ok, err = pcall(case[3], function(...) log[#log + 1] = frame_cases.entry(...) end,
      prefix .. index)
    if not ok then log[#log + 1] = "error: " .. tostring(err) end
  end
  return logs
end

-- At shut-down, each case's log against its expected; an error if any differs.
function frame_cases.check(cases, logs, what)
  hook.Add("ShutDown", "check", function()
    local failed = 0
    for index, case in ipairs(cases) do
      local got = table.concat(logs[index], " ")
      if got ~= case[2] then
        failed = failed + 1
        print(("FAIL %s\n  expected: %s\n  got:      %s"):format(case[1], case[2], got))
      end
    end
    print(("%d of %d %s cases as expected"):format(#cases - failed, #cases, what))
    if failed > 0 then error(what .. " cases failed") end
  end)
end

return frame_cases
