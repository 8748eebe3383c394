/*
 * Runs Lua functions in protected mode and prints their errors to standard error while the caller
 * goes on. ProtectedCall and callReported go through call, which hands a failure to report; the
 * ErrorNoHalt pair builds its text and goes straight to report, so one count covers both routes.
 * Each Lua function finds its ErrorReport through a raw pointer in its upvalue, so the object must
 * outlive their use. install has to run before call, which needs the handler it registers.
 */
#include "error_report.h"

#include <cstdio>
#include <cstring>

#include "error_text.h"
#include "terminal.h"

namespace {

ErrorReport* reportOf(lua_State* thread) {
  return static_cast<ErrorReport*>(lua_touserdata(thread, lua_upvalueindex(1)));
}

// The arguments as one text, each as tostring gives it, pushed.
void pushArguments(lua_State* thread) {
  // Taken before the buffer starts, since the buffer may keep pieces of its own on the stack above
  // the arguments.
  const int count = lua_gettop(thread);
  luaL_Buffer buffer;
  luaL_buffinit(thread, &buffer);
  for (int i = 1; i <= count; ++i) {
    lua_getglobal(thread, "tostring");
    lua_pushvalue(thread, i);
    lua_call(thread, 1, 1);
    if (lua_type(thread, -1) != LUA_TSTRING) luaL_error(thread, "'tostring' must return a string");
    luaL_addvalue(&buffer);
  }
  luaL_pushresult(&buffer);
}

// ProtectedCall(func, ...): whether func ran without an error; an error is
// reported and the caller goes on.
int protectedCall(lua_State* thread) {
  luaL_checkany(thread, 1);
  lua_pushboolean(thread, reportOf(thread)->call(thread, lua_gettop(thread) - 1, 0));
  return 1;
}

// world.callReported(func, ...): true and func's results; false once its
// error is reported.
int callReported(lua_State* thread) {
  luaL_checkany(thread, 1);
  if (!reportOf(thread)->call(thread, lua_gettop(thread) - 1, LUA_MULTRET)) {
    lua_pushboolean(thread, 0);
    return 1;
  }
  lua_pushboolean(thread, 1);
  // The results start at slot 1, where func stood, so true goes beneath them: two results make
  // three return values.
  lua_insert(thread, 1);
  return lua_gettop(thread);
}

int errorNoHalt(lua_State* thread) {
  pushArguments(thread);
  reportOf(thread)->report(thread, -1);
  return 0;
}

int errorNoHaltWithStack(lua_State* thread) {
  pushArguments(thread);
  // Level 1 starts the trace at the caller; level 0 would be this C function.
  luaL_traceback(thread, thread, lua_tostring(thread, -1), 1);
  reportOf(thread)->report(thread, -1);
  return 0;
}

}  // namespace

void ErrorReport::report(lua_State* thread, int index) {
  const int top = lua_gettop(thread);
  const char* text = errorText(thread, index);
  const std::size_t length = std::strlen(text);
  std::fflush(stdout);
  const bool ended = length > 0 && text[length - 1] == '\n';
  if (realm_ != nullptr) {
    printText(stderr, "[ERROR] [%s] %s%s", realm_, text, ended ? "" : "\n");
  } else {
    printText(stderr, "[ERROR] %s%s", text, ended ? "" : "\n");
  }
  std::fflush(stderr);
  // Only now, as text may point into a stack slot that this drops.
  lua_settop(thread, top);
  ++count_;
}

bool ErrorReport::call(lua_State* thread, int nargs, int nresults) {
  // The function's own slot: with 3 values and nargs 2 it is 1. The handler takes slot 1 and the
  // function moves to 2; removing the handler afterwards puts the results, or the one error value,
  // at 1.
  const int base = lua_gettop(thread) - nargs;
  lua_rawgeti(thread, LUA_REGISTRYINDEX, handler_);
  lua_insert(thread, base);
  const int status = lua_pcall(thread, nargs, nresults, base);
  lua_remove(thread, base);
  if (status == 0) return true;
  report(thread, -1);
  lua_pop(thread, 1);
  return false;
}

void ErrorReport::install(lua_State* thread, int worldIndex) {
  lua_pushcfunction(thread, errorWithTraceback);
  handler_ = luaL_ref(thread, LUA_REGISTRYINDEX);
  const struct {
    const char* name;
    lua_CFunction function;
  } globals[] = {{"ProtectedCall", protectedCall},
                 {"ErrorNoHalt", errorNoHalt},
                 {"ErrorNoHaltWithStack", errorNoHaltWithStack}};
  for (const auto& global : globals) {
    lua_pushlightuserdata(thread, this);
    lua_pushcclosure(thread, global.function, 1);
    lua_setglobal(thread, global.name);
  }
  lua_getglobal(thread, "ProtectedCall");
  // worldIndex must be absolute: with a function just pushed, -1 would name that instead of the
  // table.
  lua_setfield(thread, worldIndex, "protectedCall");
  lua_pushlightuserdata(thread, this);
  lua_pushcclosure(thread, callReported, 1);
  lua_setfield(thread, worldIndex, "callReported");
}
