-- Loops with continue are compiled by the JIT compiler: each loop below gets
-- a trace of its own, which the engine reports through jit.attach, and the
-- compiled loop gives what the interpreter gives.
local check = require("check")

local loops = {
  {"numeric for", [[local s = 0 for i = 1, 2000 do if i % 3 == 0 then continue end
    s = s + i end return s]]},
  {"generic for", [[local t = {} for i = 1, 2000 do t[i] = i end local s = 0
    for _, v in ipairs(t) do if v % 2 == 0 then continue end s = s + v end return s]]},
  {"while", [[local i, s = 0, 0 while i < 2000 do i = i + 1 if i % 2 == 0 then continue end
    s = s + i end return s]]},
  {"repeat", [[local i, s = 0, 0 repeat i = i + 1 if i % 2 == 1 then continue end
    local z = i s = s + z until i >= 2000 return s]]},
  {"nested", [[local s = 0 for i = 1, 200 do for j = 1, 20 do if (i + j) % 4 == 0 then
    continue end s = s + j end end return s]]},
}

local started, stopped = {}, {}
local function onTrace(what, number, func)
  if what == "start" then
    started[number] = func
  elseif what == "stop" and started[number] then
    stopped[started[number]] = true
  end
end

jit.on()
jit.attach(onTrace, "trace")
for _, loop in ipairs(loops) do
  local chunk = assert(load(loop[2], "=" .. loop[1]))
  jit.off()
  local interpreted = check.run(chunk)
  jit.on()
  jit.flush()
  local compiled = check.run(chunk)
  check.that("traces", loop[1] .. ": a trace of its own", stopped[chunk], "no trace stopped in it")
  check.that("traces", loop[1] .. ": the same result", compiled == interpreted,
    compiled .. " compiled, " .. interpreted .. " interpreted")
end
jit.attach(onTrace)

check.finish("dialect traces")
