// Lua loops over TestFunction, for the long tests and the benchmarks.
#pragma once

// Defines succeed(n): n successful calls, returning how many gave the
// environment table; and fail(n): n calls with argument 2 missing under
// pcall, returning how many failed. TestFunction must be set already.
// fail runs in the interpreter: the trace compiler gives up on a loop that
// raises errors after a number of tries that depends on where things sit in
// memory, which would make its cost differ from one build to the next.
inline constexpr char kCallLoops[] = R"(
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
  jit.off(fail)
)";
