-- The sql library over the database in the game folder (the working folder
-- here, a run without --game) and cookie over it, in two runs on the same
-- folder (check_sql.cmake): "first" on an empty folder, then "second",
-- which reads what the first one left.
local cases = require("cases")
local values, raises = cases.values, cases.raises
local run = arg[1]

local function query(text)
  local result = sql.Query(text)
  if result == false then
    error("query failed: " .. text .. ": " .. tostring(sql.LastError()), 2)
  end
  return result
end

if run == "second" then
  cases.run("sql, the next run", {
    {"a table written in the run before is there",
      function() return sql.Query("SELECT word FROM kept") end, {{word = "from the first run"}}},
    {"so is a cookie", function() return cookie.GetString("kept") end, "from the first run"},
    {"and a change committed in a transaction",
      function() return sql.QueryValue("SELECT COUNT(*) FROM committed") end, "3"},
    {"a transaction never committed is not", function() return sql.TableExists("uncommitted") end,
      false},
  })
  cases.finish()
  return
end
assert(run == "first", "usage: sql.lua first|second")

query("CREATE TABLE kinds (i INTEGER, r REAL, t TEXT, b BLOB, n)")
query("INSERT INTO kinds VALUES (42, 1.5, 'text', x'00ff41', NULL)")
query("INSERT INTO kinds VALUES (9007199254740993, -0.25, '', x'', NULL)")
query("CREATE TABLE people (name TEXT, age INTEGER)")
query("INSERT INTO people VALUES ('ann', 30), ('bob', 41), ('cy', NULL)")

cases.run("sql.Query", {
  {"every value comes back as text, NULL as no entry",
    function() return sql.Query("SELECT * FROM kinds WHERE i = 42") end,
    {{i = "42", r = "1.5", t = "text", b = "\0\255A"}}},
  {"an integer past a double's precision keeps every digit, the empty text and blob stay",
    function() return sql.Query("SELECT i, r, t, b FROM kinds WHERE r < 0") end,
    {{i = "9007199254740993", r = "-0.25", t = "", b = ""}}},
  {"a computed column is named by its expression",
    function() return sql.Query("SELECT 1 + 1, 'a' || 'b' AS joined") end,
    {{["1 + 1"] = "2", joined = "ab"}}},
  {"rows in their order", function() return sql.Query("SELECT name FROM people ORDER BY age DESC") end,
    {{name = "bob"}, {name = "ann"}, {name = "cy"}}},
  {"a query without rows gives nil",
    function() return sql.Query("SELECT * FROM people WHERE age > 100") end, nil},
  {"so does a statement that returns none",
    function() return sql.Query("UPDATE people SET age = 31 WHERE name = 'ann'") end, nil},
  {"every statement of the text runs, their rows in one list",
    function() return sql.Query("SELECT 1 AS a; SELECT 2 AS a;") end, {{a = "1"}, {a = "2"}}},
  {"the text ends at a zero byte, as the game reads it", function()
    return sql.Query("SELECT 1 AS a;\0DROP TABLE people"), sql.TableExists("people") end,
    values({{a = "1"}}, true)},
  {"white space and comments alone run nothing", function() return sql.Query("  -- nothing\n") end,
    nil},
})

cases.run("errors", {
  {"an error gives false, and LastError its text",
    function() return sql.Query("SELECT * FROM missing"), sql.LastError() end,
    values(false, "no such table: missing")},
  {"a syntax error", function() return sql.Query("SELEC 1"), sql.LastError() end,
    values(false, 'near "SELEC": syntax error')},
  {"an error stops the run; the statements before it stay done", function()
    local result = sql.Query("CREATE TABLE partly (a); INSERT INTO nowhere VALUES (1); CREATE TABLE never (a)")
    return result, sql.TableExists("partly"), sql.TableExists("never")
  end, values(false, true, false)},
  {"a constraint broken at run time", function()
    query("CREATE TABLE unique_names (name TEXT UNIQUE)")
    query("INSERT INTO unique_names VALUES ('a')")
    return sql.Query("INSERT INTO unique_names VALUES ('a')"), sql.LastError()
  end, values(false, "UNIQUE constraint failed: unique_names.name")},
  {"Query without text", function() local _ = sql.Query() end,
    raises("bad argument #1 to 'Query' (string expected, got no value)")},
  {"Query of a table", function() local _ = sql.Query({}) end,
    raises("bad argument #1 to 'Query' (string expected, got table)")},
  {"QueryValue of nil", function() local _ = sql.QueryValue(nil) end,
    raises("bad argument #1 to 'QueryValue' (string expected, got nil)")},
})

cases.run("QueryRow, QueryValue, TableExists, IndexExists", {
  {"QueryRow gives the first row", function() return sql.QueryRow("SELECT name FROM people ORDER BY name") end,
    {name = "ann"}},
  {"or the row asked for", function() return sql.QueryRow("SELECT name FROM people ORDER BY name", 3) end,
    {name = "cy"}},
  {"nil past the last row", function() return sql.QueryRow("SELECT name FROM people", 4) end, nil},
  {"false on an error", function() return sql.QueryRow("SELECT nothing FROM people") end, false},
  {"QueryValue gives the first column of the first row",
    function() return sql.QueryValue("SELECT age, name FROM people ORDER BY name") end, "31"},
  {"nil for NULL", function() return sql.QueryValue("SELECT age FROM people WHERE name = 'cy'") end,
    nil},
  {"nil for no row", function() return sql.QueryValue("SELECT age FROM people WHERE 0") end, nil},
  {"false on an error", function() return sql.QueryValue("SELECT age FROM nowhere") end, false},
  {"TableExists", function() return sql.TableExists("people"), sql.TableExists("nobody") end,
    values(true, false)},
  {"an index is not a table, nor a table an index", function()
    query("CREATE INDEX people_by_age ON people (age)")
    return sql.IndexExists("people_by_age"), sql.TableExists("people_by_age"), sql.IndexExists("people")
  end, values(true, false, false)},
  {"a name with a quote is a name, not SQL", function() return sql.TableExists("x' OR '1' = '1") end,
    false},
})

