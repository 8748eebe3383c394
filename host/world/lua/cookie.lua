-- Cookies: named values kept in the sql database's table cookies, so that
-- what one run sets the next one reads.
cookie = {}

local ready = false
local function cookies()
  ready = ready or
    sql.Query("CREATE TABLE IF NOT EXISTS cookies (key TEXT NOT NULL PRIMARY KEY, value TEXT)") ~= false
  return ready
end

function cookie.GetString(name, default)
  if not cookies() then
    return default
  end
  local value = sql.QueryValue("SELECT value FROM cookies WHERE key = " .. sql.SQLStr(name))
  if not value then
    return default
  end
  return value
end

function cookie.GetNumber(name, default)
  return tonumber(cookie.GetString(name)) or default
end

function cookie.Set(name, value)
  if cookies() then
    sql.Query("REPLACE INTO cookies (key, value) VALUES (" .. sql.SQLStr(name) .. ", " ..
      sql.SQLStr(value) .. ")")
  end
end

function cookie.Delete(name)
  if cookies() then
    sql.Query("DELETE FROM cookies WHERE key = " .. sql.SQLStr(name))
  end
end
