#include "lua_files.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "utf8_path.h"

namespace fs = std::filesystem;

namespace {

const GameFolder& gameFolderOf(lua_State* thread) {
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

bool isNamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// The game's loader turns DEFINE_BASECLASS("name") into the local BaseClass
// of that base class before it compiles a file; on the same line, so that
// positions stay those of the file.
void defineBaseClass(std::string& text) {
  constexpr std::string_view word = "DEFINE_BASECLASS";
  constexpr std::string_view local = "local BaseClass = baseclass.Get";
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !isNamePart(text[at - 1])) && (end == text.size() || !isNamePart(text[end]))) {
      text.replace(at, word.size(), local);
      at += local.size();
    } else {
      at = end;
    }
  }
}

// The text of a regular file; nullopt when there is none (or it cannot be read).
std::optional<std::string> fileText(const fs::path& file) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) return std::nullopt;
  defineBaseClass(text);
  return text;
}

// Pushes a file's text and its chunk name ("@" and chunkName); false when
// there is no such file.
bool pushLuaFile(lua_State* thread, const std::optional<fs::path>& file,
                 const std::string& chunkName) {
  if (!file) return false;
  const std::optional<std::string> text = fileText(*file);
  if (!text) return false;
  const std::string chunk = "@" + chunkName;
  lua_pushlstring(thread, text->data(), text->size());
  lua_pushlstring(thread, chunk.data(), chunk.size());
  return true;
}

// The file of a clean name along LUA, under the chunk name the game gives it.
bool readLuaFile(lua_State* thread, const char* name) {
  GameFolder::Root root;
  const std::optional<fs::path> file = gameFolderOf(thread).find(name, "LUA", &root);
  return pushLuaFile(thread, file, file ? root.prefix + name : std::string());
}

// A file by its name on disk (UTF-8), under that name.
bool readDiskFile(lua_State* thread, const char* name) {
  return pushLuaFile(thread, pathFromUtf8(name), name);
}

// Compiles the file read makes of the name in argument 1: the function, or
// nil and the compile error; nil and nil when there is no such file.
int loadWith(lua_State* thread, bool (*read)(lua_State*, const char*)) {
  const char* name = luaL_checkstring(thread, 1);
  char failure[256] = "";
  bool found = false;
  try {
    found = read(thread, name);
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

int luaLoadLuaFile(lua_State* thread) { return loadWith(thread, readLuaFile); }

int luaLoadFile(lua_State* thread) { return loadWith(thread, readDiskFile); }

int luaIsFile(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  bool file = false;
  try {
    std::error_code error;
    file = fs::is_regular_file(pathFromUtf8(name), error);
  } catch (const std::exception&) {
    // A name the system cannot take is no file.
  }
  lua_pushboolean(thread, file);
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
  const luaL_Reg functions[] = {{"cleanName", luaCleanName},
                                {"loadLuaFile", luaLoadLuaFile},
                                {"loadFile", luaLoadFile},
                                {"isFile", luaIsFile},
                                {"withCaller", luaWithCaller}};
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
