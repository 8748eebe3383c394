-- timer: functions run on the first frame at or after their time, in game
-- time (CurTime). Scheduled timers wait in a binary heap by due time (then
-- by when they were scheduled), each knowing its slot, so that a frame
-- looks only at those due, never at those waiting, and a timer moves or
-- leaves the heap in place when it is adjusted, paused or removed.
--
-- Entries made here in the world table:
--   world.runTimers()     runs the timers due now (the frame loop, once a frame)
--   world.timersPending() whether any timer is scheduled to run
local world = ...

local CurTime = CurTime
local heap, size = {}, 0
local live = 0     -- timers scheduled, each in the heap
local created = 0  -- orders timers of the same due time by when they were scheduled
local named = {}   -- identifier -> timer

-- The heap's order: by due time, then by when they were scheduled (no two
-- share an order). Written out in the loops below, which run for every
-- timer that comes due.
local function siftUp(slot)
  local t = heap[slot]
  local due, order = t.due, t.order
  while slot > 1 do
    local parent = (slot - slot % 2) / 2
    local above = heap[parent]
    local aboveDue = above.due
    if aboveDue < due or (aboveDue == due and above.order < order) then break end
    heap[slot] = above
    above.slot = slot
    slot = parent
  end
  heap[slot] = t
  t.slot = slot
end

local function siftDown(slot)
  local t = heap[slot]
  local due, order = t.due, t.order
  while true do
    local child = 2 * slot
    if child > size then break end
    local below = heap[child]
    if child < size then
      local other = heap[child + 1]
      if other.due < below.due or (other.due == below.due and other.order < below.order) then
        child, below = child + 1, other
      end
    end
    local belowDue = below.due
    if due < belowDue or (due == belowDue and order < below.order) then break end
    heap[slot] = below
    below.slot = slot
    slot = child
  end
  heap[slot] = t
  t.slot = slot
end

local function takeOut(slot)
  local t, last = heap[slot], heap[size]
  heap[size] = nil
  size = size - 1
  t.slot = nil
  if slot <= size then
    heap[slot] = last
    last.slot = slot
    siftDown(slot)
    siftUp(last.slot)
  end
  return t
end

local function schedule(t, due)
  if not t.scheduled then
    t.scheduled = true
    live = live + 1
  end
  t.due = due
  created = created + 1
  t.order = created
  if t.slot then
    local slot = t.slot
    siftDown(slot)
    siftUp(t.slot)
  else
    size = size + 1
    heap[size] = t
    siftUp(size)
  end
end

local function unschedule(t)
  if t.scheduled then
    t.scheduled = false
    live = live - 1
  end
  if t.slot then takeOut(t.slot) end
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
    func = func, scheduled = false, slot = nil, due = 0, order = 0, paused = nil,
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

function world.runTimers()
  local now = CurTime()
  -- A timer scheduled while this frame's timers run (made, rescheduled,
  -- started, unpaused) waits for the next frame, even with no delay: its
  -- order is above this mark. In the heap's order it comes after every
  -- timer due now that is older, so the first one met ends the frame's runs.
  local mark = created
  while size > 0 do
    local t = heap[1]
    if t.due > now or t.order > mark then break end
    local last = t.left == 1
    if t.left > 0 then t.left = t.left - 1 end
    if last then
      unschedule(t)
      if t.identifier ~= nil and named[t.identifier] == t then named[t.identifier] = nil end
    else
      local nextDue = t.due + t.delay
      schedule(t, nextDue > now and nextDue or now + t.delay)
    end
    protectedCall(t.func)
  end
end

function world.timersPending()
  return live > 0
end
