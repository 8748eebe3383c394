-- hook: identifiers (strings and objects), objects that become invalid,
-- results, the gamemode's fall-back, and changes made while an event runs.
local cases = require("cases")
local values, raises, holds = cases.values, cases.raises, cases.holds

-- Each case uses events of its own name, so that none sees another's hooks.
local count = 0
local function event()
  count = count + 1
  return "TestEvent" .. count
end

local function object()
  local o = {valid = true}
  function o:IsValid() return self.valid end
  return o
end

cases.run("hook", {
  {"hooks run in the order they were added, with the arguments", function()
    local e, calls = event(), {}
    for _, name in ipairs({"c", "a", "b", "d", "e"}) do
      hook.Add(e, name, function(x, y) calls[#calls + 1] = name .. x .. y end)
    end
    hook.Run(e, 1, 2)
    return calls
  end, {"c12", "a12", "b12", "d12", "e12"}},
  {"adding an identifier again replaces its function and keeps its place", function()
    local e, calls = event(), {}
    hook.Add(e, "a", function() calls[#calls + 1] = "old" end)
    hook.Add(e, "b", function() calls[#calls + 1] = "b" end)
    hook.Add(e, "a", function() calls[#calls + 1] = "new" end)
    hook.Run(e)
    return calls
  end, {"new", "b"}},
  {"GetTable gives each event's identifiers and functions", function()
    local e = event()
    hook.Add(e, "x", print)
    return hook.GetTable()[e].x == print, table.Count(hook.GetTable()[e])
  end, values(true, 1)},
  {"Remove", function()
    local e, calls = event(), 0
    hook.Add(e, "x", function() calls = calls + 1 end)
    hook.Remove(e, "x")
    hook.Run(e)
    return calls, hook.GetTable()[e].x
  end, values(0, nil)},
  {"Remove of an identifier never added", function() hook.Remove(event(), "nothing") return true end,
    true},
  {"the first result that is not nil ends the call", function()
    local e, calls = event(), {}
    hook.Add(e, "a", function() calls[#calls + 1] = "a" end)
    hook.Add(e, "b", function() calls[#calls + 1] = "b" return "B" end)
    hook.Add(e, "c", function() calls[#calls + 1] = "c" return "C" end)
    return hook.Run(e), calls
  end, values("B", {"a", "b"})},
  {"false is a result too", function()
    local e = event()
    hook.Add(e, "a", function() return false end)
    hook.Add(e, "b", function() return true end)
    return hook.Run(e)
  end, values(false, nil, nil, nil, nil, nil)},
  {"up to six results", function()
    local e = event()
    hook.Add(e, "a", function() return 1, 2, 3, 4, 5, 6, 7, 8 end)
    return hook.Run(e)
  end, values(1, 2, 3, 4, 5, 6)},
  {"an object's function gets the object first", function()
    local e, o = event(), object()
    local got
    hook.Add(e, o, function(self, x) got = {self == o, x} end)
    hook.Run(e, "x")
    return got
  end, {true, "x"}},
  {"an object no longer valid has its hook removed instead of called", function()
    local e, o = event(), object()
    local calls = 0
    hook.Add(e, o, function() calls = calls + 1 end)
    hook.Run(e)
    o.valid = false
    hook.Run(e)
    return calls, hook.GetTable()[e][o]
  end, values(1, nil)},
  {"the hooks after an invalid object's still run", function()
    local e, o = event(), object()
    local calls = {}
    hook.Add(e, o, function() calls[#calls + 1] = "object" end)
    hook.Add(e, "after", function() calls[#calls + 1] = "after" end)
    o.valid = false
    hook.Run(e)
    return calls
  end, {"after"}},
  {"two objects are two identifiers", function()
    local e, a, b = event(), object(), object()
    local calls = 0
    hook.Add(e, a, function() calls = calls + 1 end)
    hook.Add(e, b, function() calls = calls + 1 end)
    hook.Run(e)
    return calls
  end, 2},
  {"the gamemode's function when no hook gives a result", function()
    local e = event()
    local gm = {}
    gm[e] = function(self, x) return self == gm, x, "gm" end
    hook.Add(e, "a", function() end)
    return hook.Call(e, gm, "arg")
  end, values(true, "arg", "gm")},
  {"not the gamemode's when a hook gives one", function()
    local e = event()
    local gm = {[e] = function() return "gm" end}
    hook.Add(e, "a", function() return "hook" end)
    return hook.Call(e, gm)
  end, values("hook", nil, nil, nil, nil, nil)},
  {"the gamemode's function of an event without hooks", function()
    local e = event()
    return hook.Call(e, {[e] = function() return "gm" end})
  end, "gm"},
  {"Run falls back to GAMEMODE", function()
    local e, previous = event(), GAMEMODE
    GAMEMODE = {[e] = function(_, x) return x * 2 end}
    local result = hook.Run(e, 21)
    GAMEMODE = previous
    return result
  end, 42},
  {"no hooks and no gamemode: nothing", function() return hook.Call(event(), nil) end, values()},
  {"a hook removed while the event runs is not called", function()
    local e, calls = event(), {}
    hook.Add(e, "a", function() calls[#calls + 1] = "a" hook.Remove(e, "b") end)
    hook.Add(e, "b", function() calls[#calls + 1] = "b" end)
    hook.Add(e, "c", function() calls[#calls + 1] = "c" end)
    hook.Run(e)
    return calls
  end, {"a", "c"}},
  {"a hook that removes itself while running", function()
    local e, calls = event(), {}
    hook.Add(e, "a", function() calls[#calls + 1] = "a" hook.Remove(e, "a") end)
    hook.Add(e, "b", function() calls[#calls + 1] = "b" end)
    hook.Run(e)
    hook.Run(e)
    return calls
  end, {"a", "b", "b"}},
  {"a hook added while the event runs runs from the next call", function()
    local e, calls = event(), {}
    hook.Add(e, "a", function()
      calls[#calls + 1] = "a"
      hook.Add(e, "late", function() calls[#calls + 1] = "late" end)
    end)
    hook.Run(e)
    hook.Run(e)
    return calls
  end, {"a", "a", "late"}},
  {"the same event run from inside one of its hooks", function()
    local e, calls, depth = event(), {}, 0
    hook.Add(e, "a", function()
      depth = depth + 1
      calls[#calls + 1] = "a" .. depth
      if depth == 1 then hook.Run(e) end
    end)
    hook.Add(e, "b", function() calls[#calls + 1] = "b" .. depth end)
    hook.Run(e)
    return calls
  end, {"a1", "a2", "b2", "b2"}},
  {"a function set straight into GetTable runs", function()
    local e, calls = event(), {}
    hook.Add(e, "a", function() calls[#calls + 1] = "a" end)
    hook.GetTable()[e].direct = function() calls[#calls + 1] = "direct" end
    hook.Run(e)
    return calls
  end, {"a", "direct"}},
  {"a function taken straight out of GetTable does not", function()
    local e, calls = event(), {}
    hook.Add(e, "a", function() calls[#calls + 1] = "a" end)
    hook.Run(e)
    hook.GetTable()[e].a = nil
    hook.Run(e)
    hook.GetTable()[e].a = function() calls[#calls + 1] = "again" end
    hook.Run(e)
    return calls
  end, {"a", "again"}},
  {"an event's table a script makes itself", function()
    local e, calls = event(), {}
    hook.GetTable()[e] = {mine = function() calls[#calls + 1] = "mine" end}
    hook.Run(e)
    hook.Add(e, "added", function() calls[#calls + 1] = "added" end)
    hook.Run(e)
    return calls
  end, {"mine", "mine", "added"}},
  {"an event's table with a metatable of the script's own", function()
    local e, calls = event(), {}
    hook.GetTable()[e] = setmetatable({}, {})
    hook.Run(e)
    hook.Add(e, "added", function() calls[#calls + 1] = "added" end)
    hook.Run(e)
    return calls
  end, {"added"}},
  {"an error in a hook reaches the caller of the event", function()
    local e = event()
    hook.Add(e, "a", function() error("boom", 0) end)
    return hook.Run(e)
  end, raises("boom")},
  {"an event name that is not a string", function() hook.Add(1, "a", print) end,
    raises("bad argument #1 to 'hook.Add' (string expected, got number)")},
  {"an identifier that is a number", function() hook.Add(event(), 5, print) end,
    raises("bad argument #2 to 'hook.Add' (string or valid object expected, got number)")},
  {"an identifier that is a table without IsValid", function() hook.Add(event(), {}, print) end,
    raises("bad argument #2 to 'hook.Add' (string or valid object expected, got table)")},
  {"an identifier that is a userdata that cannot be indexed",
    function() hook.Add(event(), newproxy(), print) end,
    raises("bad argument #2 to 'hook.Add' (string or valid object expected, got userdata)")},
  {"an object that is not valid already", function()
    local o = object()
    o.valid = false
    hook.Add(event(), o, print)
  end, raises("bad argument #2 to 'hook.Add' (string or valid object expected, got table)")},
  {"a function that is not one", function() hook.Add(event(), "a", "print") end,
    raises("bad argument #3 to 'hook.Add' (function expected, got string)")},
  {"Remove without an identifier", function() hook.Remove(event()) end,
    raises("bad argument #2 to 'hook.Remove'")},
})

cases.finish()
