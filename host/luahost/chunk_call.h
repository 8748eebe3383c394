// Running a chunk as luahost does: in protected mode with a traceback,
// Ctrl-C able to stop it, its error printed once; and standard output,
// whose loss on the way is a failure.
#pragma once

#include <lua.hpp>

// Writes what waits on standard output, remembering the first failure.
void flushOutput();

// At exit: output lost on the way to standard output (a full disk,
// /dev/full) turns any exit, os.exit's included, into a failure.
void checkStandardOutput();

// Calls the function below its nargs arguments with the traceback handler,
// Ctrl-C able to stop it; the engine's status.
int call(lua_State* thread, int nargs, int nresults);

// Prints the error on top of the stack and pops it, when status is one
// (after "luahost: " unless at the prompt); returns status.
int report(lua_State* thread, int status, bool atPrompt = false);
