-- The client's cases: run in the client realm once the server's are done.
local function expect(got, wanted, what)
  if got ~= wanted then
    error(("%s: expected %s, got %s"):format(what, tostring(wanted), tostring(got)), 2)
  end
end

return {
  groupName = "client",
  cases = {
    {name = "the client realm", func = function()
      expect(CLIENT, true, "CLIENT")
      expect(SERVER, false, "SERVER")
      expect(IsValid(LocalPlayer()), true, "LocalPlayer")
    end},
    {name = "its autorun files, not the server's", func = function()
      expect(file.Exists("autorun/server/z_server.lua", "LUA"), true, "on disk")
      expect(AUTORUN_ORDER and table.concat(AUTORUN_ORDER, " "),
        "@addons/project/lua/autorun/a_project.lua @lua/autorun/b_base.lua", "autorun order")
    end},
    {name = "the replicated switch has the server's value", func = function()
      expect(GetConVar("minitest_client_enable"):GetBool(), true, "minitest_client_enable")
    end},
    {name = "an async case on the client", async = true, timeout = 2, func = function(_, done)
      timer.Simple(0.05, done)
    end},
  },
}
