-- The sql library, made of the database's own sql.Query, sql.QueryValue and
-- sql.LastError (sql.cpp): rows, quoting, what the database holds, and
-- transactions.

-- Text as an SQL string literal: its single quotes doubled, in quotes
-- unless noQuotes. The database reads a statement only up to a zero byte:
-- the text ends before one, so that the quote it is put in still closes.
function sql.SQLStr(value, noQuotes)
  local text = tostring(value)
  local zero = text:find("\0", 1, true)
  if zero then
    text = text:sub(1, zero - 1)
  end
  text = text:gsub("'", "''")
  if noQuotes then
    return text
  end
  return "'" .. text .. "'"
end
SQLStr = sql.SQLStr

-- Row number row (default 1) of the query's rows; nil when there is no
-- such row, false on an error.
function sql.QueryRow(query, row)
  local rows = sql.Query(query)
  if not rows then
    return rows
  end
  return rows[row or 1]
end

local function holds(kind, name)
  return sql.Query("SELECT name FROM sqlite_master WHERE type = '" .. kind .. "' AND name = " ..
    sql.SQLStr(name)) and true or false
end

function sql.TableExists(name)
  return holds("table", name)
end

function sql.IndexExists(name)
  return holds("index", name)
end

-- The queries between them run as one transaction: much faster for many
-- changes, which the database otherwise writes to its file one by one.
function sql.Begin()
  sql.Query("BEGIN")
end

function sql.Commit()
  sql.Query("COMMIT")
end
