/*
 * Holds the slow paths of the inline checks: the reporters word a failure and end in raise, which
 * leaves by a Lua error. The thread helpers instead compare the engine's running thread with the
 * bound one, to choose where an error goes or whether the operation may go on.
 */
#include "checks.h"

#include <cstdarg>

namespace checks {

void raise(lua_State* thread, const char* format, ...) {
  va_list args;
  // The message is formatted onto the Lua stack, so va_end can run before lua_error leaves this
  // frame for good.
  va_start(args, format);
  lua_pushvfstring(thread, format, args);
  va_end(args);
  lua_error(thread);
  std::abort();  // lua_error does not return
}

void noValue(lua_State* thread, const char* operation, int stackPos) {
  // Upvalue n sits at LUA_GLOBALSINDEX - n, so with -10002 there, position -10005 is reported as
  // upvalue 3.
  if (stackPos < LUA_GLOBALSINDEX) {
    raise(thread, "%s: no upvalue %d in the running function, it has %d", operation,
          LUA_GLOBALSINDEX - stackPos, engine::upvalueCount(thread));
  }
  raise(thread, "%s: no value at position %d, the stack holds %d", operation, stackPos,
        lua_gettop(thread));
}

void pseudoPosition(lua_State* thread, const char* operation, int stackPos) {
  raise(thread, "%s: position %d is a pseudo-position, not a place on the stack", operation,
        stackPos);
}

void tooFewValues(lua_State* thread, const char* operation, int count) {
  raise(thread, "%s: %d values needed, %d on the stack", operation, count, lua_gettop(thread));
}

void notTable(lua_State* thread, const char* operation, int stackPos) {
  raise(thread, "%s: the value at position %d is a %s, not a table", operation, stackPos,
        luaL_typename(thread, stackPos));
}

void nullPointer(lua_State* thread, const char* operation, const char* what) {
  raise(thread, "%s: the %s is NULL", operation, what);
}

void growForPush(lua_State* thread) {
  // The nil is dropped at once: the top ends where it was, but the room gained stays.
  lua_pushnil(thread);
  lua_pop(thread, 1);
}

lua_State* raisingThread(const void* global, lua_State* bound) {
  lua_State* running = engine::running(global);
  return running != nullptr && engine::isInsideCall(running) ? running : bound;
}

void rebindOrRaise(void* global, lua_State* bound, const char* operation) {
  lua_State* running = engine::running(global);
  if (running != nullptr && engine::isInsideCall(running)) {
    raise(running,
          "%s: the interface is bound to another thread than the one running; call SetState "
          "with the state your function was given",
          operation);
  }
  // Reached when no thread is recorded or the recorded one is outside any call; returning lets
  // unbound retry the operation.
  engine::setRunning(global, bound);
}

}  // namespace checks
