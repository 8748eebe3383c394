#include "lua_base.h"

LuaBase::LuaBase(lua_State* thread) : thread_(thread) {
  for (int& metatable : metatables_) metatable = LUA_NOREF;
  // The engine copies the main thread's luabase into every thread it makes.
  thread->luabase = this;
}

void LuaBase::makeGameTypes() {
  makeMathTypes();
  makeTypeFunctions();
}
