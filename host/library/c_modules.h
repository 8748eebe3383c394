// The engine's standard C modules for require: a library NAME.so found along
// package.cpath whose luaopen_NAME opens it, as the engine's own searchers
// find them, but only along absolute entries of the path.
#pragma once

#include <vector>

struct lua_State;

class CModules {
 public:
  CModules() = default;
  CModules(const CModules&) = delete;
  CModules& operator=(const CModules&) = delete;
  // Unloads the libraries; only once the state is closed, since its
  // functions may still be called until then.
  ~CModules();

  // Appends the two searchers to package.loaders of thread's state: NAME
  // along package.cpath, then the library of NAME's first part (a.b in a.so,
  // luaopen_a_b), as the engine orders its own. On Windows, where such
  // modules link against the engine's DLL while luahost.exe carries its
  // engine within itself, one searcher that says so in require's message.
  void installSearchers(lua_State* thread);

 private:
  static int searchModule(lua_State* thread);
  static int searchRoot(lua_State* thread);
  static int load(lua_State* thread, const char* name, const char* file, bool root);

  std::vector<void*> handles_;
};
