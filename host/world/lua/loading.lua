-- Loading code: include, AddCSLuaFile, CompileString, RunString, and
-- require of includes/modules/NAME.lua along the LUA search path.
--
-- Entries made here in the world table:
--   world.runLuaFile(name)  runs a clean name along LUA in protected mode,
--                           an error reported (the start-up's autorun files)
local world = ...

local cleanName, loadLuaFile, luaPrefixes = world.cleanName, world.loadLuaFile, world.luaPrefixes
local withCaller = world.withCaller
local protectedCall = world.protectedCall
local report = ErrorNoHalt
local loadfile, loadstring, open, unpack, getinfo = loadfile, loadstring, io.open, unpack, debug.getinfo

-- The file of a caller's chunk name: its name along LUA ("autorun/x.lua")
-- when it is one of the game folder's Lua files, else its name on disk; nil
-- for code of no file.
local function callerFile(source)
  if source == nil or source:sub(1, 1) ~= "@" then return nil end
  source = source:sub(2)
  for _, prefix in ipairs(luaPrefixes) do
    if source:sub(1, #prefix) == prefix then return source:sub(#prefix + 1), true end
  end
  return source, false
end

local function folderOf(name)
  return name:match("^(.*[/\\])") or ""
end

local function exists(path)
  local handle = open(path, "rb")
  if handle then handle:close() end
  return handle ~= nil
end

-- The compiled file an include from the caller's chunk means: next to the
-- caller, then from the root of the search path. Returns the function, or
-- nil and the error (nil and nil: not found).
local function findInclude(name, source)
  local clean, why = cleanName(name)
  if not clean then return nil, ("'%s' refused: %s"):format(name, why) end
  local caller, inGame = callerFile(source)
  if caller ~= nil and folderOf(caller) ~= "" then
    if inGame then
      local func, err = loadLuaFile(folderOf(caller) .. clean)
      if func or err then return func, err end
    elseif exists(folderOf(caller) .. clean) then
      -- A script run from outside the game folder includes its neighbours.
      return loadfile(folderOf(caller) .. clean)
    end
  end
  return loadLuaFile(clean)
end

-- The chunk names of the files include and the start-up are running, the
-- innermost last. A file whose main chunk ends in "return include(...)"
-- calls include in a tail call, which takes the file's own frame: include
-- then sees its caller as one of the world's own chunks, or none, and the
-- file it came from is the innermost running one. An error leaves entries
-- behind; the start-up's next file begins afresh.
local running = {}

local function callerSource(source)
  if source == nil or source:sub(1, 7) == "@world/" or source == "=[C]" then
    return running[#running]
  end
  return source
end

local function pack(...)
  return {n = select("#", ...), ...}
end

local function runFile(func)
  local depth = #running
  local name = getinfo(func, "S").source
  running[depth + 1] = name
  local results = pack(func())
  running[depth + 1] = nil
  return unpack(results, 1, results.n)
end

include = withCaller(function(source, name)
  if type(name) ~= "string" then
    error(("bad argument #1 to 'include' (string expected, got %s)"):format(type(name)), 3)
  end
  source = callerSource(source)
  local func, err = findInclude(name, source)
  if func == nil then
    local caller = callerFile(source)
    report(("Couldn't include file '%s' (%s)%s\n"):format(name, err or "File not found",
      caller and (" (@" .. caller .. ")") or ""))
    return
  end
  return runFile(func)
end)

if world.server then
  -- There are no clients to send the file to: it is only checked to be there.
  AddCSLuaFile = withCaller(function(source, name)
    if name == nil then return end
    local func, err = findInclude(name, callerSource(source))
    if func == nil and err == nil then
      report(("Couldn't AddCSLuaFile file '%s' (File not found)\n"):format(name))
    end
  end)
else
  function AddCSLuaFile() end
end

function CompileString(code, identifier, handleError)
  local func, err = loadstring(code, "@" .. tostring(identifier or "CompileString"))
  if func then return func end
  if handleError == false then return err end
  report(err .. "\n")
  return nil
end

-- Runs code; an error is reported, or with handleError false returned.
function RunString(code, identifier, handleError)
  local func = CompileString(code, identifier or "RunString", handleError)
  if type(func) ~= "function" then return func end
  if handleError == false then
    local ok, err = pcall(func)
    if not ok then return tostring(err) end
    return
  end
  protectedCall(func)
end

function world.runLuaFile(name)
  local func, err = loadLuaFile(name)
  if func == nil then
    report(("Couldn't include file '%s' (%s)\n"):format(name, err or "File not found"))
    return
  end
  for i = #running, 1, -1 do running[i] = nil end
  protectedCall(runFile, func)
end

-- require finds includes/modules/NAME.lua along LUA before the module
-- libraries of the bin folder.
table.insert(package.loaders, 2, function(name)
  local clean = cleanName("includes/modules/" .. name .. ".lua")
  if not clean then return nil end
  local func, err = loadLuaFile(clean)
  if err then error(("error loading module '%s':\n\t%s"):format(name, err), 0) end
  return func or ("\n\tno file 'includes/modules/%s.lua' along LUA"):format(name)
end)
