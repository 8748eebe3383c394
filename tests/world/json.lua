-- util.TableToJSON and util.JSONToTable: arrays and objects, numbers as the
-- game writes them, escapes both ways, vectors and angles, what JSON cannot
-- hold, and text that is not JSON.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

local toJSON, fromJSON = util.TableToJSON, util.JSONToTable
local cyclic = {}
cyclic.again = {cyclic}

cases.run("json", {
  {"a sequence is an array", function() return toJSON({1, 2, 3}) end, "[1.0,2.0,3.0]"},
  {"an empty table is an empty array", function() return toJSON({}) end, "[]"},
  {"other tables are objects, keys in order", function() return toJSON({b = true, a = "x"}) end,
    '{"a":"x","b":true}'},
  {"a table with a hole is an object, number keys first",
    function() return toJSON({[1] = "a", [3] = "c", z = 0}) end, '{"1":"a","3":"c","z":0.0}'},
  {"numbers keep their fraction and exponent",
    function() return toJSON({0.1, -2.5, 1e300, 2 ^ 53}) end,
    "[0.1,-2.5,1e+300,9007199254740992.0]"},
  {"strings are escaped", function() return toJSON({'a"b\\c\n\t\1'}) end,
    '["a\\"b\\\\c\\n\\t\\u0001"]'},
  {"UTF-8 stays as it is", function() return toJSON({"é€"}) end, '["é€"]'},
  {"nested tables", function() return toJSON({a = {1, {b = {}}}}) end, '{"a":[1.0,{"b":[]}]}'},
  {"a vector and an angle are strings", function() return toJSON({Vector(1, 2.5, -3), Angle(0, 90, 0)}) end,
    '["[1 2.5 -3]","{0 90 0}"]'},
  {"functions are left out of an object", function() return toJSON({f = print, a = 1}) end,
    '{"a":1.0}'},
  {"functions are null in an array, the rest keep their place",
    function() return toJSON({1, print, 3}) end, "[1.0,null,3.0]"},
  {"a key that is infinite", function() return toJSON({[math.huge] = 1, [-math.huge] = 2}) end,
    '{"-inf":2.0,"inf":1.0}'},
  {"keys that are booleans", function() return toJSON({[true] = 1, [false] = 0}) end,
    '{"false":0.0,"true":1.0}'},
  {"pretty output is indented with tabs", function() return toJSON({a = {1, 2}, b = {}}, true) end,
    '{\n\t"a": [\n\t\t1.0,\n\t\t2.0\n\t],\n\t"b": []\n}'},
  {"a cycle is an error", function() return toJSON(cyclic) end,
    raises("util.TableToJSON: the table holds itself")},
  {"a table met twice, not in a cycle, is written twice",
    function() local t = {1} return toJSON({t, t}) end, "[[1.0],[1.0]]"},
  {"not a number is an error", function() return toJSON({0 / 0}) end,
    raises("util.TableToJSON: nan cannot be written")},
  {"infinity is an error", function() return toJSON({math.huge}) end,
    raises("util.TableToJSON: inf cannot be written")},
  {"TableToJSON of something else", function() return toJSON("x") end,
    raises("bad argument #1 to 'util.TableToJSON' (table expected, got string)")},

  {"an array", function() return fromJSON("[1, 2.5, -3e2]") end, {1, 2.5, -300}},
  {"an object", function() return fromJSON(' { "a" : "x" , "b" : [ true, false ] } ') end,
    {a = "x", b = {true, false}}},
  {"a number whose exponent has more digits than the engine reads", function()
    return fromJSON("[0e99999999999999999999,-2e-99999999999999999999,3e99999999999999999999]")
  end, {0, -0, 1 / 0}},
  {"keys that are numbers become numbers", function() return fromJSON('{"1":"a","2.5":"b","x":1}') end,
    {[1] = "a", [2.5] = "b", x = 1}},
  {"ignoreConversions keeps them strings", function() return fromJSON('{"1":"a"}', false, true) end,
    {["1"] = "a"}},
  {"null is nothing: a key without a value, a hole in an array",
    function() return fromJSON('{"a":null,"b":[1,null,3]}') end, {b = {[1] = 1, [3] = 3}}},
  {"escapes", function() return fromJSON('["a\\"b\\\\c\\/d\\n\\t\\b\\f\\r"]')[1] end,
    'a"b\\c/d\n\t\b\f\r'},
  {"\\u escapes become UTF-8", function() return fromJSON('["\\u0041\\u00e9\\u20ac"]')[1] end, "Aé€"},
  {"a surrogate pair is one character", function() return fromJSON('["\\ud83d\\ude00"]')[1] end,
    "\240\159\152\128"},
  {"vectors and angles are read back", function()
    local t = fromJSON(toJSON({v = Vector(1, 2, 3), a = Angle(4, 5, 6)}))
    return isvector(t.v) and t.v == Vector(1, 2, 3), isangle(t.a) and t.a == Angle(4, 5, 6)
  end, values(true, true)},
  {"a round trip keeps the table", function()
    local t = {1, 2, {x = "y", z = {true}}, "s"}
    return cases.show(fromJSON(toJSON(t))) == cases.show(t)
  end, true},
  {"a round trip of pretty output", function()
    local t = {a = {1, {b = "c"}}, d = 0.5}
    return cases.show(fromJSON(toJSON(t, true))) == cases.show(t)
  end, true},
  {"deep nesting is read", function() return fromJSON(("["):rep(100) .. ("]"):rep(100)) ~= nil end,
    true},
})

-- Text that is not JSON of an object or an array: nil, never an error.
local bad = {
  "", "   ", "1", '"text"', "true", "null", "[1,]", "[1 2]", "{", "[", '{"a"}', '{"a":}',
  '{a:1}', "[01x]", "[1.]", "[.5]", "[-]", "[1e]", "[tru]", "[nul]", '["a]', '["\\x"]',
  '["\\u12g4"]', '["a\nb"]', "[1] x", "{}{}", "[1]]", ("["):rep(100000),
}
local badCases = {}
for _, text in ipairs(bad) do
  badCases[#badCases + 1] = {"not JSON: " .. cases.show(text):sub(1, 40), function()
    return fromJSON(text)
  end, nil}
end
badCases[#badCases + 1] = {"JSONToTable of something else", function() return fromJSON({}) end,
  raises("bad argument #1 to 'util.JSONToTable' (string expected, got table)")}
cases.run("json", badCases)

cases.finish()
