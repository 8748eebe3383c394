/*
 * Each provided operation forwards to the Lua C API on thread_, the one piece of state they share,
 * so its result or error lands on the stack of whichever thread was bound last. Binding therefore
 * has to come before any operation, and SetState moves all later operations to another thread. The
 * rest of the interface funnels into notProvided, which raises a Lua error that goes to the
 * nearest enclosing protected call, so control does not come back to the module code that made the
 * call.
 */
#include "lua_base.h"

#include <cstdlib>

#include "native_function.h"
#include "state_record.h"

namespace {

using GarrysMod::Lua::CFunc;

// Being noreturn is what lets the operations below that return a number, pointer or reference have
// no return statement. The abort keeps that promise for the compiler, since luaL_error is declared
// as returning int.
[[noreturn]] void notProvided(lua_State* thread, const char* operation) {
  luaL_error(thread, "%s is not provided by the stand-in host", operation);
  std::abort();  // luaL_error does not return
}

}  // namespace

// Expects the value on top and the key just below it, and pops both. With a table, a key and a
// value pushed in that order, stackPos -3 names the table, and only the table is left afterwards.
// A __newindex metamethod may run.
void LuaBase::SetTable(int stackPos) { lua_settable(thread_, stackPos); }

void LuaBase::PushString(const char* value, unsigned int length) {
  // A length of 0 means the string is measured up to its terminating zero, so text with zero bytes
  // inside needs its length given: "a\0b" with length 3 keeps all three bytes, with length 0 only
  // "a".
  if (length == 0) {
    lua_pushstring(thread_, value);
  } else {
    lua_pushlstring(thread_, value, length);
  }
}

// Passes this object along with the function, so the pushed function can be tied to this
// interface; lua_pushcfunction alone would have no place for it.
void LuaBase::PushCFunction(CFunc value) { pushNativeFunction(thread_, value, this); }

// The engine reaches these tables through pseudo-positions, not stack slots; copying one to the
// top gives the module an ordinary value that it can index and must pop.
void LuaBase::PushSpecial(int which) {
  switch (which) {
    case GarrysMod::Lua::SPECIAL_GLOB:
      lua_pushvalue(thread_, LUA_GLOBALSINDEX);
      return;
    case GarrysMod::Lua::SPECIAL_ENV:
      // The environment is that of the C function now running, so the result depends on who calls.
      lua_pushvalue(thread_, LUA_ENVIRONINDEX);
      return;
    case GarrysMod::Lua::SPECIAL_REG:
      lua_pushvalue(thread_, LUA_REGISTRYINDEX);
      return;
    default:
      // Nothing has been pushed when this raises, and it does not return to the caller.
      luaL_error(thread_, "PushSpecial: no special value %d", which);
  }
}

// A string that reads as a number is accepted, so "10" gives 10. Anything else raises an argument
// error that reports stackPos as the argument number.
double LuaBase::CheckNumber(int stackPos) { return luaL_checknumber(thread_, stackPos); }

// The argument is a record that stands for a thread, not the engine's own pointer, so it has to be
// translated before thread_ can take it; bind takes the engine's pointer directly.
void LuaBase::SetState(lua_State* record) { thread_ = StateRecord::threadOf(record); }

