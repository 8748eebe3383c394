#include "host_state.h"

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "native_function.h"

HostState::HostState(ModuleSearch search)
    : search_(std::move(search)), thread_(lua_newstate(allocate, this)), base_(thread_) {
  if (thread_ == nullptr) throw std::bad_alloc();
  luaL_openlibs(thread_);
  installSearcher();
}

HostState::~HostState() {
  StateRecord record(thread_, &base_);
  base_.bind(thread_);
  for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
    if (it->opened) it->library->close(record.get());
  }
  lua_close(thread_);
  releaseNativeFunctions(&base_);
  // Only now nothing in the engine can reach the libraries' code any more.
  modules_.clear();
}

void* HostState::allocate(void* self, void* block, std::size_t, std::size_t newSize) {
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  if (block == nullptr) ++static_cast<HostState*>(self)->allocations_;
  return std::realloc(block, newSize);
}

// Binary modules are looked for right after package.preload, before any Lua
// file of the same name.
void HostState::installSearcher() {
  lua_getglobal(thread_, "package");
  lua_getfield(thread_, -1, "loaders");
  const int count = static_cast<int>(lua_objlen(thread_, -1));
  for (int i = count; i >= 2; --i) {
    lua_rawgeti(thread_, -1, i);
    lua_rawseti(thread_, -2, i + 1);
  }
  lua_pushlightuserdata(thread_, this);
  lua_pushcclosure(thread_, searchModule, 1);
  lua_rawseti(thread_, -2, 2);
  lua_pop(thread_, 2);
}

HostState::LoadedModule* HostState::findLoaded(const std::string& path) {
  for (LoadedModule& module : modules_) {
    if (module.library->path() == path) return &module;
  }
  return nullptr;
}

// package.loaders entry: finds REALM_NAME_PLATFORM.dll in the bin folder and
// returns a loader that opens it. A file that is not there is the ordinary
// "not found" of require; a file that is there but cannot be used is an error.
int HostState::searchModule(lua_State* thread) {
  auto* host = static_cast<HostState*>(lua_touserdata(thread, lua_upvalueindex(1)));
  std::size_t length = 0;
  const char* name = luaL_checklstring(thread, 1, &length);
  if (!isPlainModuleName(std::string_view(name, length))) {
    return luaL_error(thread,
                      "module '%s' refused: a module name may not contain path separators, "
                      "'..' or NUL, modules load only from '%s'",
                      name, host->search_.binDir.c_str());
  }

  bool failed = false;
  {
    const std::string path = host->search_.pathFor(std::string_view(name, length));
    LoadedModule* module = host->findLoaded(path);
    std::error_code ignored;
    if (module == nullptr && !std::filesystem::exists(path, ignored)) {
      lua_pushfstring(thread, "\n\tno file '%s'", path.c_str());
      return 1;
    }
    if (module == nullptr) {
      std::string error;
      std::unique_ptr<ModuleLibrary> library = ModuleLibrary::load(path, error);
      if (library == nullptr) {
        lua_pushfstring(thread, "error loading module '%s' from file '%s':\n\t%s", name,
                        path.c_str(), error.c_str());
        failed = true;
      } else {
        host->modules_.push_back({std::move(library)});
        module = &host->modules_.back();
      }
    }
    if (!failed) {
      lua_pushlightuserdata(thread, host);
      lua_pushinteger(thread, static_cast<lua_Integer>(module - host->modules_.data()));
      lua_pushcclosure(thread, openModule, 2);
    }
  }
  // Raised only once no C++ object of this frame is alive any more.
  if (failed) return lua_error(thread);
  return 1;
}

// The loader require calls: opens the module in this state, once.
int HostState::openModule(lua_State* thread) {
  auto* host = static_cast<HostState*>(lua_touserdata(thread, lua_upvalueindex(1)));
  LoadedModule& module =
      host->modules_[static_cast<std::size_t>(lua_tointeger(thread, lua_upvalueindex(2)))];
  if (!module.opened) {
    module.opened = true;
    StateRecord record(thread, &host->base_);
    host->base_.bind(thread);
    module.library->open(record.get());
  }
  return 0;
}
