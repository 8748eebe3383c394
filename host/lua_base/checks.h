// The checks the operations make before they reach the engine, for what the
// engine's API leaves undefined: a position with nothing there, too few
// values, a NULL where a string or function is needed. Each raises a Lua
// error whose message starts with the operation's name.
//
// Raising unwinds through the module's frames and the host's: nothing with
// a destructor may be alive in a function that calls these.
#pragma once

#include <cstdarg>
#include <cstdlib>

#include <lua.hpp>

namespace checks {

// Raises a Lua error with a message formatted as lua_pushfstring does.
[[noreturn]] inline void raise(lua_State* thread, const char* format, ...) {
  va_list args;
  va_start(args, format);
  lua_pushvfstring(thread, format, args);
  va_end(args);
  lua_error(thread);
  std::abort();  // lua_error does not return
}

inline bool isPseudo(int stackPos) { return stackPos <= LUA_REGISTRYINDEX; }

[[noreturn]] inline void noValue(lua_State* thread, const char* operation, int stackPos) {
  if (stackPos < LUA_GLOBALSINDEX) {
    raise(thread, "%s: no upvalue %d in the running function", operation,
          LUA_GLOBALSINDEX - stackPos);
  }
  raise(thread, "%s: no value at position %d, the stack holds %d", operation, stackPos,
        lua_gettop(thread));
}

// stackPos names a value: one on the stack, the registry, the globals, the
// running function's environment or one of its upvalues.
inline void needValue(lua_State* thread, const char* operation, int stackPos) {
  if (stackPos > 0) {
    if (stackPos <= lua_gettop(thread)) return;
  } else if (!isPseudo(stackPos)) {
    if (stackPos != 0 && -stackPos <= lua_gettop(thread)) return;
  } else if (lua_type(thread, stackPos) != LUA_TNONE) {
    return;
  }
  noValue(thread, operation, stackPos);
}

// stackPos may be read: as needValue, but a position above the top reads as
// no value, as the engine's API allows for its queries. Below the bottom of
// the frame, or 0, there is nothing the engine could read.
inline void needReadable(lua_State* thread, const char* operation, int stackPos) {
  if (stackPos > 0 || isPseudo(stackPos)) return;
  if (stackPos == 0 || -stackPos > lua_gettop(thread)) noValue(thread, operation, stackPos);
}

// stackPos is a real stack position holding a value: the operations that
// move values about the stack cannot move a pseudo-position.
inline void needStackValue(lua_State* thread, const char* operation, int stackPos) {
  if (isPseudo(stackPos)) {
    raise(thread, "%s: position %d is a pseudo-position, not a place on the stack", operation,
          stackPos);
  }
  needValue(thread, operation, stackPos);
}

// At least count values on the stack.
inline void needValues(lua_State* thread, const char* operation, int count) {
  const int top = lua_gettop(thread);
  if (top < count) raise(thread, "%s: %d values needed, %d on the stack", operation, count, top);
}

inline void needTable(lua_State* thread, const char* operation, int stackPos) {
  needValue(thread, operation, stackPos);
  if (lua_type(thread, stackPos) != LUA_TTABLE) {
    raise(thread, "%s: the value at position %d is a %s, not a table", operation, stackPos,
          luaL_typename(thread, stackPos));
  }
}

// what: "string", "name", "function", ...
inline void needPointer(lua_State* thread, const char* operation, const void* pointer,
                        const char* what) {
  if (pointer == nullptr) raise(thread, "%s: the %s is NULL", operation, what);
}

}  // namespace checks
