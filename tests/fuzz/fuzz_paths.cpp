// Drives the file library with names made of the input over a scratch game
// folder: reads, finds and checks along every search path, and writes,
// appends, folders, deletes and opens for writing. After every input it
// checks that no name reached outside the game folder: nothing but data/
// changed inside it, nothing appeared beside it, and a name cleanName
// accepts has no part that could climb out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <sanitizer/common_interface_defs.h>
#include <lua.hpp>

#include "file_library.h"
#include "game_folder.h"
#include "lua_base.h"

namespace fs = std::filesystem;

namespace {

// Said through the sanitizers' report, which the run's -close_fd_mask=2
// keeps: the library's lines about refused names would flood standard error.
[[noreturn]] void broken(const char* what, const std::string& detail) {
  const std::string text = std::string("invariant broken: ") + what + ": " + detail;
  __sanitizer_report_error_summary(text.c_str());
  std::abort();
}

// Every entry under folder, but those under data/, as names.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = fs::relative(it->path(), folder).generic_string();
    if (name == "game/data" || name.starts_with("game/data/")) continue;
    names.push_back(name);
  }
  return names;
}

struct Scratch {
  fs::path root;
  GameFolder* folder = nullptr;
  lua_State* lua = nullptr;
  LuaBase* base = nullptr;  // the File type is made through the interface
  std::vector<std::string> before;

  Scratch() {
    root = fs::temp_directory_path() / ("vesk-fuzz-paths-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "game" / "lua" / "sub");
    fs::create_directories(root / "game" / "addons" / "a" / "lua");
    fs::create_directories(root / "game" / "data");
    fs::create_directories(root / "outside");
    std::FILE* file = std::fopen((root / "game" / "lua" / "sub" / "x.txt").c_str(), "wb");
    std::fclose(file);
    folder = new GameFolder(root / "game");
    lua = luaL_newstate();
    luaL_openlibs(lua);
    base = new LuaBase(lua);
    openFileLibrary(lua, *folder);
    before = entries(root);
  }
};

constexpr const char* kPaths[] = {"GAME", "MOD", "LUA", "LSV", "DATA"};

void check(Scratch& scratch, std::string_view name) {
  if (entries(scratch.root) != scratch.before)
    broken("something changed outside data/", std::string(name));
  std::string why;
  if (const auto clean = cleanName(name, why)) {
    for (const fs::path& part : fs::path(*clean)) {
      if (part == ".." || part == "." || part.has_root_name() || part.has_root_directory())
        broken("an accepted name has a part that climbs", *clean);
    }
    if (clean->find_first_of(":\\") != std::string::npos)
      broken("an accepted name has : or \\", *clean);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  const char* path = kPaths[data[0] % 5];
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  lua_State* lua = scratch.lua;
  const char* calls[] = {"Read",      "Exists", "IsDir",  "Find", "Time",  "Size",
                         "CreateDir", "Write",  "Append", "Open", "Delete"};
  for (const char* call : calls) {
    lua_getglobal(lua, "file");
    lua_getfield(lua, -1, call);
    lua_pushlstring(lua, name.data(), name.size());
    const std::string_view function(call);
    if (function == "Write" || function == "Append") {
      lua_pushliteral(lua, "x");
    } else if (function == "Open") {
      lua_pushstring(lua, data[0] & 8 ? "ab" : "wb");
    } else {
      lua_pushstring(lua, path);
    }
    if (function == "Open") lua_pushliteral(lua, "DATA");
    if (lua_pcall(lua, function == "Open" ? 3 : 2, 0, 0) != 0)
      broken("a call raised", lua_tostring(lua, -1));
    lua_pop(lua, 1);
  }
  lua_gc(lua, LUA_GCCOLLECT, 0);  // closes the opened files
  check(scratch, name);
  std::error_code error;
  fs::remove_all(scratch.root / "game" / "data", error);
  fs::create_directories(scratch.root / "game" / "data", error);
  return 0;
}
