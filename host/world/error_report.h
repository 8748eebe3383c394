// How the world reports an error it goes on after: in a hook, a timer, a
// console command, an autorun file, or ProtectedCall and ErrorNoHalt. The
// message and its traceback go to standard error, and the run remembers
// that something failed, so that its exit status says so.
#pragma once

#include <cstddef>

#include <lua.hpp>

class ErrorReport {
 public:
  // With two realms in the run, each report names its own ("client").
  void nameRealm(const char* realm) { realm_ = realm; }

  // Writes the error value at index with "[ERROR] " before it, standard
  // output flushed first so that the two stay in order, and counts it.
  void report(lua_State* thread, int index);
  // Calls the function below its nargs arguments in protected mode, the
  // traceback taken where the error was raised; an error is reported and
  // popped. Returns whether the call succeeded; its results stay on the stack.
  bool call(lua_State* thread, int nargs, int nresults);

  // ProtectedCall, ErrorNoHalt and ErrorNoHaltWithStack as globals, and in
  // the table at worldIndex protectedCall and callReported (which returns
  // true and the function's results, or false once the error is reported).
  void install(lua_State* thread, int worldIndex);

  // Errors reported so far.
  std::size_t count() const { return count_; }

 private:
  std::size_t count_ = 0;
  const char* realm_ = nullptr;
  // The registry's reference to the message handler (errorWithTraceback) as
  // a Lua function, made once:
  // pushing a C function makes a new closure each time.
  int handler_ = LUA_NOREF;
};
