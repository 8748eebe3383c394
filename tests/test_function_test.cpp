// TestFunction as scripts see it: results, argument errors, coroutines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_state.h"
#include "lua_run.h"
#include "tested_tree.h"

namespace {

// The engine prefixes its argument errors with the calling line; every call
// below is on line 1 of the chunk "test".
constexpr char kWhere[] = "test:1: ";

// Runs TestFunction through Lua chunks on a fresh host state for each test and compares the text
// runLua gives back with the expected values. SetUp loads the module first, so each body can call
// the global TestFunction at once. One test goes through the C API instead, to change the
// function's environment before a chunk calls it.
class TestFunctionTest : public ::testing::Test {
 protected:
  // A chunk that returns nothing gives an empty string, so any other text means the load failed;
  // the fatal assertion then keeps the test body from running.
  void SetUp() override { ASSERT_EQ(runLua(L, "require('vesk')"), ""); }

  // Must stay declared above L: members are initialised in declaration order, and L is taken from
  // host.
  HostState host{testedSearch()};
  lua_State* L = host.lua();
};

TEST_F(TestFunctionTest, AnyTwoNumbersGiveOneResultTheEnvironmentTable) {
  // Pasted into the chunk as source text, so Lua evaluates them: 1/0 arrives as infinity and 0/0
  // as NaN.
  const std::vector<std::string> pairs = {
      "1, 2",          "0, 0",      "-1, -2.5", "0.125, 1e-300", "1e308, -1e308",
      "2^53, -(2^53)", "1/0, -1/0", "0/0, 0/0", "-0.0, 3",       "4, 0x7fffffff",
  };
  for (const std::string& pair : pairs) {
    // The count needs its own call, because a call in the middle of an argument list is cut to one
    // value. rawequal compares identity without metamethods.
    EXPECT_EQ(
        runLua(L, "local n = select('#', TestFunction(" + pair +
                      ")) return n, rawequal(TestFunction(" + pair + "), getfenv(TestFunction))"),
        "1, true")
        << "TestFunction(" << pair << ")";
  }
}

TEST_F(TestFunctionTest, ResultIsTheEnvironmentOfTheFunctionNotTheGlobals) {
  // Scripts cannot give a native function another environment; the C API can.
  lua_getglobal(L, "TestFunction");
  lua_newtable(L);
  lua_pushliteral(L, "own");
  // Pops the string and leaves the new table on top, with the function just below it at -2.
  lua_setfield(L, -2, "name");
  ASSERT_EQ(lua_setfenv(L, -2), 1);
  // lua_setfenv has popped the table, so this removes the function and leaves the stack as it was.
  lua_pop(L, 1);
  EXPECT_EQ(runLua(L, "return TestFunction(1, 2).name, rawequal(TestFunction(1, 2), _G)"),
            "own, false");
}

TEST_F(TestFunctionTest, ArgumentErrorsNameTheFirstBadPositionInTheEngineWords) {
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"TestFunction()", "bad argument #1 to 'TestFunction' (number expected, got no value)"},
      {"TestFunction(1)", "bad argument #2 to 'TestFunction' (number expected, got no value)"},
      {"TestFunction({}, true)", "bad argument #1 to 'TestFunction' (number expected, got table)"},
      {"TestFunction(nil, 2)", "bad argument #1 to 'TestFunction' (number expected, got nil)"},
      {"TestFunction(1, 'x')", "bad argument #2 to 'TestFunction' (number expected, got string)"},
      {"TestFunction('x', 'y')", "bad argument #1 to 'TestFunction' (number expected, got string)"},
      {"TestFunction(1, false, 3)",
       "bad argument #2 to 'TestFunction' (number expected, got boolean)"},
  };
  for (const Case& c : cases) {
    // The inner Lua function gives the error a calling line and a function name;
    // pcall(TestFunction) would make the native pcall the caller, which has no line.
    EXPECT_EQ(
        runLua(L, std::string("local ok, e = pcall(function() ") + c.call + " end) return ok, e"),
        std::string("false, ") + kWhere + c.error)
        << c.call;
  }
}

TEST_F(TestFunctionTest, ArgumentsAfterTheSecondAreNotLookedAt) {
  // Indexing t or turning it into a string would raise an error, so the test also fails if the
  // extra table is touched that way.
  EXPECT_EQ(runLua(L,
                   "local t = setmetatable({}, {__index = error, __tostring = error}) "
                   "return select('#', TestFunction(1, 2, 'x', nil, t)), "
                   "rawequal(TestFunction(1, 2, 'x', nil, t), getfenv(TestFunction))"),
            "1, true");
}

TEST_F(TestFunctionTest, WorksInsideCoroutinesAcrossYields) {
  EXPECT_EQ(
      runLua(L, R"(
    local co = coroutine.create(function(a)
      local first = TestFunction(a, 2)
      a = coroutine.yield(select('#', TestFunction(a, 2)))
      local ok, e = pcall(function() TestFunction(a) end)
      return rawequal(first, TestFunction(a, a)), ok, e
    end)
    local _, count = coroutine.resume(co, 1)
    local _, same, ok, e = coroutine.resume(co, 3)
    return count, same, ok, e)"),
      "1, true, false, test:5: bad argument #2 to 'TestFunction' (number expected, got no value)");
}

// The module checks the stack of the coroutine that called, not the one the
// interface was last used on.
TEST_F(TestFunctionTest, ChecksTheArgumentsOfTheCallingCoroutine) {
  EXPECT_EQ(runLua(L, R"(
    local co = coroutine.wrap(function() return pcall(function() TestFunction() end) end)
    local ok, e = co()
    return ok, e, select('#', TestFunction(5, 6)))"),
            "false, test:2: bad argument #1 to 'TestFunction' (number expected, got no value), 1");
}

}  // namespace
