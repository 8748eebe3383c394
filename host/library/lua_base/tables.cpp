// Tables: reading and storing fields, with and without metamethods,
// traversal, metatables.
#include "checks.h"
#include "lua_base.h"

void LuaBase::CreateTable() {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::CreateTable>("CreateTable");
  lua_newtable(thread_);
}

void LuaBase::GetTable(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetTable>("GetTable", stackPos);
  checks::needValue(thread_, "GetTable", stackPos);
  // The key must already be on top, and the value found replaces it, so the stack keeps its
  // height. A negative stackPos counts the key: a table just below it is at -2. An __index
  // metamethod may run here and raise an error.
  checks::needValues(thread_, "GetTable", 1);
  lua_gettable(thread_, stackPos);
}

void LuaBase::GetField(int stackPos, const char* name) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetField>("GetField", stackPos, name);
  checks::needPointer(thread_, "GetField", name, "name");
  checks::needValue(thread_, "GetField", stackPos);
  // Pushes one value even when the field is absent, in which case it is nil; the caller has one
  // value to pop either way.
  lua_getfield(thread_, stackPos, name);
}

void LuaBase::SetField(int stackPos, const char* name) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::SetField>("SetField", stackPos, name);
  checks::needPointer(thread_, "SetField", name, "name");
  checks::needValue(thread_, "SetField", stackPos);
  // The value to store is on top and is popped by the store. A table just below it is at -2.
  checks::needValues(thread_, "SetField", 1);
  lua_setfield(thread_, stackPos, name);
}

void LuaBase::SetTable(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::SetTable>("SetTable", stackPos);
  checks::needValue(thread_, "SetTable", stackPos);
  // The key lies below its value, and both are popped, so a table just under the pair is at -3.
  checks::needValues(thread_, "SetTable", 2);
  lua_settable(thread_, stackPos);
}

void LuaBase::RawGet(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::RawGet>("RawGet", stackPos);
  // Raw access works on the table itself: no metamethod can stand in for another kind of value, so
  // GetTable's looser check is not enough here.
  checks::needTable(thread_, "RawGet", stackPos);
  checks::needValues(thread_, "RawGet", 1);
  lua_rawget(thread_, stackPos);
}

void LuaBase::RawSet(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::RawSet>("RawSet", stackPos);
  checks::needTable(thread_, "RawSet", stackPos);
  checks::needValues(thread_, "RawSet", 2);
  lua_rawset(thread_, stackPos);
}

int LuaBase::Next(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::Next>("Next", stackPos);
  checks::needTable(thread_, "Next", stackPos);
  checks::needValues(thread_, "Next", 1);
  // Pops the key and pushes the next key and its value, or pushes nothing and returns 0 at the
  // end. A traversal starts with a nil key; between steps the caller pops the value only, leaving
  // the key for the next call.
  return lua_next(thread_, stackPos);
}

void LuaBase::SetMetaTable(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::SetMetaTable>("SetMetaTable", stackPos);
  checks::needValue(thread_, "SetMetaTable", stackPos);
  checks::needValues(thread_, "SetMetaTable", 1);
  const TValue* metatable = engine::slot(thread_, -1);
  // A nil on top is allowed and removes the metatable. For anything but a table or full userdata,
  // the metatable set is shared by all values of that type.
  if (!tvistab(metatable) && !tvisnil(metatable)) [[unlikely]] {
    checks::raise(thread_,
                  "SetMetaTable: the metatable on top of the stack is a %s, not a table or nil",
                  luaL_typename(thread_, -1));
  }
  lua_setmetatable(thread_, stackPos);
}

bool LuaBase::GetMetaTable(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetMetaTable>("GetMetaTable", stackPos);
  checks::needValue(thread_, "GetMetaTable", stackPos);
  // On false nothing was pushed, so the caller must pop the metatable only after true.
  return lua_getmetatable(thread_, stackPos) != 0;
}
