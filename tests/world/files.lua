-- The file library's search paths and refusals, include's resolution and
-- CompileString, run with --game on a copy of tests/world/paths/ (where
-- data/outside, when the system allows it, is a link that leads out of it).
local cases = {}
local function case(name, func, expected) cases[#cases + 1] = {name, func, expected} end
local function list(t) return table.concat(t, " ") end

case("LUA reads the first of lua/ and the addons' lua/ that has the file",
  function() return file.Read("shared.txt", "LUA") end, "lua\n")
case("LSV is LUA on a server", function() return file.Read("b.txt", "LSV") end, "two\n")
case("GAME reaches the game folder and every addon's root",
  function() return file.Read("root.txt", "GAME") .. file.Read("addon.txt", "GAME") end, "root\naddon root\n")
case("MOD is the game folder alone",
  function() return tostring(file.Read("addon.txt", "MOD")) .. " " .. file.Read("addons/two/addon.txt", "MOD") end,
  "nil addon root\n")
case("DATA is the default", function() return file.Read("kept.txt") end, "kept\n")
case("an unknown search path has nothing", function() return tostring(file.Read("root.txt", "NOPE")) end, "nil")
case("Find merges the folders, each list sorted by name",
  function() local f, d = file.Find("*", "LUA") return list(f) .. " | " .. list(d) end,
  "Only.TXT b.txt shared.txt target.lua | inc")
case("Find: the pattern's last part, '?' and either case",
  function() return list((file.Find("inc/deeper/t?rget.LUA", "LUA"))) .. " " .. list((file.Find("*.txt", "GAME"))) end,
  "target.lua addon.txt root.txt")
case("Find of a folder that is not there, or refused, finds nothing",
  function() local f, d = file.Find("nothing/*", "LUA") local g, e = file.Find("../*", "GAME")
    return #f + #d + #g + #e end, 0)
case("Exists and IsDir across the roots",
  function() return tostring(file.Exists("inc/fallback.lua", "LUA")) .. tostring(file.IsDir("inc", "LUA"))
    .. tostring(file.IsDir("shared.txt", "LUA")) .. tostring(file.IsDir("", "DATA")) end,
  "truetruefalsetrue")
case("Size and Time of a file that is not there",
  function() return file.Size("missing", "DATA") .. " " .. file.Time("missing", "DATA") end, "-1 0")
case("names in other spellings mean the same file",
  function()
    local out = {}
    for _, name in ipairs({"./kept.txt", "/kept.txt", "\\kept.txt", ".//kept.txt", "x/../kept.txt"}) do
      out[#out + 1] = tostring(file.Read(name, "DATA") ~= nil)
    end
    return list(out)
  end, "true true true true false")

-- Each refused name: nothing read through any path, nothing written.
local refused = {"../paths/root.txt", "a/../../x", "..\\x", "..", "C:x", "kept.txt:stream",
  "con", "NUL.txt", "aux.lua", "com1", "lpt9.log", "x.", "x ", "...", "a\1b", "\255"}
case("refused names read nothing and write nothing",
  function()
    local bad = {}
    for _, name in ipairs(refused) do
      for _, path in ipairs({"GAME", "MOD", "DATA", "LUA"}) do
        if file.Read(name, path) ~= nil or file.Exists(name, path) then bad[#bad + 1] = name .. "@" .. path end
      end
      file.Write(name, "x")
      file.Append(name, "x")
      file.CreateDir(name)
      if file.Delete(name) then bad[#bad + 1] = "deleted " .. name end
      if file.Open(name, "wb", "DATA") ~= nil then bad[#bad + 1] = "opened " .. name end
    end
    local written = file.Find("*", "DATA")
    return list(bad) .. "|" .. list(written)
  end, "|kept.txt")
case("a link that leads out of the folder is not followed",
  function()
    if not file.IsDir("outside", "DATA") and not OUTSIDE_LINK then return "skipped" end
    file.Write("outside/planted.txt", "x")
    return tostring(file.Read("outside/secret.txt", "DATA")) .. " " .. list((file.Find("outside/*", "DATA")))
  end, OUTSIDE_LINK and "nil " or "skipped")
case("Write, Append, CreateDir, Open and Delete in data/",
  function()
    file.CreateDir("a/b")
    file.Write("a/b/f.txt", "12345")
    file.Append("a/b/f.txt", "678\n9")
    local f = file.Open("a/b/f.txt", "ab", "DATA")
    f:Write("!")
    f:Close()
    f = file.Open("a/b/f.txt", "rb", "DATA")
    local parts = {f:Size(), f:Read(2), f:ReadLine(), f:Read(), tostring(f:Read(1)), tostring(f:EndOfFile())}
    f:Seek(1)
    parts[#parts + 1] = f:Read(1)
    f:Skip(2)
    parts[#parts + 1] = f:Tell()
    f:Close()
    parts[#parts + 1] = tostring(pcall(f.Read, f))
    parts[#parts + 1] = tostring(file.Delete("a/b"))  -- not empty
    file.Delete("a/b/f.txt")
    parts[#parts + 1] = tostring(file.Delete("a/b"))
    return list(parts)
  end, "11 12 345678\n 9! nil true 2 4 false false true")
case("a negative count or position is an error", function()
  local f = file.Open("kept.txt", "rb", "DATA")
  local a, b = pcall(f.Read, f, -1), pcall(f.Seek, f, -1)
  f:Close()
  return tostring(a) .. tostring(b)
end, "falsefalse")
case("Write does not make folders", function()
  file.Write("nofolder/x.txt", "x")
  return tostring(file.Exists("nofolder/x.txt", "DATA"))
end, "false")
case("Open's mode is checked", function() return select(2, pcall(file.Open, "x", "rw", "DATA")):match("one of r") ~= nil end, true)

case("include: next to the including file, then from the root of LUA",
  function() return list({include("inc/relative.lua")}) .. " " .. include("inc/fallback.lua") end,
  "inc/deeper/target.lua root target")
case("include hands the file's values back, and its chunk name is the game's",
  function() return include("inc/deeper/target.lua") == "inc/deeper/target.lua" end, true)
case("CompileString: a function, or the error text with handleError false",
  function()
    local f = CompileString("return ...", "id")
    return f(7) .. " " .. tostring(CompileString("return +", "named", false):match("^named:1:") ~= nil)
  end, "7 true")
case("RunString with handleError false returns the error",
  function() return RunString("error('x', 0)", "run", false) .. " " .. tostring((RunString("RAN = 1", "run"))) .. RAN end,
  "x nil1")

local failed = 0
for _, c in ipairs(cases) do
  local ok, got = pcall(c[2])
  if not ok or got ~= c[3] then
    failed = failed + 1
    print(("FAIL %s\n  expected: %s\n  got:      %s"):format(c[1], tostring(c[3]), tostring(got)))
  end
end
print(("%d of %d file cases as expected"):format(#cases - failed, #cases))
if failed > 0 then error("file cases failed") end
engine.CloseServer()
