#include "host_state.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "error_text.h"
#include "realm_hint.h"
#include "system_lua_files.h"

namespace {

// Room for the text of a C++ exception caught in a function the engine
// called, kept until the C++ scope has ended and the Lua error can be raised.
struct Failure {
  char text[512] = "";
  void set(const char* what, const std::exception& error) {
    std::snprintf(text, sizeof text, "%s: %s", what, error.what());
  }
  bool failed() const { return text[0] != '\0'; }
};

}  // namespace

HostState::HostState(ModuleSearch search)
    : search_(anchoredSearch(std::move(search))), thread_(newState()), base_(thread_) {
  if (lua_cpcall(thread_, setUp, this) != 0) {
    lua_close(thread_);
    throw std::bad_alloc();
  }
}

HostState::~HostState() {
  closeModules();
  lua_close(thread_);
  // Only now nothing in the engine can reach the libraries' code any more.
  modules_.clear();
}

// The C library's allocator rather than the engine's own, so that the
// sanitizers and memcheck see every block.
lua_State* HostState::newState() {
  lua_State* thread = lua_newstate(allocate, nullptr);
  if (thread == nullptr) throw std::bad_alloc();
  return thread;
}

// The standard libraries, the game's types and script functions over them,
// and require as the game has it; in protected mode, where running out of
// memory is an error and not the end of the process.
int HostState::setUp(lua_State* thread) {
  auto* host = static_cast<HostState*>(lua_touserdata(thread, 1));
  lua_pop(thread, 1);
  luaL_openlibs(thread);
  host->base_.makeGameTypes();
  host->installSearcher();
  host->cModules_.installSearchers(thread);
  return 0;
}

std::vector<std::string> HostState::closeModules() {
  std::vector<std::string> errors;
  // A close may require other modules, which then close in turn: modules_
  // may grow during a close, so a module is known by its index alone.
  while (!openOrder_.empty()) {
    const std::size_t index = openOrder_.back();
    openOrder_.pop_back();
    modules_[index].opened = false;
    if (callEntry(thread_, *modules_[index].library, false).status != 0) {
      const LoadedModule& module = modules_[index];
      const int error = lua_gettop(thread_);
      errors.push_back("error closing module '" + module.name + "' from file '" +
                       module.library->fileName() + "':\n\t" + errorText(thread_, error));
      lua_settop(thread_, error - 1);
    }
  }
  return errors;
}

void* HostState::allocate(void*, void* block, std::size_t, std::size_t newSize) {
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, newSize);
}

// What the game's require finds, in its order: package.preload, module
// libraries from the bin folder, Lua files (system_lua_files.h: the system's
// own compile as plain Lua); then the engine's standard C modules. The
// engine's own searchers for those (NAME.so or NAME.dll along
// package.cpath, which starts with the working folder, and the all-in-one
// loader) are replaced by ours (c_modules.h), which search only absolute
// entries: the engine's would run code from wherever the user stands.
void HostState::installSearcher() {
  lua_getglobal(thread_, "package");
  lua_getfield(thread_, -1, "loaders");
  lua_pushlightuserdata(thread_, this);
  lua_pushcclosure(thread_, searchModule, 1);
  lua_rawseti(thread_, -2, 2);
  lua_pushnil(thread_);
  lua_rawseti(thread_, -2, 4);
  lua_pop(thread_, 2);
  installLuaFileSearcher(thread_, 3);
}

HostState::LoadedModule* HostState::findLoaded(const std::string& path) {
  for (LoadedModule& module : modules_) {
    if (module.library->fileName() == path) return &module;
  }
  return nullptr;
}

HostState::LoadedModule* HostState::findLoaded(const ModuleLibrary& library) {
  for (LoadedModule& module : modules_) {
    if (module.library->isSameLibrary(library)) return &module;
  }
  return nullptr;
}

EntryCall HostState::callEntry(lua_State* thread, const ModuleLibrary& library, bool opening) {
  struct Call {
    HostState* host;
    const ModuleLibrary* library;
    bool opening;
    EntryCall out;
  } call{this, &library, opening, {0, -1}};
  call.out.status = lua_cpcall(
      thread,
      [](lua_State* inner) {
        auto* c = static_cast<Call*>(lua_touserdata(inner, 1));
        lua_pop(inner, 1);
        // The record a module is handed is the engine's thread itself.
        c->host->base_.bind(inner);
        c->out.result = c->opening ? c->library->open(inner) : c->library->close(inner);
        return 0;
      },
      &call);
  return call.out;
}

