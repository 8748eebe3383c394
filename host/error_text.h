// What an error value says, for the messages the host prints or passes on.
#pragma once

#include <lua.hpp>

// The error value at index as text: the string (or number) it is, or else
// what kind of value was raised, pushed onto the stack.
inline const char* errorText(lua_State* thread, int index) {
  if (const char* message = lua_tostring(thread, index)) return message;
  return lua_pushfstring(thread, "(error object is a %s value)", luaL_typename(thread, index));
}
