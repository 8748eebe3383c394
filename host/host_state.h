// One Lua state of the stand-in host: the engine, its interface object and
// the module libraries that require opened in it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <lua.hpp>

#include "lua_base.h"
#include "module_library.h"

class HostState {
 public:
  // A state with the standard libraries open and require able to load
  // module libraries as search describes.
  explicit HostState(ModuleSearch search);
  HostState(const HostState&) = delete;
  HostState& operator=(const HostState&) = delete;
  // Closes every module opened in this state, then the state, then unloads
  // the libraries.
  ~HostState();

  lua_State* lua() const { return thread_; }
  LuaBase& base() { return base_; }

  // Allocations the engine has made in this state so far.
  std::size_t allocations() const { return allocations_; }

 private:
  struct LoadedModule {
    std::unique_ptr<ModuleLibrary> library;
    bool opened = false;
  };

  static void* allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
  static int searchModule(lua_State* thread);
  static int openModule(lua_State* thread);

  void installSearcher();
  LoadedModule* findLoaded(const std::string& path);

  std::size_t allocations_ = 0;
  ModuleSearch search_;
  lua_State* thread_;
  LuaBase base_;
  std::vector<LoadedModule> modules_;
};