// package.loaders entry: finds REALM_NAME_PLATFORM.dll in the bin folder and
// returns a loader that opens it. A file that is not there is the ordinary
// "not found" of require; a file that is there but cannot be used is an error.
int HostState::searchModule(lua_State* thread) {
  auto* host = static_cast<HostState*>(lua_touserdata(thread, lua_upvalueindex(1)));
  std::size_t length = 0;
  const char* name = luaL_checklstring(thread, 1, &length);
  // Such a name may still be a Lua file's (sub/mod.lua), which the next
  // searcher finds; no library loads from anywhere but the bin folder.
  if (!isPlainModuleName(std::string_view(name, length))) {
    lua_pushfstring(thread,
                    "\n\tno module library: a library's name has no path separators, '..' or "
                    "NUL, libraries load only from '%s'",
                    host->search_.binDir.c_str());
    return 1;
  }
  // File names are UTF-8 on every platform; no library can have this name.
  if (!isUtf8(std::string_view(name, length))) {
    lua_pushliteral(thread, "\n\tno module library: the name is not valid UTF-8");
    return 1;
  }
  Failure failure;
  int results = 0;
  try {
    results = host->findModule(thread, name, length);
  } catch (const std::exception& error) {
    failure.set("error loading module", error);
  }
  // Raised only once no C++ object of this frame is alive any more.
  if (failure.failed()) return luaL_error(thread, "%s", failure.text);
  if (results < 0) return lua_error(thread);
  return results;
}

// Pushes the loader of the module's library, or require's "not found" text,
// and returns 1; or pushes the reason the library cannot be used and
// returns -1.
int HostState::findModule(lua_State* thread, const char* name, std::size_t length) {
  const std::string path = search_.pathFor(std::string_view(name, length));
  LoadedModule* module = findLoaded(path);
  std::error_code ignored;
  if (module == nullptr && !std::filesystem::exists(pathFromUtf8(path), ignored)) {
    lua_pushfstring(thread, "\n\tno file '%s'%s", path.c_str(),
                    otherRealmHint(search_, std::string_view(name, length)).c_str());
    return 1;
  }
  if (module == nullptr) {
    std::string error;
    std::unique_ptr<ModuleLibrary> library = ModuleLibrary::load(path, error);
    if (library == nullptr) {
      lua_pushfstring(thread, "error loading module '%s' from file '%s':\n\t%s", name, path.c_str(),
                      error.c_str());
      return -1;
    }
    // Another name for a library loaded already is that module: opened once
    // per state, closed once. The second handle goes back with library.
    module = findLoaded(*library);
    if (module == nullptr) {
      modules_.push_back({std::string(name, length), std::move(library)});
      module = &modules_.back();
    }
  }
  lua_pushlightuserdata(thread, this);
  lua_pushinteger(thread, static_cast<lua_Integer>(module - modules_.data()));
  lua_pushcclosure(thread, openModule, 2);
  return 1;
}

// The loader require calls: opens the module in this state, once. An open
// that raised an error has not opened the module: require raises it, naming
// the module, and a later require tries again.
int HostState::openModule(lua_State* thread) {
  auto* host = static_cast<HostState*>(lua_touserdata(thread, lua_upvalueindex(1)));
  const auto index = static_cast<std::size_t>(lua_tointeger(thread, lua_upvalueindex(2)));
  if (host->modules_[index].opened) return 0;
  if (host->callEntry(thread, *host->modules_[index].library, true).status == 0) {
    host->modules_[index].opened = true;
    Failure failure;
    try {
      host->openOrder_.push_back(index);
    } catch (const std::exception& error) {
      failure.set("error opening module", error);
    }
    if (failure.failed()) return luaL_error(thread, "%s", failure.text);
    return 0;
  }
  Failure failure;
  try {
    // Open may have required other modules: look the module up again.
    const LoadedModule& module = host->modules_[index];
    const std::string error = "error opening module '" + module.name + "' from file '" +
                              module.library->fileName() + "':\n\t" + errorText(thread, -1);
    // require marks a module it is loading; without this, the next require
    // would report a loop instead of trying again.
    lua_getfield(thread, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushnil(thread);
    lua_setfield(thread, -2, module.name.c_str());
    lua_pushlstring(thread, error.data(), error.size());
  } catch (const std::exception& error) {
    failure.set("error opening module", error);
  }
  if (failure.failed()) return luaL_error(thread, "%s", failure.text);
  // Raised only once no C++ object of this frame is alive any more.
  return lua_error(thread);
}
