-- timer: functions run on the first frame at or after their time, in game
-- time (CurTime). The timers that are scheduled wait in a binary heap by
-- due time, so that a frame looks only at those due, never at those
-- waiting. An entry of the heap is {due, order, timer, generation}: a timer
-- rescheduled, paused, stopped or removed bumps its generation, and entries
-- of an older one are dropped when they come up.
--
-- Entries made here in the world table:
--   world.runTimers()     runs the timers due now (the frame loop, once a frame)
--   world.timersPending() whether any timer is scheduled to run
local world = ...

local CurTime = CurTime
local heap, heapSize = {}, 0
local live = 0        -- timers scheduled, each with one current entry in the heap
local created = 0     -- orders entries of the same due time by when they were made
local named = {}      -- identifier -> timer

local function before(a, b)
  if a[1] ~= b[1] then return a[1] < b[1] end
  return a[2] < b[2]
end

local function push(entry)
  heapSize = heapSize + 1
  local i = heapSize
  while i > 1 do
    local parent = (i - i % 2) / 2
    if not before(entry, heap[parent]) then break end
    heap[i] = heap[parent]
    i = parent
  end
  heap[i] = entry
end

local function pop()
  local top, last = heap[1], heap[heapSize]
  heap[heapSize] = nil
  heapSize = heapSize - 1
  local i = 1
  while true do
    local child = 2 * i
    if child > heapSize then break end
    if child < heapSize and before(heap[child + 1], heap[child]) then child = child + 1 end
    if not before(heap[child], last) then break end
    heap[i] = heap[child]
    i = child
  end
  if heapSize > 0 then heap[i] = last end
  return top
end

-- Old entries pile up when timers are replaced faster than they come due:
-- past twice the live ones, the heap is made anew from the live timers.
local function compact()
  local entries = {}
  for i = 1, heapSize do
    local entry = heap[i]
    if entry[3].generation == entry[4] and entry[3].scheduled then
      entries[#entries + 1] = entry
    end
  end
  heap, heapSize = {}, 0
  for _, entry in ipairs(entries) do push(entry) end
end

local function schedule(t, due)
  t.generation = t.generation + 1
  if not t.scheduled then
    t.scheduled = true
    live = live + 1
  end
  t.due = due
  created = created + 1
  push({due, created, t, t.generation})
  if heapSize > 2 * live + 64 then compact() end
end

local function unschedule(t)
  t.generation = t.generation + 1
  if t.scheduled then
    t.scheduled = false
    live = live - 1
  end
end

local function checkDelay(delay, position, name)
  if type(delay) ~= "number" then
    error(("bad argument #%d to '%s' (number expected, got %s)"):format(position, name, type(delay)), 3)
  end
  return delay > 0 and delay or 0
end

local function checkFunction(func, position, name)
  if type(func) ~= "function" then
    error(("bad argument #%d to '%s' (function expected, got %s)"):format(position, name, type(func)), 3)
  end
end

local function newTimer(identifier, delay, repetitions, func)
  local t = {
    identifier = identifier, delay = delay, repetitions = repetitions, left = repetitions,
    func = func, generation = 0, scheduled = false, paused = nil,
  }
  schedule(t, CurTime() + delay)
  return t
end

timer = {}

function timer.Simple(delay, func)
  delay = checkDelay(delay, 1, "Simple")
  checkFunction(func, 2, "Simple")
  newTimer(nil, delay, 1, func)
end

function timer.Create(identifier, delay, repetitions, func)
  if identifier == nil then error("bad argument #1 to 'Create' (identifier expected, got nil)", 2) end
  delay = checkDelay(delay, 2, "Create")
  if type(repetitions) ~= "number" then
    error(("bad argument #3 to 'Create' (number expected, got %s)"):format(type(repetitions)), 2)
  end
  checkFunction(func, 4, "Create")
  local old = named[identifier]
  if old ~= nil then unschedule(old) end
  repetitions = repetitions > 0 and math.floor(repetitions) or 0
  named[identifier] = newTimer(identifier, delay, repetitions, func)
end

function timer.Remove(identifier)
  local old = named[identifier]
  if old ~= nil then
    unschedule(old)
    named[identifier] = nil
  end
end

function timer.Exists(identifier)
  return named[identifier] ~= nil
end

-- Changes the delay (and the repetitions and function, when given); the
-- next run is the new delay from now, unless the timer is paused or stopped.
function timer.Adjust(identifier, delay, repetitions, func)
  local t = named[identifier]
  if t == nil then return false end
  t.delay = checkDelay(delay, 2, "Adjust")
  if repetitions ~= nil then
    t.repetitions = repetitions > 0 and math.floor(repetitions) or 0
    t.left = t.repetitions
  end
  if func ~= nil then
    checkFunction(func, 4, "Adjust")
    t.func = func
  end
  if t.scheduled then schedule(t, CurTime() + t.delay) end
  return true
end

-- Runs again from the start: the whole delay from now, every repetition.
function timer.Start(identifier)
  local t = named[identifier]
  if t == nil then return false end
  t.paused = nil
  t.left = t.repetitions
  schedule(t, CurTime() + t.delay)
  return true
end

-- Stops and rewinds: Start or UnPause runs it again from the start.
function timer.Stop(identifier)
  local t = named[identifier]
  if t == nil then return false end
  unschedule(t)
  t.paused = t.delay
  t.left = t.repetitions
  return true
end

local function pause(t)
  unschedule(t)
  t.paused = math.max(t.due - CurTime(), 0)
end

local function unpause(t)
  schedule(t, CurTime() + t.paused)
  t.paused = nil
end

function timer.Pause(identifier)
  local t = named[identifier]
  if t == nil or not t.scheduled then return false end
  pause(t)
  return true
end

function timer.UnPause(identifier)
  local t = named[identifier]
  if t == nil or t.scheduled then return false end
  unpause(t)
  return true
end

-- Pauses a running timer or runs a paused one; whether it runs now.
function timer.Toggle(identifier)
  local t = named[identifier]
  if t == nil then return false end
  if t.scheduled then pause(t) else unpause(t) end
  return t.scheduled
end

-- Seconds until the next run; for a paused or stopped timer, what is left
-- of its delay, negative.
function timer.TimeLeft(identifier)
  local t = named[identifier]
  if t == nil then return nil end
  if t.scheduled then return math.max(t.due - CurTime(), 0) end
  return -t.paused
end

-- Runs left; 0 for a timer without end.
function timer.RepsLeft(identifier)
  local t = named[identifier]
  if t == nil then return nil end
  return t.left
end

local protectedCall = world.protectedCall
local due = {}

function world.runTimers()
  local now = CurTime()
  -- Those due before any runs: a timer made or rescheduled by one of them
  -- waits for the next frame, even with no delay.
  local count = 0
  while heapSize > 0 and heap[1][1] <= now do
    local entry = pop()
    if entry[3].generation == entry[4] and entry[3].scheduled then
      count = count + 1
      due[count] = entry
    end
  end
  for i = 1, count do
    local entry = due[i]
    due[i] = nil
    local t = entry[3]
    -- One that ran before it this frame may have removed, paused or
    -- rescheduled it.
    if t.generation == entry[4] and t.scheduled then
      local last = t.left == 1
      if t.left > 0 then t.left = t.left - 1 end
      if last then unschedule(t) else
        local nextDue = entry[1] + t.delay
        schedule(t, nextDue > now and nextDue or now + t.delay)
      end
      if last and t.identifier ~= nil and named[t.identifier] == t then
        named[t.identifier] = nil
      end
      protectedCall(t.func)
    end
  end
end

function world.timersPending()
  return live > 0
end
