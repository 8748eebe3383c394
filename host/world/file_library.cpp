#include "file_library.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <system_error>

#include "terminal.h"
#include "utf8_path.h"

namespace fs = std::filesystem;

namespace {

constexpr char kFileType[] = "vesk.File";

const GameFolder& folderOf(lua_State* thread) {
  return *static_cast<const GameFolder*>(lua_touserdata(thread, lua_upvalueindex(1)));
}

// The search path argument at index: DATA when absent, as in the game; true
// is the game's older spelling of GAME.
const char* searchPath(lua_State* thread, int index) {
  if (lua_isnoneornil(thread, index)) return "DATA";
  if (lua_type(thread, index) == LUA_TBOOLEAN)
    return lua_toboolean(thread, index) ? "GAME" : "DATA";
  return luaL_checkstring(thread, index);
}

// Room for the text of a C++ exception caught in a library function, kept
// until the C++ objects of its frame are gone and the Lua error can be raised.
struct Failure {
  char text[256] = "";
  void set(const char* function, const std::exception& error) {
    std::snprintf(text, sizeof text, "file.%s: %s", function, error.what());
  }
  int raise(lua_State* thread) const { return luaL_error(thread, "%s", text); }
};

// A refused name does nothing: the game's file functions fail quietly; a
// write that goes nowhere is said on standard error, so that it is not lost
// unnoticed.
void sayRefused(const char* function, const char* name, const std::string& why) {
  std::fflush(stdout);
  printText(stderr, "luahost: file.%s('%s') refused: %s\n", function, name, why.c_str());
  std::fflush(stderr);
}

std::optional<fs::path> findFile(lua_State* thread, const char* name, const char* path) {
  std::string why;
  const std::optional<std::string> clean = cleanName(name, why);
  if (!clean) return std::nullopt;
  return folderOf(thread).find(*clean, path);
}

// Where a write (or a delete) of name in data/ goes; nullopt, said, when it
// is refused.
std::optional<fs::path> dataFile(lua_State* thread, const char* function, const char* name) {
  std::string why;
  const std::optional<std::string> clean = cleanName(name, why);
  if (!clean || clean->empty()) {
    sayRefused(function, name, clean ? "no file name" : why);
    return std::nullopt;
  }
  const GameFolder& folder = folderOf(thread);
  fs::path file = folder.folder() / "data" / pathFromUtf8(*clean);
  if (!folder.contains(file)) {
    sayRefused(function, name, "a link leads out of the game folder");
    return std::nullopt;
  }
  return file;
}

// The game always has its data/: a folder that lacks it gets it on the
// first write, rather than a write that fails.
void makeDataFolder(lua_State* thread) {
  std::error_code ignored;
  fs::create_directory(folderOf(thread).folder() / "data", ignored);
}

bool readWhole(const fs::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int fileRead(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  const char* path = searchPath(thread, 2);
  Failure failure;
  bool found = false;
  {
    std::string text;
    try {
      const std::optional<fs::path> file = findFile(thread, name, path);
      std::error_code error;
      found = file && fs::is_regular_file(*file, error) && readWhole(*file, text);
    } catch (const std::exception& error) {
      failure.set("Read", error);
    }
    if (found) lua_pushlstring(thread, text.data(), text.size());
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  if (!found) lua_pushnil(thread);
  return 1;
}

enum class Kind { any, folder };

int fileExistsAs(lua_State* thread, Kind kind) {
  const char* name = luaL_checkstring(thread, 1);
  const char* path = searchPath(thread, 2);
  Failure failure;
  bool yes = false;
  try {
    std::string why;
    const std::optional<std::string> clean = cleanName(name, why);
    std::error_code error;
    // A folder may be in several roots: any of them will do.
    for (const GameFolder::Root& root : folderOf(thread).roots(path)) {
      if (!clean) break;
      const fs::path file = clean->empty() ? root.folder : root.folder / pathFromUtf8(*clean);
      const bool there =
          kind == Kind::folder ? fs::is_directory(file, error) : fs::exists(file, error);
      if (there && folderOf(thread).contains(file)) {
        yes = true;
        break;
      }
    }
  } catch (const std::exception& error) {
    failure.set(kind == Kind::folder ? "IsDir" : "Exists", error);
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  lua_pushboolean(thread, yes);
  return 1;
}

int fileExists(lua_State* thread) { return fileExistsAs(thread, Kind::any); }
int fileIsDir(lua_State* thread) { return fileExistsAs(thread, Kind::folder); }

// '*' any run of characters, '?' any one; letters in either case.
bool matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || std::tolower(static_cast<unsigned char>(pattern[p])) ==
                                         std::tolower(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

void pushList(lua_State* thread, const std::set<std::string>& names) {
  lua_createtable(thread, static_cast<int>(names.size()), 0);
  int index = 0;
  for (const std::string& name : names) {
    lua_pushlstring(thread, name.data(), name.size());
    lua_rawseti(thread, -2, ++index);
  }
}

// file.Find(pattern, path): the files and the folders whose names match the
// pattern's last part, in the folder its other parts name, across the
// search path's folders; each list sorted by name.
int fileFind(lua_State* thread) {
  const char* pattern = luaL_checkstring(thread, 1);
  const char* path = luaL_checkstring(thread, 2);
  Failure failure;
  {
    std::set<std::string> files, folders;
    try {
      const std::string_view text(pattern);
      const std::size_t slash = text.find_last_of("/\\");
      const std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
      std::string why;
      const std::optional<std::string> where = cleanName(
          slash == std::string_view::npos ? std::string_view() : text.substr(0, slash), why);
      const GameFolder& folder = folderOf(thread);
      for (const GameFolder::Root& root : folder.roots(where ? path : "")) {
        const fs::path inside = where->empty() ? root.folder : root.folder / pathFromUtf8(*where);
        std::error_code error;
        if (!fs::is_directory(inside, error) || !folder.contains(inside)) continue;
        for (fs::directory_iterator it(inside, error), end; !error && it != end;
             it.increment(error)) {
          const std::string name = utf8FromPath(it->path().filename());
          if (!matches(last, name)) continue;
          (it->is_directory(error) ? folders : files).insert(name);
        }
      }
    } catch (const std::exception& error) {
      failure.set("Find", error);
    }
    if (failure.text[0] == '\0') {
      pushList(thread, files);
      pushList(thread, folders);
    }
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  return 2;
}

int fileWriteMode(lua_State* thread, const char* function, std::ios::openmode mode) {
  const char* name = luaL_checkstring(thread, 1);
  std::size_t length = 0;
  const char* data = luaL_checklstring(thread, 2, &length);
  Failure failure;
  try {
    if (const std::optional<fs::path> file = dataFile(thread, function, name)) {
      makeDataFolder(thread);
      std::ofstream out(*file, std::ios::binary | mode);
      out.write(data, static_cast<std::streamsize>(length));
      out.close();
      if (!out) sayRefused(function, name, "the file could not be written");
    }
  } catch (const std::exception& error) {
    failure.set(function, error);
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  return 0;
}

int fileWrite(lua_State* thread) { return fileWriteMode(thread, "Write", std::ios::trunc); }
int fileAppend(lua_State* thread) { return fileWriteMode(thread, "Append", std::ios::app); }

int fileCreateDir(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  Failure failure;
  try {
    if (const std::optional<fs::path> folder = dataFile(thread, "CreateDir", name)) {
      std::error_code error;
      fs::create_directories(*folder, error);
      if (error) sayRefused("CreateDir", name, error.message());
    }
  } catch (const std::exception& error) {
    failure.set("CreateDir", error);
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  return 0;
}

// A file, or an empty folder; whether it was deleted.
int fileDelete(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  Failure failure;
  bool deleted = false;
  try {
    if (const std::optional<fs::path> file = dataFile(thread, "Delete", name)) {
      std::error_code error;
      deleted = fs::remove(*file, error);
    }
  } catch (const std::exception& error) {
    failure.set("Delete", error);
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  lua_pushboolean(thread, deleted);
  return 1;
}

// Seconds since 1970 of the last change; 0 for a file that is not there.
int fileTime(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  const char* path = searchPath(thread, 2);
  Failure failure;
  double seconds = 0;
  try {
    if (const std::optional<fs::path> file = findFile(thread, name, path)) {
      std::error_code error;
      const fs::file_time_type time = fs::last_write_time(*file, error);
      if (!error) {
        seconds = static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::file_clock::to_sys(time).time_since_epoch())
                                          .count());
      }
    }
  } catch (const std::exception& error) {
    failure.set("Time", error);
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  lua_pushnumber(thread, seconds);
  return 1;
}

// Bytes; -1 for a file that is not there.
int fileSize(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  const char* path = searchPath(thread, 2);
  Failure failure;
  double size = -1;
  try {
    if (const std::optional<fs::path> file = findFile(thread, name, path)) {
      std::error_code error;
      const std::uintmax_t bytes = fs::file_size(*file, error);
      if (!error) size = static_cast<double>(bytes);
    }
  } catch (const std::exception& error) {
    failure.set("Size", error);
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  lua_pushnumber(thread, size);
  return 1;
}

// ---- file.Open and the object it gives.

struct OpenFile {
  std::FILE* file;
};

std::FILE* openPath(const fs::path& file, const char* mode) {
#ifdef _WIN32
  std::wstring wide(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(file.c_str(), wide.c_str());
#else
  return std::fopen(file.c_str(), mode);
#endif
}

std::FILE* checkOpen(lua_State* thread) {
  auto* open = static_cast<OpenFile*>(luaL_checkudata(thread, 1, kFileType));
  if (open->file == nullptr) luaL_error(thread, "the file is closed");
  return open->file;
}

int fileOpen(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  const char* mode = luaL_checkstring(thread, 2);
  const char* path = searchPath(thread, 3);
  const std::string_view text(mode);
  const bool reading = text == "r" || text == "rb";
  if (!reading && text != "w" && text != "wb" && text != "a" && text != "ab") {
    return luaL_argerror(thread, 2, "one of r, rb, w, wb, a, ab expected");
  }
  auto* open = static_cast<OpenFile*>(lua_newuserdata(thread, sizeof(OpenFile)));
  open->file = nullptr;
  luaL_getmetatable(thread, kFileType);
  lua_setmetatable(thread, -2);
  Failure failure;
  try {
    std::string binary(text.substr(0, 1));
    binary += 'b';
    if (reading) {
      const std::optional<fs::path> file = findFile(thread, name, path);
      std::error_code error;
      if (file && fs::is_regular_file(*file, error)) open->file = openPath(*file, binary.c_str());
    } else if (std::string_view(path) == "DATA" || std::string_view(path) == "data") {
      // Files are written only in DATA: elsewhere there is no file to give.
      if (const std::optional<fs::path> file = dataFile(thread, "Open", name)) {
        makeDataFolder(thread);
        open->file = openPath(*file, binary.c_str());
      }
    }
  } catch (const std::exception& error) {
    failure.set("Open", error);
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  if (open->file == nullptr) lua_pushnil(thread);
  return 1;
}

// f:Read(count): count bytes, or the rest of the file without a count;
// nil when nothing is left.
int objectRead(lua_State* thread) {
  std::FILE* file = checkOpen(thread);
  luaL_Buffer buffer;
  luaL_buffinit(thread, &buffer);
  const bool all = lua_isnoneornil(thread, 2);
  const lua_Integer count = all ? 0 : luaL_checkinteger(thread, 2);
  luaL_argcheck(thread, count >= 0, 2, "a count of 0 or more expected");
  auto left = all ? ~std::size_t{0} : static_cast<std::size_t>(count);
  std::size_t total = 0;
  while (left > 0) {
    char* room = luaL_prepbuffer(&buffer);
    const std::size_t got = std::fread(room, 1, std::min<std::size_t>(left, LUAL_BUFFERSIZE), file);
    luaL_addsize(&buffer, got);
    total += got;
    left -= got;
    if (got == 0) break;
  }
  luaL_pushresult(&buffer);
  if (total == 0) {
    lua_pop(thread, 1);
    lua_pushnil(thread);
  }
  return 1;
}

// f:ReadLine(): the next line with its line break; nil at the end.
int objectReadLine(lua_State* thread) {
  std::FILE* file = checkOpen(thread);
  luaL_Buffer buffer;
  luaL_buffinit(thread, &buffer);
  bool any = false;
  for (int c; (c = std::fgetc(file)) != EOF;) {
    any = true;
    luaL_addchar(&buffer, static_cast<char>(c));
    if (c == '\n') break;
  }
  luaL_pushresult(&buffer);
  if (!any) {
    lua_pop(thread, 1);
    lua_pushnil(thread);
  }
  return 1;
}

int objectWrite(lua_State* thread) {
  std::FILE* file = checkOpen(thread);
  std::size_t length = 0;
  const char* data = luaL_checklstring(thread, 2, &length);
  if (std::fwrite(data, 1, length, file) != length)
    return luaL_error(thread, "cannot write the file");
  return 0;
}

int objectSize(lua_State* thread) {
  std::FILE* file = checkOpen(thread);
  const long at = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fseek(file, at, SEEK_SET);
  lua_pushnumber(thread, static_cast<lua_Number>(size));
  return 1;
}

int objectTell(lua_State* thread) {
  lua_pushnumber(thread, static_cast<lua_Number>(std::ftell(checkOpen(thread))));
  return 1;
}

int objectSeek(lua_State* thread) {
  std::FILE* file = checkOpen(thread);
  const lua_Integer position = luaL_checkinteger(thread, 2);
  luaL_argcheck(thread, position >= 0, 2, "a position of 0 or more expected");
  std::fseek(file, static_cast<long>(position), SEEK_SET);
  return 0;
}

int objectSkip(lua_State* thread) {
  std::FILE* file = checkOpen(thread);
  std::fseek(file, static_cast<long>(luaL_checkinteger(thread, 2)), SEEK_CUR);
  lua_pushnumber(thread, static_cast<lua_Number>(std::ftell(file)));
  return 1;
}

// Whether the position is at the end (not only after a read past it).
int objectEndOfFile(lua_State* thread) {
  std::FILE* file = checkOpen(thread);
  const int c = std::fgetc(file);
  if (c != EOF) std::ungetc(c, file);
  lua_pushboolean(thread, c == EOF);
  return 1;
}

int objectFlush(lua_State* thread) {
  std::fflush(checkOpen(thread));
  return 0;
}

int objectClose(lua_State* thread) {
  auto* open = static_cast<OpenFile*>(luaL_checkudata(thread, 1, kFileType));
  if (open->file != nullptr) std::fclose(open->file);
  open->file = nullptr;
  return 0;
}

}  // namespace

void openFileLibrary(lua_State* thread, const GameFolder& folder) {
  luaL_newmetatable(thread, kFileType);
  const luaL_Reg methods[] = {{"Read", objectRead},   {"ReadLine", objectReadLine},
                              {"Write", objectWrite}, {"Size", objectSize},
                              {"Tell", objectTell},   {"Seek", objectSeek},
                              {"Skip", objectSkip},   {"EndOfFile", objectEndOfFile},
                              {"Flush", objectFlush}, {"Close", objectClose},
                              {nullptr, nullptr}};
  lua_newtable(thread);
  luaL_register(thread, nullptr, methods);
  lua_setfield(thread, -2, "__index");
  lua_pushcfunction(thread, objectClose);
  lua_setfield(thread, -2, "__gc");
  lua_pop(thread, 1);

  const luaL_Reg functions[] = {{"Read", fileRead},     {"Exists", fileExists},
                                {"IsDir", fileIsDir},   {"Find", fileFind},
                                {"Open", fileOpen},     {"Write", fileWrite},
                                {"Append", fileAppend}, {"CreateDir", fileCreateDir},
                                {"Delete", fileDelete}, {"Time", fileTime},
                                {"Size", fileSize}};
  lua_createtable(thread, 0, static_cast<int>(std::size(functions)));
  for (const luaL_Reg& function : functions) {
    lua_pushlightuserdata(thread, const_cast<GameFolder*>(&folder));
    lua_pushcclosure(thread, function.func, 1);
    lua_setfield(thread, -2, function.name);
  }
  lua_setglobal(thread, "file");
}
