-- hook: functions called by event name. hook.GetTable() is the live table
-- {event = {identifier = func}}; beside it each event's identifiers are
-- kept in the order they were added, so that a call runs them in that order
-- and a hook added or removed while its event runs does not upset the run.
local world = ...

hook = {}

local hooks = {}
-- For each event's table: {n, identifiers 1 to n, listed = {identifier = true}}.
-- An identifier removed leaves a new list, so that a call going through the
-- old one goes on undisturbed; one added is appended, and a call already
-- running stops at the length it started with.
local lists = setmetatable({}, {__mode = "k"})

local function append(list, identifier)
  if not list.listed[identifier] then
    list.n = list.n + 1
    list[list.n] = identifier
    list.listed[identifier] = true
  end
end

-- Keys a script sets straight into an event's table are listed too.
local watch = {
  __newindex = function(functions, identifier, func)
    rawset(functions, identifier, func)
    local list = lists[functions]
    if list and func ~= nil then
      append(list, identifier)
    end
  end,
}

local function newList()
  return {n = 0, listed = {}}
end

-- The list of an event's table; for one a script made itself, made now.
local function listOf(functions)
  local list = lists[functions]
  if list == nil then
    list = newList()
    for identifier in pairs(functions) do
      append(list, identifier)
    end
    lists[functions] = list
    if getmetatable(functions) == nil then
      setmetatable(functions, watch)
    end
  end
  return list
end

local function remove(functions, identifier)
  functions[identifier] = nil
  local old, list = listOf(functions), newList()
  for i = 1, old.n do
    local kept = old[i]
    if functions[kept] ~= nil then
      append(list, kept)
    end
  end
  lists[functions] = list
end

function hook.Add(event, identifier, func)
  if type(event) ~= "string" then
    world.argumentError(1, "hook.Add", "string", event)
  end
  if type(identifier) ~= "string" and not IsValid(identifier) then
    world.argumentError(2, "hook.Add", "string or valid object", identifier)
  end
  if type(func) ~= "function" then
    world.argumentError(3, "hook.Add", "function", func)
  end
  local functions = hooks[event]
  if functions == nil then
    functions = setmetatable({}, watch)
    lists[functions] = newList()
    hooks[event] = functions
  end
  functions[identifier] = func
  -- Listed here too, for an event's table a script gave a metatable of its own.
  append(listOf(functions), identifier)
end

function hook.Remove(event, identifier)
  if type(event) ~= "string" then
    world.argumentError(1, "hook.Remove", "string", event)
  end
  if identifier == nil then
    world.argumentError(2, "hook.Remove", "string or object", identifier)
  end
  local functions = hooks[event]
  if functions ~= nil and functions[identifier] ~= nil then
    remove(functions, identifier)
  end
end

function hook.GetTable()
  return hooks
end

-- The first hook to return something other than nil ends the call with its
-- values (up to six); an object's hook gets the object first, and one whose
-- object is no longer valid is removed instead. Without such a result, the
-- gamemode's own function of that name, if it has one, gives it.
function hook.Call(event, gm, ...)
  local functions = hooks[event]
  if functions ~= nil then
    local list = listOf(functions)
    for i = 1, list.n do
      local identifier = list[i]
      local func = functions[identifier]
      if func ~= nil then
        local a, b, c, d, e, f
        if type(identifier) == "string" then
          a, b, c, d, e, f = func(...)
        elseif IsValid(identifier) then
          a, b, c, d, e, f = func(identifier, ...)
        else
          remove(functions, identifier)
        end
        if a ~= nil then
          return a, b, c, d, e, f
        end
      end
    end
  end
  if gm == nil then
    return
  end
  local method = gm[event]
  if method == nil then
    return
  end
  return method(gm, ...)
end

function hook.Run(event, ...)
  return hook.Call(event, GAMEMODE, ...)
end
