// One Lua state of the stand-in host: the engine, its interface object and
// the module libraries that require opened in it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "c_modules.h"
#include "lua_base.h"
#include "module_library.h"
#include "module_search.h"

// How an entry of a module went.
struct EntryCall {
  int status;  // the engine's status for the call: 0 unless it raised an error
  int result;  // what the entry returned
};

class HostState {
 public:
  // A state with the standard libraries open and require loading module
  // libraries as search describes, its bin folder made absolute now
  // (std::invalid_argument when it cannot be).
  explicit HostState(ModuleSearch search);
  HostState(const HostState&) = delete;
  HostState& operator=(const HostState&) = delete;
  // Closes the modules still open (call closeModules first to hear of
  // their errors), then the state, then unloads the libraries.
  ~HostState();

  // The state's main thread; its record carries the interface.
  lua_State* lua() const { return thread_; }
  const ModuleSearch& search() const { return search_; }

  // Calls gmod13_open or gmod13_close of library on thread, a thread of this
  // state, in protected mode, the interface bound to thread, as require and
  // closeModules do. On an error the error value is left on top of thread's
  // stack.
  EntryCall callEntry(lua_State* thread, const ModuleLibrary& library, bool opening);

  // Calls gmod13_close of every module opened in this state, the last opened
  // first, each in protected mode so that one that raises an error does not
  // keep the others from closing. Returns the errors, one message each.
  std::vector<std::string> closeModules();

 private:
  struct LoadedModule {
    std::string name;
    std::unique_ptr<ModuleLibrary> library;
    bool opened = false;
  };

  static void* allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
  static lua_State* newState();
  static int setUp(lua_State* thread);
  static int searchModule(lua_State* thread);
  static int openModule(lua_State* thread);
  int findModule(lua_State* thread, const char* name, std::size_t length);

  void installSearcher();
  LoadedModule* findLoaded(const std::string& path);
  LoadedModule* findLoaded(const ModuleLibrary& library);

  ModuleSearch search_;
  CModules cModules_;  // unloaded after the state is closed
  lua_State* thread_;
  LuaBase base_;
  std::vector<LoadedModule> modules_;
  std::vector<std::size_t> openOrder_;  // indexes into modules_, in the order they were opened
};
