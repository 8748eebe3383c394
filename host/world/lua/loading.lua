-- Loading code: include, AddCSLuaFile, CompileString, RunString, and
-- require of includes/modules/NAME.lua along the LUA search path.
--
-- A client beside a server runs only the files the server sent it: those
-- AddCSLuaFile marked before the client connected, and every file of the
-- folders sent to every client; any other is not found there.
--
-- Entries made here in the world table:
--   world.runLuaFile(name)  runs a clean name along LUA as include does (the
--                           start-up's autorun files, the scripted entities);
--                           whether it was there and ran to its end
--   world.isSentFile(name)  whether a client has the clean name along LUA
local world = ...

local cleanName, loadLuaFile, luaPrefixes = world.cleanName, world.loadLuaFile, world.luaPrefixes
local network = world.network

local sentFolders = {["autorun"] = true, ["autorun/client"] = true, ["vgui"] = true,
  ["skins"] = true, ["postprocess"] = true, ["matproxy"] = true}

function world.isSentFile(name)
  local folder = name:match("^(.*)/[^/]*$")
  return (folder ~= nil and sentFolders[folder:lower()]) or network.isSent(name)
end

if world.twoRealms and not world.server then
  local loadAnyLuaFile = loadLuaFile
  loadLuaFile = function(name)
    if not world.isSentFile(name) then return nil, nil end
    return loadAnyLuaFile(name)
  end
end
local loadFile, isFile = world.loadFile, world.isFile
local withCaller = world.withCaller
local protectedCall, callReported = world.protectedCall, world.callReported
local report, reportWithStack = ErrorNoHalt, ErrorNoHaltWithStack
local loadstring, unpack, getinfo = loadstring, unpack, debug.getinfo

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

-- The compiled file an include of a clean name from the caller's chunk
-- means: next to the caller, then from the root of the search path.
-- Returns the function, or nil and the compile error (nil and nil: not found).
local function findInclude(clean, source)
  local caller, inGame = callerFile(source)
  if caller ~= nil then
    local folder = folderOf(caller)
    if not inGame then
      -- A script run from outside the game folder includes its neighbours,
      -- whether it was named t.lua or ./t.lua.
      if isFile(caller) then
        local func, err = loadFile(folder .. clean)
        if func or err then return func, err end
      end
    elseif folder ~= "" then
      local func, err = loadLuaFile(folder .. clean)
      if func or err then return func, err end
    end
  end
  return loadLuaFile(clean)
end

-- The chunk names of the files include and the start-up are running, the
-- innermost last. A file whose main chunk ends in "return include(...)"
-- calls include in a tail call, which takes the file's own frame: include
-- then sees its caller as the world's own code (a chunk of the world's, or
-- a C function), or none, and the file it came from is the innermost
-- running one. An entry is taken off
-- when its file ends, by an error as by a return.
local running = {}

-- The chunk include's caller is in. When that is no file's (pcall, the
-- world's own code): the innermost running file; with none, the first
-- file's up the stack, as for pcall(include, ...) in a script run directly,
-- which no include recorded; else that script, whose frame a tail call took.
local function callerSource(source)
  if source ~= nil and source:sub(1, 7) ~= "@world/" and source ~= "=[C]" then return source end
  if #running > 0 then return running[#running] end
  for level = 3, math.huge do
    local info = getinfo(level, "S")
    if info == nil then return world.script end
    local file = info.source
    if file:sub(1, 1) == "@" and file:sub(1, 7) ~= "@world/" then return file end
  end
end

local function pack(...)
  return {n = select("#", ...), ...}
end

-- Whether the last file run ran to its end.
local lastRan = false

-- Runs a compiled file: its results, or nothing once its error is reported.
local function runFile(func)
  local depth = #running
  running[depth + 1] = getinfo(func, "S").source
  local results = pack(callReported(func))
  running[depth + 1] = nil
  lastRan = results[1]
  if results[1] then return unpack(results, 2, results.n) end
end

local function couldNotInclude(name, why, source)
  local caller = callerFile(source)
  report(("Couldn't include file '%s' (%s)%s\n"):format(name, why,
    caller and (" (@" .. caller .. ")") or ""))
end

-- A compile error is reported as an error of the file, with the traceback
-- of the include.
local function runLoaded(name, func, err, source)
  if func then return runFile(func) end
  if err then
    reportWithStack(err)
    return
  end
  couldNotInclude(name, "File not found", source)
end

include = withCaller(function(source, name)
  if type(name) == "number" then name = tostring(name) end
  if type(name) ~= "string" then
    error(("bad argument #1 to 'include' (string expected, got %s)"):format(type(name)), 3)
  end
  source = callerSource(source)
  local clean, why = cleanName(name)
  if not clean then
    couldNotInclude(name, ("'%s' refused: %s"):format(name, why), source)
    return
  end
  local func, err = findInclude(clean, source)
  return runLoaded(name, func, err, source)
end)

-- A file's name along LUA from its chunk's name.
local function nameAlongLua(func)
  local name, inGame = callerFile(getinfo(func, "S").source)
  return inGame and name or nil
end

if world.server then
  -- Marks the file for the client that connects later; one that is not
  -- found, or empty, is an error and is not sent. Without a name: the
  -- calling file.
  AddCSLuaFile = withCaller(function(source, name)
    source = callerSource(source)
    if name == nil then
      local caller, inGame = callerFile(source)
      if caller and inGame and not network.connected() then network.markSent(caller) end
      return
    end
    local clean = cleanName(name)
    if clean == nil then return end
    local func, err = findInclude(clean, source)
    if func == nil and err == nil then
      report(("Couldn't AddCSLuaFile file '%s' (File not found)\n"):format(name))
      return
    end
    local sent = func and nameAlongLua(func)
    if sent == nil then return end
    if file.Size(sent, "LUA") == 0 then
      report(("Couldn't AddCSLuaFile file '%s' (the file is empty)\n"):format(name))
    elseif not network.connected() then
      network.markSent(sent)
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
  lastRan = false
  runLoaded(name, func, err)
  return lastRan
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
