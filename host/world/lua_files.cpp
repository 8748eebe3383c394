#include "lua_files.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "utf8_path.h"

namespace fs = std::filesystem;

namespace {

const GameFolder& folderOf(lua_State* thread) {
  return *static_cast<const GameFolder*>(lua_touserdata(thread, lua_upvalueindex(1)));
}

int luaCleanName(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  bool clean = false;
  {
    std::string why;
    std::optional<std::string> result;
    try {
      result = cleanName(name, why);
    } catch (const std::exception& error) {
      why = error.what();
    }
    clean = result.has_value();
    if (clean) {
      lua_pushlstring(thread, result->data(), result->size());
    } else {
      lua_pushnil(thread);
      lua_pushlstring(thread, why.data(), why.size());
    }
  }
  return clean ? 1 : 2;
}

// Pushes the file's text and its chunk name; false when there is none.
bool readLuaFile(lua_State* thread, const char* name) {
  const GameFolder& folder = folderOf(thread);
  GameFolder::Root root;
  const std::optional<fs::path> file = folder.find(name, "LUA", &root);
  std::error_code error;
  if (!file || !fs::is_regular_file(*file, error)) return false;
  std::ifstream in(*file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) return false;
  const std::string chunk = "@" + root.prefix + name;
  lua_pushlstring(thread, text.data(), text.size());
  lua_pushlstring(thread, chunk.data(), chunk.size());
  return true;
}

int luaLoadLuaFile(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  char failure[256] = "";
  bool found = false;
  try {
    found = readLuaFile(thread, name);
  } catch (const std::exception& error) {
    std::snprintf(failure, sizeof failure, "cannot read '%s': %s", name, error.what());
  }
  if (failure[0] != '\0') return luaL_error(thread, "%s", failure);
  if (!found) {
    lua_pushnil(thread);
    lua_pushnil(thread);
    return 2;
  }
  std::size_t length = 0;
  const char* text = lua_tolstring(thread, -2, &length);
  if (luaL_loadbuffer(thread, text, length, lua_tostring(thread, -1)) != 0) {
    lua_pushnil(thread);
    lua_insert(thread, -2);
    return 2;
  }
  return 1;
}

// Calls the function in its upvalue with its own caller's chunk name first
// (nil for none). A C function keeps its caller's frame even when called in
// a tail call ("return include(...)"), which a Lua function would take the
// place of.
int callWithCaller(lua_State* thread) {
  lua_Debug caller;
  if (lua_getstack(thread, 1, &caller) != 0 && lua_getinfo(thread, "S", &caller) != 0) {
    lua_pushstring(thread, caller.source);
  } else {
    lua_pushnil(thread);
  }
  lua_insert(thread, 1);
  lua_pushvalue(thread, lua_upvalueindex(1));
  lua_insert(thread, 1);
  lua_call(thread, lua_gettop(thread) - 1, LUA_MULTRET);
  return lua_gettop(thread);
}

int luaWithCaller(lua_State* thread) {
  luaL_checktype(thread, 1, LUA_TFUNCTION);
  lua_settop(thread, 1);
  lua_pushcclosure(thread, callWithCaller, 1);
  return 1;
}

}  // namespace

void installLuaFiles(lua_State* thread, int worldIndex, const GameFolder& folder) {
  const luaL_Reg functions[] = {
      {"cleanName", luaCleanName}, {"loadLuaFile", luaLoadLuaFile}, {"withCaller", luaWithCaller}};
  for (const luaL_Reg& function : functions) {
    lua_pushlightuserdata(thread, const_cast<GameFolder*>(&folder));
    lua_pushcclosure(thread, function.func, 1);
    lua_setfield(thread, worldIndex, function.name);
  }
  lua_newtable(thread);
  char failure[256] = "";
  try {
    int index = 0;
    for (const GameFolder::Root& root : folder.roots("LUA")) {
      lua_pushlstring(thread, root.prefix.data(), root.prefix.size());
      lua_rawseti(thread, -2, ++index);
    }
  } catch (const std::exception& error) {
    std::snprintf(failure, sizeof failure, "the LUA search path: %s", error.what());
  }
  // Raised once no C++ object of this frame is alive.
  if (failure[0] != '\0') luaL_error(thread, "%s", failure);
  lua_setfield(thread, worldIndex, "luaPrefixes");
}
