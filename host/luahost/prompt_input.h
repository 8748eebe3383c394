// Where luahost's prompt reads its lines from.
#pragma once

#include <lua.hpp>

// Where the prompt's lines come from: the line editor where there is one, the
// console itself on Windows, or standard input line by line.
struct LineSource {
  char* (*readline)(const char* prompt) = nullptr;
  int (*addHistory)(const char* line) = nullptr;
  bool console = false;
};

// Whether standard input is a terminal (on Windows, a console).
bool inputIsTerminal();

// On Linux the line editor is libedit, loaded when the prompt starts with
// standard input and output on a terminal that echoes, so that luahost runs
// (reading plain lines) where it is missing. The keys typed before the editor
// reads them reach it in order, a Ctrl-D among them.
LineSource lineSource();

// Asks for a line with prompt and pushes it, without its line end; false at
// end of input. flushOutput writes what is waiting on standard output first.
// Runs inside the engine's protected calls: nothing here throws.
bool pushLine(lua_State* thread, const LineSource& source, const char* prompt,
              void (*flushOutput)());
