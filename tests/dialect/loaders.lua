-- Every way a script is compiled takes the dialect: require, dofile,
-- loadfile, load (of a string and of a reader handing out a byte at a time)
-- and loadstring, over game-style scripts (scripts/: CRLF and bare CR line
-- endings, a byte-order mark, a first line starting with #), each giving
-- its results and raising its error on the right line.
local check = require("check")

local function read(path)
  local file = assert(io.open(path, "rb"))
  local text = file:read("*a")
  file:close()
  return text
end

-- A reader that hands out the first four bytes (the engine skips a
-- byte-order mark only when it comes in one piece), then one at a time.
local function reader(text)
  local at = 1
  return function()
    local size = at == 1 and 4 or 1
    local piece = text:sub(at, at + size - 1)
    at = at + size
    return piece ~= "" and piece or nil
  end
end

local function compiled(how, name)
  local path = "scripts/" .. name .. ".lua"
  if how == "require" then
    package.loaded[name] = nil
    return pcall(require, name)
  elseif how == "dofile" then
    return pcall(dofile, path)
  end
  local chunk, message
  if how == "loadfile" then
    chunk, message = loadfile(path)
  elseif how == "load" then
    chunk, message = load(read(path), "=" .. name)
  elseif how == "load with a reader" then
    chunk, message = load(reader(read(path)), "=" .. name)
  else
    chunk, message = loadstring(read(path), "=" .. name)
  end
  if not chunk then
    return false, message
  end
  return pcall(chunk)
end

-- Each script: what it gives, and the line and message of the error its
-- second result (or for hud, its Fail method) raises.
local scripts = {
  {"hud", function(panel)
    local rows = panel:Rows({{name = "a", health = 10, alive = true},
      {name = "b", health = 90, alive = false}, {name = "c", health = 80, alive = true,
      team = "spectator"}, {name = "d", health = 75, alive = true}})
    return table.concat(rows, ",") .. " " .. panel:Color(10) .. " " .. panel:Color(80) .. " " ..
      panel:Color(50) .. " " .. panel:Color(nil)
  end, "a 10,d 75 red green yellow yellow", ":24: panel failed",
    function(panel) return function() panel:Fail() end end},
  {"timers", tostring, "A,cc 4,2,0", ":36: timer failed"},
  {"spawn", tostring, "npc1 npc2 npc4 npc5", ":12: attempt to index local 'pos' (a nil value)"},
}

local ways = {"require", "dofile", "loadfile", "load", "load with a reader", "loadstring"}
local path = package.path
package.path = "scripts/?.lua"
for _, script in ipairs(scripts) do
  local name, summary, expected, failure, failing = script[1], script[2], script[3], script[4],
    script[5] or function(_, fail) return fail end
  for _, how in ipairs(ways) do
    local case = name .. " through " .. how
    local ok, first, second = compiled(how, name)
    local got = ok and summary(first) or tostring(first)
    check.that("loaders", case, got == expected, got)
    -- require hands back the first result only: the error is checked the other ways.
    if ok and (how ~= "require" or name == "hud") then
      local raised, message = pcall(failing(first, second))
      message = tostring(message)
      check.that("loaders", case .. ": the error's line", not raised and
        message:sub(-#failure) == failure, message)
    end
  end
end
package.path = path

-- Plain Lua on request: a load mode with 'p' compiles without the dialect,
-- where continue is a name; require gives that mode to the files of the
-- system's own Lua folders (Debian's lua-* packages, written for the stock
-- engine), and only to those.
local plain = "local value, continue = 1, 2 return continue"
local chunk, message = load(plain, "=plain", "tp")
check.that("loaders", "load in mode 'tp' takes continue as a name", chunk and chunk() == 2, message)
chunk, message = load(plain, "=plain", "t")
check.that("loaders", "load in mode 't' keeps continue reserved",
  chunk == nil and tostring(message):find("near 'continue'", 1, true) ~= nil, message)
package.path = "plain/?.lua"
local ok, got = pcall(require, "continue_name")
check.that("loaders", "require of a file outside the system's folders takes the dialect",
  not ok and tostring(got):find("near 'continue'", 1, true) ~= nil, got)
package.path = path
-- Debian's folders, where lua-busted brings mediator (Linux only: under
-- Wine the same name reaches the Linux file too).
local system = package.config:sub(1, 1) == "/" and io.open("/usr/share/lua/5.1/mediator.lua")
if system then
  system:close()
  ok, got = pcall(require, "mediator")
  check.that("loaders", "require of a system file naming a variable continue", ok, got)
end

check.finish("dialect loaders")
