// Running Lua snippets from tests and reading their results as text.
#pragma once

#include <string>

#include <lua.hpp>

// Runs code in thread. Returns its results as text joined by ", ", or
// "error: " and the error message. The stack is left as it was.
inline std::string runLua(lua_State* thread, const std::string& code) {
  const int base = lua_gettop(thread);
  std::string out;
  if (luaL_loadbuffer(thread, code.data(), code.size(), "=test") != 0 ||
      lua_pcall(thread, 0, LUA_MULTRET, 0) != 0) {
    const char* message = lua_tostring(thread, -1);
    out = std::string("error: ") + (message != nullptr ? message : "(not a string)");
  } else {
    for (int i = base + 1; i <= lua_gettop(thread); ++i) {
      if (i > base + 1) out += ", ";
      lua_getglobal(thread, "tostring");
      lua_pushvalue(thread, i);
      lua_call(thread, 1, 1);
      out += lua_tostring(thread, -1);
      lua_pop(thread, 1);
    }
  }
  lua_settop(thread, base);
  return out;
}
