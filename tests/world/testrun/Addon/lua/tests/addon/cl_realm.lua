-- Cases of the client realm, run there after the server's.
local fail = CreateConVar("addon_client_fail", "0", FCVAR_REPLICATED)
local hang = CreateConVar("addon_client_hang", "0", FCVAR_REPLICATED)

return {
  groupName = "realm",
  cases = {
    {name = "runs on the client", func = function()
      assert(CLIENT and not SERVER, "not in the client realm")
    end},
    {name = "fails with addon_client_fail 1", func = function()
      if fail:GetBool() then error("the client's case failed", 0) end
    end},
    {name = "never ends with addon_client_hang 1", async = true, timeout = 1e9, func = function(_, done)
      if not hang:GetBool() then done() end
    end},
  },
}
