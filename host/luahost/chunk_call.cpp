// Chunks in protected mode with a traceback, Ctrl-C able to stop them, and
// standard output's failures kept for the exit status.
#include "chunk_call.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "error_text.h"
#include "terminal.h"

namespace {

// errno of the first flush of standard output that failed; 0 for none.
int outputError = 0;

// Everything below runs inside the engine's protected calls: no C++ object
// with a destructor lives in these frames, so an error the engine raises
// (out of memory) passes none.

// Interrupting a running chunk: the signal (or, on Windows, the console's
// handler thread) sets a hook that raises an error at the next instruction
// the engine interprets, as the engine's own runner does.
std::atomic<lua_State*> interruptible{nullptr};

void stopAtHook(lua_State* thread, lua_Debug*) {
  lua_sethook(thread, nullptr, 0, 0);
  luaL_error(thread, "interrupted!");
}

void interrupt() {
  if (lua_State* thread = interruptible.exchange(nullptr)) {
    lua_sethook(thread, stopAtHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
  }
}

#ifdef _WIN32
// A second Ctrl-C, before the chunk stopped, ends the program as usual.
BOOL WINAPI onConsoleInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (interruptible.load() == nullptr) return FALSE;
  interrupt();
  return TRUE;
}
#else
// A second Ctrl-C, before the chunk stopped, ends the program as usual.
void onInterrupt(int) {
  std::signal(SIGINT, SIG_DFL);
  interrupt();
}
#endif

void armInterrupt(lua_State* thread) {
  interruptible.store(thread);
#ifdef _WIN32
  SetConsoleCtrlHandler(onConsoleInterrupt, TRUE);
#else
  std::signal(SIGINT, onInterrupt);
#endif
}

void disarmInterrupt(lua_State* thread) {
#ifdef _WIN32
  SetConsoleCtrlHandler(onConsoleInterrupt, FALSE);
#else
  std::signal(SIGINT, SIG_DFL);
#endif
  interruptible.store(nullptr);
  // A Ctrl-C that came as the chunk ended must not stop the next one.
  if (lua_gethook(thread) == stopAtHook) lua_sethook(thread, nullptr, 0, 0);
}

}  // namespace

void flushOutput() {
  if (std::fflush(stdout) != 0 && outputError == 0) outputError = errno;
}

void checkStandardOutput() {
  flushOutput();
  if (outputError == 0 && std::ferror(stdout) == 0) return;
  printText(stderr, "luahost: cannot write standard output%s%s\n", outputError != 0 ? ": " : "",
            outputError != 0 ? std::strerror(outputError) : "");
  std::_Exit(1);
}

int report(lua_State* thread, int status, bool atPrompt) {
  if (status == 0) return 0;
  const int top = lua_gettop(thread);
  flushOutput();
  printText(stderr, "%s%s\n", atPrompt ? "" : "luahost: ", errorText(thread, top));
  std::fflush(stderr);
  lua_settop(thread, top - 1);
  return status;
}

int call(lua_State* thread, int nargs, int nresults) {
  const int base = lua_gettop(thread) - nargs;
  lua_pushcfunction(thread, errorWithTraceback);
  lua_insert(thread, base);
  armInterrupt(thread);
  const int status = lua_pcall(thread, nargs, nresults, base);
  disarmInterrupt(thread);
  lua_remove(thread, base);
  return status;
}
