#include "system_lua_files.h"

#include <cstring>

#include <lua.hpp>

// Everything here runs in the engine's protected calls: no C++ object with a
// destructor lives in a frame that raises an error.

bool isSystemLuaFile(const char* file) {
#ifdef _WIN32
  // The engine's default folders there are beside the program (!\lua\),
  // where a module developer's own files go: no system folder.
  static_cast<void>(file);
  return false;
#else
  // Each absolute entry's folder: the text up to the '/' before its '?'.
  constexpr char kDefault[] = LUA_PATH_DEFAULT;
  for (const char* entry = kDefault; *entry != '\0';) {
    const char* end = std::strchr(entry, *LUA_PATHSEP);
    if (end == nullptr) end = entry + std::strlen(entry);
    const char* mark = std::strchr(entry, *LUA_PATH_MARK);
    if (entry[0] == '/' && mark != nullptr && mark < end) {
      const char* folderEnd = mark;
      while (folderEnd > entry && folderEnd[-1] != '/') --folderEnd;
      const auto length = static_cast<std::size_t>(folderEnd - entry);
      if (length > 1 && std::strncmp(file, entry, length) == 0) return true;
    }
    entry = *end != '\0' ? end + 1 : end;
  }
  return false;
#endif
}

namespace {

// NAME along package.path (upvalue 1: the package table), as the engine's
// own Lua file searcher finds and loads it: the chunk, or what was tried.
int searchLuaFile(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  lua_getfield(thread, lua_upvalueindex(1), "searchpath");
  lua_pushvalue(thread, 1);
  lua_getfield(thread, lua_upvalueindex(1), "path");
  if (!lua_isstring(thread, -1)) luaL_error(thread, LUA_QL("package.path") " must be a string");
  lua_call(thread, 2, 2);
  if (lua_isnil(thread, -2)) return 1;  // what was tried, in require's words
  const char* file = lua_tostring(thread, -2);
  // 'p': plain Lua, without the dialect (the engine's patch reads it).
  const char* mode = isSystemLuaFile(file) ? "btp" : nullptr;
  if (luaL_loadfilex(thread, file, mode) != 0) {
    luaL_error(thread, "error loading module " LUA_QS " from file " LUA_QS ":\n\t%s", name, file,
               lua_tostring(thread, -1));
  }
  return 1;
}

}  // namespace

void installLuaFileSearcher(lua_State* thread, int slot) {
  lua_getglobal(thread, "package");
  lua_getfield(thread, -1, "loaders");
  lua_pushvalue(thread, -2);
  lua_pushcclosure(thread, searchLuaFile, 1);
  lua_rawseti(thread, -2, slot);
  lua_pop(thread, 2);
}
