// Lua loops shared by the load and concurrency tests.
#pragma once

// succeed(n): n successful calls, returns how many gave the environment
// table; fail(n): n calls with argument 2 missing under pcall, returns how
// many failed.
inline constexpr char kCallLoops[] = R"(
  require('vesk')
  local TestFunction, pcall = TestFunction, pcall
  function succeed(n)
    local env, good = getfenv(TestFunction), 0
    for i = 1, n do
      if TestFunction(i, 2) == env then good = good + 1 end
    end
    return good
  end
  function fail(n)
    local bad = 0
    for i = 1, n do
      if not pcall(TestFunction, i) then bad = bad + 1 end
    end
    return bad
  end
)";
