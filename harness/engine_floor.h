// The engine's own outcome for what TestFunction does: a plain C function,
// registered directly with the engine, that makes the same two checked reads
// and pushes the same table.
#pragma once

#include <lua.hpp>

inline int engineFloor(lua_State* thread) {
  luaL_checknumber(thread, 1);
  luaL_checknumber(thread, 2);
  lua_pushvalue(thread, LUA_ENVIRONINDEX);
  return 1;
}
