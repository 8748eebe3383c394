#include "terminal.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#else
#include <unistd.h>
#endif

namespace {

bool colourRefused() {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && noColour[0] != '\0') return true;
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") == 0;
}

#ifdef _WIN32
// The C runtime hands a console each byte of a text on its own, converted
// alone, which spoils every character of more than one byte: on a console
// the text goes as UTF-16, converted whole.

// A standard stream: its console, if it is one, and the start of a character
// its last write ended inside of.
struct ConsoleStream {
  bool checked = false;
  HANDLE console = nullptr;  // nullptr: a file, a pipe, no handle
  char held[4] = {};
  std::size_t heldSize = 0;
};

// Standard output's and standard error's; the timeout's thread writes too.
ConsoleStream consoleStreams[2];
SRWLOCK consoleLock = SRWLOCK_INIT;
bool finishRegistered = false;

class ConsoleLock {
 public:
  ConsoleLock() { AcquireSRWLockExclusive(&consoleLock); }
  ~ConsoleLock() { ReleaseSRWLockExclusive(&consoleLock); }
  ConsoleLock(const ConsoleLock&) = delete;
  ConsoleLock& operator=(const ConsoleLock&) = delete;
};

// Under the lock: stream's console state, or nullptr when it is no console.
ConsoleStream* consoleOf(std::FILE* stream) {
  ConsoleStream* state = stream == stdout   ? &consoleStreams[0]
                         : stream == stderr ? &consoleStreams[1]
                                            : nullptr;
  if (state == nullptr) return nullptr;
  if (!state->checked) {
    state->checked = true;
    // A program started without standard handles has no descriptor there.
    const int descriptor = _fileno(stream);
    const auto handle = descriptor >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(descriptor))
                                        : INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) state->console = handle;
  }
  return state->console != nullptr ? state : nullptr;
}

bool isConsoleStream(std::FILE* stream) {
  const ConsoleLock lock;
  return consoleOf(stream) != nullptr;
}

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The bytes of the character lead starts; 1 for a byte that starts none.
std::size_t characterLength(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 1;
}

// Where the character text ends inside of starts; size when none is cut.
std::size_t cutCharacterStart(const char* text, std::size_t size) {
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    if (!isContinuation(text[size - back])) {
      return characterLength(text[size - back]) > back ? size - back : size;
    }
  }
  return size;
}

// Writes text as UTF-16; the bytes it wrote. Long texts go in pieces that
// end between characters (older consoles refuse very long writes).
std::size_t writeWide(HANDLE console, const char* text, std::size_t size) {
  constexpr std::size_t kPiece = 4096;
  wchar_t wide[kPiece];
  std::size_t done = 0;
  while (done < size) {
    std::size_t piece = size - done;
    if (piece > kPiece) {
      piece = kPiece;
      for (int back = 0; back < 3 && isContinuation(text[done + piece]); ++back) --piece;
    }
    // Never more units than bytes; a byte no character holds gives U+FFFD.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text + done, static_cast<int>(piece), wide,
                                          static_cast<int>(kPiece));
    if (units <= 0) return done;
    for (int written = 0; written < units;) {
      DWORD count = 0;
      if (!WriteConsoleW(console, wide + written, static_cast<DWORD>(units - written), &count,
                         nullptr) ||
          count == 0) {
        return done;
      }
      written += static_cast<int>(count);
    }
    done += piece;
  }
  return done;
}

// A character still cut short at exit shows as what it is: none.
void writeHeldAtExit() {
  const ConsoleLock lock;
  for (ConsoleStream& state : consoleStreams) {
    if (state.heldSize > 0) writeWide(state.console, state.held, state.heldSize);
    state.heldSize = 0;
  }
}

// Under the lock: text to stream's console. What the console refuses goes
// through the C runtime, which then fails or shows it as it can.
bool writeToConsole(std::FILE* stream, ConsoleStream& state, const char* text, std::size_t size) {
  std::fflush(stream);
  std::size_t used = 0;
  if (state.heldSize > 0) {
    const std::size_t length = characterLength(state.held[0]);
    while (state.heldSize < length && used < size && isContinuation(text[used])) {
      state.held[state.heldSize++] = text[used++];
    }
    if (state.heldSize < length && used == size) return true;
    const std::size_t held = state.heldSize;
    state.heldSize = 0;
    const std::size_t written = writeWide(state.console, state.held, held);
    if (written < held &&
        std::fwrite(state.held + written, 1, held - written, stream) != held - written) {
      return false;
    }
  }
  const std::size_t end = used + cutCharacterStart(text + used, size - used);
  const std::size_t written = used + writeWide(state.console, text + used, end - used);
  if (written < end && std::fwrite(text + written, 1, end - written, stream) != end - written) {
    return false;
  }
  if (end < size) {
    std::memcpy(state.held, text + end, size - end);
    state.heldSize = size - end;
    if (!finishRegistered) {
      finishRegistered = true;
      std::atexit(writeHeldAtExit);
    }
  }
  return true;
}

