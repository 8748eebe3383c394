-- gameevent: the engine's events, each run as the hook of its name with the
-- event's data table, once a script listens to it. The events come from
-- what the server has (bots and their players, when it has them), through
-- world.gameEvent.
--
-- world.gameEvent(name, data)  the event name happened: when a script
--                              listens to it, hook.Run(name, data) in
--                              protected mode (an error reported)
local world = ...

gameevent = {}

local listened = {}  -- by the event's name in lower case

function gameevent.Listen(name)
  listened[world.needString(name, 1, "gameevent.Listen"):lower()] = true
end

function world.gameEvent(name, data)
  if listened[name:lower()] then
    world.protectedCall(hook.Run, name, data)
  end
end
