// luahost's prompt: reads a chunk, runs it, prints an expression's values,
// until end of input.
#pragma once

#include <lua.hpp>

// Runs the prompt on thread, its lines from standard input (the line editor
// or the console where it is a terminal). Runs inside the engine's
// protected calls; leaves the stack empty.
void runPrompt(lua_State* thread);
