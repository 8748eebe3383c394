// The prompt's read-evaluate-print loop; its lines come from prompt_input.
#include "prompt.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "chunk_call.h"
#include "error_text.h"
#include "prompt_input.h"
#include "terminal.h"

namespace {

// Everything here runs inside the engine's protected calls: no C++ object
// with a destructor lives in these frames.

// A syntax error that more lines could mend: the chunk ended too early.
bool incomplete(lua_State* thread, int status) {
  if (status != LUA_ERRSYNTAX) return false;
  std::size_t length = 0;
  const char* message = lua_tolstring(thread, -1, &length);
  constexpr char kAtEnd[] = "'<eof>'";
  constexpr std::size_t kAtEndLength = sizeof kAtEnd - 1;
  return length >= kAtEndLength &&
         std::memcmp(message + length - kAtEndLength, kAtEnd, kAtEndLength) == 0;
}

constexpr int kEndOfInput = -1;

// Hands back its arguments. An expression typed at the prompt is passed
// through it rather than returned, so that a call in it is not a tail call
// and keeps the prompt's line in its messages and traceback. It reaches the
// chunk as its vararg: an expression that reads the chunk's own (...), which
// at the prompt are none, is returned as it is instead.
int passValues(lua_State* thread) { return lua_gettop(thread); }

// Runs the chunk below its arguments and prints its values with the global
// print, both inside the protected call that Ctrl-C can stop. An error in
// print is handed back as the one value, for the prompt to say what failed.
int runAndPrint(lua_State* thread) {
  lua_call(thread, lua_gettop(thread) - 1, LUA_MULTRET);
  const int values = lua_gettop(thread);
  if (values == 0) return 0;
  lua_getglobal(thread, "print");
  lua_insert(thread, 1);
  if (lua_pcall(thread, values, 0, 0) == 0) return 0;
  lua_pushfstring(thread, "error calling 'print' (%s)", errorText(thread, -1));
  return 1;
}

// Reads a chunk at the prompt and loads it: an expression, to have its
// values printed, if it is one. Returns kEndOfInput, or the load status with
// the function and its nargs arguments, or the error, on an otherwise empty
// stack.
int loadPromptChunk(lua_State* thread, const LineSource& source, int& nargs) {
  nargs = 0;
  lua_settop(thread, 0);
  if (!pushLine(thread, source, "> ", flushOutput)) return kEndOfInput;
  // "=EXPRESSION" is the older runners' way to ask for a value.
  const char* line = lua_tostring(thread, 1);
  if (line[0] == '=') ++line;
  const char* returned = lua_pushfstring(thread, "return %s", line);
  if (luaL_loadbuffer(thread, returned, std::strlen(returned), "=stdin") == 0) {
    const char* passed = lua_pushfstring(thread, "return (...)(%s\n)", line);
    const bool canPass = std::strstr(line, "...") == nullptr &&
                         luaL_loadbuffer(thread, passed, std::strlen(passed), "=stdin") == 0;
    if (!canPass) lua_settop(thread, 3);  // the returning one, then
    lua_replace(thread, 1);
    lua_settop(thread, 1);
    if (canPass) {
      lua_pushcfunction(thread, passValues);
      nargs = 1;
    }
    return 0;
  }
  lua_settop(thread, 1);
  for (;;) {
    std::size_t length = 0;
    const char* code = lua_tolstring(thread, 1, &length);
    const int status = luaL_loadbuffer(thread, code, length, "=stdin");
    if (!incomplete(thread, status) || !pushLine(thread, source, ">> ", flushOutput)) {
      lua_remove(thread, 1);
      return status;
    }
    lua_remove(thread, 2);  // the error, now that there is more
    lua_pushliteral(thread, "\n");
    lua_insert(thread, 2);
    lua_concat(thread, 3);
  }
}

}  // namespace

void runPrompt(lua_State* thread) {
  // A hook cannot stop compiled code: without the JIT compiler, Ctrl-C
  // stops any loop.
  luaJIT_setmode(thread, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
  luaJIT_setmode(thread, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
  const LineSource source = lineSource();
  int nargs = 0;
  for (int status; (status = loadPromptChunk(thread, source, nargs)) != kEndOfInput;) {
    if (status == 0) {
      lua_pushcfunction(thread, runAndPrint);
      lua_insert(thread, 1);
      status = call(thread, nargs + 1, 1);
      // runAndPrint's value: print's error, or nil.
      if (status == 0 && lua_isnil(thread, -1)) lua_pop(thread, 1);
      if (status == 0 && lua_gettop(thread) > 0) status = LUA_ERRRUN;
    }
    report(thread, status, true);
  }
  lua_settop(thread, 0);
  writeText(stdout, "\n", 1);
  flushOutput();
}
