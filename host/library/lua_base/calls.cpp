// Calls: pushing native functions, calling functions, raising errors, and
// binding the interface to the thread a module is called on.
#include "checks.h"
#include "lua_base.h"

using GarrysMod::Lua::CFunc;

namespace {

// What Call and PCall need: a function below args arguments.
void needCall(lua_State* thread, const char* operation, int args, int results) {
  if (args < 0) [[unlikely]]
    checks::raise(thread, "%s: %d arguments asked for", operation, args);
  if (results < LUA_MULTRET) [[unlikely]] {
    checks::raise(thread, "%s: %d results asked for (-1 keeps them all)", operation, results);
  }
  const int top = engine::top(thread);
  if (top - 1 < args) [[unlikely]] {
    checks::raise(thread, "%s: a function and %d arguments needed, %d values on the stack",
                  operation, args, top);
  }
}

// The engine leaves the results where the function was without asking for
// room: more than the stack has room for would write past it.
bool needsRoom(lua_State* thread, int args, int results) {
  return results - args - 1 > engine::room(thread);
}

// Makes that room, or raises if the stack cannot grow that far.
[[gnu::noinline]] void makeRoom(lua_State* thread, const char* operation, int args, int results) {
  if (!lua_checkstack(thread, results - args - 1)) {
    checks::raise(thread, "%s: %d results asked for, more than the stack can hold", operation,
                  results);
  }
}

// Call and PCall where the results need room made first: apart, so that
// the common path needs no frame of its own.
[[gnu::noinline]] void callMakingRoom(lua_State* thread, int args, int results) {
  makeRoom(thread, "Call", args, results);
  lua_call(thread, args, results);
}

[[gnu::noinline]] int pcallMakingRoom(lua_State* thread, int args, int results, int errorFunc) {
  makeRoom(thread, "PCall", args, results);
  return lua_pcall(thread, args, results, errorFunc);
}

}  // namespace

// The engine calls a module's function with the calling thread, whose record
// carries this interface: the function pushed is the module's own.
void LuaBase::PushCFunction(CFunc value) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushCFunction>("PushCFunction", value);
  checks::needPointer(thread_, "PushCFunction", reinterpret_cast<const void*>(value), "function");
  lua_pushcfunction(thread_, value);
}

void LuaBase::PushCClosure(CFunc value, int upvalues) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushCClosure>("PushCClosure", value, upvalues);
  checks::needPointer(thread_, "PushCClosure", reinterpret_cast<const void*>(value), "function");
  // The engine keeps the count in a byte.
  if (upvalues < 0 || upvalues > 255) [[unlikely]] {
    checks::raise(thread_, "PushCClosure: %d upvalues asked for, 0 to 255 can be", upvalues);
  }
  checks::needValues(thread_, "PushCClosure", upvalues);
  lua_pushcclosure(thread_, value, upvalues);
}

// A function Call or PCall runs may bind the interface to a coroutine of
// its own: back on this thread, the interface is bound to it again.
void LuaBase::Call(int args, int results) {
  lua_State* thread = thread_;
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::Call>("Call", args, results);
  needCall(thread, "Call", args, results);
  if (needsRoom(thread, args, results)) [[unlikely]] {
    callMakingRoom(thread, args, results);
  } else {
    lua_call(thread, args, results);
  }
  thread_ = thread;
}

int LuaBase::PCall(int args, int results, int errorFunc) {
  lua_State* thread = thread_;
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PCall>("PCall", args, results, errorFunc);
  needCall(thread, "PCall", args, results);
  if (errorFunc != 0) {
    // The engine keeps the handler's place on the stack, below the function
    // it calls; anywhere else it would be overwritten by the call.
    if (engine::isPseudo(errorFunc)) {
      checks::raise(thread, "PCall: the error handler at %d is a pseudo-position, not on the stack",
                    errorFunc);
    }
    const int below = engine::top(thread) - args - 1;
    const int handler = errorFunc > 0 ? errorFunc : engine::top(thread) + errorFunc + 1;
    if (handler < 1 || handler > below) [[unlikely]] {
      checks::raise(thread,
                    "PCall: no error handler at %d: it must be below the function, at 1 to %d",
                    errorFunc, below);
    }
  }
  const int status = needsRoom(thread, args, results)
                         ? pcallMakingRoom(thread, args, results, errorFunc)
                         : lua_pcall(thread, args, results, errorFunc);
  thread_ = thread;
  return status;
}

void LuaBase::ThrowError(const char* message) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::ThrowError>("ThrowError", message);
  checks::needPointer(thread_, "ThrowError", message, "message");
  lua_pushstring(thread_, message);
  lua_error(thread_);
}

void LuaBase::ArgError(int argNum, const char* message) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::ArgError>("ArgError", argNum, message);
  checks::needPointer(thread_, "ArgError", message, "message");
  luaL_argerror(thread_, argNum, message);
}

void LuaBase::PushSpecial(int which) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushSpecial>("PushSpecial", which);
  switch (which) {
    case GarrysMod::Lua::SPECIAL_GLOB:
      lua_pushvalue(thread_, LUA_GLOBALSINDEX);
      return;
    case GarrysMod::Lua::SPECIAL_ENV:
      lua_pushvalue(thread_, LUA_ENVIRONINDEX);
      return;
    case GarrysMod::Lua::SPECIAL_REG:
      lua_pushvalue(thread_, LUA_REGISTRYINDEX);
      return;
    default:
      checks::raise(thread_,
                    "PushSpecial: no special value %d (0 globals, 1 environment, 2 registry)",
                    which);
  }
}

// Every engine thread of this state carries this interface in its record;
// a record that carries another is not a thread of this state.
void LuaBase::SetState(lua_State* state) {
  if (state == nullptr || state->luabase != this) [[unlikely]] {
    refuseState(state);
  }
  thread_ = state;
}

void LuaBase::refuseState(lua_State* state) const {
  checks::raise(checks::raisingThread(global_, thread_),
                state == nullptr ? "SetState: the state is NULL"
                                 : "SetState: the state is not a thread of this interface's state");
}
