#include "file_library.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>

#include "lua_base.h"
#include "terminal.h"
#include "utf8_path.h"

namespace fs = std::filesystem;

namespace {

// The game's name of the type, under which its metatable is registered.
constexpr char kFileType[] = "File";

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

// Whether it was renamed: both names in data/, and none replaced (a file
// there already stays, on every system).
int fileRename(lua_State* thread) {
  const char* from = luaL_checkstring(thread, 1);
  const char* to = luaL_checkstring(thread, 2);
  Failure failure;
  bool renamed = false;
  try {
    const std::optional<fs::path> source = dataFile(thread, "Rename", from);
    const std::optional<fs::path> target = source ? dataFile(thread, "Rename", to) : std::nullopt;
    std::error_code error;
    if (target && fs::exists(*source, error) && !fs::exists(*target, error) && !error) {
      fs::rename(*source, *target, error);
      renamed = !error;
    }
  } catch (const std::exception& error) {
    failure.set("Rename", error);
  }
  if (failure.text[0] != '\0') return failure.raise(thread);
  lua_pushboolean(thread, renamed);
  return 1;
}

// ---- file.Open and the File it gives.

// A File's block: the typed value's header first, whose type byte TypeID
// reads, then the stream (null once closed).
struct OpenFile {
  GarrysMod::Lua::TypedValue value;
  std::FILE* file;
  bool reading;
};

std::FILE* openPath(const fs::path& file, const char* mode) {
#ifdef _WIN32
  std::wstring wide(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(file.c_str(), wide.c_str());
#else
  return std::fopen(file.c_str(), mode);
#endif
}

// Positions past 2 GB, where long has 32 bits (Windows).
std::int64_t tellOf(std::FILE* file) {
#ifdef _WIN32
  return _ftelli64(file);
#else
  return ftello(file);
#endif
}

bool seekTo(std::FILE* file, std::int64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(file, offset, whence) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), whence) == 0;
#endif
}

std::int64_t sizeOf(std::FILE* file) {
  const std::int64_t at = tellOf(file);
  seekTo(file, 0, SEEK_END);
  const std::int64_t size = tellOf(file);
  seekTo(file, at, SEEK_SET);
  return size;
}

// Every method has its name as its upvalue, for the error of a closed file.
OpenFile& checkOpen(lua_State* thread) {
  auto* open = static_cast<OpenFile*>(luaL_checkudata(thread, 1, kFileType));
  if (open->file == nullptr) {
    luaL_error(thread, "File:%s: the file is closed", lua_tostring(thread, lua_upvalueindex(1)));
  }
  return *open;
}

std::FILE* checkFile(lua_State* thread) { return checkOpen(thread).file; }

// The stream to read, or null for a file open for writing, which reads
// nothing: the C library is not asked, as reading a stream opened only to
// write is undefined there (Windows' gives bytes).
std::FILE* readable(lua_State* thread) {
  const OpenFile& open = checkOpen(thread);
  return open.reading ? open.file : nullptr;
}

