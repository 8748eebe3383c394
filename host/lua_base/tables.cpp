// Tables: reading and storing fields, with and without metamethods,
// traversal, metatables.
#include "checks.h"
#include "lua_base.h"

void LuaBase::CreateTable() {
  checks::needBound(global_, thread_, "CreateTable");
  lua_newtable(thread_);
}

// The key on top is replaced by the value found, so the stack keeps its height. An __index
// metamethod may run.
void LuaBase::GetTable(int stackPos) {
  checks::needBound(global_, thread_, "GetTable");
  checks::needValue(thread_, "GetTable", stackPos);
  // A pseudo-position can hold a value while the stack is empty, so the key needs a check of its
  // own.
  checks::needValues(thread_, "GetTable", 1);
  lua_gettable(thread_, stackPos);
}

void LuaBase::GetField(int stackPos, const char* name) {
  checks::needBound(global_, thread_, "GetField");
  checks::needPointer(thread_, "GetField", name, "name");
  checks::needValue(thread_, "GetField", stackPos);
  lua_getfield(thread_, stackPos, name);
}

// Pops the value on top; stackPos is resolved before the pop, so a table just below the value is
// -2.
void LuaBase::SetField(int stackPos, const char* name) {
  checks::needBound(global_, thread_, "SetField");
  checks::needPointer(thread_, "SetField", name, "name");
  checks::needValue(thread_, "SetField", stackPos);
  checks::needValues(thread_, "SetField", 1);
  lua_setfield(thread_, stackPos, name);
}

void LuaBase::SetTable(int stackPos) {
  checks::needBound(global_, thread_, "SetTable");
  checks::needValue(thread_, "SetTable", stackPos);
  // Two values: the key, and above it the value to store. Both are popped.
  checks::needValues(thread_, "SetTable", 2);
  lua_settable(thread_, stackPos);
}

void LuaBase::RawGet(int stackPos) {
  checks::needBound(global_, thread_, "RawGet");
  // The raw calls take the value for a table without checking its type, so a mere value at
  // stackPos is not enough here.
  checks::needTable(thread_, "RawGet", stackPos);
  checks::needValues(thread_, "RawGet", 1);
  lua_rawget(thread_, stackPos);
}

void LuaBase::RawSet(int stackPos) {
  checks::needBound(global_, thread_, "RawSet");
  checks::needTable(thread_, "RawSet", stackPos);
  checks::needValues(thread_, "RawSet", 2);
  lua_rawset(thread_, stackPos);
}

// Pops the key on top. While entries remain it pushes the next key and its value and returns
// nonzero; at the end it pushes nothing and returns 0. A nil key starts the traversal, and the
// caller pops the value but keeps the key for the next call.
int LuaBase::Next(int stackPos) {
  checks::needBound(global_, thread_, "Next");
  checks::needTable(thread_, "Next", stackPos);
  checks::needValues(thread_, "Next", 1);
  return lua_next(thread_, stackPos);
}

void LuaBase::SetMetaTable(int stackPos) {
  checks::needBound(global_, thread_, "SetMetaTable");
  checks::needValue(thread_, "SetMetaTable", stackPos);
  checks::needValues(thread_, "SetMetaTable", 1);
  // Reading slot -1 relies on the needValues check just before it. A nil here is allowed and
  // removes the metatable.
  const TValue* metatable = engine::slot(thread_, -1);
  if (!tvistab(metatable) && !tvisnil(metatable)) [[unlikely]] {
    checks::raise(thread_,
                  "SetMetaTable: the metatable on top of the stack is a %s, not a table or nil",
                  luaL_typename(thread_, -1));
  }
  lua_setmetatable(thread_, stackPos);
}

// The metatable is pushed only when the result is true; on false the stack is unchanged, so the
// caller must not pop.
bool LuaBase::GetMetaTable(int stackPos) {
  checks::needBound(global_, thread_, "GetMetaTable");
  checks::needValue(thread_, "GetMetaTable", stackPos);
  return lua_getmetatable(thread_, stackPos) != 0;
}
