-- The type checks, IsValid, tobool, TypeID, Color and the output functions.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds
local output = cases.output

local valid = {IsValid = function() return true end}
local invalid = {IsValid = function() return false end}

cases.run("checks", {
  {"isstring", function() return isstring("x"), isstring(1), isstring(nil) end,
    values(true, false, false)},
  {"isnumber", function() return isnumber(1), isnumber("1") end, values(true, false)},
  {"isbool", function() return isbool(false), isbool(nil) end, values(true, false)},
  {"istable", function() return istable({}), istable(Color(1, 2, 3)), istable(Vector()) end,
    values(true, true, false)},
  {"isfunction", function() return isfunction(print), isfunction(function() end), isfunction({}) end,
    values(true, true, false)},
  {"IsValid of an object that says so", function() return IsValid(valid), IsValid(invalid) end,
    values(true, false)},
  {"IsValid of values without IsValid",
    function() return IsValid(nil), IsValid(false), IsValid(1), IsValid("x"), IsValid({}) end,
    values(false, false, false, false, false)},
  {"IsValid of a typed value without IsValid", function() return IsValid(Vector()) end, false},
  {"IsValid of userdata that cannot be indexed",
    function() return IsValid(newproxy()), IsValid(newproxy(true)) end, values(false, false)},
  {"IsValid of an object whose IsValid gives something else",
    function() return IsValid({IsValid = function() return 1 end}) end, true},
})

local falsy = {{"nil", nil}, {"false", false}, {"0", 0}, {'"0"', "0"}, {'"false"', "false"},
  {'""', ""}}
local truthy = {{"true", true}, {"1", 1}, {'"1"', "1"}, {'"true"', "true"}, {'"no"', "no"},
  {"a table", {}}, {"0.5", 0.5}}
local tobools = {}
for _, case in ipairs(falsy) do
  tobools[#tobools + 1] = {"tobool of " .. case[1], function() return tobool(case[2]) end, false}
end
for _, case in ipairs(truthy) do
  tobools[#tobools + 1] = {"tobool of " .. case[1], function() return tobool(case[2]) end, true}
end
cases.run("tobool", tobools)

cases.run("TypeID", {
  {"the engine's types", function()
    return TypeID(nil), TypeID(true), TypeID(1), TypeID("s"), TypeID({}), TypeID(print),
      TypeID(coroutine.create(print))
  end, values(TYPE_NIL, TYPE_BOOL, TYPE_NUMBER, TYPE_STRING, TYPE_TABLE, TYPE_FUNCTION, TYPE_THREAD)},
  {"a typed value's type byte", function() return TypeID(Vector()), TypeID(Angle()) end,
    values(TYPE_VECTOR, TYPE_ANGLE)},
  {"a setting is a ConVar", function() return TypeID(CreateConVar("typeid_test", "1")) end,
    TYPE_CONVAR},
  {"a colour is a table", function() return TypeID(Color(1, 2, 3)) end, TYPE_TABLE},
  {"a plain userdata", function() return TypeID(newproxy()) end, TYPE_USERDATA},
  {"nothing at all", function() return TypeID() end, TYPE_NONE},
})

cases.run("Color", {
  {"Color holds r g b a", function() return Color(1, 2, 3, 4) end, Color(1, 2, 3, 4)},
  {"the fields", function() local c = Color(1, 2, 3, 4) return c.r, c.g, c.b, c.a end,
    values(1, 2, 3, 4)},
  {"alpha is 255 when not given", function() return Color(1, 2, 3).a end, 255},
  {"the metatable is FindMetaTable's", function() return getmetatable(Color(0, 0, 0)) == FindMetaTable("Color") end,
    true},
  {"methods added to the metatable are the colours'", function()
    FindMetaTable("Color").Brightest = function(self) return math.max(self.r, self.g, self.b) end
    return Color(5, 9, 2):Brightest()
  end, 9},
  {"components are kept inside 0 to 255", function() local c = Color(300, -5, 7.5) return c.r, c.g, c.b end,
    values(255, 0, 7.5)},
  {"a numeric string is a number", function() return Color("10", 0, 0).r end, 10},
  {"IsColor", function() return IsColor(Color(1, 1, 1)), IsColor({r = 1, g = 1, b = 1, a = 1}), IsColor(nil) end,
    values(true, false, false)},
  {"equality", function() return Color(1, 2, 3) == Color(1, 2, 3), Color(1, 2, 3) == Color(1, 2, 4) end,
    values(true, false)},
  {"tostring", function() return tostring(Color(1, 2, 3)) end, "1 2 3 255"},
  {"Unpack and ToTable", function() return Color(1, 2, 3):ToTable(), Color(4, 5, 6, 7):Unpack() end,
    values({1, 2, 3, 255}, 4, 5, 6, 7)},
  {"a missing component", function() return Color(1, 2) end,
    raises("bad argument #3 to 'Color' (number expected, got nil)")},
})

local nested = {a = 1, sub = {x = true}, [2] = "two", [1] = "one"}
local cyclic = {name = "c"}
cyclic.self = cyclic

cases.run("output", {
  {"Msg writes its arguments as text", function() return output(Msg, "a", 1, nil, true) end,
    "a1niltrue"},
  {"MsgN adds a line break", function() return output(MsgN, "a", 2) end, "a2\n"},
  {"Msg of nothing", function() return output(Msg) end, ""},
  {"MsgC writes the text without colours where the output takes none",
    function() return output(MsgC, Color(255, 0, 0), "red ", Color(0, 255, 0), "green", 3, "\n") end,
    "red green3\n"},
  {"PrintTable: numbers first, keys quoted, nested tables indented",
    function() return output(PrintTable, nested) end,
    '[1]\t=\tone\n[2]\t=\ttwo\n["a"]\t=\t1\n["sub"]:\n\t\t["x"]\t=\ttrue\n'},
  {"PrintTable of a cycle writes the table met again as a value", function()
    local text = output(PrintTable, cyclic)
    return text:find('^%["name"%]\t=\tc\n%["self"%]\t=\ttable: [^\n]+\n$') ~= nil, text
  end, holds},
  {"PrintTable of an empty table", function() return output(PrintTable, {}) end, ""},
  {"PrintTable of something else", function() PrintTable(1) end,
    raises("bad argument #1 to 'PrintTable' (table expected, got number)")},
})

cases.finish()
