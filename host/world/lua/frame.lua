-- What a frame runs, and what runs when the server closes.
--
-- Entries made here in the world table:
--   world.frame()    one frame: the Tick hook on a server, each player's
--                    user command, the entities' Think and inputs due, the
--                    Think hook, the timers due, then the work of each
--                    everyFrame; an error in one is reported and the others
--                    still run; last the entities removed during the frame
--                    are deleted
--   world.shutDown() the ShutDown hook, before the run ends
--   world.runHook(event) hook.Run(event), looked up at every call
--   world.everyFrame(run, waiting) run() at the end of every frame, where a
--                    library hands on what finished (a request's callback);
--                    waiting() whether it still waits for something
--   world.pending()  whether a timer, or the work of an everyFrame, is
--                    pending: a run without a game folder goes on while it is
local world = ...

local protectedCall = world.protectedCall
local runTimers = world.runTimers
local runEntityThinks, runEntityInputs = world.runEntityThinks, world.runEntityInputs
local runPlayerCommands = world.runPlayerCommands
local deleteRemovedEntities = world.deleteRemovedEntities
local timersPending = world.timersPending
local server = world.server

-- Looked up at every call: a script may replace hook.Run.
local function runHook(event)
  hook.Run(event)
end
world.runHook = runHook

local work = {}  -- {run, waiting}, in the order they were given

function world.everyFrame(run, waiting)
  work[#work + 1] = {run, waiting}
end

function world.frame()
  if server then
    protectedCall(runHook, "Tick")
    runPlayerCommands()
  end
  runEntityThinks()
  runEntityInputs()
  protectedCall(runHook, "Think")
  runTimers()
  for _, each in ipairs(work) do protectedCall(each[1]) end
  deleteRemovedEntities()
end

function world.pending()
  if timersPending() then return true end
  for _, each in ipairs(work) do
    if each[2]() then return true end
  end
  return false
end

function world.shutDown()
  protectedCall(runHook, "ShutDown")
end
