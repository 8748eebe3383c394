// What the checks read of the engine's own per-thread record: the size of
// the running frame, the slot behind a position, the running native
// function's upvalue count. The host builds the engine it runs on from a
// known source (cmake/engine.cmake), so its layout is known here; reading it
// directly keeps a check as cheap as a compare, where a call into the
// engine's API would cost the call and the frame around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <lua.hpp>

#include "lua_interface.h"

// The engine's internal header names its record lua_State too, as
// include/ does for modules: renamed here, both can be seen at once.
#define lua_State EngineThread
extern "C" {
#include "lj_obj.h"
}
#undef lua_State

static_assert(offsetof(EngineThread, luabase) == lua_state_layout::kLuaBaseOffset,
              "the engine's record must carry luabase at the game's offset: is "
              "cmake/luajit-luabase.patch applied?");

namespace engine {

inline EngineThread* record(lua_State* thread) { return reinterpret_cast<EngineThread*>(thread); }

// The state's global record, shared by all its threads.
inline void* globalRecord(lua_State* thread) { return G(record(thread)); }

// The thread the engine runs now, as its global record keeps it: set on
// every call into the engine, resume and return from a native function.
// NULL before the first call.
inline lua_State* running(const void* global) {
  return reinterpret_cast<lua_State*>(gcref(static_cast<const global_State*>(global)->cur_L));
}

inline void setRunning(void* global, lua_State* thread) {
  setgcref(static_cast<global_State*>(global)->cur_L, obj2gco(record(thread)));
}

// Whether the thread the engine last ran is running still, inside a call,
// rather than one a native function resumed itself, now suspended or ended.
inline bool isInsideCall(lua_State* thread) { return record(thread)->cframe != nullptr; }

// lua_gettop.
inline int top(lua_State* thread) {
  const EngineThread* t = record(thread);
  return static_cast<int>(t->top - t->base);
}

// How many more values the stack holds without growing.
inline int room(lua_State* thread) {
  const EngineThread* t = record(thread);
  return static_cast<int>(tvref(t->maxstack) - t->top);
}

// The upvalues of the running native function, which the upvalue
// pseudo-positions name.
inline int upvalueCount(lua_State* thread) { return curr_func(record(thread))->c.nupvalues; }

inline bool isPseudo(int stackPos) { return stackPos <= LUA_REGISTRYINDEX; }

// stackPos names a value: one on the stack, the registry, the globals, the
// running function's environment or one of its upvalues.
inline bool holdsValue(lua_State* thread, int stackPos) {
  if (stackPos > 0) return stackPos <= top(thread);
  if (!isPseudo(stackPos)) return stackPos != 0 && -stackPos <= top(thread);
  return stackPos >= LUA_GLOBALSINDEX || LUA_GLOBALSINDEX - stackPos <= upvalueCount(thread);
}

// The address of the table in a slot, as lua_topointer gives it.
inline const void* tableAddress(const TValue* value) { return tabV(value); }

// The slot behind a stack position or an upvalue pseudo-position that holds
// a value; NULL for the registry, the globals and the environment, which are
// tables.
inline const TValue* slot(lua_State* thread, int stackPos) {
  EngineThread* t = record(thread);
  if (stackPos > 0) return t->base + (stackPos - 1);
  if (stackPos > LUA_REGISTRYINDEX) return t->top + stackPos;
  if (stackPos >= LUA_GLOBALSINDEX) return nullptr;
  return &curr_func(t)->c.upvalue[LUA_GLOBALSINDEX - stackPos - 1];
}

// The header of the typed value in a slot, or NULL for any other value: a
// full userdata whose block is at least the header's size.
inline GarrysMod::Lua::TypedValue* typedValue(const TValue* value) {
  if (value == nullptr || !tvisudata(value)) return nullptr;
  GCudata* block = udataV(value);
  if (block->len < sizeof(GarrysMod::Lua::TypedValue)) return nullptr;
  return static_cast<GarrysMod::Lua::TypedValue*>(uddata(block));
}

// The header of the typed value at stackPos, or NULL for any other value
// or none.
inline GarrysMod::Lua::TypedValue* typedValueAt(lua_State* thread, int stackPos) {
  return holdsValue(thread, stackPos) ? typedValue(slot(thread, stackPos)) : nullptr;
}

inline bool isTable(const TValue* value) { return value == nullptr || tvistab(value); }

}  // namespace engine
