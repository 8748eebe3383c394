-- The http library against the local server of http_server.py, whose
-- address is the first argument: every case starts at once and logs what
-- its callbacks get; once all have, a request that would take 30 s is left
-- running and the server closed (the run must end without waiting for it),
-- and the logs are checked when the server shuts down.
local frame_cases = require("frame_cases")
local url = assert(arg[1], "usage: http.lua http://127.0.0.1:PORT")

local function lines(text)
  local all = {}
  for line in (text .. "\n"):gmatch("(.-)\n") do all[#all + 1] = line end
  return all
end

-- The echo's first line, the request's header named so, and its body.
local function echoed(body, header)
  local all = lines(body)
  local value
  for i = 2, #all do
    if all[i] == "" then break end
    local name, rest = all[i]:match("^([^:]+): (.*)$")
    if name and name:lower() == header:lower() then value = rest end
  end
  return all[1], tostring(value), body:match("\n\n(.*)$")
end

local function failure(log) return function(reason) log("failed " .. reason) end end

local function at() return engine.TickCount() end

local cases = {
  {"Fetch: the body, its size, the response's headers and code",
    "GET /echo?a=1 true 200 one, two text/plain", function(log)
    http.Fetch(url .. "/echo?a=1", function(body, size, headers, code)
      log(echoed(body, "none"), size == #body, code, headers["X-Reply"], headers["Content-Type"])
    end, failure(log))
  end},
  {"Fetch sends the script's headers, numbers as text", "value 12", function(log)
    http.Fetch(url .. "/echo", function(body)
      log((select(2, echoed(body, "X-Test"))), (select(2, echoed(body, "X-Number"))))
    end, failure(log), {["X-Test"] = "value", ["X-Number"] = 12})
  end},
  {"Post sends the parameters as a form, in the order of their names",
    "POST /echo application/x-www-form-urlencoded a=1%26&b=2%203&c=4", function(log)
    http.Post(url .. "/echo", {b = "2 3", a = "1&", c = 4}, function(body)
      log(echoed(body, "Content-Type"))
    end, failure(log))
  end},
  {"HTTP: a method in any case, a body of any bytes and its type",
    "200 PUT /echo application/octet-stream true", function(log)
    HTTP({url = url .. "/echo", method = "put", body = "raw\0bytes", type = "application/octet-stream",
      success = function(code, body)
        local first, kind, sent = echoed(body, "Content-Type")
        log(code, first, kind, sent == "raw\0bytes")
      end, failed = failure(log)})
  end},
  {"GET parameters join the query", "GET /echo?x=1&y=z%2F", function(log)
    HTTP({url = url .. "/echo?x=1", parameters = {y = "z/"},
      success = function(_, body) log((echoed(body, "none"))) end, failed = failure(log)})
  end},
  {"HEAD: a code and headers, no body", "200 0 text/plain", function(log)
    HTTP({url = url .. "/echo", method = "HEAD",
      success = function(code, body, headers) log(code, #body, headers["Content-Type"]) end,
      failed = failure(log)})
  end},
  {"a code other than 200 is a response all the same", "404 status", function(log)
    http.Fetch(url .. "/status?code=404", function(body, _, _, code) log(code, body) end, failure(log))
  end},
  {"a redirect to http is followed, and the headers are the last response's", "200 GET /echo one, two",
    function(log)
    http.Fetch(url .. "/redirect?to=" .. url .. "/echo", function(body, _, headers, code)
      log(code, (echoed(body, "none")), headers["X-Reply"])
    end, failure(log))
  end},
  {"a redirect elsewhere than http or https fails", "failed unsuccessful", function(log)
    http.Fetch(url .. "/redirect?to=ftp://127.0.0.1/x", function(_, _, _, code) log("followed", code) end,
      failure(log))
  end},
  {"a connection that fails", "failed unsuccessful", function(log)
    http.Fetch("http://127.0.0.1:1/", function() log("connected") end, failure(log))
  end},
  {"only http and https, with a host", "failed invalid url ".. string.rep("failed invalid url", 5, " "),
    function(log)
    for _, bad in ipairs({"ftp://127.0.0.1/", "file:///etc/hosts", "http://", "http:///x",
      "127.0.0.1/echo", "http://127.0.0.1 /"}) do
      http.Fetch(bad, function() log("fetched " .. bad) end, failure(log))
    end
  end},
  {"a header that could end its line is refused, never sent", "false " .. string.rep("failed invalid request", 4, " "),
    function(log)
    local made = HTTP({url = url .. "/echo", headers = {["X-A"] = "a\r\nX-Injected: 1"},
      success = function() log("sent") end, failed = failure(log)})
    log(made)
    for _, headers in ipairs({{["X-A"] = "a\nb"}, {["X-A\r\nX-B"] = "1"}, {["X A"] = "1"}}) do
      http.Fetch(url .. "/echo", function() log("sent") end, failure(log), headers)
    end
  end},
  {"an unknown method is refused", "failed invalid request", function(log)
    HTTP({url = url .. "/echo", method = "BREW", success = function() log("sent") end, failed = failure(log)})
  end},
  {"a request past its timeout fails", "failed timeout in time", function(log)
    local start = SysTime()
    HTTP({url = url .. "/slow?seconds=5", timeout = 0.5, success = function() log("waited") end,
      failed = function(reason)
        log("failed " .. reason, SysTime() - start < 3 and "in time" or "late")
      end})
  end},
  {"frames run while a slow response is pending, and a quicker one comes first",
    "fast slow, frames ran", function(log)
    local start = at()
    http.Fetch(url .. "/slow?seconds=1", function(body)
      log(body .. ",", at() - start >= 33 and "frames ran" or "only " .. (at() - start) .. " frames")
    end, failure(log))
    http.Fetch(url .. "/status?code=200", function() log("fast") end, failure(log))
  end},
  {"callbacks run on a later frame, a refusal's too", "later later later", function(log)
    local function laterThan(made)
      return function() log(at() > made and "later" or "at once") end
    end
    http.Fetch("ftp://x/", nil, laterThan(at()))
    hook.Add("Think", "request", function()
      hook.Remove("Think", "request")
      local made = at()
      http.Fetch(url .. "/status?code=200", function()
        laterThan(made)()
        http.Fetch("bad", nil, laterThan(at()))
      end, failure(log))
    end)
  end},
  {"http_offline refuses every request, while it is set", "false failed offline", function(log)
    local offline = GetConVar("http_offline")
    offline:SetBool(true)
    log(http.Fetch(url .. "/echo", function() log("fetched") end, failure(log)))
    offline:SetBool(false)
  end},
  {"HTTP's argument and its fields are checked",
    "bad argument #1 to 'HTTP' (table expected, got string) " ..
    "bad argument #1 to 'HTTP' (headers: table expected, got string) " ..
    "bad argument #1 to 'HTTP' (timeout: number expected, got string)", function(log)
    for _, request in ipairs({"x", {url = url, headers = "x"}, {url = url, timeout = "1"}}) do
      log((select(2, pcall(HTTP, request)):gsub("^[^:]+:%d+: ", "")))
    end
  end},
}

local logs, left = {}, #cases
for index, case in ipairs(cases) do
  local log = {}
  logs[index] = log
  local expected = select(2, case[2]:gsub(" ", " "))
  local function add(...)
    log[#log + 1] = frame_cases.entry(...)
    local got = select(2, table.concat(log, " "):gsub(" ", " "))
    if got >= expected and not log.done then
      log.done = true
      left = left - 1
    end
  end
  local ok, err = pcall(case[3], add)
  if not ok then log[#log + 1] = "error: " .. tostring(err) end
end

-- Once every case has its answers (or after 20 s): a request left running
-- when the server closes.
local waited = 0
timer.Create("all answered", 0.05, 0, function()
  waited = waited + 0.05
  if left > 0 and waited < 20 then return end
  timer.Remove("all answered")
  http.Fetch(url .. "/slow?seconds=30", function() error("a request of a closed server ran on") end,
    function(reason) error("a request of a closed server failed: " .. reason) end)
  timer.Simple(0.1, engine.CloseServer)
end)

frame_cases.check(cases, logs, "http")
