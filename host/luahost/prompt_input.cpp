// The prompt's lines: from the line editor where there is one, the console
// itself on Windows, or standard input line by line.
#include "prompt_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "terminal.h"

bool inputIsTerminal() {
#ifdef _WIN32
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#else
  return isatty(0) != 0;
#endif
}

LineSource lineSource() {
  LineSource source;
  if (!inputIsTerminal()) return source;
#if defined(_WIN32)
  // The console's own editing and history come with reading it in its
  // line mode, in UTF-16.
  source.console = true;
#elif defined(__linux__)
  if (void* editor = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL)) {
    using Readline = char* (*)(const char*);
    using AddHistory = int (*)(const char*);
    source.readline = reinterpret_cast<Readline>(dlsym(editor, "readline"));
    source.addHistory = reinterpret_cast<AddHistory>(dlsym(editor, "add_history"));
    if (source.readline == nullptr || source.addHistory == nullptr) source = LineSource();
  }
#endif
  return source;
}

namespace {

#ifdef _WIN32
// One line of the console, pushed as UTF-8 without its line end; false at
// end of input (Ctrl-Z at the start of the line).
bool pushConsoleLine(lua_State* thread) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  luaL_Buffer wide;
  luaL_buffinit(thread, &wide);
  bool any = false;
  for (;;) {
    wchar_t units[256];
    DWORD count = 0;
    if (!ReadConsoleW(input, units, 256, &count, nullptr) || count == 0) break;
    any = true;
    luaL_addlstring(&wide, reinterpret_cast<const char*>(units), count * sizeof(wchar_t));
    if (units[count - 1] == L'\n') break;
  }
  luaL_pushresult(&wide);
  std::size_t bytes = 0;
  const auto* text = reinterpret_cast<const wchar_t*>(lua_tolstring(thread, -1, &bytes));
  int length = static_cast<int>(bytes / sizeof(wchar_t));
  while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r')) --length;
  if (!any || (length > 0 && text[0] == 0x1A)) {
    lua_pop(thread, 1);
    return false;
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  auto* utf8 = static_cast<char*>(lua_newuserdata(thread, static_cast<std::size_t>(size) + 1));
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8, size, nullptr, nullptr);
  lua_pushlstring(thread, utf8, static_cast<std::size_t>(size));
  lua_replace(thread, -3);
  lua_pop(thread, 1);
  return true;
}
#endif

// One line of standard input, pushed without its line end; false at end of
// input.
bool pushInputLine(lua_State* thread) {
  luaL_Buffer line;
  luaL_buffinit(thread, &line);
  bool any = false;
  char part[512];
  while (std::fgets(part, sizeof part, stdin) != nullptr) {
    any = true;
    std::size_t length = std::strlen(part);
    const bool ended = length > 0 && part[length - 1] == '\n';
    if (ended) --length;
    luaL_addlstring(&line, part, length);
    if (ended) break;
  }
  luaL_pushresult(&line);
  if (!any) lua_pop(thread, 1);
  return any;
}

}  // namespace

bool pushLine(lua_State* thread, const LineSource& source, const char* prompt,
              void (*flushOutput)()) {
  flushOutput();
  if (source.readline != nullptr) {
    char* line = source.readline(prompt);
    if (line == nullptr) return false;
    if (line[0] != '\0') source.addHistory(line);
    lua_pushstring(thread, line);
    std::free(line);
    return true;
  }
  writeText(stdout, prompt, std::strlen(prompt));
  flushOutput();
#ifdef _WIN32
  if (source.console) return pushConsoleLine(thread);
#endif
  return pushInputLine(thread);
}
