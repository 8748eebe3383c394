-- numpad: functions bound to a player's keys, most often the numeric
-- keypad's (KEY_PAD_0 ...): numpad.Register names a function, OnDown and
-- OnUp bind it with its arguments to a player's key, and Activate and
-- Deactivate press and release the key (a client's +gm_special and
-- -gm_special commands, or a script standing in for a button). A binding
-- whose first argument is an entity that is gone is dropped, as is one
-- whose function returns false.
local world = ...

numpad = {}
package.loaded.numpad = numpad

local callReported = world.callReported
local functions = {}  -- name -> func
local bindings = {}   -- id -> {ply, key, down, name, n, arguments...}
local lastID = 0
local pressed = setmetatable({}, {__mode = "k"})  -- player -> {key = true}
local fromButton = false

function numpad.Register(name, func)
  functions[world.needString(name, 1, "numpad.Register")] = func
end

local function bind(ply, key, name, down, ...)
  lastID = lastID + 1
  bindings[lastID] = {ply = ply, key = tonumber(key), down = down, name = name,
    n = select("#", ...), ...}
  return lastID
end

function numpad.OnDown(ply, key, name, ...) return bind(ply, key, name, true, ...) end
function numpad.OnUp(ply, key, name, ...) return bind(ply, key, name, false, ...) end

function numpad.Remove(id)
  bindings[id] = nil
end

local function run(ply, key, down, isButton)
  key = tonumber(key)
  local ids = {}
  for id, binding in pairs(bindings) do
    if binding.key == key and binding.down == down and binding.ply == ply then ids[#ids + 1] = id end
  end
  table.sort(ids)
  fromButton = isButton and true or false
  for _, id in ipairs(ids) do
    local binding = bindings[id]
    local first = binding[1]
    if TypeID(first) == TYPE_ENTITY and not IsValid(first) then
      bindings[id] = nil
    elseif binding ~= nil then
      local func = functions[binding.name]
      if func ~= nil then
        local ok, result = callReported(func, ply, unpack(binding, 1, binding.n))
        if ok and result == false then bindings[id] = nil end
      end
    end
  end
  fromButton = false
end

function numpad.Activate(ply, key, isButton)
  local keys = pressed[ply] or {}
  if ply ~= nil then pressed[ply] = keys end
  keys[tonumber(key) or key] = true
  run(ply, key, true, isButton)
end

function numpad.Deactivate(ply, key, isButton)
  local keys = pressed[ply]
  if keys ~= nil then keys[tonumber(key) or key] = nil end
  run(ply, key, false, isButton)
end

function numpad.Toggle(ply, key)
  local keys = pressed[ply]
  if keys ~= nil and keys[tonumber(key) or key] then
    numpad.Deactivate(ply, key)
  else
    numpad.Activate(ply, key)
  end
end

-- Whether the keys run now were pressed by a button rather than a player.
function numpad.FromButton()
  return fromButton
end

concommand.Add("+gm_special", function(ply, _, args)
  if IsValid(ply) and tonumber(args[1]) then numpad.Activate(ply, tonumber(args[1])) end
end)
concommand.Add("-gm_special", function(ply, _, args)
  if IsValid(ply) and tonumber(args[1]) then numpad.Deactivate(ply, tonumber(args[1])) end
end)
