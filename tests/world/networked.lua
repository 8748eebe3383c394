-- Networked variables with no one connected: the two systems of globals,
-- each kind's default, the entities' variables, BroadcastLua.
local cases = require("cases")
local values, raises = cases.values, cases.raises
local world = debug.getregistry()["vesk.world"]

-- Both systems take the same cases.
local list = {}
for _, prefix in ipairs({"Global", "Global2"}) do
  local function set(kind, ...) return _G["Set" .. prefix .. kind](...) end
  local function get(kind, ...) return _G["Get" .. prefix .. kind](...) end
  local function case(name, func, expected)
    list[#list + 1] = {prefix .. ": " .. name, func, expected}
  end
  case("each kind's default for a name never set", function()
    return get("String", "nw_none"), get("Int", "nw_none"), get("Float", "nw_none"),
      get("Bool", "nw_none"), get("Vector", "nw_none"), get("Angle", "nw_none"), get("Var", "nw_none")
  end, values("", 0, 0, false, Vector(0, 0, 0), Angle(0, 0, 0), nil))
  case("the default given", function()
    return get("String", "nw_none", "d"), get("Int", "nw_none", 7), get("Bool", "nw_none", true),
      get("Var", "nw_none", "v")
  end, values("d", 7, true, "v"))
  case("what was set", function()
    set("String", "nw_s", "text")
    set("Int", "nw_i", 12)
    set("Float", "nw_f", 0.5)
    set("Bool", "nw_b", true)
    set("Vector", "nw_v", Vector(1, 2, 3))
    set("Angle", "nw_a", Angle(4, 5, 6))
    set("Var", "nw_var", {1})
    return get("String", "nw_s"), get("Int", "nw_i"), get("Float", "nw_f"), get("Bool", "nw_b"),
      get("Vector", "nw_v"), get("Angle", "nw_a"), get("Var", "nw_var")
  end, values("text", 12, 0.5, true, Vector(1, 2, 3), Angle(4, 5, 6), {1}))
  case("an Int drops its fraction towards zero and is 32 bits", function()
    set("Int", "nw_i", 7.9)
    local a = get("Int", "nw_i")
    set("Int", "nw_i", -7.9)
    local b = get("Int", "nw_i")
    set("Int", "nw_i", 2 ^ 31)
    return a, b, get("Int", "nw_i")
  end, values(7, -7, -2147483648))
  case("numeric text is taken as the number, a number as a name or a string as its text", function()
    set("Int", 5, "42")
    set("Float", "nw_f", " 1.25")
    set("String", "nw_s", 3)
    return get("Int", "5"), get("Float", "nw_f"), get("String", "nw_s")
  end, values(42, 1.25, "3"))
  case("a value of another kind gives the default", function()
    set("String", "nw_kind", "5")
    return get("Int", "nw_kind"), get("Vector", "nw_kind", Vector(1, 1, 1)), get("Var", "nw_kind")
  end, values(0, Vector(1, 1, 1), "5"))
  case("Int and Float read each other's numbers", function()
    set("Float", "nw_num", 2.75)
    return get("Int", "nw_num"), get("Float", "nw_num")
  end, values(2, 2.75))
  case("a Bool is whether the value is true", function()
    set("Bool", "nw_b", 0)
    local zero = get("Bool", "nw_b")
    set("Bool", "nw_b", nil)
    return zero, get("Bool", "nw_b", true)
  end, values(true, false))
  case("a vector is kept and given as a copy", function()
    local v = Vector(1, 2, 3)
    set("Vector", "nw_copy", v)
    v.x = 9
    local got = get("Vector", "nw_copy")
    got.y = 9
    return get("Vector", "nw_copy")
  end, Vector(1, 2, 3))
  case("Var of nil takes the value away", function()
    set("Var", "nw_gone", 1)
    set("Var", "nw_gone", nil)
    return get("Int", "nw_gone", -1)
  end, -1)
  case("the name must be a string", function() set("Int", nil, 1) end,
    raises("bad argument #1 to 'Set" .. prefix .. "Int' (string expected, got nil)"))
  case("an Int must be a number", function() set("Int", "nw_i", "many") end,
    raises("bad argument #2 to 'Set" .. prefix .. "Int' (number expected, got string)"))
  case("a String must be one", function() set("String", "nw_s", nil) end,
    raises("bad argument #2 to 'Set" .. prefix .. "String' (string expected, got nil)"))
  case("a Vector must be one", function() set("Vector", "nw_v", {1, 2, 3}) end,
    raises("bad argument #2 to 'Set" .. prefix .. "Vector' (Vector expected, got table)"))
  case("an Angle must be one", function() set("Angle", "nw_a", Vector(1, 2, 3)) end,
    raises("bad argument #2 to 'Set" .. prefix .. "Angle' (Angle expected, got Vector)"))
  case("an Entity must be one", function() set("Entity", "nw_e", {}) end,
    raises("bad argument #2 to 'Set" .. prefix .. "Entity' (Entity expected, got table)"))
  case("a Get's name must be a string", function() get("Float", {}) end,
    raises("bad argument #1 to 'Get" .. prefix .. "Float' (string expected, got table)"))
end

cases.run("networked", list)

cases.run("networked", {
  {"the two systems keep their own values", function()
    SetGlobalInt("nw_both", 1)
    SetGlobal2Int("nw_both", 2)
    return GetGlobalInt("nw_both"), GetGlobal2Int("nw_both"), GetGlobal2String("nw_only1", "none")
  end, values(1, 2, "none")},
  {"BuildNetworkedVarsTable: the entities' variables, by entity, as copies", function()
    local empty = BuildNetworkedVarsTable()
    local entity = {}
    world.networkedVars[entity] = {health = 90, name = "bot"}
    world.networkedVars[{}] = {}
    local all = BuildNetworkedVarsTable()
    all[entity].health = 1
    local count = 0
    for _ in pairs(all) do count = count + 1 end
    return next(empty), count, all[entity].name, world.networkedVars[entity].health
  end, values(nil, 1, "bot", 90)},
  {"BroadcastLua takes code and reaches no one", function() return BroadcastLua("print(1)") end,
    values()},
  {"BroadcastLua of nothing", function() BroadcastLua() end,
    raises("bad argument #1 to 'BroadcastLua' (string expected, got nil)")},
})

-- An entity's variables: the same kinds for both systems, per entity.
local entityList = {}
for _, prefix in ipairs({"NW", "NW2"}) do
  local function case(name, func, expected)
    entityList[#entityList + 1] = {prefix .. ": " .. name, func, expected}
  end
  local set, get = "Set" .. prefix, "Get" .. prefix
  case("each kind's default on an entity", function()
    local e = ents.Create("x")
    return e[get .. "String"](e, "v"), e[get .. "Int"](e, "v"), e[get .. "Float"](e, "v"), e[get .. "Bool"](e, "v"),
      e[get .. "Vector"](e, "v"), e[get .. "Angle"](e, "v"), e[get .. "Entity"](e, "v") == NULL
  end, values("", 0, 0, false, Vector(0, 0, 0), Angle(0, 0, 0), true))
  case("the default given, what was set, per entity", function()
    local a, b = ents.Create("x"), ents.Create("x")
    a[set .. "Int"](a, "level", 3.5)
    a[set .. "Entity"](a, "friend", b)
    return a[get .. "Int"](a, "level"), b[get .. "Int"](b, "level", 9), rawequal(a[get .. "Entity"](a, "friend"), b),
      a[get .. "String"](a, "level", "other kind")
  end, values(3, 9, true, "other kind"))
  case("an entity held that was removed since is NULL", function()
    local a, b = ents.Create("x"), ents.Create("x")
    a[set .. "Entity"](a, "friend", b)
    b:Remove()
    world.frame()
    return a[get .. "Entity"](a, "friend") == NULL, rawequal(a[get .. "Entity"](a, "friend"), NULL)
  end, values(true, true))
  case("on NULL", function() NULL[get .. "Int"](NULL, "x") end, raises("Tried to use a NULL entity!"))
  case("a value of the wrong kind", function() local e = ents.Create("x") e[set .. "Vector"](e, "v", 5) end,
    raises("bad argument #2 to '" .. set .. "Vector' (Vector expected, got number)"))
end
entityList[#entityList + 1] = {"the two systems keep an entity's values apart", function()
  local e = ents.Create("x")
  e:SetNWInt("both", 1)
  e:SetNW2Int("both", 2)
  return e:GetNWInt("both"), e:GetNW2Int("both"), e:GetNetworkedInt("both")
end, values(1, 2, 1)}
entityList[#entityList + 1] = {"BuildNetworkedVarsTable has an entity's SetNW values, until it is deleted", function()
  local e = ents.Create("x")
  e:SetNWString("name", "box")
  e:SetNW2String("only2", "not here")
  local before = BuildNetworkedVarsTable()[e]
  e:Remove()
  world.frame()
  return before, BuildNetworkedVarsTable()[e]
end, values({name = "box"}, nil)}
entityList[#entityList + 1] = {"GetNWVarTable and GetNW2VarTable", function()
  local e = ents.Create("x")
  e:SetNWFloat("f", 0.5)
  e:SetNW2Bool("b", true)
  e:SetNW2Var("any", "text")
  return e:GetNWVarTable(), e:GetNW2VarTable()
end, values({f = 0.5}, {b = {type = "Bool", value = true}, any = {type = "Var", value = "text"}})}
entityList[#entityList + 1] = {"a proxy is told before a change, with the old and new value", function()
  local e = ents.Create("x")
  local seen = {}
  e:SetNWVarProxy("level", function(ent, name, old, new)
    seen[#seen + 1] = ("%s %s %s>%s now %s"):format(tostring(ent == e), name, tostring(old), tostring(new),
      tostring(ent:GetNW2Int("level", -1)))
  end)
  e:SetNW2Int("level", 4)
  e:SetNW2Int("level", 4)
  e:SetNW2Int("level", 5)
  return table.concat(seen, "; "), e:GetNWVarProxy("level") ~= nil
end, values("true level nil>4 now -1; true level 4>5 now 4", true)}
entityList[#entityList + 1] = {"GetGlobalEntity's default is NULL", function()
  return GetGlobalEntity("none") == NULL, rawequal(GetGlobal2Entity("none"), NULL)
end, values(true, true)}
entityList[#entityList + 1] = {"a global entity", function()
  local e = ents.Create("x")
  SetGlobalEntity("held", e)
  return rawequal(GetGlobalEntity("held"), e)
end, true}
cases.run("networked entities", entityList)

cases.finish()
