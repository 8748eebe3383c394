-- What a frame runs, and what runs when the server closes.
--
-- Entries made here in the world table:
--   world.frame()    one frame: the Tick hook on a server, each player's
--                    user command, the entities' Think and inputs due, the
--                    Think hook, the timers due;
--                    an error in one is reported and the others still run;
--                    last the entities removed during the frame are deleted
--   world.shutDown() the ShutDown hook, before the run ends
--   world.runHook(event) hook.Run(event), looked up at every call
local world = ...

local protectedCall = world.protectedCall
local runTimers = world.runTimers
local runEntityThinks, runEntityInputs = world.runEntityThinks, world.runEntityInputs
local runPlayerCommands = world.runPlayerCommands
local deleteRemovedEntities = world.deleteRemovedEntities
local server = world.server

-- Looked up at every call: a script may replace hook.Run.
local function runHook(event)
  hook.Run(event)
end
world.runHook = runHook

function world.frame()
  if server then
    protectedCall(runHook, "Tick")
    runPlayerCommands()
  end
  runEntityThinks()
  runEntityInputs()
  protectedCall(runHook, "Think")
  runTimers()
  deleteRemovedEntities()
end

function world.shutDown()
  protectedCall(runHook, "ShutDown")
end
