local expect = SuiteHelpers.expect

return {
  groupName = "frames",
  cases = {
    {name = "coroutine.wait in a coroutine resumed from Think", async = true, timeout = 2,
     func = function(_, done, fail)
      local started = CurTime()
      local co = coroutine.create(function() coroutine.wait(0.1) end)
      hook.Add("Think", "suite_wait", function()
        local ok, err = coroutine.resume(co)
        if not ok then
          hook.Remove("Think", "suite_wait")
          fail(err)
        elseif coroutine.status(co) == "dead" then
          hook.Remove("Think", "suite_wait")
          if CurTime() - started >= 0.1 then done() else fail("woke early") end
        end
      end)
    end},
    {name = "networked globals with their defaults", func = function()
      SetGlobalInt("suite_round", "3")
      SetGlobal2String("suite_state", "playing")
      expect(GetGlobalInt("suite_round"), 3, "GetGlobalInt")
      expect(GetGlobal2String("suite_state"), "playing", "GetGlobal2String")
      expect(GetGlobalBool("suite_none", true), true, "a default")
      expect(GetGlobal2Float("suite_none"), 0, "the kind's default")
      expect(next(BuildNetworkedVarsTable()), nil, "no entity has networked variables")
    end},
  },
}
