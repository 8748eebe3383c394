-- Runs the groups named on the command line in one state, where every start
-- of luahost is costly (under Wine); each group reports its own cases.
local failed = {}
for _, group in ipairs(arg) do
  local ok, message = pcall(dofile, group .. ".lua")
  if not ok then
    failed[#failed + 1] = group .. ": " .. tostring(message)
  end
end
if #failed > 0 then
  error(table.concat(failed, "\n"), 0)
end
