// Every kind of Lua value at argument 1, at argument 2 and at both: the
// outcome is the engine's own, as a plain C function making the same two
// checked reads gets it, and the state goes on working.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_floor.h"
#include "host_state.h"
#include "lua_run.h"
#include "tested_tree.h"

namespace {

int nativeFunction(lua_State*) { return 0; }

// A state with values scripts cannot make themselves, and TestFunction
// either from the module or the reference function.
class ValueState {
 public:
  explicit ValueState(bool module) {
    lua_State* L = host_.lua();
    if (module) {
      EXPECT_EQ(runLua(L, "require('vesk')"), "");
    } else {
      lua_pushcfunction(L, engineFloor);
      lua_setglobal(L, "TestFunction");
    }
    lua_pushcfunction(L, nativeFunction);
    lua_setglobal(L, "cfunction");
    lua_newuserdata(L, 16);
    lua_setglobal(L, "fulluserdata");
    lua_pushlightuserdata(L, &host_);
    lua_setglobal(L, "lightuserdata");
  }

  // Calls TestFunction from C with the values args evaluates to. Returns
  // the outcome: "env" for the environment table, or the error message.
  std::string call(const std::string& args) {
    lua_State* L = host_.lua();
    const int base = lua_gettop(L);
    lua_getglobal(L, "TestFunction");
    if (luaL_loadstring(L, ("return " + args).c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0)) {
      ADD_FAILURE() << "bad arguments in the test: " << args << ": " << lua_tostring(L, -1);
      lua_settop(L, base);
      return "";
    }
    const int status = lua_pcall(L, lua_gettop(L) - base - 1, LUA_MULTRET, 0);
    EXPECT_EQ(lua_gettop(L), base + 1) << "TestFunction(" << args << ") left the stack unbalanced";
    std::string outcome;
    if (status != 0) {
      outcome = lua_tostring(L, -1);
    } else {
      lua_getglobal(L, "TestFunction");
      lua_getfenv(L, -1);
      outcome = lua_rawequal(L, -1, base + 1) ? "env" : "another value";
    }
    lua_settop(L, base);
    return outcome;
  }

  lua_State* lua() const { return host_.lua(); }

 private:
  HostState host_{testedSearch()};
};

TEST(BadInputTest, EveryValueKindGivesTheEngineOutcome) {
  const std::vector<std::string> values = {
      "nil",
      "false",
      "true",
      "0",
      "-0",
      "1.5",
      "-2^53",
      "1/0",
      "-1/0",
      "0/0",
      "1.7976931348623157e308",
      "'10'",
      "' 0x10 '",
      "'1e3'",
      "'abc'",
      "''",
      "'1 2'",
      "{}",
      "setmetatable({}, {__index = error, __call = error, __tostring = error, __len = error})",
      "function() end",
      "cfunction",
      "fulluserdata",
      "lightuserdata",
      "coroutine.create(function() end)",
  };
  ValueState module(true);
  ValueState reference(false);
  EXPECT_EQ(module.call(""), reference.call(""));
  EXPECT_EQ(module.call(""), "bad argument #1 to '?' (number expected, got no value)");
  for (const std::string& value : values) {
    for (const std::string& args : {value + ", 1", "1, " + value, value + ", " + value}) {
      EXPECT_EQ(module.call(args), reference.call(args)) << "TestFunction(" << args << ")";
      EXPECT_EQ(module.call("1, 2"), "env") << "after TestFunction(" << args << ")";
    }
  }
  // The error names the first bad position, whatever the second holds.
  EXPECT_EQ(module.call("'abc', {}"), "bad argument #1 to '?' (number expected, got string)");
  EXPECT_EQ(module.call("1, nil"), "bad argument #2 to '?' (number expected, got nil)");
}

}  // namespace
