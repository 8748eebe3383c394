-- The table and math extensions: deep copies and merges, sequences, values
-- by key and keys by value, rounding and clamping.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

local shared = {x = 1}
local cyclic = {name = "c"}
cyclic.self = cyclic
local meta = {__index = {kind = "thing"}}

cases.run("table", {
  {"Count counts every key", function() return table.Count({1, 2, a = 3, [{}] = 4}) end, 4},
  {"Count of an empty table", function() return table.Count({}) end, 0},
  {"HasValue", function() return table.HasValue({a = 1, b = "x"}, "x"), table.HasValue({1}, 2) end,
    values(true, false)},
  {"KeyFromValue", function() return table.KeyFromValue({a = 1, b = 2}, 2) end, "b"},
  {"KeyFromValue of a value not there", function() return table.KeyFromValue({1}, 5) end, nil},
  {"RemoveByValue closes the gap in a sequence",
    function() local t = {"a", "b", "c"} return table.RemoveByValue(t, "b"), t end,
    values(2, {"a", "c"})},
  {"RemoveByValue of a named key",
    function() local t = {a = 1, b = 2} return table.RemoveByValue(t, 1), t end, values("a", {b = 2})},
  {"RemoveByValue of a value not there", function() return table.RemoveByValue({1}, 9) end, false},
  {"IsEmpty", function() return table.IsEmpty({}), table.IsEmpty({a = false}) end,
    values(true, false)},
  {"Empty removes every key and keeps the table",
    function() local t = {1, 2, a = 3} local same = t table.Empty(t) return same == t, t end,
    values(true, {})},
  {"GetKeys", function() local k = table.GetKeys({a = 1, b = 2}) table.sort(k) return k end,
    {"a", "b"}},
  {"IsSequential", function() return table.IsSequential({1, 2, 3}) end, true},
  {"IsSequential of an empty table", function() return table.IsSequential({}) end, true},
  {"IsSequential with a hole", function() return table.IsSequential({1, nil, 3}) end, false},
  {"IsSequential with a named key", function() return table.IsSequential({1, 2, x = 3}) end, false},
  {"IsSequential starting at 2", function() return table.IsSequential({[2] = 1}) end, false},
  {"Copy is deep", function()
    local original = {a = {b = {c = 1}}}
    local copy = table.Copy(original)
    copy.a.b.c = 2
    return original.a.b.c, copy.a.b.c, copy.a ~= original.a
  end, values(1, 2, true)},
  {"Copy of a table met twice is one copy met twice", function()
    local copy = table.Copy({first = shared, second = shared})
    return copy.first == copy.second, copy.first ~= shared
  end, values(true, true)},
  {"Copy of a cycle", function()
    local copy = table.Copy(cyclic)
    return copy.self == copy, copy ~= cyclic, copy.name
  end, values(true, true, "c")},
  {"Copy keeps the metatable", function() return table.Copy(setmetatable({}, meta)).kind end,
    "thing"},
  {"Copy copies a vector", function()
    local original = {v = Vector(1, 2, 3)}
    local copy = table.Copy(original)
    copy.v.x = 9
    return original.v.x, copy.v.x
  end, values(1, 9)},
  {"Merge is deep, into the first", function()
    local dest = {a = {x = 1, y = 2}, keep = true}
    local result = table.Merge(dest, {a = {y = 3, z = 4}, new = 5})
    return result == dest, dest
  end, values(true, {a = {x = 1, y = 3, z = 4}, keep = true, new = 5})},
  {"Merge replaces a value that is not a table in both",
    function() return table.Merge({a = 1}, {a = {b = 2}}) end, {a = {b = 2}}},
  {"Merge of a source holding itself ends",
    function() local dest = table.Merge({self = {}}, cyclic) return dest.name, dest.self.name end,
    values("c", "c")},
  {"Add appends and returns the first",
    function() local t = {1, 2} local r = table.Add(t, {3, 4}) return r == t, t end,
    values(true, {1, 2, 3, 4})},
  {"Add appends named values after the sequence",
    function() return table.Add({}, {"a", x = "b"}) end, {"a", "b"}},
  {"Add of a table to itself", function() local t = {1, 2} return table.Add(t, t) end,
    {1, 2, 1, 2}},
  {"Inherit fills missing keys and sets BaseClass", function()
    local base = {a = 1, b = 2}
    local t = table.Inherit({a = 0}, base)
    return t.a, t.b, t.BaseClass == base
  end, values(0, 2, true)},
  {"Reverse", function() return table.Reverse({1, 2, 3}) end, {3, 2, 1}},
  {"Reverse of an empty table", function() return table.Reverse({}) end, {}},
  {"Random gives a value and its key", function()
    local t = {a = 1, b = 2, c = 3}
    for _ = 1, 50 do
      local v, k = table.Random(t)
      if t[k] ~= v then
        return false, tostring(k) .. " = " .. tostring(v)
      end
    end
    return true
  end, holds},
  {"Random reaches every value", function()
    local seen = {}
    for _ = 1, 200 do
      seen[table.Random({1, 2, 3})] = true
    end
    return seen[1] and seen[2] and seen[3] or false, cases.show(seen)
  end, holds},
  {"Random of an empty table", function() return table.Random({}) end, nil},
  {"a missing table is an argument error naming the function", function() return table.Count() end,
    raises("bad argument #1 to 'table.Count' (table expected, got nil)")},
  {"Merge of a source that is not a table", function() return table.Merge({}, 1) end,
    raises("bad argument #2 to 'table.Merge' (table expected, got number)")},
})

cases.run("math", {
  {"Clamp", function() return math.Clamp(5, 0, 3), math.Clamp(-1, 0, 3), math.Clamp(2, 0, 3) end,
    values(3, 0, 2)},
  {"Round to a whole number", function() return math.Round(2.5), math.Round(2.4) end, values(3, 2)},
  {"Round rounds halves up", function() return math.Round(-2.5) end, -2},
  {"Round to decimals", function() return math.Round(3.14159, 2) end, 3.14},
  {"Rand stays between its bounds", function()
    for _ = 1, 100 do
      local n = math.Rand(2, 3)
      if n < 2 or n > 3 then
        return false, n
      end
    end
    return true
  end, holds},
  {"Remap", function() return math.Remap(5, 0, 10, 100, 200) end, 150},
  {"Approach moves by the change", function() return math.Approach(0, 10, 3) end, 3},
  {"Approach stops at the target", function() return math.Approach(9, 10, 3) end, 10},
  {"Approach downwards with a negative change", function() return math.Approach(10, 0, -4) end, 6},
  {"a bound that is not a number", function() return math.Clamp(1, "x", 2) end,
    raises("bad argument #2 to 'math.Clamp' (number expected, got string)")},
})

cases.finish()
