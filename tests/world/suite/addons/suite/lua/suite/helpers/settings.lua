-- A setting made for a case, with a record of each change of it.
function SuiteHelpers.watchedSetting(name, default, ...)
  local setting = CreateConVar(name, default, ...)
  local changes = {}
  cvars.AddChangeCallback(name, function(_, old, new)
    changes[#changes + 1] = old .. ">" .. new
  end, "suite")
  return setting, changes
end
