-- The table extensions: deep copies and merges, sequences, values by key
-- and keys by value, sorting, finding, and tables as Lua code.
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

cases.run("table additions", {
  {"SortByKey gives the keys, the largest value's first",
    function() return table.SortByKey({a = 3, b = 1, c = 2}) end, {"a", "c", "b"}},
  {"SortByKey descending gives the smallest value's first",
    function() return table.SortByKey({a = 3, b = 1, c = 2}, true) end, {"b", "c", "a"}},
  {"SortByMember sorts in place, the largest first", function()
    local t = {{n = 2}, {n = 5}, {n = 1}}
    table.SortByMember(t, "n")
    return t
  end, {{n = 5}, {n = 2}, {n = 1}}},
  {"SortByMember ascending, entries without the member last", function()
    local t = {{n = 2}, {}, {n = 5}, "x", {n = 1}}
    table.SortByMember(t, "n", true)
    return t[1].n, t[2].n, t[3].n, t[4].n == nil and t[5].n == nil
  end, values(1, 2, 5, true)},
  {"SortDesc", function() local t = {3, 1, 2} table.SortDesc(t) return t end, {3, 2, 1}},
  {"ClearKeys gives the values as a sequence", function()
    local t = table.ClearKeys({a = 1, b = 1})
    return #t, t[1], t[2]
  end, values(2, 1, 1)},
  {"ClearKeys with saveKeys keeps each key in __key",
    function() return table.ClearKeys({a = {v = 1}}, true) end, {{v = 1, __key = "a"}}},
  {"CollapseKeyValue", function()
    return table.CollapseKeyValue({{Key = "a", Value = 1}, {Key = "b", Value = 2}})
  end, {a = 1, b = 2}},
  {"ForceInsert appends and returns the table", function()
    local t = {1}
    return table.ForceInsert(t, 2) == t, t
  end, values(true, {1, 2})},
  {"ForceInsert into nothing makes a table", function() return table.ForceInsert(nil, "x") end,
    {"x"}},
  {"Flip", function() return table.Flip({a = 1, b = "x"}) end, {[1] = "a", x = "b"}},
  {"KeysFromValue", function()
    local keys = table.KeysFromValue({a = 1, b = 2, c = 1}, 1)
    table.sort(keys)
    return keys
  end, {"a", "c"}},
  {"MemberValuesFromKey leaves out entries without the member",
    function() return table.MemberValuesFromKey({{n = 1}, {}, {n = 3}}, "n") end, {1, 3}},
  {"LowerKeyNames, nested tables too", function()
    return table.LowerKeyNames({Name = 1, [2] = "B", Inner = {KEY = true}})
  end, {name = 1, [2] = "B", inner = {key = true}}},
  {"GetFirstKey and GetFirstValue of a sequence",
    function() return table.GetFirstKey({5, 6}), table.GetFirstValue({5, 6}) end, values(1, 5)},
  {"GetLastKey and GetLastValue of a sequence",
    function() return table.GetLastKey({5, 6, 7}), table.GetLastValue({5, 6, 7}) end,
    values(3, 7)},
  {"the first and last of an empty table", function()
    return table.GetFirstKey({}), table.GetFirstValue({}), table.GetLastKey({}),
      table.GetLastValue({})
  end, values(nil, nil, nil, nil)},
  {"GetWinningKey is the key of the largest value",
    function() return table.GetWinningKey({a = 1, b = 7, c = -2}) end, "b"},
  {"GetWinningKey of an empty table", function() return table.GetWinningKey({}) end, nil},
  {"FindNext, and after the last the first", function()
    local t = {"a", "b", "c"}
    return table.FindNext(t, "a"), table.FindNext(t, "c"), table.FindNext(t, "z")
  end, values("b", "a", "a")},
  {"FindPrev, and before the first the last", function()
    local t = {"a", "b", "c"}
    return table.FindPrev(t, "c"), table.FindPrev(t, "a"), table.FindPrev(t, "z")
  end, values("b", "c", "c")},
  {"Shuffle keeps every value", function()
    local t = {}
    for i = 1, 50 do
      t[i] = i
    end
    table.Shuffle(t)
    local seen = {}
    for i = 1, 50 do
      seen[t[i]] = true
    end
    return #t, table.Count(seen)
  end, values(50, 50)},
  {"Sanitise marks vectors, angles, colours and booleans; DeSanitise turns them back", function()
    local t = {pos = Vector(1, 2, 3), ang = Angle(0, 90, 0), colour = Color(1, 2, 3, 4), on = true,
      off = false, inner = {n = 5, s = "x"}}
    local sanitised = table.Sanitise(t)
    local back = table.DeSanitise(sanitised)
    return sanitised.pos.__type, sanitised.on, back.pos == t.pos, back.ang == t.ang,
      back.colour == t.colour and IsColor(back.colour), back.on, back.off, back.inner
  end, values("Vector", {__type = "Bool", "true"}, true, true, true, true, false,
    {n = 5, s = "x"})},
  {"Sanitise leaves out what key-values cannot hold",
    function() return table.Sanitise({f = print, n = 1}) end, {n = 1}},
  {"ToString: the sequence, then the other keys in order",
    function()
      return table.ToString({1, "two", {3}, b = 2, a = true, [10] = 0, ["a b"] = 1}, "t")
    end,
    't={1,"two",{3,},[10]=0,a=true,["a b"]=1,b=2,}'},
  {"ToString without a name, and of an empty table",
    function() return table.ToString({x = 1}), table.ToString({}) end, values("{x=1,}", "{}")},
  {"ToString nice: an entry a line, indented with tabs",
    function() return table.ToString({1, {2}, key = "v"}, "t", true) end,
    't = {\n\t1,\n\t{\n\t\t2,\n\t},\n\tkey = "v",\n}'},
  {"ToString writes vectors, angles and colours as their constructors", function()
    return table.ToString({Vector(1, 2, 3), Angle(0, 90, 0), Color(1, 2, 3)})
  end, "{Vector(1, 2, 3),Angle(0, 90, 0),Color(1, 2, 3, 255),}"},
  {"ToString's text is Lua that makes the same table", function()
    local t = {1, 2.5, "a\"b\n", {x = {}}, ["end"] = false, [-1] = 1 / 0}
    local made = CompileString("return " .. table.ToString(t), "ToString")()
    return made
  end, {1, 2.5, "a\"b\n", {x = {}}, ["end"] = false, [-1] = 1 / 0}},
  {"ToString of a table that holds itself", function() return table.ToString(cyclic) end,
    raises("table.ToString: the table holds itself")},
  -- Written in Lua by the game: what Lua raises.
  {"Flip of nothing", function() return table.Flip() end,
    raises("bad argument #1 to 'pairs' (table expected, got nil)")},
  {"SortDesc of a number", function() return table.SortDesc(1) end,
    raises("bad argument #1 to 'sort' (table expected, got number)")},
  {"GetWinningKey of values that are not numbers",
    function() return table.GetWinningKey({a = "x"}) end, raises("attempt to compare")},
})

cases.finish()