cases.run("SQLStr", {
  {"quotes the text", function() return sql.SQLStr("abc") end, "'abc'"},
  {"doubles single quotes", function() return sql.SQLStr("it's") end, "'it''s'"},
  {"without the quotes", function() return sql.SQLStr("it's", true) end, "it''s"},
  {"any value as its text", function() return sql.SQLStr(5), sql.SQLStr(nil), sql.SQLStr(true) end,
    values("'5'", "'nil'", "'true'")},
  {"the text ends before a zero byte", function() return sql.SQLStr("a\0'; DROP TABLE people; --") end,
    "'a'"},
  {"the global SQLStr is the same", function() return SQLStr == sql.SQLStr end, true},
  {"text with quotes and SQL in it goes in and comes out as it was", function()
    local text = "Robert'); DROP TABLE people; --\n\"two\" lines"
    query("CREATE TABLE notes (note TEXT)")
    query("INSERT INTO notes VALUES (" .. sql.SQLStr(text) .. ")")
    return sql.QueryValue("SELECT note FROM notes") == text, sql.TableExists("people")
  end, values(true, true)},
})

cases.run("transactions", {
  {"Begin and Commit: the rows between them are there", function()
    query("CREATE TABLE committed (n INTEGER)")
    sql.Begin()
    for n = 1, 3 do
      query("INSERT INTO committed VALUES (" .. n .. ")")
    end
    sql.Commit()
    return sql.QueryValue("SELECT SUM(n) FROM committed")
  end, "6"},
  {"a transaction rolled back leaves nothing", function()
    sql.Begin()
    query("CREATE TABLE rolled_back (n INTEGER)")
    query("ROLLBACK")
    return sql.TableExists("rolled_back")
  end, false},
  {"a transaction within a transaction is an error", function()
    sql.Begin()
    local result, why = sql.Query("BEGIN"), sql.LastError()
    sql.Commit()
    return result, why
  end, values(false, "cannot start a transaction within a transaction")},
  {"Commit without a transaction is an error", function() sql.Commit() return sql.LastError() end,
    "cannot commit - no transaction is active"},
})

-- Finalizers that query while a query makes its rows: each is a query of
-- its own, and the one they interrupt goes on.
cases.run("queries within a query", {
  {"a query a finalizer runs while another one makes its rows", function()
    query("CREATE TABLE finalized (n INTEGER)")
    query("CREATE TABLE many (n INTEGER)")
    sql.Begin()
    for i = 1, 20000 do
      query("INSERT INTO many VALUES (" .. i .. ")")
    end
    sql.Commit()
    local inside, during = false, 0
    collectgarbage()
    collectgarbage("setpause", 50)
    for i = 1, 50 do
      local proxy = newproxy(true)
      getmetatable(proxy).__gc = function()
        if inside then during = during + 1 end
        sql.Query("INSERT INTO finalized VALUES (" .. i .. ")")
      end
    end
    inside = true
    local rows = sql.Query("SELECT n, n * 2 AS twice FROM many")
    inside = false
    collectgarbage("setpause", 200)
    collectgarbage()
    return #rows, rows[20000].twice, sql.QueryValue("SELECT COUNT(*) FROM finalized"), during > 0
  end, values(20000, "40000", "50", true)},
})

cases.run("cookie", {
  {"a cookie not set gives the default", function() return cookie.GetString("none", "default") end,
    "default"},
  {"or nil", function() return cookie.GetString("none") end, nil},
  {"Set and GetString", function() cookie.Set("name", "it's") return cookie.GetString("name") end,
    "it's"},
  {"a number is kept as its text", function() cookie.Set("count", 12.5)
    return cookie.GetString("count"), cookie.GetNumber("count") end, values("12.5", 12.5)},
  {"GetNumber of text that is not a number gives the default",
    function() return cookie.GetNumber("name", 7) end, 7},
  {"Set again replaces the value", function() cookie.Set("count", 3) return cookie.GetNumber("count") end,
    3},
  {"Delete", function() cookie.Delete("count") return cookie.GetNumber("count", -1) end, -1},
  {"cookies are a table of the database", function() return sql.TableExists("cookies") end, true},
})

-- For the next run: a table, a cookie, and a transaction left open, which
-- the end of the run rolls back.
query("CREATE TABLE kept (word TEXT)")
query("INSERT INTO kept VALUES ('from the first run')")
cookie.Set("kept", "from the first run")
sql.Begin()
query("CREATE TABLE uncommitted (n INTEGER)")

cases.run("the database's file", {
  {"sv.db is in the game folder, the working folder without --game",
    function() return file.Exists("sv.db", "MOD") end, true},
})
cases.finish()
