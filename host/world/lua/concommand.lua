-- Console commands: concommand.Add/Remove/GetTable/Run, and
-- RunConsoleCommand, which runs a command or sets a setting (convar.lua). A
-- command's function gets (player, command, arguments, argumentText); from
-- the server's own console the player is nil. Names are in lower case, as
-- the game keeps them. An error in a command run from the console (the
-- command line or RunConsoleCommand) is reported and the caller goes on.
--
-- world.isCommand(name)          whether a command (Lua's or the engine's) has the name
-- world.runCommand(name, argumentText) runs a command, or sets a setting, as
--                                the console does with a line "name argumentText"
-- world.runPlayerCommand(ply, line) runs a line typed at a player's console:
--                                a Lua command with the player; say and
--                                say_team, which the player says; name, its
--                                new name
-- world.runClientCommand(player, name, arguments) runs a command a client sent
-- On a client beside a server, a name neither a command nor a setting here
-- is sent to the server, to run there as the client's.
local world = ...

concommand = {}

local commands, completions = {}, {}

-- The engine's own commands a headless server has.
local engineCommands = {
  quit = function() world.closeServer() end,
}

function world.isCommand(name)
  local key = name:lower()
  return engineCommands[key] ~= nil or commands[key] ~= nil
end

-- The help text and the flags (the last two arguments) are taken, but a
-- headless console has no use for either.
function concommand.Add(name, func, autoComplete)
  if type(name) ~= "string" or name == "" then
    world.argumentError(1, "concommand.Add", "name", name)
  end
  if type(func) ~= "function" then
    world.argumentError(2, "concommand.Add", "function", func)
  end
  if autoComplete ~= nil and type(autoComplete) ~= "function" then
    world.argumentError(3, "concommand.Add", "function", autoComplete)
  end
  local key = name:lower()
  if engineCommands[key] then
    error(string.format("concommand.Add: '%s' is the engine's own command", name), 2)
  elseif world.findSetting(key) then
    error(string.format("concommand.Add: '%s' is the name of a setting", name), 2)
  end
  commands[key] = func
  completions[key] = autoComplete
end

function concommand.Remove(name)
  if type(name) ~= "string" then
    world.argumentError(1, "concommand.Remove", "string", name)
  end
  local key = name:lower()
  commands[key], completions[key] = nil, nil
end

-- The live tables: the commands' functions, then their completions.
function concommand.GetTable()
  return commands, completions
end

-- Runs a Lua command as the engine does: true if there is one.
function concommand.Run(player, command, arguments, argumentText)
  if type(command) ~= "string" then
    world.argumentError(2, "concommand.Run", "string", command)
  end
  local key = command:lower()
  local func = commands[key]
  if func == nil then
    return false
  end
  func(player, key, arguments or {}, argumentText or "")
  return true
end

-- What the console writes for a setting named without a value.
local function describe(convar)
  local text = string.format('"%s" = "%s" ( def. "%s" )', convar:GetName(), convar:GetString(),
    convar:GetDefault())
  MsgN(text)
  if convar:GetHelpText() ~= "" then
    MsgN(" - ", convar:GetHelpText())
  end
end

-- A setting takes the one argument, or all of them as one text.
local function dispatch(name, arguments, argumentText)
  local key = name:lower()
  if engineCommands[key] then
    return world.protectedCall(engineCommands[key], arguments)
  elseif commands[key] then
    return world.protectedCall(commands[key], nil, key, arguments, argumentText)
  end
  local convar = world.findSetting(key)
  if convar == nil and world.twoRealms and not world.server then
    -- A command only the server has runs there, as this client's.
    world.network.sendCommand(name, arguments)
    return true
  end
  if convar == nil then
    -- Looked up now: a script may take over the reporting of errors.
    ErrorNoHalt("Unknown command: " .. name .. "\n")
    return false
  end
  if #arguments == 0 then
    describe(convar)
  else
    convar:SetString(#arguments == 1 and arguments[1] or argumentText)
  end
  return true
end

-- The console's words: runs of characters between spaces, or "quoted".
local function split(text)
  local arguments, pos = {}, 1
  while true do
    pos = text:find("%S", pos)
    if pos == nil then
      return arguments
    end
    if text:sub(pos, pos) == '"' then
      local close = text:find('"', pos + 1, true) or #text + 1
      arguments[#arguments + 1] = text:sub(pos + 1, close - 1)
      pos = close + 1
    else
      local stop = text:find('[%s"]', pos) or #text + 1
      arguments[#arguments + 1] = text:sub(pos, stop - 1)
      pos = stop
    end
  end
end

-- The arguments as one line, quoted where they hold a space or are empty.
local function join(arguments)
  local words = {}
  for i, argument in ipairs(arguments) do
    words[i] = (argument == "" or argument:find("%s")) and '"' .. argument .. '"' or argument
  end
  return table.concat(words, " ")
end

-- A command a client sent: a Lua command's function gets its player first.
function world.runClientCommand(player, name, arguments)
  local key = name:lower()
  if commands[key] then
    return world.protectedCall(commands[key], player, key, arguments, join(arguments))
  end
  ErrorNoHalt("Unknown command: " .. name .. "\n")
  return false
end

function world.runCommand(name, argumentText)
  return dispatch(name, split(argumentText), argumentText)
end

-- A player sets none of the server's settings; what is unknown is refused
-- on the player's own console, which is no one's here.
function world.runPlayerCommand(ply, line)
  local name, rest = line:match("^%s*(%S+)%s*(.-)%s*$")
  if name == nil then return end
  local key = name:lower()
  if commands[key] then
    world.protectedCall(commands[key], ply, key, split(rest), rest)
  elseif key == "say" or key == "say_team" then
    local said = rest:match('^"(.*)"$') or rest
    ply:Say(said, key == "say_team")
  elseif key == "name" and rest ~= "" then
    world.renamePlayer(ply, rest:match('^"(.*)"$') or rest)
  end
end

-- Each argument is passed as it is, never read again as part of a line:
-- no argument can run another command.
function RunConsoleCommand(name, ...)
  if type(name) ~= "string" then
    world.argumentError(1, "RunConsoleCommand", "string", name)
  end
  local arguments = {}
  for i = 1, select("#", ...) do
    arguments[i] = tostring((select(i, ...)))
  end
  dispatch(name, arguments, join(arguments))
end
