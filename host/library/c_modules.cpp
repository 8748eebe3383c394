#include "c_modules.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include <lua.hpp>

#ifndef _WIN32
#include <dlfcn.h>
#endif

#include "module_search.h"

// Everything here runs in the engine's protected calls: no C++ object with a
// destructor lives in a frame that raises an error.

#ifdef _WIN32

void CModules::installSearchers(lua_State* thread) {
  lua_getglobal(thread, "package");
  lua_getfield(thread, -1, "loaders");
  lua_pushcfunction(thread, searchModule);
  lua_rawseti(thread, -2, static_cast<int>(lua_objlen(thread, -2)) + 1);
  lua_pop(thread, 2);
}

int CModules::searchModule(lua_State* thread) {
  lua_pushliteral(thread,
                  "\n\tno C modules: luahost.exe carries its engine within itself, and a C "
                  "module would bring another (lua51.dll)");
  return 1;
}

CModules::~CModules() = default;

#else

namespace {

bool readable(const char* file) {
  std::FILE* opened = std::fopen(file, "r");
  if (opened == nullptr) return false;
  std::fclose(opened);
  return true;
}

// Pushes the first readable file for name along the absolute entries of
// package.cpath (the package table is upvalue 2) and returns it; or pushes
// what was tried, in the words of require's message, and returns null.
// A relative entry is never searched: it would open whatever library lies
// where the user happens to stand.
const char* findFile(lua_State* thread, const char* name) {
  const int base = lua_gettop(thread);
  lua_getfield(thread, lua_upvalueindex(2), "cpath");
  const char* path = lua_tostring(thread, -1);
  if (path == nullptr) luaL_error(thread, "'package.cpath' must be a string");
  const char* file = luaL_gsub(thread, name, ".", LUA_DIRSEP);
  // What was tried, grown one file at a time: a long path needs no more
  // stack than a short one.
  lua_pushliteral(thread, "");
  for (const char* entry = path; *entry != '\0';) {
    const char* end = std::strchr(entry, *LUA_PATHSEP);
    if (end == nullptr) end = entry + std::strlen(entry);
    if (end != entry) {
      lua_pushlstring(thread, entry, static_cast<std::size_t>(end - entry));
      const char* candidate = luaL_gsub(thread, lua_tostring(thread, -1), LUA_PATH_MARK, file);
      lua_remove(thread, -2);
      if (candidate[0] == '/' && readable(candidate)) {
        lua_replace(thread, base + 1);
        lua_settop(thread, base + 1);
        return lua_tostring(thread, -1);
      }
      lua_pushfstring(thread,
                      candidate[0] == '/'
                          ? "\n\tno file '%s'"
                          : "\n\tno file '%s' (not searched: a relative entry of package.cpath)",
                      candidate);
      lua_remove(thread, -2);
      lua_concat(thread, 2);
    }
    entry = *end != '\0' ? end + 1 : end;
  }
  lua_replace(thread, base + 1);
  lua_settop(thread, base + 1);
  return nullptr;
}

// luaopen_ and the name after its first '-' (what comes before is to be
// ignored), dots turned into underscores, as the engine names an opener.
const char* openerName(lua_State* thread, const char* name) {
  const char* mark = std::strchr(name, *LUA_IGMARK);
  lua_pushliteral(thread, "luaopen_");
  luaL_gsub(thread, mark != nullptr ? mark + 1 : name, ".", "_");
  lua_concat(thread, 2);
  return lua_tostring(thread, -1);
}

// Names that could walk out of the folders of package.cpath.
bool acceptable(lua_State* thread, const char* name) {
  if (isPlainModuleName(std::string_view(name))) return true;
  lua_pushliteral(thread, "\n\tno C module: the name has path separators or '..'");
  return false;
}

}  // namespace

void CModules::installSearchers(lua_State* thread) {
  lua_getglobal(thread, "package");
  lua_getfield(thread, -1, "loaders");
  for (const lua_CFunction searcher : {searchModule, searchRoot}) {
    lua_pushlightuserdata(thread, this);
    lua_pushvalue(thread, -3);
    lua_pushcclosure(thread, searcher, 2);
    lua_rawseti(thread, -2, static_cast<int>(lua_objlen(thread, -2)) + 1);
  }
  lua_pop(thread, 2);
}

int CModules::searchModule(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  if (!acceptable(thread, name)) return 1;
  const char* file = findFile(thread, name);
  return file != nullptr ? load(thread, name, file, false) : 1;
}

// a.b.c in the library of a, opened by luaopen_a_b_c.
int CModules::searchRoot(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return 0;
  if (!acceptable(thread, name)) return 1;
  lua_pushlstring(thread, name, static_cast<std::size_t>(dot - name));
  const char* file = findFile(thread, lua_tostring(thread, -1));
  return file != nullptr ? load(thread, name, file, true) : 1;
}

// Opens file and pushes its opener for name; for the root searcher a library
// without one is require's "not found", for the other an error.
int CModules::load(lua_State* thread, const char* name, const char* file, bool root) {
  auto* self = static_cast<CModules*>(lua_touserdata(thread, lua_upvalueindex(1)));
  const char* opener = openerName(thread, name);
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    return luaL_error(thread, "error loading module '%s' from file '%s':\n\t%s", name, file,
                      dlerror());
  }
  bool kept = true;
  try {
    self->handles_.push_back(handle);
  } catch (const std::bad_alloc&) {
    kept = false;
  }
  if (!kept) {
    dlclose(handle);
    return luaL_error(thread, "error loading module '%s': not enough memory", name);
  }
  // dlsym hands out an object pointer; void (*)() is the portable way to a
  // function pointer.
  const auto open =
      reinterpret_cast<lua_CFunction>(reinterpret_cast<void (*)()>(dlsym(handle, opener)));
  if (open != nullptr) {
    lua_pushcfunction(thread, open);
    return 1;
  }
  if (root) {
    lua_pushfstring(thread, "\n\tno module '%s' in file '%s'", name, file);
    return 1;
  }
  return luaL_error(thread, "error loading module '%s' from file '%s':\n\tno function '%s' in it",
                    name, file, opener);
}

CModules::~CModules() {
  for (void* handle : handles_) dlclose(handle);
}

#endif
