-- minitest: a test framework in the shape game projects use (its runner:
-- minitest/run.lua). On the first Tick it runs the server's cases; then,
-- with minitest_client_enable 1 and a client connected, the client runs
-- its own and sends their results back. All of them go into
-- data/minitest/results.json, and the server closes when the last is done.
local minitest = include("minitest/run.lua")
local clientEnabled = CreateConVar("minitest_client_enable", "0", FCVAR_REPLICATED,
  "Run the client's cases after the server's")

util.AddNetworkString("minitest_run")
util.AddNetworkString("minitest_results")
AddCSLuaFile("minitest/run.lua")
for _, name in ipairs(minitest.files("client")) do AddCSLuaFile(name) end

local all, failed = {}, 0

local function finish()
  file.CreateDir("minitest")
  file.Write("minitest/results.json", util.TableToJSON(all, true))
  MsgN(("minitest: %d passed, %d failed"):format(#all - failed, failed))
  if failed > 0 then ErrorNoHalt(("minitest: %d cases failed\n"):format(failed)) end
  engine.CloseServer()
end

local function add(results, failures)
  for _, result in ipairs(results) do all[#all + 1] = result end
  failed = failed + failures
end

net.Receive("minitest_results", function()
  local results = net.ReadTable()
  add(results, net.ReadUInt(16))
  finish()
end)

hook.Add("Tick", "minitest", function()
  hook.Remove("Tick", "minitest")
  minitest.run("server", function(results, failures)
    add(results, failures)
    local client = player and player.GetHumans and player.GetHumans()[1]
    if clientEnabled:GetBool() and client then
      net.Start("minitest_run")
      net.Send(client)
    else
      finish()
    end
  end)
end)
