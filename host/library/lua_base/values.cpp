// Values: pushing and reading numbers, strings, booleans, functions and
// userdata, comparing them, and the checked reads.
#include "checks.h"
#include "lua_base.h"

using GarrysMod::Lua::CFunc;
using GarrysMod::Lua::TypedValue;

void LuaBase::PushNil() {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushNil>("PushNil");
  lua_pushnil(thread_);
}

void LuaBase::PushString(const char* value, unsigned int length) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushString>("PushString", value, length);
  checks::needPointer(thread_, "PushString", value, "string");
  // A length of 0 means "up to the terminating NUL", not an empty string. For "abc", length 0
  // pushes all three characters and length 2 pushes "ab"; an explicit length also keeps embedded
  // NULs.
  if (length == 0) {
    lua_pushstring(thread_, value);
  } else {
    lua_pushlstring(thread_, value, length);
  }
}

void LuaBase::PushNumber(double value) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushNumber>("PushNumber", value);
  lua_pushnumber(thread_, value);
}

void LuaBase::PushBool(bool value) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushBool>("PushBool", value);
  lua_pushboolean(thread_, value);
}

void LuaBase::PushUserdata(void* value) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushUserdata>("PushUserdata", value);
  // Only the pointer itself is stored: Lua neither owns nor frees what it points to.
  lua_pushlightuserdata(thread_, value);
}

// A block large enough to be a typed value starts as plain userdata, so
// that GetType of a block its module never marked says so.
void* LuaBase::NewUserdata(unsigned int size) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::NewUserdata>("NewUserdata", size);
  void* block = lua_newuserdata(thread_, size);
  // A smaller block has no room for the header, and writing the type would run past its end. Only
  // the type is set here; the caller fills in the rest.
  if (size >= sizeof(TypedValue)) {
    static_cast<TypedValue*>(block)->type = GarrysMod::Lua::TYPE_USERDATA;
  }
  return block;
}

const char* LuaBase::GetString(int stackPos, unsigned int* outLen) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetString>("GetString", stackPos, outLen);
  checks::needReadable(thread_, "GetString", stackPos);
  std::size_t length = 0;
  // Null comes back for anything but a string or a number. A number is turned into a string in its
  // stack slot, which would break a Next traversal if that slot holds the key. The pointer stays
  // valid only while Lua still holds the string.
  const char* value = lua_tolstring(thread_, stackPos, &length);
  if (outLen != nullptr) *outLen = static_cast<unsigned int>(length);
  return value;
}

double LuaBase::GetNumber(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetNumber>("GetNumber", stackPos);
  checks::needReadable(thread_, "GetNumber", stackPos);
  // A value that is not convertible reads as 0, the same as a real 0, while the string "10" reads
  // as 10. CheckNumber raises an error instead.
  return lua_tonumber(thread_, stackPos);
}

bool LuaBase::GetBool(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetBool>("GetBool", stackPos);
  checks::needReadable(thread_, "GetBool", stackPos);
  // Lua's truth rule applies: only nil, false and an empty position give false, so the number 0
  // and the empty string give true.
  return lua_toboolean(thread_, stackPos) != 0;
}

CFunc LuaBase::GetCFunction(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetCFunction>("GetCFunction", stackPos);
  checks::needReadable(thread_, "GetCFunction", stackPos);
  // Null for a function written in Lua as well as for values that are no function.
  return lua_tocfunction(thread_, stackPos);
}

void* LuaBase::GetUserdata(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetUserdata>("GetUserdata", stackPos);
  checks::needReadable(thread_, "GetUserdata", stackPos);
  // For a value made by PushUserType this is the address of its TypedValue header, not the data
  // pointer stored inside it. Light userdata gives back the pointer pushed, and other types give
  // null.
  return lua_touserdata(thread_, stackPos);
}

int LuaBase::ObjLen(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::ObjLen>("ObjLen", stackPos);
  checks::needReadable(thread_, "ObjLen", stackPos);
  // Bytes for a string, the block size for full userdata, the raw length for a table; no __len
  // metamethod is called.
  return static_cast<int>(lua_objlen(thread_, stackPos));
}

int LuaBase::Equal(int a, int b) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::Equal>("Equal", a, b);
  checks::needReadable(thread_, "Equal", a);
  checks::needReadable(thread_, "Equal", b);
  // May call an __eq metamethod, and so may raise an error.
  return lua_equal(thread_, a, b);
}

int LuaBase::RawEqual(int a, int b) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::RawEqual>("RawEqual", a, b);
  checks::needReadable(thread_, "RawEqual", a);
  checks::needReadable(thread_, "RawEqual", b);
  // Compares without metamethods. Two PushUserType calls with the same data make two blocks, so
  // their values are not raw equal.
  return lua_rawequal(thread_, a, b);
}

const char* LuaBase::CheckString(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::CheckString>("CheckString", stackPos);
  checks::needReadable(thread_, "CheckString", stackPos);
  // On a mismatch this raises a Lua error naming stackPos as the argument number, and does not
  // return. A number passes and is converted in its slot, as in GetString.
  return luaL_checkstring(thread_, stackPos);
}

double LuaBase::CheckNumber(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::CheckNumber>("CheckNumber", stackPos);
  checks::needReadable(thread_, "CheckNumber", stackPos);
  return luaL_checknumber(thread_, stackPos);
}
