-- The file library's side in Lua (the rest is C++, file_library.cpp):
-- file.AsyncRead and the FSASYNC_ codes, the engine's values.
local world = ...

FSASYNC_ERR_NOT_MINE = -8
FSASYNC_ERR_RETRY_LATER = -7
FSASYNC_ERR_ALIGNMENT = -6
FSASYNC_ERR_FAILURE = -5
FSASYNC_ERR_READING = -4
FSASYNC_ERR_NOMEMORY = -3
FSASYNC_ERR_UNKNOWNID = -2
FSASYNC_ERR_FILEOPEN = -1
FSASYNC_OK = 0
FSASYNC_STATUS_PENDING = 1
FSASYNC_STATUS_INPROGRESS = 2
FSASYNC_STATUS_ABORTED = 3
FSASYNC_STATUS_UNSERVICED = 4

local protectedCall = world.protectedCall
-- As they are now: a script may replace them.
local read, tickCount = file.Read, engine.TickCount
local queued = {}  -- {name, path, callback, madeAt}, read on a later frame

-- file.AsyncRead(name, path, callback): callback(name, path, status, data)
-- on a later frame, status FSASYNC_OK with the file's contents or
-- FSASYNC_ERR_FILEOPEN with "" for a file that cannot be read. Returns
-- FSASYNC_OK: the read is queued.
function file.AsyncRead(name, path, callback)
  if type(name) ~= "string" then world.argumentError(1, "AsyncRead", "string", name) end
  if type(path) ~= "string" then world.argumentError(2, "AsyncRead", "string", path) end
  if type(callback) ~= "function" then world.argumentError(3, "AsyncRead", "function", callback) end
  queued[#queued + 1] = {name, path, callback, tickCount()}
  return FSASYNC_OK
end

-- The reads queued before this frame began; those queued since (by a hook
-- of this frame, or a callback) wait for the next.
local function readQueued()
  if #queued == 0 then return end
  local now, list = tickCount(), queued
  queued = {}
  for _, each in ipairs(list) do
    if each[4] < now then
      local data = read(each[1], each[2])
      protectedCall(each[3], each[1], each[2], data and FSASYNC_OK or FSASYNC_ERR_FILEOPEN,
        data or "")
    else
      queued[#queued + 1] = each
    end
  end
end

world.everyFrame(readQueued, function() return #queued > 0 end)
