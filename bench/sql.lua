-- 10,000 inserts in one transaction through sql.Query, each its own
-- statement text as scripts write them, into a new database in the working
-- folder; prints each of ROUNDS rounds' milliseconds, the commit's write to
-- the file included (bench/sql).
local rounds = tonumber(arg[1]) or 5
assert(sql.Query("CREATE TABLE IF NOT EXISTS bench (id INTEGER, name TEXT, score REAL)") ~= false)
for _ = 1, rounds do
  assert(sql.Query("DELETE FROM bench") ~= false)
  local start = SysTime()
  sql.Begin()
  for i = 1, 10000 do
    sql.Query("INSERT INTO bench VALUES (" .. i .. ", " .. SQLStr("player " .. i) .. ", " .. i / 4 .. ")")
  end
  sql.Commit()
  local took = SysTime() - start
  assert(sql.QueryValue("SELECT COUNT(*) FROM bench") == "10000", sql.LastError())
  print(string.format("%.1f", took * 1000))
end