// Operations no module of this project calls. Each fails loudly, so that a
// module that starts using one is caught instead of silently doing nothing.
int LuaBase::Top() { notProvided(thread_, "Top"); }
void LuaBase::Push(int) { notProvided(thread_, "Push"); }
void LuaBase::Pop(int) { notProvided(thread_, "Pop"); }
void LuaBase::GetTable(int) { notProvided(thread_, "GetTable"); }
void LuaBase::GetField(int, const char*) { notProvided(thread_, "GetField"); }
void LuaBase::SetField(int, const char*) { notProvided(thread_, "SetField"); }
void LuaBase::CreateTable() { notProvided(thread_, "CreateTable"); }
void LuaBase::SetMetaTable(int) { notProvided(thread_, "SetMetaTable"); }
bool LuaBase::GetMetaTable(int) { notProvided(thread_, "GetMetaTable"); }
void LuaBase::Call(int, int) { notProvided(thread_, "Call"); }
// The error is raised by PCall itself, before the function on the stack is called, so it reaches
// the protected call around the module and not this one.
int LuaBase::PCall(int, int, int) { notProvided(thread_, "PCall"); }
int LuaBase::Equal(int, int) { notProvided(thread_, "Equal"); }
int LuaBase::RawEqual(int, int) { notProvided(thread_, "RawEqual"); }
void LuaBase::Insert(int) { notProvided(thread_, "Insert"); }
void LuaBase::Remove(int) { notProvided(thread_, "Remove"); }
int LuaBase::Next(int) { notProvided(thread_, "Next"); }
void* LuaBase::NewUserdata(unsigned int) { notProvided(thread_, "NewUserdata"); }
void LuaBase::ThrowError(const char*) { notProvided(thread_, "ThrowError"); }
void LuaBase::CheckType(int, int) { notProvided(thread_, "CheckType"); }
void LuaBase::ArgError(int, const char*) { notProvided(thread_, "ArgError"); }
void LuaBase::RawGet(int) { notProvided(thread_, "RawGet"); }
void LuaBase::RawSet(int) { notProvided(thread_, "RawSet"); }
const char* LuaBase::GetString(int, unsigned int*) { notProvided(thread_, "GetString"); }
double LuaBase::GetNumber(int) { notProvided(thread_, "GetNumber"); }
bool LuaBase::GetBool(int) { notProvided(thread_, "GetBool"); }
CFunc LuaBase::GetCFunction(int) { notProvided(thread_, "GetCFunction"); }
void* LuaBase::GetUserdata(int) { notProvided(thread_, "GetUserdata"); }
void LuaBase::PushNil() { notProvided(thread_, "PushNil"); }
void LuaBase::PushNumber(double) { notProvided(thread_, "PushNumber"); }
void LuaBase::PushBool(bool) { notProvided(thread_, "PushBool"); }
void LuaBase::PushCClosure(CFunc, int) { notProvided(thread_, "PushCClosure"); }
void LuaBase::PushUserdata(void*) { notProvided(thread_, "PushUserdata"); }
int LuaBase::ReferenceCreate() { notProvided(thread_, "ReferenceCreate"); }
void LuaBase::ReferenceFree(int) { notProvided(thread_, "ReferenceFree"); }
void LuaBase::ReferencePush(int) { notProvided(thread_, "ReferencePush"); }
bool LuaBase::IsType(int, int) { notProvided(thread_, "IsType"); }
int LuaBase::GetType(int) { notProvided(thread_, "GetType"); }
const char* LuaBase::GetTypeName(int) { notProvided(thread_, "GetTypeName"); }
void LuaBase::CreateMetaTableType(const char*, int) { notProvided(thread_, "CreateMetaTableType"); }
const char* LuaBase::CheckString(int) { notProvided(thread_, "CheckString"); }
int LuaBase::ObjLen(int) { notProvided(thread_, "ObjLen"); }
const QAngle& LuaBase::GetAngle(int) { notProvided(thread_, "GetAngle"); }
const Vector& LuaBase::GetVector(int) { notProvided(thread_, "GetVector"); }
void LuaBase::PushAngle(const QAngle&) { notProvided(thread_, "PushAngle"); }
void LuaBase::PushVector(const Vector&) { notProvided(thread_, "PushVector"); }
int LuaBase::CreateMetaTable(const char*) { notProvided(thread_, "CreateMetaTable"); }
bool LuaBase::PushMetaTable(int) { notProvided(thread_, "PushMetaTable"); }
void LuaBase::PushUserType(void*, int) { notProvided(thread_, "PushUserType"); }
void LuaBase::SetUserType(int, void*) { notProvided(thread_, "SetUserType"); }
