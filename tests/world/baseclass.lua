-- baseclass: base classes by name, and DEFINE_BASECLASS in an included file.
local cases = require("cases")
local values = cases.values

cases.run("baseclass", {
  {"Get of a name not set makes its table, the same each time", function()
    local a = baseclass.Get("bc_new")
    return type(a), next(a), baseclass.Get("bc_new") == a
  end, values("table", nil, true)},
  {"Set then Get gives the table set", function()
    local class = {Base = "x"}
    baseclass.Set("bc_set", class)
    return baseclass.Get("bc_set") == class
  end, true},
  {"Set again fills the table taken before, and gives it the new one's metatable", function()
    local early = baseclass.Get("bc_again")
    local meta = {}
    baseclass.Set("bc_again", setmetatable({Speed = 5, Nested = {a = 1}}, meta))
    local first = getmetatable(early) == meta
    baseclass.Set("bc_again", {Nested = {b = 2}})
    return early.Speed, early.Nested.a, early.Nested.b, first, getmetatable(early),
      baseclass.Get("bc_again") == early
  end, values(5, 1, 2, true, nil, true)},
  {"DEFINE_BASECLASS in an included file is the local BaseClass", function()
    baseclass.Set("bc_weapon", {Kind = function() return "weapon" end})
    local derived = include("include/derived.lua")
    return derived.Kind(), derived.line, BaseClass
  end, values("weapon (derived)", 6, nil)},
})

cases.finish()
