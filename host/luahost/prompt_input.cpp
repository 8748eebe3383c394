// The prompt's lines: from the line editor where there is one, the console
// itself on Windows, or standard input line by line.
#include "prompt_input.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif
#if defined(__linux__)
#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <termios.h>

#include <csignal>
#include <cwchar>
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

#if defined(__linux__)
namespace {

// What is typed while the terminal is in its line mode (a chunk running,
// luahost starting, the prompt being drawn) waits there a line at a time,
// and a Ctrl-D at the start of a line is a mark, not a key: switching to
// single keys, the editor's mode, would make the mark a NUL byte, which the
// editor ignores. So the editor keeps the line mode (see prepareLine) and
// takes its keys from readKey: the lines waiting, one at a time as it needs
// them (the rest stay for a chunk that reads standard input), then, once
// none waits, single keys.

constexpr int kInputEnded = -1;
constexpr unsigned char kCtrlD = 0x04;

// A line taken from the terminal and not yet handed to the editor.
char waiting[4096];  // the line mode's own limit
std::size_t waitingAt = 0;
std::size_t waitingEnd = 0;
// The terminal opened a second time, not blocking: a read there that finds
// no whole line returns at once. Standard input itself stays as it is, since
// the shell and its other jobs share it. -1 where it could not be opened.
int lineReader = -1;

int (*parseAndBind)(const char* line) = nullptr;
// The character set the editor reads keys and writes lines in (LC_CTYPE's);
// null for the process's own.
locale_t editorLocale = nullptr;

// The signals that end or stop luahost at the prompt are held from the
// moment the echo is off until the editor has taken them over (it puts the
// terminal back before it lets them through): the mask from before.
sigset_t signalsBefore;
bool signalsHeld = false;

void letSignalsThrough() {
  if (!signalsHeld) return;
  signalsHeld = false;
  sigprocmask(SIG_SETMASK, &signalsBefore, nullptr);
}

// Before each line, the prompt not yet drawn: the editor's mode keeps the
// line mode, which readKey leaves once no line waits; and no echo, so that
// keys typed while the prompt is drawn are drawn once, by the editor.
int prepareLine() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGQUIT);
  sigaddset(&held, SIGTSTP);
  sigaddset(&held, SIGHUP);
  sigaddset(&held, SIGTERM);
  signalsHeld = sigprocmask(SIG_BLOCK, &held, &signalsBefore) == 0;
  termios mode{};
  if (tcgetattr(0, &mode) == 0 && (mode.c_lflag & ECHO) != 0) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(0, TCSANOW, &mode);
  }
  return parseAndBind("setty -d +icanon");
}

// The next byte typed, or kInputEnded.
int nextByte() {
  for (;;) {
    if (waitingAt < waitingEnd) return static_cast<unsigned char>(waiting[waitingAt++]);
    termios mode{};
    if (tcgetattr(0, &mode) != 0) return kInputEnded;
    if ((mode.c_lflag & ICANON) != 0) {
      if (mode.c_cc[VEOF] != _POSIX_VDISABLE || (mode.c_lflag & ECHO) != 0) {
        // Ctrl-D a key from here on: one typed after the look below is no
        // mark for the switch to single keys to turn into a NUL.
        mode.c_cc[VEOF] = _POSIX_VDISABLE;
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        if (tcsetattr(0, TCSANOW, &mode) != 0) return kInputEnded;
      }
      errno = EAGAIN;
      const ssize_t count = lineReader >= 0 ? read(lineReader, waiting, sizeof waiting) : -1;
      if (count > 0) {
        waitingAt = 0;
        waitingEnd = static_cast<std::size_t>(count);
        continue;
      }
      if (count == 0) return kCtrlD;  // the mark of a Ctrl-D typed at the start of a line
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return kInputEnded;
      mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | IEXTEN);
      mode.c_cc[VMIN] = 1;
      mode.c_cc[VTIME] = 0;
      if (tcsetattr(0, TCSANOW, &mode) != 0) return kInputEnded;
    }
    unsigned char byte = 0;
    const ssize_t count = read(0, &byte, 1);
    if (count == 1) return byte;
    // Interrupted by a resize, or by a stop after which the editor has set
    // its mode again: the line mode, maybe, with lines waiting.
    if (count < 0 && errno == EINTR) continue;
    return kInputEnded;
  }
}

// The editor's reader: one character (as a wide character) per call.
int readKey(std::FILE*) {
  letSignalsThrough();
  char bytes[MB_LEN_MAX];
  std::size_t count = 0;
  for (;;) {
    const int byte = nextByte();
    if (byte == kInputEnded) return kInputEnded;
    bytes[count++] = static_cast<char>(byte);
    std::mbstate_t state{};
    wchar_t character = 0;
    const std::size_t used = std::mbrtowc(&character, bytes, count, &state);
    if (used <= count) return static_cast<int>(character);
    if (used == static_cast<std::size_t>(-2) && count < sizeof bytes) continue;
    // Not a character of this set: dropped, as the editor's own reader does,
    // but for a last byte that may start the next.
    const bool again = count > 1;
    bytes[0] = bytes[count - 1];
    count = again ? 1 : 0;
  }
}

// LC_CTYPE as the environment has it; where that is the plain "C" (ASCII,
// whose other bytes the editor drops), UTF-8. luahost itself stays in "C".
locale_t environmentCharacters() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale != nullptr && std::strcmp(nl_langinfo_l(CODESET, locale), "ANSI_X3.4-1968") == 0) {
    freelocale(locale);
    locale = nullptr;
  }
  return locale != nullptr ? locale : newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
}

}  // namespace
#endif

LineSource lineSource() {
  LineSource source;
  if (!inputIsTerminal()) return source;
#if defined(_WIN32)
  // The console's own editing and history come with reading it in its
  // line mode, in UTF-16.
  source.console = true;
#elif defined(__linux__)
  // The editor edits where both ends are a terminal that echoes; elsewhere
  // the prompt reads plain lines.
  termios mode{};
  if (isatty(1) == 0 || tcgetattr(0, &mode) != 0 || (mode.c_lflag & ECHO) == 0) return source;
  void* const editor = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
  if (editor == nullptr) return source;
  using Readline = char* (*)(const char*);
  using AddHistory = int (*)(const char*);
  using ParseAndBind = int (*)(const char*);
  source.readline = reinterpret_cast<Readline>(dlsym(editor, "readline"));
  source.addHistory = reinterpret_cast<AddHistory>(dlsym(editor, "add_history"));
  parseAndBind = reinterpret_cast<ParseAndBind>(dlsym(editor, "rl_parse_and_bind"));
  auto* const readerHook = static_cast<int (**)(std::FILE*)>(dlsym(editor, "rl_getc_function"));
  auto* const lineHook = static_cast<int (**)()>(dlsym(editor, "rl_pre_input_hook"));
  if (source.readline == nullptr || source.addHistory == nullptr || parseAndBind == nullptr ||
      readerHook == nullptr || lineHook == nullptr) {
    return LineSource();
  }
  // Read once, when the editor starts, on the first line.
  *readerHook = readKey;
  *lineHook = prepareLine;
  if (lineReader < 0) {
    lineReader = open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (editorLocale == nullptr) editorLocale = environmentCharacters();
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
#if defined(__linux__)
    const locale_t previous = editorLocale != nullptr ? uselocale(editorLocale) : nullptr;
#endif
    char* line = source.readline(prompt);
    if (line != nullptr && line[0] != '\0') source.addHistory(line);
#if defined(__linux__)
    letSignalsThrough();
    if (previous != nullptr) uselocale(previous);
#endif
    if (line == nullptr) return false;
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
