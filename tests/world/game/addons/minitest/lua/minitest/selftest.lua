-- minitest's own cases, run with gluatest_selftest_enable 1.
return {
  groupName = "minitest",
  cases = {
    {name = "a plain case passes", func = function() end},
    {name = "an async case passes once done is called", async = true, timeout = 1,
     func = function(_, done) timer.Simple(0, done) end},
  },
}
