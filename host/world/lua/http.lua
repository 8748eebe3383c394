-- HTTP, http.Fetch and http.Post: real requests, made off the frame by the
-- machine under the world (http.cpp, over libcurl or WinHTTP); a frame never
-- waits for one. Their callbacks run on a later frame than the request's,
-- as the game runs them, and a run without a game folder goes on while one
-- is pending. The setting http_offline (+http_offline 1 on the command
-- line) forbids every request: each fails with "offline".
local world = ...

local protectedCall = world.protectedCall
local httpStart, httpFinished = world.httpStart, world.httpFinished
local tickCount = engine.TickCount  -- as it is now: a script may replace it
local format, gsub = string.format, string.gsub

local offline = CreateConVar("http_offline", "0", FCVAR_NONE,
  "1: every HTTP request fails at once with \"offline\" (for runs that must make none)", 0, 1)

local running = {}  -- by id: the request's {success, failed, madeAt}
local runningCount = 0
-- {request, result}: results (a response, or {failure = why}) waiting to be
-- handed over, each once a frame has begun since its request was made.
local ready = {}

local methods = {GET = true, POST = true, HEAD = true, PUT = true, DELETE = true, PATCH = true,
  OPTIONS = true}

local function fieldError(field, expected, value)
  world.argumentError(1, "HTTP", field .. ": " .. expected, value)
end

local function optional(request, field, kind)
  local value = request[field]
  if value ~= nil and type(value) ~= kind then fieldError(field, kind, value) end
  return value
end

local function percentEncode(text)
  return (gsub(text, "[^%w%-%._~]", function(c) return format("%%%02X", c:byte()) end))
end

local function textOf(value, field)
  local kind = type(value)
  if kind ~= "string" and kind ~= "number" then fieldError(field, "string", value) end
  return tostring(value)
end

-- key=value&..., in the order of the keys, so that the same parameters
-- always make the same text.
local function formEncode(parameters)
  local keys = {}
  for key in pairs(parameters) do keys[#keys + 1] = textOf(key, "parameters") end
  table.sort(keys)
  local parts = {}
  for i, key in ipairs(keys) do
    local value = parameters[key]
    if value == nil then value = parameters[tonumber(key)] end
    parts[i] = percentEncode(key) .. "=" .. percentEncode(textOf(value, "parameters"))
  end
  return table.concat(parts, "&")
end

local function copyHeaders(headers)
  local copy = {}
  for name, value in pairs(headers or {}) do
    copy[textOf(name, "headers")] = textOf(value, "headers")
  end
  return copy
end

local function refuse(request, why)
  ready[#ready + 1] = {request, {failure = why}}
  return false
end

-- HTTP{url, method, parameters, headers, body, type, success, failed,
-- timeout}: success(code, body, headers) or failed(reason) on a later
-- frame. True when the request was made; false when it was refused at once
-- (failed still gets why).
function HTTP(request)
  if type(request) ~= "table" then world.argumentError(1, "HTTP", "table", request) end
  local method = optional(request, "method", "string") or "GET"
  local parameters = optional(request, "parameters", "table")
  local headers = copyHeaders(optional(request, "headers", "table"))
  local body = optional(request, "body", "string")
  local contentType = optional(request, "type", "string") or "text/plain; charset=utf-8"
  local timeout = optional(request, "timeout", "number") or 60
  local entry = {success = optional(request, "success", "function"),
    failed = optional(request, "failed", "function"), madeAt = tickCount()}
  local url = request.url
  if type(url) ~= "string" then return refuse(entry, "invalid url") end
  method = method:upper()
  if not methods[method] then return refuse(entry, "invalid request") end
  if offline:GetBool() then return refuse(entry, "offline") end
  -- Parameters go in the query of a GET or a HEAD, and in a POST's body
  -- when it has no body of its own.
  if parameters and (method == "GET" or method == "HEAD") then
    local query = formEncode(parameters)
    if query ~= "" then url = url .. (url:find("?", 1, true) and "&" or "?") .. query end
  elseif method == "POST" and body == nil then
    body = formEncode(parameters or {})
    contentType = "application/x-www-form-urlencoded"
  end
  if not (timeout > 0) then timeout = 60 end
  local id, why = httpStart({url = url, method = method, headers = headers, body = body,
    type = contentType, timeout = math.min(timeout, 1e6)})
  if id == nil then return refuse(entry, why) end
  running[id] = entry
  runningCount = runningCount + 1
  return true
end

http = {}

-- onSuccess(body, size, headers, code), onFailure(reason).
function http.Fetch(url, onSuccess, onFailure, headers)
  return HTTP({url = url, method = "GET", headers = headers,
    success = onSuccess and function(code, body, responseHeaders)
      onSuccess(body, #body, responseHeaders, code)
    end,
    failed = onFailure})
end

function http.Post(url, parameters, onSuccess, onFailure, headers)
  return HTTP({url = url, method = "POST", parameters = parameters, headers = headers,
    success = onSuccess and function(code, body, responseHeaders)
      onSuccess(body, #body, responseHeaders, code)
    end,
    failed = onFailure})
end

local function handOver(request, result)
  if result.failure then
    if request.failed then protectedCall(request.failed, result.failure) end
  elseif request.success then
    protectedCall(request.success, result.code, result.body, result.headers)
  end
end

local function collect()
  if runningCount > 0 then
    for _, result in ipairs(httpFinished()) do
      local request = running[result.id]
      if request then
        running[result.id] = nil
        runningCount = runningCount - 1
        ready[#ready + 1] = {request, result}
      end
    end
  end
  if #ready == 0 then return end
  local now = tickCount()
  local list = ready
  ready = {}  -- what the callbacks make
  for _, item in ipairs(list) do
    if item[1].madeAt < now then
      handOver(item[1], item[2])
    else
      ready[#ready + 1] = item
    end
  end
end

world.everyFrame(collect, function() return runningCount > 0 or #ready > 0 end)
