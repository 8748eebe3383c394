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
    -- One that has been removed since is NULL.
    give = function(v) return world.entityRecord(v) and v or NULL end,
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

---------------------------------------------------------------------------
-- An entity's networked variables: SetNW*/GetNW* (kept in
-- world.networkedVars, which BuildNetworkedVarsTable reads), SetNW2*/GetNW2*
-- with their proxies (SetNWVarProxy: proxy(ent, name, old, new) before a
-- value changes), and the data table: SetDT*/GetDT* by slot, and over them
-- NetworkVar(type, [slot,] name) with its Get<name>/Set<name> pair, the
-- entity's dt table and NetworkVarNotify.

local meta = FindMetaTable("Entity")
local live, methodArgumentError = world.liveEntity, world.methodArgumentError
local networkedVars = world.networkedVars

local function nameOf(value, method)
  local kind = type(value)
  if kind == "string" then return value end
  if kind == "number" then return tostring(value) end
  methodArgumentError(2, method, "string", value)
end

local function read(value, is, give, fallback, default)
  if value ~= nil and is(value) then
    if give then return give(value) end
    return value
  elseif fallback ~= nil then
    return fallback
  end
  return default()
end

local entityKinds = {"String", "Int", "Float", "Bool", "Vector", "Angle", "Entity"}

local function nw1Vars(ent)
  local vars = networkedVars[ent]
  if vars == nil then
    vars = {}
    networkedVars[ent] = vars
  end
  return vars
end

local function defineNW(kind)
  local rules = kinds[kind]
  local keep, is, give, default = rules.keep, rules.is, rules.give, rules.default
  local setName, getName = "SetNW" .. kind, "GetNW" .. kind
  meta[setName] = function(ent, name, value)
    live(ent, setName)
    nw1Vars(ent)[nameOf(name, setName)] = keep(value, setName)
  end
  meta[getName] = function(ent, name, fallback)
    live(ent, getName)
    local vars = networkedVars[ent]
    return read(vars and vars[nameOf(name, getName)], is, give, fallback, default)
  end
  -- The names of the game's first version of these.
  meta["SetNetworked" .. kind] = meta[setName]
  meta["GetNetworked" .. kind] = meta[getName]
end

local function defineNW2(kind)
  local rules = kinds[kind]
  local keep, is, give, default = rules.keep, rules.is, rules.give, rules.default
  local setName, getName = "SetNW2" .. kind, "GetNW2" .. kind
  meta[setName] = function(ent, name, value)
    local r = live(ent, setName)
    name = nameOf(name, setName)
    value = keep(value, setName)
    local vars = r.nw2
    if vars == nil then
      vars = {}
      r.nw2, r.nw2Kinds = vars, {}
    end
    local old = vars[name]
    local proxy = r.nwProxies and r.nwProxies[name]
    if proxy ~= nil and old ~= value then world.protectedCall(proxy, ent, name, old, value) end
    vars[name] = value
    r.nw2Kinds[name] = value ~= nil and kind or nil
  end
  meta[getName] = function(ent, name, fallback)
    local r = live(ent, getName)
    local vars = r.nw2
    return read(vars and vars[nameOf(name, getName)], is, give, fallback, default)
  end
end

for _, kind in ipairs(entityKinds) do
  defineNW(kind)
  defineNW2(kind)
end
defineNW2("Var")

function meta:SetNWVarProxy(name, proxy)
  local r = live(self, "SetNWVarProxy")
  name = nameOf(name, "SetNWVarProxy")
  if proxy ~= nil and type(proxy) ~= "function" then
    methodArgumentError(3, "SetNWVarProxy", "function", proxy)
  end
  r.nwProxies = r.nwProxies or {}
  r.nwProxies[name] = proxy
end
meta.SetNW2VarProxy = meta.SetNWVarProxy

function meta:GetNWVarProxy(name)
  local proxies = live(self, "GetNWVarProxy").nwProxies
  return proxies and proxies[nameOf(name, "GetNWVarProxy")]
end
meta.GetNW2VarProxy = meta.GetNWVarProxy

function meta:GetNWVarTable()
  live(self, "GetNWVarTable")
  local copy = {}
  for name, value in pairs(networkedVars[self] or {}) do copy[name] = value end
  return copy
end

function meta:GetNW2VarTable()
  local r = live(self, "GetNW2VarTable")
  local all = {}
  for name, value in pairs(r.nw2 or {}) do all[name] = {type = r.nw2Kinds[name], value = value} end
  return all
end