void write(lua_State* thread, const OpenFile& open, const void* data, std::size_t size) {
  const char* method = lua_tostring(thread, lua_upvalueindex(1));
  if (open.reading) luaL_error(thread, "File:%s: the file is open for reading", method);
  if (std::fwrite(data, 1, size, open.file) != size) {
    luaL_error(thread, "File:%s: cannot write the file", method);
  }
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
  open->value = {nullptr, static_cast<unsigned char>(GarrysMod::Lua::TYPE_FILE)};
  open->file = nullptr;
  open->reading = reading;
  luaL_getmetatable(thread, kFileType);
  lua_setmetatable(thread, -2);
  Failure failure;
  try {
    // Always binary: a file reads the same on every system.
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
  std::FILE* file = readable(thread);
  const bool all = lua_isnoneornil(thread, 2);
  const lua_Integer count = all ? 0 : luaL_checkinteger(thread, 2);
  luaL_argcheck(thread, count >= 0, 2, "a count of 0 or more expected");
  luaL_Buffer buffer;
  luaL_buffinit(thread, &buffer);
  auto left = file == nullptr ? 0 : all ? ~std::size_t{0} : static_cast<std::size_t>(count);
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
  std::FILE* file = readable(thread);
  luaL_Buffer buffer;
  luaL_buffinit(thread, &buffer);
  bool any = false;
  for (int c; file != nullptr && (c = std::fgetc(file)) != EOF;) {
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
  const OpenFile& open = checkOpen(thread);
  std::size_t length = 0;
  const char* data = luaL_checklstring(thread, 2, &length);
  write(thread, open, data, length);
  return 0;
}

// ---- The binary reads and writes: little-endian, whatever the machine.

// The next Size bytes as a little-endian number; nothing when fewer are
// left (the position is then at the end).
template <std::size_t Size>
std::optional<std::uint64_t> readLittle(lua_State* thread) {
  std::FILE* file = readable(thread);
  unsigned char bytes[Size];
  if (file == nullptr || std::fread(bytes, 1, Size, file) != Size) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = Size; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

template <std::size_t Size>
void writeLittle(lua_State* thread, const OpenFile& open, std::uint64_t value) {
  unsigned char bytes[Size];
  for (std::size_t i = 0; i < Size; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  write(thread, open, bytes, Size);
}

// A whole number's low 32 bits, as a C cast of a number in range gives
// them (-1 is 0xFFFFFFFF); the fraction goes, NaN and the infinities are 0.
std::uint32_t low32(lua_Number number) {
  if (!std::isfinite(number)) return 0;
  double wrapped = std::fmod(std::trunc(number), 4294967296.0);
  if (wrapped < 0) wrapped += 4294967296.0;
  return static_cast<std::uint32_t>(wrapped);
}

// The number as the nearest float; past the largest float, an infinity.
float toFloat(lua_Number number) {
  if (number > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (number < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(number);
}

template <std::size_t Size, class Type>
int readNumber(lua_State* thread) {
  const std::optional<std::uint64_t> bits = readLittle<Size>(thread);
  if (!bits) {
    lua_pushnil(thread);
  } else if constexpr (std::is_floating_point_v<Type>) {
    lua_pushnumber(
        thread,
        static_cast<lua_Number>(std::bit_cast<Type>(
            static_cast<std::conditional_t<Size == 4, std::uint32_t, std::uint64_t>>(*bits))));
  } else {
    lua_pushnumber(thread, static_cast<lua_Number>(static_cast<Type>(*bits)));
  }
  return 1;
}

template <std::size_t Size>
int writeWhole(lua_State* thread) {
  const OpenFile& open = checkOpen(thread);
  writeLittle<Size>(thread, open, low32(luaL_checknumber(thread, 2)));
  return 0;
}

int objectReadBool(lua_State* thread) {
  const std::optional<std::uint64_t> byte = readLittle<1>(thread);
  if (byte) {
    lua_pushboolean(thread, *byte != 0);
  } else {
    lua_pushnil(thread);
  }
  return 1;
}

int objectWriteBool(lua_State* thread) {
  const OpenFile& open = checkOpen(thread);
  luaL_checktype(thread, 2, LUA_TBOOLEAN);
  writeLittle<1>(thread, open, lua_toboolean(thread, 2) ? 1 : 0);
  return 0;
}

int objectWriteFloat(lua_State* thread) {
  const OpenFile& open = checkOpen(thread);
  writeLittle<4>(thread, open, std::bit_cast<std::uint32_t>(toFloat(luaL_checknumber(thread, 2))));
  return 0;
}

int objectWriteDouble(lua_State* thread) {
  const OpenFile& open = checkOpen(thread);
  writeLittle<8>(thread, open, std::bit_cast<std::uint64_t>(luaL_checknumber(thread, 2)));
  return 0;
}

// A 64-bit number goes to and from Lua as its decimal text: a double holds
// only 53 bits.
int objectReadUInt64(lua_State* thread) {
  const std::optional<std::uint64_t> value = readLittle<8>(thread);
  if (value) {
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, *value).ptr;
    lua_pushlstring(thread, text, static_cast<std::size_t>(end - text));
  } else {
    lua_pushnil(thread);
  }
  return 1;
}

// Decimal text of 0 to 2^64 - 1, or a number that is a whole one in that
// range.
int objectWriteUInt64(lua_State* thread) {
  const OpenFile& open = checkOpen(thread);
  std::uint64_t value = 0;
  bool valid = false;
  if (lua_type(thread, 2) == LUA_TNUMBER) {
    const lua_Number number = lua_tonumber(thread, 2);
    valid = number >= 0 && number < 18446744073709551616.0 && std::trunc(number) == number;
    if (valid) value = static_cast<std::uint64_t>(number);
  } else {
    std::size_t length = 0;
    const char* text = luaL_checklstring(thread, 2, &length);
    const auto [end, error] = std::from_chars(text, text + length, value);
    valid = length > 0 && error == std::errc() && end == text + length;
  }
  luaL_argcheck(thread, valid, 2, "decimal text of a whole number from 0 to 2^64 - 1 expected");
  writeLittle<8>(thread, open, value);
  return 0;
}

int objectSize(lua_State* thread) {
  lua_pushnumber(thread, static_cast<lua_Number>(sizeOf(checkFile(thread))));
  return 1;
}

int objectTell(lua_State* thread) {
  lua_pushnumber(thread, static_cast<lua_Number>(tellOf(checkFile(thread))));
  return 1;
}

int objectSeek(lua_State* thread) {
  std::FILE* file = checkFile(thread);
  const lua_Integer position = luaL_checkinteger(thread, 2);
  luaL_argcheck(thread, position >= 0, 2, "a position of 0 or more expected");
  seekTo(file, position, SEEK_SET);
  return 0;
}

// f:Skip(count): moves on by count bytes (back when negative); the new
// position.
int objectSkip(lua_State* thread) {
  std::FILE* file = checkFile(thread);
  seekTo(file, luaL_checkinteger(thread, 2), SEEK_CUR);
  lua_pushnumber(thread, static_cast<lua_Number>(tellOf(file)));
  return 1;
}

// Whether the position is at the end (not only after a read past it).
int objectEndOfFile(lua_State* thread) {
  const OpenFile& open = checkOpen(thread);
  bool end = true;
  if (open.reading) {
    const int c = std::fgetc(open.file);
    if (c != EOF) std::ungetc(c, open.file);
    end = c == EOF;
  } else {
    end = tellOf(open.file) >= sizeOf(open.file);
  }
  lua_pushboolean(thread, end);
  return 1;
}

int objectFlush(lua_State* thread) {
  std::fflush(checkFile(thread));
  return 0;
}

// Closing a closed file does nothing; any other use of it is an error.
int objectClose(lua_State* thread) {
  auto* open = static_cast<OpenFile*>(luaL_checkudata(thread, 1, kFileType));
  if (open->file != nullptr) std::fclose(open->file);
  open->file = nullptr;
  return 0;
}

// FindMetaTable("File") with the methods in it, as the game has them,
// made through the state's interface (bound to the main thread while the
// world opens), which gives the game's name the game's id, TYPE_FILE.
void makeFileType(lua_State* thread) {
  static_cast<LuaBase*>(thread->luabase)->CreateMetaTable(kFileType);
  const luaL_Reg methods[] = {{"Read", objectRead},
                              {"ReadLine", objectReadLine},
                              {"ReadByte", readNumber<1, std::uint8_t>},
                              {"ReadBool", objectReadBool},
                              {"ReadShort", readNumber<2, std::int16_t>},
                              {"ReadUShort", readNumber<2, std::uint16_t>},
                              {"ReadLong", readNumber<4, std::int32_t>},
                              {"ReadULong", readNumber<4, std::uint32_t>},
                              {"ReadFloat", readNumber<4, float>},
                              {"ReadDouble", readNumber<8, double>},
                              {"ReadUInt64", objectReadUInt64},
                              {"Write", objectWrite},
                              {"WriteByte", writeWhole<1>},
                              {"WriteBool", objectWriteBool},
                              {"WriteShort", writeWhole<2>},
                              {"WriteUShort", writeWhole<2>},
                              {"WriteLong", writeWhole<4>},
                              {"WriteULong", writeWhole<4>},
                              {"WriteFloat", objectWriteFloat},
                              {"WriteDouble", objectWriteDouble},
                              {"WriteUInt64", objectWriteUInt64},
                              {"Size", objectSize},
                              {"Tell", objectTell},
                              {"Seek", objectSeek},
                              {"Skip", objectSkip},
                              {"EndOfFile", objectEndOfFile},
                              {"Flush", objectFlush},
                              {"Close", objectClose}};
  for (const luaL_Reg& method : methods) {
    lua_pushstring(thread, method.name);
    lua_pushcclosure(thread, method.func, 1);
    lua_setfield(thread, -2, method.name);
  }
  lua_pushvalue(thread, -1);
  lua_setfield(thread, -2, "__index");
  lua_pushcfunction(thread, objectClose);
  lua_setfield(thread, -2, "__gc");
  lua_pop(thread, 1);
}

}  // namespace

void openFileLibrary(lua_State* thread, const GameFolder& folder) {
  makeFileType(thread);
  const luaL_Reg functions[] = {
      {"Read", fileRead},     {"Exists", fileExists},       {"IsDir", fileIsDir},
      {"Find", fileFind},     {"Open", fileOpen},           {"Write", fileWrite},
      {"Append", fileAppend}, {"CreateDir", fileCreateDir}, {"Delete", fileDelete},
      {"Rename", fileRename}, {"Time", fileTime},           {"Size", fileSize}};
  lua_createtable(thread, 0, static_cast<int>(std::size(functions)));
  for (const luaL_Reg& function : functions) {
    lua_pushlightuserdata(thread, const_cast<GameFolder*>(&folder));
    lua_pushcclosure(thread, function.func, 1);
    lua_setfield(thread, -2, function.name);
  }
  lua_setglobal(thread, "file");
}
