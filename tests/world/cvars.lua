-- cvars: change callbacks on every change of a setting, from Lua and from
-- the console, and a setting's value with a default.
local cases = require("cases")
local values, raises = cases.values, cases.raises
local world = debug.getregistry()["vesk.world"]

-- Each change the callbacks of name saw, as "name old>new".
local function watch(name, identifier)
  local seen = {}
  cvars.AddChangeCallback(name, function(changed, old, new)
    seen[#seen + 1] = changed .. " " .. old .. ">" .. new
  end, identifier)
  return seen
end

cases.run("cvars", {
  {"every setter, Revert and the console run the callback with the old and new text", function()
    local c = CreateConVar("cv_every", "1", 0, "", 0, 10)
    local seen = watch("cv_every")
    c:SetString("2")
    c:SetInt(3.5)
    c:SetFloat(4.25)
    c:SetBool(false)
    c:Revert()
    RunConsoleCommand("cv_every", "6")
    world.runCommand("cv_every", "7")
    world.setFromCommandLine("cv_every", "8")
    return seen
  end, {"cv_every 1>2", "cv_every 2>3", "cv_every 3>4.25", "cv_every 4.25>0", "cv_every 0>1",
    "cv_every 1>6", "cv_every 6>7", "cv_every 7>8"}},
  {"no callback when the value stays the same, the new value as the bounds make it", function()
    local c = CreateConVar("cv_same", "5", 0, "", 0, 10)
    local seen = watch("cv_same")
    c:SetString("5")
    c:SetInt(50)
    c:SetInt(70)
    return seen
  end, {"cv_same 5>10"}},
  {"the setting's own name, whatever case the callback was added with", function()
    local c = CreateConVar("Cv_Case", "a")
    local seen = watch("CV_CASE")
    c:SetString("b")
    return seen
  end, {"Cv_Case a>b"}},
  {"a callback added before the setting exists", function()
    local seen = watch("cv_later")
    CreateConVar("cv_later", "x"):SetString("y")
    return seen
  end, {"cv_later x>y"}},
  {"an identifier again replaces its callback; none adds another each time", function()
    local c = CreateConVar("cv_ids", "0")
    local first = watch("cv_ids", "id")
    local second = watch("cv_ids", "id")
    local plain1, plain2 = watch("cv_ids"), watch("cv_ids")
    c:SetString("1")
    return #first, #second, #plain1, #plain2, #cvars.GetConVarCallbacks("cv_ids")
  end, values(0, 1, 1, 1, 3)},
  {"RemoveChangeCallback takes away the identifier's callback", function()
    local c = CreateConVar("cv_remove", "0")
    local kept, removed = watch("cv_remove", "kept"), watch("cv_remove", "gone")
    cvars.RemoveChangeCallback("CV_REMOVE", "gone")
    cvars.RemoveChangeCallback("cv_nothing", "gone")
    c:SetString("1")
    return #kept, #removed
  end, values(1, 0)},
  {"a callback removed by an earlier one still runs for this change, not the next", function()
    local c, seen = CreateConVar("cv_during", "0"), {}
    cvars.AddChangeCallback("cv_during", function()
      seen[#seen + 1] = "first"
      cvars.RemoveChangeCallback("cv_during", "second")
    end, "first")
    cvars.AddChangeCallback("cv_during", function() seen[#seen + 1] = "second" end, "second")
    c:SetString("1")
    c:SetString("2")
    return table.concat(seen, " ")
  end, "first second first"},
  {"GetConVarCallbacks: the callbacks and their identifiers, nil for a name with none", function()
    local func = function() end
    cvars.AddChangeCallback("cv_list", func, "one")
    local list = cvars.GetConVarCallbacks("cv_list")
    local made = cvars.GetConVarCallbacks("cv_empty", true)
    return #list, list[1][1] == func, list[1][2], cvars.GetConVarCallbacks("cv_none"), #made,
      cvars.GetConVarCallbacks("cv_empty") == made
  end, values(1, true, "one", nil, 0, true)},
  {"String, Number and Bool of a setting", function()
    CreateConVar("cv_read", "2.5")
    return cvars.String("cv_read", "d"), cvars.Number("cv_read", 9), cvars.Bool("cv_read", false)
  end, values("2.5", 2.5, true)},
  {"String, Number and Bool of no setting: the default, Bool's false without one", function()
    return cvars.String("cv_missing", "d"), cvars.Number("cv_missing", 9), cvars.Bool("cv_missing", true),
      cvars.Bool("cv_missing"), cvars.String("cv_missing")
  end, values("d", 9, true, false, nil)},
  {"AddChangeCallback without a name", function() cvars.AddChangeCallback(nil, print) end,
    raises("bad argument #1 to 'cvars.AddChangeCallback' (string expected, got nil)")},
  {"AddChangeCallback of something not a function", function()
    cvars.AddChangeCallback("cv_bad", "print")
  end, raises("bad argument #2 to 'cvars.AddChangeCallback' (function expected, got string)")},
})

cases.finish()
