-- cvars: callbacks on the change of a setting's value, from Lua or the
-- console and the command line, and a setting's value with a default for
-- one that does not exist. Callbacks are kept by the setting's name in lower
-- case, as settings are found, whether or not the setting exists yet.
--
-- world.settingChanged(name, old, new) runs the callbacks of the setting
-- name, each in protected mode (an error is reported and the others run).
local world = ...

cvars = {}

local callbacks = {}  -- by the name in lower case: {{callback, identifier}, ...}
local protectedCall = world.protectedCall

local function needName(name, function_name)
  return world.needString(name, 1, function_name):lower()
end

-- With an identifier that is already there, the callback replaces its own.
function cvars.AddChangeCallback(name, callback, identifier)
  local key = needName(name, "cvars.AddChangeCallback")
  if type(callback) ~= "function" then
    world.argumentError(2, "cvars.AddChangeCallback", "function", callback)
  end
  local list = callbacks[key]
  if list == nil then
    list = {}
    callbacks[key] = list
  end
  if identifier ~= nil then
    for _, entry in ipairs(list) do
      if entry[2] == identifier then
        entry[1] = callback
        return
      end
    end
  end
  list[#list + 1] = {callback, identifier}
end

function cvars.RemoveChangeCallback(name, identifier)
  local list = callbacks[needName(name, "cvars.RemoveChangeCallback")]
  if list == nil then return end
  for i = #list, 1, -1 do
    if list[i][2] == identifier then table.remove(list, i) end
  end
end

-- The live list of {callback, identifier}; nil when the name has none,
-- unless createIfNotFound.
function cvars.GetConVarCallbacks(name, createIfNotFound)
  local key = needName(name, "cvars.GetConVarCallbacks")
  if callbacks[key] == nil and createIfNotFound then callbacks[key] = {} end
  return callbacks[key]
end

-- A callback added or removed by another runs, or stops, from the next change.
function world.settingChanged(name, old, new)
  local list = callbacks[name:lower()]
  if list == nil then return end
  local now = {}
  for i, entry in ipairs(list) do now[i] = entry[1] end
  for _, callback in ipairs(now) do
    protectedCall(callback, name, old, new)
  end
end

function cvars.String(name, default)
  local convar = GetConVar(needName(name, "cvars.String"))
  if convar == nil then return default end
  return convar:GetString()
end

function cvars.Number(name, default)
  local convar = GetConVar(needName(name, "cvars.Number"))
  if convar == nil then return default end
  return convar:GetFloat()
end

function cvars.Bool(name, default)
  local convar = GetConVar(needName(name, "cvars.Bool"))
  if convar == nil then return default and true or false end
  return convar:GetBool()
end
