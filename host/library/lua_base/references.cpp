// References: values kept in the registry for a module, by number.
#include <new>

#include "checks.h"
#include "lua_base.h"

// Keeps one byte per reference number, so the usual case is a compare and a store. ref must not be
// negative: the cast would turn it into a huge index.
inline bool LuaBase::hold(int ref) noexcept {
  const auto index = static_cast<std::size_t>(ref);
  if (index >= held_.size()) [[unlikely]] {
    return holdGrowing(index);
  }
  held_[index] = 1;
  return true;
}

inline bool LuaBase::holds(int ref) const {
  const auto index = static_cast<std::size_t>(ref);
  return ref >= 0 && index < held_.size() && held_[index] != 0;
}

bool LuaBase::holdGrowing(std::size_t index) noexcept {
  try {
    // The new size always exceeds index: 0 gives 16 entries, 16 gives 48. Added entries are zero,
    // hence not held.
    held_.resize(index * 2 + 16);
  } catch (const std::bad_alloc&) {
    return false;
  }
  held_[index] = 1;
  return true;
}

int LuaBase::ReferenceCreate() {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::ReferenceCreate>("ReferenceCreate");
  checks::needValues(thread_, "ReferenceCreate", 1);
  const int ref = luaL_ref(thread_, LUA_REGISTRYINDEX);
  // A nil value yields LUA_REFNIL, which is negative and takes no registry slot, so it is never
  // recorded.
  if (ref >= 0 && !hold(ref)) [[unlikely]] {
    // Given back before raising, or the value would stay in the registry with no number to free it
    // by.
    luaL_unref(thread_, LUA_REGISTRYINDEX, ref);
    checks::raise(thread_, "ReferenceCreate: not enough memory to keep the reference");
  }
  return ref;
}

// A reference freed twice would go back on the engine's free list twice and
// be handed to two owners: only one that is held is freed.
void LuaBase::ReferenceFree(int ref) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::ReferenceFree>("ReferenceFree", ref);
  if (ref == LUA_REFNIL || ref == LUA_NOREF) return;
  if (!holds(ref)) [[unlikely]] {
    checks::raise(thread_, "ReferenceFree: reference %d is not held (never made, or freed already)",
                  ref);
  }
  held_[static_cast<std::size_t>(ref)] = 0;
  luaL_unref(thread_, LUA_REGISTRYINDEX, ref);
}

void LuaBase::ReferencePush(int ref) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::ReferencePush>("ReferencePush", ref);
  if (ref == LUA_REFNIL || ref == LUA_NOREF) {
    lua_pushnil(thread_);
    return;
  }
  // A freed slot holds the engine's free-list link, which would otherwise be pushed as if it were
  // the value.
  if (!holds(ref)) [[unlikely]] {
    checks::raise(thread_, "ReferencePush: reference %d is not held (never made, or freed)", ref);
  }
  lua_rawgeti(thread_, LUA_REGISTRYINDEX, ref);
}
