-- Console commands: concommand, and RunConsoleCommand running commands and
-- setting settings.
local cases = require("cases")
local values, raises = cases.values, cases.raises

local calls = {}
local function recorder(name)
  return function(player, command, arguments, text)
    calls[#calls + 1] = {name = name, player = player, command = command, arguments = arguments,
      text = text}
  end
end
local function last()
  return calls[#calls]
end

-- Unknown names are reported through ErrorNoHalt: taken over here.
local function reported(func)
  local previous, messages = ErrorNoHalt, {}
  ErrorNoHalt = function(...) messages[#messages + 1] = table.concat({...}) end
  local ok, err = pcall(func)
  ErrorNoHalt = previous
  assert(ok, err)
  return messages
end

cases.run("commands", {
  {"RunConsoleCommand runs a command with its arguments as text", function()
    concommand.Add("world_run", recorder("run"))
    RunConsoleCommand("world_run", "a", 2, true)
    return last()
  end, {name = "run", command = "world_run", arguments = {"a", "2", "true"}, text = "a 2 true"}},
  {"an argument with a space stays one, and is quoted in the text", function()
    concommand.Add("world_space", recorder("space"))
    RunConsoleCommand("world_space", "a b", "")
    return last().arguments, last().text
  end, values({"a b", ""}, '"a b" ""')},
  {"an argument that looks like another command stays an argument", function()
    concommand.Add("world_quoted", recorder("quoted"))
    RunConsoleCommand("world_quoted", "x; quit")
    return last().arguments
  end, {"x; quit"}},
  {"names are in lower case", function()
    concommand.Add("World_Upper", recorder("upper"))
    RunConsoleCommand("WORLD_UPPER")
    return last().command, concommand.GetTable().world_upper ~= nil
  end, values("world_upper", true)},
  {"GetTable gives the commands, then the completions", function()
    local complete = function() return {} end
    concommand.Add("world_complete", print, complete)
    local commands, completions = concommand.GetTable()
    return commands.world_complete == print, completions.world_complete == complete
  end, values(true, true)},
  {"Remove", function()
    concommand.Add("world_removed", print, print)
    concommand.Remove("World_Removed")
    local commands, completions = concommand.GetTable()
    return commands.world_removed, completions.world_removed
  end, values(nil, nil)},
  {"Run calls a command as the engine does", function()
    concommand.Add("world_direct", recorder("direct"))
    local ran = concommand.Run("player", "world_direct", {"x"}, "x")
    return ran, last().player, last().arguments
  end, values(true, "player", {"x"})},
  {"Run of a name no command has", function() return concommand.Run(nil, "world_none", {}, "") end,
    false},
  {"RunConsoleCommand sets a setting", function()
    local c = CreateConVar("world_set", "0")
    RunConsoleCommand("world_set", 5)
    return c:GetInt()
  end, 5},
  {"a setting given several arguments takes them as one text", function()
    local c = CreateConVar("world_joined", "")
    RunConsoleCommand("World_Joined", "a", "b")
    return c:GetString()
  end, "a b"},
  {"a setting named without a value is shown", function()
    CreateConVar("world_shown", "3", 0, "shown help")
    RunConsoleCommand("world_set", "4")
    return cases.output(RunConsoleCommand, "world_shown")
  end, '"world_shown" = "3" ( def. "3" )\n - shown help\n'},
  {"an unknown name is reported and the caller goes on", function()
    return reported(function() RunConsoleCommand("world_unknown", "1") end)
  end, {"Unknown command: world_unknown\n"}},
  {"a name with a space names nothing", function()
    concommand.Add("world_first", recorder("first"))
    local before = #calls
    local messages = reported(function() RunConsoleCommand("world_first world_first") end)
    return #calls - before, messages
  end, values(0, {"Unknown command: world_first world_first\n"})},
  {"concommand.Add without a function", function() concommand.Add("world_bad") end,
    raises("bad argument #2 to 'concommand.Add' (function expected, got nil)")},
  {"concommand.Add of a setting's name", function()
    CreateConVar("world_setting", "1")
    concommand.Add("WORLD_SETTING", print)
  end, raises("concommand.Add: 'WORLD_SETTING' is the name of a setting")},
  {"concommand.Add of the engine's quit", function() concommand.Add("quit", print) end,
    raises("concommand.Add: 'quit' is the engine's own command")},
  {"RunConsoleCommand without a name", function() RunConsoleCommand() end,
    raises("bad argument #1 to 'RunConsoleCommand' (string expected, got nil)")},
})

cases.finish()
