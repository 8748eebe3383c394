// The stack: its size, copies, and moving values about.
#include "checks.h"
#include "lua_base.h"

int LuaBase::Top() {
  // This check comes first in each operation because the later ones read the bound thread's stack,
  // which must be the running one.
  checks::needBound(global_, thread_, "Top");
  return lua_gettop(thread_);
}

void LuaBase::Push(int stackPos) {
  checks::needBound(global_, thread_, "Push");
  checks::needValue(thread_, "Push", stackPos);
  lua_pushvalue(thread_, stackPos);
}

void LuaBase::Pop(int amount) {
  checks::needBound(global_, thread_, "Pop");
  const int top = engine::top(thread_);
  // A negative amount would make lua_pop set an absolute height: -2 becomes lua_settop(1). With
  // three values, 0 to 3 pass and 4 raises.
  if (amount < 0 || amount > top) [[unlikely]] {
    checks::raise(thread_, "Pop: %d values asked for, %d on the stack", amount, top);
  }
  lua_pop(thread_, amount);
}

// The top value moves to stackPos and the others shift up: a b c with Insert(1) becomes c a b.
void LuaBase::Insert(int stackPos) {
  checks::needBound(global_, thread_, "Insert");
  checks::needStackValue(thread_, "Insert", stackPos);
  lua_insert(thread_, stackPos);
}

void LuaBase::Remove(int stackPos) {
  checks::needBound(global_, thread_, "Remove");
  checks::needStackValue(thread_, "Remove", stackPos);
  lua_remove(thread_, stackPos);
}
