// What an error value says, for the messages the host prints or passes on.
#pragma once

#include <lua.hpp>

// The error value at index as text: the string (or number) it is, or else
// what kind of value was raised, pushed onto the stack.
inline const char* errorText(lua_State* thread, int index) {
  if (const char* message = lua_tostring(thread, index)) return message;
  return lua_pushfstring(thread, "(error object is a %s value)", luaL_typename(thread, index));
}

// A message handler for lua_pcall: the error as text (by its __tostring
// where it has one) followed by the thread's traceback.
inline int errorWithTraceback(lua_State* thread) {
  const char* message = lua_tostring(thread, 1);
  if (message == nullptr) {
    if (luaL_callmeta(thread, 1, "__tostring") && lua_type(thread, -1) == LUA_TSTRING) {
      message = lua_tostring(thread, -1);
    } else {
      message = errorText(thread, 1);
    }
  }
  luaL_traceback(thread, thread, message, 1);
  return 1;
}
