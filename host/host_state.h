// One Lua state of the stand-in host: the engine, its interface object and
// the module libraries that require opened in it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "lua_base.h"
#include "module_library.h"
#include "module_search.h"
#include "state_record.h"

class HostState {
 public:
  // A state with the standard libraries open and require loading module
  // libraries as search describes, its bin folder made absolute now
  // (std::invalid_argument when it cannot be).
  explicit HostState(ModuleSearch search);
  HostState(const HostState&) = delete;
  HostState& operator=(const HostState&) = delete;
  // Closes the modules still open, writing their errors to standard error,
  // then the state, then unloads the libraries.
  ~HostState();

  lua_State* lua() const { return thread_; }
  // Binds the interface to thread and makes the state record a module's
  // entry is handed there, as the loader does before it calls one.
  StateRecord enter(lua_State* thread) {
    base_.bind(thread);
    return StateRecord(thread, &base_);
  }
  const ModuleSearch& search() const { return search_; }

  // Calls gmod13_close of every module opened in this state, the last opened
  // first, each in protected mode so that one that raises an error does not
  // keep the others from closing. Returns the errors, one message each.
  std::vector<std::string> closeModules();

  // Allocations the engine has made in this state so far.
  std::size_t allocations() const { return allocations_; }

 private:
  struct LoadedModule {
    std::string name;
    std::unique_ptr<ModuleLibrary> library;
    bool opened = false;
  };

  static void* allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
  static int searchModule(lua_State* thread);
  static int openModule(lua_State* thread);
  int callEntry(lua_State* thread, const ModuleLibrary& library, bool opening);

  void installSearcher();
  LoadedModule* findLoaded(const std::string& path);

  std::size_t allocations_ = 0;
  ModuleSearch search_;
  lua_State* thread_;
  LuaBase base_;
  std::vector<LoadedModule> modules_;
  std::vector<std::size_t> openOrder_;  // indexes into modules_, in the order they were opened
};
