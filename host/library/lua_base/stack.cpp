// The stack: its size, copies, and moving values about.
#include "checks.h"
#include "lua_base.h"

int LuaBase::Top() {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::Top>("Top");
  return lua_gettop(thread_);
}

void LuaBase::Push(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::Push>("Push", stackPos);
  checks::needValue(thread_, "Push", stackPos);
  lua_pushvalue(thread_, stackPos);
}

void LuaBase::Pop(int amount) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::Pop>("Pop", amount);
  const int top = engine::top(thread_);
  // lua_pop checks nothing itself: with two values on the stack, Pop(3) would reach below the
  // frame, and Pop(-1) would become lua_settop(0) and empty it. Pop(0) passes and changes nothing.
  if (amount < 0 || amount > top) [[unlikely]] {
    checks::raise(thread_, "Pop: %d values asked for, %d on the stack", amount, top);
  }
  lua_pop(thread_, amount);
}

void LuaBase::Insert(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::Insert>("Insert", stackPos);
  // Shifting values needs a real stack slot, which a pseudo-index such as the registry's does not
  // have.
  checks::needStackValue(thread_, "Insert", stackPos);
  lua_insert(thread_, stackPos);
}

void LuaBase::Remove(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::Remove>("Remove", stackPos);
  checks::needStackValue(thread_, "Remove", stackPos);
  // Values above the slot move down by one, so positive positions above it name different values
  // afterwards.
  lua_remove(thread_, stackPos);
}
