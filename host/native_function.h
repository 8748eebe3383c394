// How the engine's call of a module's native function reaches it.
#pragma once

#include <cstddef>

#include <lua.hpp>

#include "lua_interface.h"

class LuaBase;

// How many module functions, across all states, are called straight from a
// table entry of their own; past that, a function carries itself as an
// upvalue, which costs an upvalue read per call.
inline constexpr std::size_t kDirectNativeFunctions = 256;

// Pushes function as a Lua C function that calls it with a state record for
// the calling thread, served by base.
void pushNativeFunction(lua_State* thread, GarrysMod::Lua::CFunc function, LuaBase* base);

// Forgets the functions pushed for base; called once its state is closed.
void releaseNativeFunctions(const LuaBase* base);
