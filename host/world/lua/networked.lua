-- Networked variables, with no one to send them to: the globals of
-- SetGlobal*/GetGlobal* and of SetGlobal2*/GetGlobal2*, two stores as the
-- game's two systems are, and BuildNetworkedVarsTable. A Get gives its
-- default (the second argument, else the kind's own) when the name holds no
-- value of its kind; an Int is a 32-bit whole number, the fraction dropped.
-- Vectors and angles are kept and given as copies, as values are.
--
-- With a client beside the server, the server's globals reach the client
-- from a later tick (each frame's changes after the frame, in a message of
-- the engine's own); the client's own Sets change only its copy.
--
-- world.networkedVars  by entity: {name = value}, the entities' networked
--                      variables, filled by the entities' own methods
-- world.globalChanges(all) the server's globals changed since the last call
--                      (all: every one), {{store, name, value}, ...}
-- world.applyGlobal(store, name, value) a change the server sent
local world = ...

local needString, needNumber = world.needString, world.needNumber

local function whole(n)
  return bit.tobit(n >= 0 and math.floor(n) or math.ceil(n))
end

local function isEntity(v)
  return TypeID(v) == TYPE_ENTITY
end

-- For each kind: the value a Set keeps (its argument checked), whether a
-- kept value is of the kind, what a Get gives of it, and the default.
local kinds = {
  String = {
    keep = function(v, name) return needString(v, 2, name) end,
    is = isstring,
    default = function() return "" end,
  },
  Int = {
    keep = function(v, name) return whole(needNumber(v, 2, name)) end,
    is = isnumber,
    give = whole,
    default = function() return 0 end,
  },
  Float = {
    keep = function(v, name) return needNumber(v, 2, name) end,
    is = isnumber,
    default = function() return 0 end,
  },
  Bool = {
    keep = function(v) return v and true or false end,
    is = isbool,
    default = function() return false end,
  },
  Vector = {
    keep = function(v, name)
      if not isvector(v) then world.argumentError(2, name, "Vector", v) end
      return Vector(v.x, v.y, v.z)
    end,
    is = isvector,
    give = function(v) return Vector(v.x, v.y, v.z) end,
    default = function() return Vector(0, 0, 0) end,
  },
  Angle = {
    keep = function(v, name)
      if not isangle(v) then world.argumentError(2, name, "Angle", v) end
      return Angle(v.p, v.y, v.r)
    end,
    is = isangle,
    give = function(v) return Angle(v.p, v.y, v.r) end,
    default = function() return Angle(0, 0, 0) end,
  },
  Entity = {
    keep = function(v, name)
      if not isEntity(v) then world.argumentError(2, name, "Entity", v) end
      return v
    end,
    is = isEntity,
    -- Looked up at each call: the invalid entity comes with the entities.
    default = function() return NULL end,
  },
  -- Any value; nil takes the name's value away.
  Var = {
    keep = function(v) return v end,
    is = function() return true end,
    default = function() return nil end,
  },
}

local stores, changed = {}, {}

local function defineStore(prefix)
  local store = {}
  stores[prefix], changed[prefix] = store, {}
  local changes = changed[prefix]
  for kind, rules in pairs(kinds) do
    local setName, getName = "Set" .. prefix .. kind, "Get" .. prefix .. kind
    local keep, is, give, default = rules.keep, rules.is, rules.give, rules.default
    _G[setName] = function(name, value)
      name = needString(name, 1, setName)
      store[name] = keep(value, setName)
      changes[name] = true
    end
    _G[getName] = function(name, fallback)
      local value = store[needString(name, 1, getName)]
      if value ~= nil and is(value) then
        if give then return give(value) end
        return value
      elseif fallback ~= nil then
        return fallback
      end
      return default()
    end
  end
end
defineStore("Global")
defineStore("Global2")

function world.globalChanges(all)
  local list = {}
  for prefix, store in pairs(stores) do
    local changes = changed[prefix]
    for name in pairs(all and store or changes) do
      list[#list + 1] = {prefix, name, store[name]}
    end
    for name in pairs(changes) do changes[name] = nil end
  end
  return list
end

function world.applyGlobal(prefix, name, value)
  if stores[prefix] and isstring(name) then stores[prefix][name] = value end
end

world.networkedVars = setmetatable({}, {__mode = "k"})

function BuildNetworkedVarsTable()
  local all = {}
  for entity, vars in pairs(world.networkedVars) do
    if next(vars) ~= nil then
      local copy = {}
      for name, value in pairs(vars) do copy[name] = value end
      all[entity] = copy
    end
  end
  return all
end
