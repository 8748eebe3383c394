-- minitest on a client: the server asks, the client's cases run, their
-- results go back to it.
local minitest = include("minitest/run.lua")
-- The server's switch, which has its value here.
CreateConVar("minitest_client_enable", "0", FCVAR_REPLICATED)

net.Receive("minitest_run", function()
  minitest.run("client", function(results, failures)
    net.Start("minitest_results")
    net.WriteTable(results)
    net.WriteUInt(failures, 16)
    net.SendToServer()
  end)
end)
