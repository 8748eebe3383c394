-- The game's dialect, rule by rule: its tokens, their precedence, its
-- comments and continue, compiled from strings with load().
local check = require("check")

check.cases("tokens", {
  {"!= is ~=", "return 1 != 2, 1 != 1, 'a' != 'a'", "true, false, false"},
  {"! is not", "return !true, !nil, !!0, !false", "false, true, true, true"},
  {"! before a space", "local x = 1 return ! x", "false"},
  {"=! assigns the negation", "local a = 1 local b =! a return b", "false"},
  {"&& is and", "return 1 && 2, nil && 2, false && error('x')", "2, nil, false"},
  {"|| is or", "return nil || 'd', 1 || error('x'), false || nil", '"d", 1, nil'},
  {"mixed with the words", "return 2 + 3 != 5 && 'bad' || 'ok'", '"ok"'},
  {"! binds as not: (!a) == b", "local a, b = nil, false return !a == b", "false"},
  {"|| below &&: a || (b && c)", "return true || false && false", "true"},
  {"&& below comparison", "return 1 < 2 && 3, 2 < 1 || 4", "3, 4"},
  {"~= and != side by side", "return 1 ~= 2 != false", "true"},
  {"! binds tighter than ..", "return !nil .. ''",
    "error: case:1: attempt to concatenate a boolean value"},
  {"both spellings in one expression", "local a, b = 1, nil return a and !b || false, not a && b",
    "true, false"},
  {"a lone & is an error", "return 1 & 2", "compile error: case:1: '<eof>' expected near '&'"},
  {"a lone | is an error", "local x = 1 | 2", "compile error: case:1: unexpected symbol near '|'"},
  {"! = with a space is an error", "return 1 ! = 2",
    "compile error: case:1: '<eof>' expected near '!'"},
  {"!== is != then =", "return 1 !== 1", "compile error: case:1: unexpected symbol near '='"},
  {"&&& is && then &", "return 1 &&& 2", "compile error: case:1: unexpected symbol near '&'"},
  {"the new tokens by their spelling in messages", "x = != 1",
    "compile error: case:1: unexpected symbol near '!='"},
  {"&& in messages", "if && then end", "compile error: case:1: unexpected symbol near '&&'"},
  {"strings keep their text", [=[return "//x", '/* s */', [[a//b]], '!=&&||']=],
    '"//x", "/* s */", "a//b", "!=&&||"'},
})

check.cases("comments", {
  {"// to the end of the line", "local x = 1 // x = 2\nreturn x", "1"},
  {"no floor division", "return 7 // 2", "7"},
  {"// ended by a bare \\r", "// c\rreturn 5", "5"},
  {"// ended by \\r\\n", "// c\r\nreturn 5", "5"},
  {"// at the end of the chunk", "return 5 // c", "5"},
  {"/* */ inside an expression", "local x = 1 /* c */ + 1 return x", "2"},
  {"/* */ does not nest", "/* a /* b */ return 1", "1"},
  {"a second */ is code", "/* a /* b */ c */ return 1",
    "compile error: case:1: '=' expected near '*'"},
  {"unterminated /* at the end of the chunk", "return 1 /* x\n\n",
    "compile error: case:3: unfinished long comment near '<eof>'"},
  {"/* across lines counts them", "/* a\nb\r\nc\rd */ error('here')", "error: case:4: here"},
  {"a compile error after a multi-line comment", "\n/*\n\n*/ x = = 1",
    "compile error: case:4: unexpected symbol near '='"},
  {"a runtime error after /* */ and // lines",
    "// one\n/* two\nthree */ local x\n// four\nreturn x.y",
    "error: case:5: attempt to index local 'x' (a nil value)"},
  {"/ beside a comment is division", "return 8/ /*c*/ 2, 1/**/+1", "4, 2"},
  {"/ before / * with a space", "return 8 / 2 / 4", "1"},
  {"/**/ and /***/ are empty comments", "return 1 /**/ + /***/ 1", "2"},
  {"/*/ does not close", "/*/ return 1 */ return 2", "2"},
  {"a stray */ is an error", "return 1 */ 2", "compile error: case:1: unexpected symbol near '/'"},
  {"-- /* is a line comment", "return 1 -- /*\n", "1"},
  {"//[[ is a line comment, not a long one", "//[[\nreturn 1 --]]", "1"},
  {"*/ inside --[[ ]] is comment text", "return 1 --[[ */ ]] + 1", "2"},
  {"--]] inside /* */ is comment text", "return 1 /* --]] */ + 1", "2"},
  {"a long string keeps /* and //", "return [[/* // ]]", '"/* // "'},
})

-- Each loop case runs with the JIT compiler off and on.
check.cases("continue", {
  {"numeric for: the next step", "local s = 0 for i = 1, 5 do if i % 2 == 0 then continue end "
    .. "s = s + i end return s", "9", loop = true},
  {"numeric for with a step", "local t = {} for i = 10, 1, -3 do if i == 7 then continue end "
    .. "t[#t + 1] = i end return table.concat(t, ' ')", '"10 4 1"', loop = true},
  {"the control variable stays a number", "local t = {} for i = 1, 4 do if i == 2 then continue "
    .. "end t[#t + 1] = type(i) .. i end return table.concat(t, ' ')",
    '"number1 number3 number4"', loop = true},
  {"generic for: the next pair", "local s = 0 for _, v in ipairs({1, 2, 3, 4}) do "
    .. "if v % 2 == 0 then continue end s = s + v end return s", "4", loop = true},
  {"generic for over pairs", "local n = 0 for k in pairs({a = 1, b = 2, c = 3}) do "
    .. "if k == 'b' then continue end n = n + 1 end return n", "2", loop = true},
  {"generic for over an iterator of our own", "local function upto(n) return function(_, i) "
    .. "if i < n then return i + 1 end end, nil, 0 end local s = '' for i in upto(5) do "
    .. "if i == 3 then continue end s = s .. i end return s", '"1245"', loop = true},
  {"while: back to the condition", "local i, n = 0, 0 while i < 5 do i = i + 1 "
    .. "if i == 3 then continue end n = n + 1 end return n, i", "4, 5", loop = true},
  {"repeat: to the condition", "local i, s = 0, 0 repeat i = i + 1 if i == 2 then continue end "
    .. "s = s + i until i >= 4 return s", "8", loop = true},
  {"repeat: continue can end the loop", "local i, n = 0, 0 repeat i = i + 1 n = n + 1 "
    .. "if i == 3 then continue end until i >= 3 return i, n", "3, 3", loop = true},
  {"repeat: until sees the locals declared before continue", "local i = 0 repeat "
    .. "local j = i + 1 i = j if j < 3 then continue end until j >= 3 return i", "3",
    loop = true},
  {"repeat: a local continue skipped is nil for until, not the last iteration's",
    "local i, seen = 0, {} repeat i = i + 1 if i % 2 == 0 then continue end local b = i * 10 "
    .. "seen[#seen + 1] = tostring(b) until i >= 5 or b == 10 and i > 1 "
    .. "return table.concat(seen, ' '), i", '"10 30 50", 5', loop = true},
  {"repeat: skipped locals nil, those before kept", "local i, r = 0, {} repeat i = i + 1 "
    .. "local a = i if i == 2 then continue end local b, c = a, a until "
    .. "(function() r[#r + 1] = tostring(a) .. '/' .. tostring(b) .. '/' .. tostring(c) "
    .. "return i >= 3 end)() return table.concat(r, ' ')", '"1/1/1 2/nil/nil 3/3/3"',
    loop = true},
  {"inside do and if blocks of the loop", "local s = 0 for i = 1, 4 do do if i > 2 then "
    .. "if i == 3 then continue end end end s = s + i end return s", "7", loop = true},
  {"continue; with a semicolon", "local s = 0 for i = 1, 3 do if i == 2 then continue; end "
    .. "s = s + i end return s", "4", loop = true},
  {"the innermost loop", "local s = '' for i = 1, 2 do for j = 1, 3 do if j == 2 then "
    .. "continue end s = s .. i .. j .. ' ' end s = s .. '| ' end return s",
    '"11 13 | 21 23 | "', loop = true},
  {"break and continue in one loop", "local s = 0 for i = 1, 10 do if i % 2 == 0 then "
    .. "continue elseif i > 7 then break end s = s + i end return s", "16", loop = true},
  {"continue and goto side by side", "local s = '' for i = 1, 4 do if i == 1 then goto skip "
    .. "end if i == 3 then continue end s = s .. i ::skip:: s = s .. '.' end return s",
    '".2.4."', loop = true},
  {"a loop of gotos inside a loop", "local n = 0 for i = 1, 3 do local k = 0 ::again:: "
    .. "k = k + 1 if k < i then goto again end if i == 2 then continue end n = n + k end "
    .. "return n", "4", loop = true},
  {"closures keep their iteration's value: for", "local fs = {} for i = 1, 3 do local j = i "
    .. "fs[i] = function() return j end if i == 2 then continue end j = j * 10 end "
    .. "return fs[1](), fs[2](), fs[3]()", "10, 2, 30", loop = true},
  {"closures keep their iteration's value: the control variable", "local fs = {} "
    .. "for i = 1, 3 do fs[i] = function() return i end if i < 3 then continue end end "
    .. "return fs[1](), fs[2](), fs[3]()", "1, 2, 3", loop = true},
  {"closures keep their iteration's value: while", "local fs, i = {}, 0 while i < 3 do "
    .. "i = i + 1 local j = i fs[i] = function() return j end if i ~= 3 then continue end "
    .. "end return fs[1](), fs[2](), fs[3]()", "1, 2, 3", loop = true},
  {"closures keep their iteration's value: repeat", "local fs, i = {}, 0 repeat i = i + 1 "
    .. "local j = i fs[i] = function() return j end if i < 3 then continue end until i >= 3 "
    .. "return fs[1](), fs[2](), fs[3]()", "1, 2, 3", loop = true},
  {"closures of a block inside the body", "local fs = {} for i = 1, 3 do if i ~= 2 then "
    .. "local j = i * 2 fs[#fs + 1] = function() return j end continue end end "
    .. "return fs[1](), fs[2]()", "2, 6", loop = true},
  {"a loop inside a function inside a loop", "local s = 0 for i = 1, 3 do local f = function() "
    .. "for j = 1, i do if j == 2 then continue end s = s + j end end f() end return s",
    "6", loop = true},
  {"a reserved word: local", "local continue = 1",
    "compile error: case:1: '<name>' expected near 'continue'"},
  {"a reserved word: field", "return t.continue",
    "compile error: case:1: '<name>' expected near 'continue'"},
  {"a reserved word: table key", "return {continue = 1}",
    "compile error: case:1: unexpected symbol near 'continue'"},
  {"a reserved word: goto", "goto continue",
    "compile error: case:1: '=' expected near 'continue'"},
  {"a reserved word: label", "::continue::",
    "compile error: case:1: '<name>' expected near 'continue'"},
  {"a reserved word: parameter", "local function f(continue) end",
    "compile error: case:1: <name> or '...' expected near 'continue'"},
  {"a string key is fine", "local t = {['continue'] = 1} return t['continue']", "1"},
  {"last statement of its block", "for i = 1, 2 do continue print(i) end",
    "compile error: case:1: 'end' expected near 'print'"},
  {"last statement of its block, in repeat", "repeat continue local x = 1 until true",
    "compile error: case:1: 'until' expected near 'local'"},
  {"outside a loop", "continue", "compile error: case:1: no loop to continue near 'continue'"},
  {"outside a loop, inside if", "if true then continue end",
    "compile error: case:1: no loop to continue near 'continue'"},
  {"a function in a loop has no loop", "for i = 1, 2 do local f = function() continue end end",
    "compile error: case:1: no loop to continue near 'continue'"},
  {"the line of continue, after a multi-line comment", "/*\n\n*/\nlocal x = 1\ncontinue",
    "compile error: case:5: no loop to continue near 'continue'"},
})

-- The dialect's spellings are the same tokens: the same bytecode, with the
-- same lines, as the words and comments of plain Lua.
local same = {
  {"operators", "return a != b, !a, a && b || c, !!a == b && !(b != c)",
    "return a ~= b, not a, a and b or c, not not a == b and not (b ~= c)"},
  {"conditions", "if a != 1 && !b || c then x = 1 end while !a && b do a = b end",
    "if a ~= 1 and not b or c then x = 1 end while not a and b do a = b end"},
  {"comments", "// one\nlocal x = 1 /* two\nthree */ + 2\r\n// four\rreturn x /**/",
    "-- one\nlocal x = 1 --[[ two\nthree ]] + 2\r\n-- four\rreturn x --[[]]"},
}
for _, case in ipairs(same) do
  local dialect, plain = load(case[2], "=same"), load(case[3], "=same")
  check.that("same bytecode", case[1], dialect and plain and
    string.dump(dialect) == string.dump(plain), "a different dump")
end

check.finish("dialect rules")
