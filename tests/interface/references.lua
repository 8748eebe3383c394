-- ReferenceCreate, ReferencePush and ReferenceFree: references in the
-- registry that outlive the call that made them.
local check = require("check")

local t = {}

check.cases("references", {
  {"ReferenceCreate pops the value, ReferencePush pushes it",
    "PushString kept; ReferenceCreate; Top; ReferencePush $1; ReferencePush $1; Top",
    function(log, a, b)
      local ref, top, after = log:match("^(%-?%d+), (%d+), (%d+)$")
      return tonumber(ref) > 0 and top == "0" and after == "2" and a == "kept" and b == "kept", log
    end},
  {"a reference keeps the value itself", "ReferenceCreate; ReferencePush $; RawEqual -1 1; Pop",
    function(log, t) return log:match("^%d+, 1$") ~= nil and type(t) == "table", log end,
    args = {t, t}},
  {"nil gives -1 and takes no slot", "PushNil; ReferenceCreate; Top", "-1, 0 |"},
  {"ReferencePush of -1 pushes nil", "ReferencePush -1", "| nil"},
  {"ReferenceFree of -1 and -2 does nothing", "ReferenceFree -1; ReferenceFree -2; Top", "0 |"},
  {"a freed slot is handed out again and can be freed again",
    "PushNumber 1; ReferenceCreate; ReferenceFree $1; PushNumber 2; ReferenceCreate; " ..
    "ReferencePush $2; ReferenceFree $2",
    function(log, value)
      local first, second = log:match("^(%d+), (%d+)$")
      return first == second and value == 2, log .. " " .. tostring(value)
    end},
  {"references to different values are different", "PushNumber 1; ReferenceCreate; PushNumber 2; " ..
    "ReferenceCreate; ReferencePush $1; ReferencePush $2; ReferenceFree $1; ReferenceFree $2",
    function(log, one, two)
      local first, second = log:match("^(%d+), (%d+)$")
      return first ~= second and one == 1 and two == 2, log
    end},
})

-- A reference made in one call is there in a later one, and freed there.
local made = interface.run("CreateTable; PushString v; SetField -2 k; ReferenceCreate")
local log, t = interface.run("ReferencePush " .. made .. "; GetField -1 k; ReferenceFree " .. made)
check.that("references", "a reference outlives the call that made it",
  log == "" and type(t) == "table" and t.k == "v", log .. " " .. tostring(t))

-- Many references, freed in another order than made.
local refs = {}
for i = 1, 200 do
  refs[i] = tonumber((interface.run("PushNumber " .. i .. "; ReferenceCreate")))
end
local wrong = {}
for i = 200, 1, -1 do
  local _, value = interface.run("ReferencePush " .. refs[i] .. "; ReferenceFree " .. refs[i])
  if value ~= i then
    wrong[#wrong + 1] = i .. "=" .. tostring(value)
  end
end
check.that("references", "200 references each give back their value", #wrong == 0,
  table.concat(wrong, " "))

check.finish()
