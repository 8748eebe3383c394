// The stack: its size, copies, and moving values about.
#include "checks.h"
#include "lua_base.h"

int LuaBase::Top() { return lua_gettop(thread_); }

void LuaBase::Push(int stackPos) {
  checks::needValue(thread_, "Push", stackPos);
  lua_pushvalue(thread_, stackPos);
}

void LuaBase::Pop(int amount) {
  const int top = engine::top(thread_);
  if (amount < 0 || amount > top) [[unlikely]] {
    checks::raise(thread_, "Pop: %d values asked for, %d on the stack", amount, top);
  }
  lua_pop(thread_, amount);
}

void LuaBase::Insert(int stackPos) {
  checks::needStackValue(thread_, "Insert", stackPos);
  lua_insert(thread_, stackPos);
}

void LuaBase::Remove(int stackPos) {
  checks::needStackValue(thread_, "Remove", stackPos);
  lua_remove(thread_, stackPos);
}
