// Values: pushing and reading numbers, strings, booleans, functions and
// userdata, comparing them, and the checked reads.
#include "checks.h"
#include "lua_base.h"

using GarrysMod::Lua::CFunc;
using GarrysMod::Lua::TypedValue;

void LuaBase::PushNil() {
  checks::needBound(global_, thread_, "PushNil");
  lua_pushnil(thread_);
}

void LuaBase::PushString(const char* value, unsigned int length) {
  checks::needBound(global_, thread_, "PushString");
  // lua_pushstring would turn NULL into nil without complaint; here it raises instead.
  checks::needPointer(thread_, "PushString", value, "string");
  // Length 0 means up to the terminating zero: "ab\0cd" with 0 pushes "ab", with 5 the whole.
  if (length == 0) {
    lua_pushstring(thread_, value);
  } else {
    lua_pushlstring(thread_, value, length);
  }
}

void LuaBase::PushNumber(double value) {
  checks::needBound(global_, thread_, "PushNumber");
  lua_pushnumber(thread_, value);
}

void LuaBase::PushBool(bool value) {
  checks::needBound(global_, thread_, "PushBool");
  lua_pushboolean(thread_, value);
}

// Only the pointer is stored: the engine neither owns nor frees what it points to.
void LuaBase::PushUserdata(void* value) {
  checks::needBound(global_, thread_, "PushUserdata");
  lua_pushlightuserdata(thread_, value);
}

// A block large enough to be a typed value starts as plain userdata, so
// that GetType of a block its module never marked says so.
void* LuaBase::NewUserdata(unsigned int size) {
  checks::needBound(global_, thread_, "NewUserdata");
  void* block = lua_newuserdata(thread_, size);
  // A smaller block has no room for the type field, so it is left unmarked. In a larger one only
  // that field is written, and the module fills in the rest.
  if (size >= sizeof(TypedValue)) {
    static_cast<TypedValue*>(block)->type = GarrysMod::Lua::TYPE_USERDATA;
  }
  // The engine owns the block, which also stays on the stack as a value; the pointer holds only
  // while that userdata is reachable.
  return block;
}

const char* LuaBase::GetString(int stackPos, unsigned int* outLen) {
  checks::needBound(global_, thread_, "GetString");
  checks::needReadable(thread_, "GetString", stackPos);
  std::size_t length = 0;
  // A number is converted to a string in its stack slot, which would confuse Next if done to a
  // traversal key. Other types give a null pointer and length 0.
  const char* value = lua_tolstring(thread_, stackPos, &length);
  if (outLen != nullptr) *outLen = static_cast<unsigned int>(length);
  return value;
}

double LuaBase::GetNumber(int stackPos) {
  checks::needBound(global_, thread_, "GetNumber");
  checks::needReadable(thread_, "GetNumber", stackPos);
  // Gives 0 for what cannot be read as a number, so a caller cannot tell that from a real 0;
  // CheckNumber raises instead.
  return lua_tonumber(thread_, stackPos);
}

bool LuaBase::GetBool(int stackPos) {
  checks::needBound(global_, thread_, "GetBool");
  checks::needReadable(thread_, "GetBool", stackPos);
  // Only nil, false and an absent value read as false; the number 0 and an empty string are true.
  return lua_toboolean(thread_, stackPos) != 0;
}

CFunc LuaBase::GetCFunction(int stackPos) {
  checks::needBound(global_, thread_, "GetCFunction");
  checks::needReadable(thread_, "GetCFunction", stackPos);
  // Null for a function written in Lua, as for any value that is not a function.
  return lua_tocfunction(thread_, stackPos);
}

void* LuaBase::GetUserdata(int stackPos) {
  checks::needBound(global_, thread_, "GetUserdata");
  checks::needReadable(thread_, "GetUserdata", stackPos);
  // Serves both kinds: the block's address for full userdata, the stored pointer for a light one,
  // null for other types.
  return lua_touserdata(thread_, stackPos);
}

int LuaBase::ObjLen(int stackPos) {
  checks::needBound(global_, thread_, "ObjLen");
  checks::needReadable(thread_, "ObjLen", stackPos);
  return static_cast<int>(lua_objlen(thread_, stackPos));
}

int LuaBase::Equal(int a, int b) {
  checks::needBound(global_, thread_, "Equal");
  checks::needReadable(thread_, "Equal", a);
  checks::needReadable(thread_, "Equal", b);
  // May run an __eq metamethod, and so may raise; RawEqual does not. Both give 0 when a position
  // has no value.
  return lua_equal(thread_, a, b);
}

int LuaBase::RawEqual(int a, int b) {
  checks::needBound(global_, thread_, "RawEqual");
  checks::needReadable(thread_, "RawEqual", a);
  checks::needReadable(thread_, "RawEqual", b);
  return lua_rawequal(thread_, a, b);
}

const char* LuaBase::CheckString(int stackPos) {
  checks::needBound(global_, thread_, "CheckString");
  checks::needReadable(thread_, "CheckString", stackPos);
  // needReadable lets a missing argument above the top through, so that this call raises the usual
  // argument error for it.
  return luaL_checkstring(thread_, stackPos);
}

double LuaBase::CheckNumber(int stackPos) {
  checks::needBound(global_, thread_, "CheckNumber");
  checks::needReadable(thread_, "CheckNumber", stackPos);
  return luaL_checknumber(thread_, stackPos);
}