// The stream of the file object at index, which must be an open one.
std::FILE* fileStream(lua_State* thread, int index) {
  auto* file = static_cast<std::FILE**>(luaL_checkudata(thread, index, LUA_FILEHANDLE));
  std::FILE* stream = *file;
  if (stream == nullptr) luaL_error(thread, "attempt to use a closed file");
  return stream;
}

// Writes the values from index first on to stream, as the engine's write
// does (strings and numbers, its results), but to a console as one text.
int writeValues(lua_State* thread, std::FILE* stream, int first) {
  const int top = lua_gettop(thread);
  for (int i = first; i <= top; ++i) {
    const int type = lua_type(thread, i);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) luaL_typerror(thread, i, "string");
  }
  bool written = true;
  std::size_t size = 0;
  if (isConsoleStream(stream)) {
    lua_concat(thread, top - first + 1);
    const char* text = lua_tolstring(thread, -1, &size);
    written = writeText(stream, text, size);
  } else {
    for (int i = first; i <= top; ++i) {
      const char* text = lua_tolstring(thread, i, &size);
      written = written && std::fwrite(text, 1, size, stream) == size;
    }
  }
  return luaL_fileresult(thread, written, nullptr);
}

// file:write(...)
int writeFile(lua_State* thread) { return writeValues(thread, fileStream(thread, 1), 2); }

// io.write(...): to io.output(), the original of which is the upvalue.
int writeOutput(lua_State* thread) {
  lua_pushvalue(thread, lua_upvalueindex(1));
  lua_call(thread, 0, 1);
  auto* file = static_cast<std::FILE**>(lua_touserdata(thread, -1));
  std::FILE* stream = file != nullptr ? *file : nullptr;
  if (stream == nullptr) luaL_error(thread, "standard file is closed");
  lua_pop(thread, 1);
  return writeValues(thread, stream, 1);
}

// print(...): the values by the global tostring, a tab between them, the
// line written at once.
int printLine(lua_State* thread) {
  const int count = lua_gettop(thread);
  lua_getglobal(thread, "tostring");
  luaL_Buffer line;
  luaL_buffinit(thread, &line);
  for (int i = 1; i <= count; ++i) {
    if (i > 1) luaL_addchar(&line, '\t');
    lua_pushvalue(thread, count + 1);
    lua_pushvalue(thread, i);
    lua_call(thread, 1, 1);
    if (lua_tostring(thread, -1) == nullptr) {
      luaL_error(thread, "'tostring' must return a string to 'print'");
    }
    luaL_addvalue(&line);
  }
  luaL_addchar(&line, '\n');
  luaL_pushresult(&line);
  std::size_t size = 0;
  const char* text = lua_tolstring(thread, -1, &size);
  writeText(stdout, text, size);
  return 0;
}
#endif

}  // namespace

bool outputTakesColour() {
  if (colourRefused()) return false;
#ifdef _WIN32
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) return false;
  // Consoles before Windows 10 refuse the flag: they get plain text.
  return SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
  return isatty(fileno(stdout)) == 1;
#endif
}

bool writeText(std::FILE* stream, const char* text, std::size_t size) {
#ifdef _WIN32
  const ConsoleLock lock;
  if (ConsoleStream* state = consoleOf(stream)) return writeToConsole(stream, *state, text, size);
#endif
  return std::fwrite(text, 1, size, stream) == size;
}

void printText(std::FILE* stream, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
#ifdef _WIN32
  if (isConsoleStream(stream)) {
    char small[1024];
    std::va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(small, sizeof small, format, args);
    if (size >= 0 && static_cast<std::size_t>(size) < sizeof small) {
      writeText(stream, small, static_cast<std::size_t>(size));
    } else if (char* large = size > 0 ? static_cast<char*>(std::malloc(size + 1u)) : nullptr) {
      std::vsnprintf(large, size + 1u, format, again);
      writeText(stream, large, static_cast<std::size_t>(size));
      std::free(large);
    } else {
      std::vfprintf(stream, format, again);
    }
    va_end(again);
    va_end(args);
    return;
  }
#endif
  std::vfprintf(stream, format, args);
  va_end(args);
}

void writeWholeToConsole(lua_State* thread) {
#ifdef _WIN32
  if (!isConsoleStream(stdout) && !isConsoleStream(stderr)) return;
  lua_pushcfunction(thread, printLine);
  lua_setglobal(thread, "print");
  lua_getglobal(thread, "io");
  lua_getfield(thread, -1, "output");
  lua_pushcclosure(thread, writeOutput, 1);
  lua_setfield(thread, -2, "write");
  luaL_getmetatable(thread, LUA_FILEHANDLE);
  lua_getfield(thread, -1, "__index");
  lua_pushcfunction(thread, writeFile);
  lua_setfield(thread, -2, "write");
  lua_pop(thread, 3);
#else
  static_cast<void>(thread);
#endif
}
