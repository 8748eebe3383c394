-- Settings: values as text and as numbers, bounds, flags, names without
-- regard to case, and the values of the command line, which this file is
-- run with: +world_early 7 +World_Bounded 50 +world_word "two words"
local cases = require("cases")
local values, raises = cases.values, cases.raises

local made = CreateConVar("world_made", "5", FCVAR_ARCHIVE, "a help text", 0, 10)

cases.run("settings", {
  {"the value as text and as numbers", function()
    local c = CreateConVar("world_values", "2.75")
    return c:GetString(), c:GetFloat(), c:GetInt(), c:GetBool()
  end, values("2.75", 2.75, 2, true)},
  {"what it was made with", function()
    return made:GetName(), made:GetDefault(), made:GetHelpText(), made:GetMin(), made:GetMax(),
      made:GetFlags()
  end, values("world_made", "5", "a help text", 0, 10, FCVAR_ARCHIVE)},
  {"no bounds, no help", function()
    local c = CreateConVar("world_plain", "x")
    return c:GetHelpText(), c:GetMin(), c:GetMax(), c:GetFlags()
  end, values("", nil, nil, 0)},
  {"a number as the default", function() return CreateConVar("world_number", 3):GetString() end,
    "3"},
  {"flags as a table", function()
    local c = CreateConVar("world_flags", "0", {FCVAR_ARCHIVE, FCVAR_NOTIFY})
    return c:GetFlags(), c:IsFlagSet(FCVAR_NOTIFY), c:IsFlagSet(FCVAR_CHEAT)
  end, values(FCVAR_ARCHIVE + FCVAR_NOTIFY, true, false)},
  {"the engine's flag values", function()
    return FCVAR_UNREGISTERED, FCVAR_PROTECTED, FCVAR_ARCHIVE, FCVAR_NOTIFY, FCVAR_REPLICATED,
      FCVAR_CHEAT, FCVAR_GAMEDLL, FCVAR_SERVER_CAN_EXECUTE
  end, values(1, 32, 128, 256, 8192, 16384, 4, 268435456)},
  {"a text's number is the number it starts with", function()
    local c = CreateConVar("world_text", "12abc")
    local numbers = {c:GetFloat()}
    for _, text in ipairs({"abc", "", " 3", "-4.5", "1e2", ".5", "true"}) do
      c:SetString(text)
      numbers[#numbers + 1] = c:GetFloat()
    end
    return numbers
  end, {12, 0, 0, 3, -4.5, 100, 0.5, 0}},
  {"GetInt drops the fraction towards zero", function()
    local c = CreateConVar("world_int", "-2.9")
    return c:GetInt()
  end, -2},
  {"creating an existing name gives the same setting, as it is", function()
    local c = CreateConVar("world_again", "1")
    c:SetString("changed")
    local again = CreateConVar("world_again", "2", FCVAR_CHEAT)
    return again == c, again:GetString(), again:GetFlags()
  end, values(true, "changed", 0)},
  {"names regardless of case, each keeping its own", function()
    local c = CreateConVar("World_Case", "1")
    return GetConVar("world_case") == c, GetConVar("WORLD_CASE"):GetName(), ConVarExists("wOrLd_cAsE")
  end, values(true, "World_Case", true)},
  {"the setters", function()
    local c = CreateConVar("world_setters", "0")
    local seen = {}
    c:SetInt(7.9) seen[#seen + 1] = c:GetString()
    c:SetFloat(0.25) seen[#seen + 1] = c:GetString()
    c:SetBool(true) seen[#seen + 1] = c:GetString()
    c:SetBool(false) seen[#seen + 1] = c:GetString()
    c:SetString("text") seen[#seen + 1] = c:GetString()
    c:Revert() seen[#seen + 1] = c:GetString()
    return seen
  end, {"7", "0.25", "1", "0", "text", "0"}},
  {"numeric text is taken as the number", function()
    local c = CreateConVar("world_numeric", "0", "128", "", "-5", "5")
    local seen = {c:GetFlags(), c:IsFlagSet("128"), c:GetMin(), c:GetMax()}
    c:SetInt("3.7") seen[#seen + 1] = c:GetString()
    c:SetFloat(" 2.5") seen[#seen + 1] = c:GetString()
    c:SetFloat("1e3") seen[#seen + 1] = c:GetString()
    return seen
  end, {128, true, -5, 5, "3", "2.5", "5"}},
  {"a number as a name is its text", function()
    CreateConVar("42", "x")
    return GetConVar(42):GetName(), ConVarExists(42), GetConVarString(42)
  end, values("42", true, "x")},
  {"GetBool: the value read as a whole number is not 0", function()
    local c, seen = CreateConVar("world_bool", "0"), {}
    for _, text in ipairs({"1", "2", "-1", "1.9", "0.9", "-0.5", "0", "", "true", "12abc"}) do
      c:SetString(text)
      seen[#seen + 1] = c:GetBool()
    end
    return seen
  end, {true, true, true, true, false, false, false, false, false, true}},
  {"Revert: back to the default, within the bounds", function()
    local c = CreateConVar("world_revert", "4", 0, "", 0, 8)
    c:SetInt(100)
    local set = c:GetString()
    c:Revert()
    return set, c:GetString(), c:GetInt()
  end, values("8", "4", 4)},
  {"the bounds for every setter; a value on a bound, or a text read as 0 within them, stays", function()
    local c, seen = CreateConVar("world_clamp", "0", 0, "", -1.5, 2.5), {}
    c:SetFloat(3) seen[#seen + 1] = c:GetString()
    c:SetFloat(-9) seen[#seen + 1] = c:GetString()
    c:SetInt(2) seen[#seen + 1] = c:GetString()
    c:SetBool(true) seen[#seen + 1] = c:GetString()
    c:SetString("2.5") seen[#seen + 1] = c:GetString()
    c:SetString("abc") seen[#seen + 1] = c:GetString()
    return seen
  end, {"2.5", "-1.5", "2", "1", "2.5", "abc"}},
  {"a bound alone", function()
    local c = CreateConVar("world_min_only", "3", 0, "", 1)
    c:SetInt(-4)
    local low = c:GetString()
    c:SetInt(1000)
    return low, c:GetString(), c:GetMin(), c:GetMax()
  end, values("1", "1000", 1, nil)},
  {"a value outside the bounds is the bound", function()
    local c = CreateConVar("world_bounds", "5", 0, "", 1, 9)
    c:SetInt(20)
    local high = c:GetInt()
    c:SetString("-3")
    return high, c:GetInt(), c:GetString()
  end, values(9, 1, "1")},
  {"GetConVar of a name no setting has", function() return GetConVar("world_nothing") end, nil},
  {"ConVarExists", function() return ConVarExists("world_made"), ConVarExists("world_nothing") end,
    values(true, false)},
  {"GetConVarNumber and GetConVarString", function()
    return GetConVarNumber("world_made"), GetConVarString("world_made")
  end, values(5, "5")},
  {"of a missing setting: 0 and the empty text", function()
    return GetConVarNumber("world_nothing"), GetConVarString("world_nothing")
  end, values(0, "")},
  {"a setting is a ConVar", function() return type(made), tostring(made) end,
    values("ConVar", "ConVar [world_made]")},
  {"methods added to the ConVar metatable are the settings'", function()
    FindMetaTable("ConVar").Doubled = function(self) return self:GetInt() * 2 end
    return made:Doubled()
  end, 10},

  {"a value of the command line for a setting created later", function()
    return CreateConVar("world_early", "1"):GetInt()
  end, 7},
  {"the setting's default stays its own", function()
    return CreateConVar("world_early", "1"):GetDefault()
  end, "1"},
  {"a value of the command line is kept inside the bounds, its name regardless of case", function()
    return CreateConVar("world_bounded", "1", 0, "", 0, 10):GetString()
  end, "10"},
  {"a value of the command line with a space", function()
    return CreateConVar("world_word", "x"):GetString()
  end, "two words"},

  {"CreateConVar without a name", function() CreateConVar(nil, "1") end,
    raises("bad argument #1 to 'CreateConVar' (string expected, got nil)")},
  {"CreateConVar with an empty name", function() CreateConVar("", "1") end,
    raises("bad argument #1 to 'CreateConVar' (non-empty string expected, got string)")},
  {"CreateConVar without a default", function() CreateConVar("world_bad") end,
    raises("bad argument #2 to 'CreateConVar' (string expected, got nil)")},
  {"a flag that is not a number", function() CreateConVar("world_bad", "1", {"x"}) end,
    raises("bad argument #3 to 'CreateConVar' (flag 1 is a string, not a number)")},
  {"a bound that is not a number", function() CreateConVar("world_bad", "1", 0, "", "low") end,
    raises("bad argument #5 to 'CreateConVar' (number expected, got string)")},
  {"nothing is made by a failed CreateConVar", function() return ConVarExists("world_bad") end,
    false},
  {"a method on something else", function() made.GetInt({}) end,
    raises("bad argument #1 to 'GetInt' (ConVar expected, got table)")},
  {"SetFloat of a text that is no number", function() made:SetFloat("one") end,
    raises("bad argument #1 to 'SetFloat' (number expected, got string)")},
  {"SetInt of nothing", function() made:SetInt() end,
    raises("bad argument #1 to 'SetInt' (number expected, got nil)")},
  {"IsFlagSet of something else", function() made:IsFlagSet({}) end,
    raises("bad argument #1 to 'IsFlagSet' (number expected, got table)")},
  {"SetString of nothing", function() made:SetString() end,
    raises("bad argument #1 to 'SetString' (string expected, got nil)")},
  {"GetConVar of a table", function() GetConVar({}) end,
    raises("bad argument #1 to 'GetConVar' (string expected, got table)")},
  {"the name of a command", function()
    concommand.Add("world_taken", function() end)
    CreateConVar("world_taken", "1")
  end, raises("CreateConVar: 'world_taken' is the name of a command")},
})

cases.finish()
