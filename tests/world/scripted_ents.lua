-- Scripted entities: registering a class, its bases and self.BaseClass, the
-- order a key is looked up in, Initialize at Spawn, the library's queries,
-- SetupDataTables with NetworkVar and its Get/Set pairs, the dt table and
-- NetworkVarNotify.
local cases = require("cases")
local values, raises = cases.values, cases.raises
local world = debug.getregistry()["vesk.world"]

local function register(name, t)
  scripted_ents.Register(t, name)
  return t
end

register("test_base", {Type = "anim", Base = "base_anim", Kind = "base", Level = 1,
  Describe = function(self) return "base " .. self.Kind end,
  Initialize = function(self) self.initialized = (self.initialized or "") .. "base " end})
register("test_derived", {Base = "test_base", Kind = "derived",
  Initialize = function(self)
    self.BaseClass.Initialize(self)
    self.initialized = self.initialized .. "derived"
  end})

cases.run("classes", {
  {"a registered class makes scripted entities of its name", function()
    local e = ents.Create("test_derived")
    return e:GetClass(), e:IsScripted(), e.ClassName, type(e)
  end, values("test_derived", true, "test_derived", "Entity")},
  {"a key: the entity's own, then its class's, then its bases', then the metatable's", function()
    local e = ents.Create("test_derived")
    local before = {e.Kind, e.Level, e:Describe(), type(e.GetPos)}
    e.Kind = "own"
    return before, e.Kind, ents.Create("test_derived").Kind
  end, values({"derived", 1, "base derived", "function"}, "own", "derived")},
  {"Initialize runs at Spawn, once; BaseClass reaches the base", function()
    local e = ents.Create("test_derived")
    local before = e.initialized
    e:Spawn()
    e:Spawn()
    return before, e.initialized
  end, values(nil, "base derived")},
  {"self.BaseClass is the class's base, and its BaseClass the next", function()
    local e = ents.Create("test_derived")
    return e.BaseClass.Kind, e.BaseClass.BaseClass.ClassName, e.BaseClass.BaseClass.BaseClass.ClassName,
      e.BaseClass.BaseClass.BaseClass.BaseClass
  end, values("base", "base_anim", "base_entity", nil)},
  {"the engine's calls reach base_entity's through BaseClass", function()
    register("test_chained", {Type = "anim", Initialize = function(self)
      self.BaseClass.Initialize(self)
      self.chained = self.BaseClass.AcceptInput(self, "x") == false and self:UpdateTransmitState()
    end})
    local e = ents.Create("test_chained")
    e:Spawn()
    return e.chained
  end, TRANSMIT_PVS},
  {"a function a class gets later reaches the entities that exist", function()
    local e = ents.Create("test_derived")
    scripted_ents.GetStored("test_base").t.Later = function() return "later" end
    return e:Later()
  end, "later"},
  {"each entity has its own copy of its class's tables", function()
    register("test_tables", {Type = "anim", Items = {1}, Nested = {inner = {}}})
    local a, b = ents.Create("test_tables"), ents.Create("test_tables")
    a.Items[2] = 2
    return #a.Items, #b.Items, #scripted_ents.GetStored("test_tables").t.Items,
      rawequal(a.Nested.inner, b.Nested.inner)
  end, values(2, 1, 1, false)},
  {"the default base: by Type, else base_anim", function()
    register("test_point", {Type = "point"})
    register("test_plain", {})
    return scripted_ents.GetStored("test_point").Base, scripted_ents.GetStored("test_plain").Base,
      scripted_ents.GetType("test_plain"), scripted_ents.GetStored("base_entity").Base
  end, values("base_point", "base_anim", "anim", nil)},
  {"IsBasedOn goes up the bases, not the class itself", function()
    return scripted_ents.IsBasedOn("test_derived", "test_base"), scripted_ents.IsBasedOn("test_derived", "base_entity"),
      scripted_ents.IsBasedOn("test_derived", "test_derived"), scripted_ents.IsBasedOn("test_base", "test_derived")
  end, values(true, true, false, false)},
  {"Get: a copy of the class with its bases', BaseClass set, tables copied", function()
    local copy = scripted_ents.Get("test_derived")
    local stored = scripted_ents.GetStored("test_derived")
    return copy.Kind, copy.Level, copy.BaseClass.Kind, copy.BaseClass.BaseClass.ClassName,
      rawequal(copy, stored.t), stored.t.Level, scripted_ents.Get("nothing")
  end, values("derived", 1, "base", "base_anim", false, nil, nil)},
  {"GetStored, GetList, GetType, GetMember", function()
    local stored = scripted_ents.GetStored("test_derived")
    return stored.Base, stored.isBaseType, scripted_ents.GetList().test_derived == stored,
      scripted_ents.GetType("test_derived"), scripted_ents.GetMember("test_derived", "Level"),
      scripted_ents.GetMember("test_derived", "nothing"), scripted_ents.GetType("base_point")
  end, values("test_base", true, true, "anim", 1, nil, "point")},
  {"the game's bases", function()
    local names = {}
    for _, name in ipairs({"base_entity", "base_anim", "base_gmodentity", "base_point", "base_brush", "base_filter"}) do
      names[#names + 1] = name .. "<" .. tostring(scripted_ents.GetStored(name).Base)
    end
    return table.concat(names, " ")
  end, "base_entity<nil base_anim<base_entity base_gmodentity<base_anim base_point<base_entity "
    .. "base_brush<base_entity base_filter<base_entity"},
  {"base_gmodentity's overlay text", function()
    register("test_tool", {Base = "base_gmodentity"})
    local e = ents.Create("test_tool")
    e:SetOverlayText("hello")
    return e:GetOverlayText(), e:GetPlayer() == NULL
  end, values("hello", true)},
  {"PreRegisterSENT returning false keeps a class out", function()
    hook.Add("PreRegisterSENT", "test", function(_, name) if name == "test_refused" then return false end end)
    register("test_refused", {})
    hook.Remove("PreRegisterSENT", "test")
    return scripted_ents.GetStored("test_refused")
  end, nil},
  {"a spawnable class is listed for the spawn menu", function()
    register("test_spawnable", {Spawnable = true, PrintName = "Thing", Category = "Tests"})
    local listed = list.Get("SpawnableEntities").test_spawnable
    return listed.PrintName, listed.ClassName, listed.Category
  end, values("Thing", "test_spawnable", "Tests")},
  {"an alias makes the class it names", function()
    scripted_ents.Alias("test_other_name", "test_derived")
    return ents.Create("test_other_name"):GetClass()
  end, "test_derived"},
  {"a class of type ai makes an NPC", function()
    register("test_npc", {Type = "ai", Base = "base_entity"})
    return type(ents.Create("test_npc")), ents.Create("test_npc"):IsNPC()
  end, values("NPC", true)},
  {"its base class by the baseclass library", function()
    return rawequal(baseclass.Get("test_base"), scripted_ents.GetStored("test_base").t)
  end, true},
  {"Register needs a table", function() scripted_ents.Register(nil, "x") end,
    raises("bad argument #1 to 'scripted_ents.Register' (table expected, got nil)")},
})

local log = {}
register("test_vars", {Type = "anim", SetupDataTables = function(self)
  log[#log + 1] = "SetupDataTables " .. tostring(self.dt ~= nil)
  self:NetworkVar("Int", 0, "Level")
  self:NetworkVar("String", 0, "Label")
  self:NetworkVar("Bool", "On")
  self:NetworkVar("Bool", "Other")
  self:NetworkVar("Vector", 1, "Target")
  self:NetworkVar("Entity", 0, "Friend")
  self:NetworkVar("Float", 0, "Speed")
  self:NetworkVar("Angle", 0, "Facing")
end})
hook.Add("OnEntityCreated", "test_vars", function(e)
  if e:GetClass() == "test_vars" then log[#log + 1] = "OnEntityCreated" end
end)

cases.run("NetworkVar", {
  {"SetupDataTables runs at creation, the dt table there, before OnEntityCreated", function()
    log = {}
    ents.Create("test_vars")
    return table.concat(log, ", ")
  end, "SetupDataTables true, OnEntityCreated"},
  {"each type's default", function()
    local e = ents.Create("test_vars")
    return e:GetLevel(), e:GetLabel(), e:GetOn(), e:GetTarget(), e:GetFriend() == NULL, e:GetSpeed(), e:GetFacing()
  end, values(0, "", false, Vector(0, 0, 0), true, 0, Angle(0, 0, 0))},
  {"Set and Get, and by slot", function()
    local e, friend = ents.Create("test_vars"), ents.Create("x")
    e:SetLevel(7.8)
    e:SetLabel("name")
    e:SetTarget(Vector(1, 2, 3))
    e:SetFriend(friend)
    return e:GetLevel(), e:GetLabel(), e:GetDTInt(0), e:GetDTString(0), e:GetDTVector(1), rawequal(e:GetFriend(), friend)
  end, values(7, "name", 7, "name", Vector(1, 2, 3), true)},
  {"slots given in order when none is named", function()
    local e = ents.Create("test_vars")
    e:SetOther(true)
    return e:GetDTBool(0), e:GetDTBool(1)
  end, values(false, true)},
  {"the dt table reads and writes by name", function()
    local e = ents.Create("test_vars")
    e.dt.Level = 3
    return e.dt.Level, e:GetLevel(), e.dt.Nothing
  end, values(3, 3, nil)},
  {"NetworkVarNotify: before the change, with the old and new value, even when the same", function()
    local e = ents.Create("test_vars")
    local seen = {}
    e:NetworkVarNotify("Level", function(ent, name, old, new)
      seen[#seen + 1] = ("%s %s %d>%d now %d"):format(tostring(ent == e), name, old, new, ent:GetLevel())
    end)
    e:SetLevel(5)
    e:SetLevel(5)
    return table.concat(seen, "; ")
  end, "true Level 0>5 now 0; true Level 5>5 now 5"},
  {"GetNetworkVars and RestoreNetworkVars", function()
    local a = ents.Create("test_vars")
    a:SetLevel(4)
    a:SetLabel("copied")
    local b = ents.Create("test_vars")
    b:RestoreNetworkVars(a:GetNetworkVars())
    return b:GetLevel(), b:GetLabel(), a:GetNetworkVars().On
  end, values(4, "copied", false)},
  {"a Set of the wrong kind names the data table's function", function()
    ents.Create("test_vars"):SetLevel("many")
  end, raises("bad argument #2 to 'SetDTInt' (number expected, got string)")},
  {"a type NetworkVar does not have", function() ents.Create("x"):NetworkVar("Table", 0, "T") end,
    raises("NetworkVar: 'Table' is not a type of NetworkVar")},
  {"writing a name the dt table does not have", function() ents.Create("test_vars").dt.Nothing = 1 end,
    raises("dt: Entity [")},
})
hook.Remove("OnEntityCreated", "test_vars")

cases.finish()