-- The data table: each kind's slots.
local function slotOf(value, method)
  local n = tonumber(value)
  if n == nil then methodArgumentError(2, method, "number", value) end
  if n < 0 or n ~= math.floor(n) then
    world.raise(("%s: slot %s is not a whole number from 0"):format(method, tostring(value)))
  end
  return n
end

for _, kind in ipairs(entityKinds) do
  local rules = kinds[kind]
  local keep, give, default = rules.keep, rules.give, rules.default
  local setName, getName = "SetDT" .. kind, "GetDT" .. kind
  meta[setName] = function(ent, slot, value)
    local r = live(ent, setName)
    slot = slotOf(slot, setName)
    local slots = r.dt and r.dt[kind]
    if slots == nil then
      r.dt = r.dt or {}
      slots = {}
      r.dt[kind] = slots
    end
    slots[slot] = keep(value, setName)
  end
  meta[getName] = function(ent, slot)
    local r = live(ent, getName)
    local value = r.dt and r.dt[kind] and r.dt[kind][slotOf(slot, getName)]
    if value == nil then return default() end
    if give then return give(value) end
    return value
  end
end

local function dataTable(ent, method)
  local r = live(ent, method)
  local vars = r.networkVars
  if vars == nil then
    vars = {order = {}, byName = {}, notify = {}}
    r.networkVars = vars
  end
  return vars, r
end

-- The entity's dt table reads and writes its NetworkVars by name.
function meta:InstallDataTable()
  local vars = dataTable(self, "InstallDataTable")
  local ent = self
  self.dt = setmetatable({}, {
    __index = function(_, name)
      local var = vars.byName[name]
      if var ~= nil then return ent["GetDT" .. var.kind](ent, var.slot) end
    end,
    __newindex = function(_, name, value)
      local var = vars.byName[name]
      if var == nil then
        world.raise(("dt: %s has no NetworkVar named '%s'"):format(tostring(ent), tostring(name)))
      end
      ent["Set" .. name](ent, value)
    end,
  })
end

function meta:NetworkVar(kind, slot, name, extended)
  local vars = dataTable(self, "NetworkVar")
  kind = nameOf(kind, "NetworkVar")
  if type(slot) == "string" then
    -- NetworkVar(type, name, extended): the kind's next free slot.
    slot, name, extended = nil, slot, name
  end
  if kinds[kind] == nil or kind == "Var" then
    world.raise(("NetworkVar: '%s' is not a type of NetworkVar (%s)"):format(kind,
      table.concat(entityKinds, ", ")))
  end
  if type(name) ~= "string" then methodArgumentError(4, "NetworkVar", "string", name) end
  if slot == nil then
    slot = 0
    for _, var in ipairs(vars.order) do
      if var.kind == kind and var.slot >= slot then slot = var.slot + 1 end
    end
  else
    slot = slotOf(slot, "NetworkVar")
  end
  local var = {kind = kind, slot = slot, name = name, extended = extended}
  if vars.byName[name] == nil then vars.order[#vars.order + 1] = var end
  vars.byName[name] = var
  local setDT, getDT = "SetDT" .. kind, "GetDT" .. kind
  self["Get" .. name] = function(ent) return ent[getDT](ent, slot) end
  self["Set" .. name] = function(ent, value)
    local notify = vars.notify[name]
    if notify ~= nil then
      local old = ent[getDT](ent, slot)
      for _, callback in ipairs(notify) do world.protectedCall(callback, ent, name, old, value) end
    end
    ent[setDT](ent, slot, value)
  end
end

function meta:NetworkVarNotify(name, callback)
  local vars = dataTable(self, "NetworkVarNotify")
  name = nameOf(name, "NetworkVarNotify")
  if type(callback) ~= "function" then methodArgumentError(3, "NetworkVarNotify", "function", callback) end
  vars.notify[name] = vars.notify[name] or {}
  table.insert(vars.notify[name], callback)
end

-- The NetworkVars by name, and set from such a table (what a copy keeps).
function meta:GetNetworkVars()
  local vars = dataTable(self, "GetNetworkVars")
  local all = {}
  for _, var in ipairs(vars.order) do all[var.name] = self["GetDT" .. var.kind](self, var.slot) end
  return all
end

function meta:RestoreNetworkVars(values)
  local vars = dataTable(self, "RestoreNetworkVars")
  if type(values) ~= "table" then methodArgumentError(2, "RestoreNetworkVars", "table", values) end
  for name, value in pairs(values) do
    local var = vars.byName[name]
    if var ~= nil then self["SetDT" .. var.kind](self, var.slot, value) end
  end
end
