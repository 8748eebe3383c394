// The terminal the world writes to: whether it takes colours, and text
// reaching it whole.
#pragma once

#include <cstddef>
#include <cstdio>

#include <lua.hpp>

// True when standard output is a terminal that takes colour escapes and
// NO_COLOR is not set (or empty); on Windows it turns the console's escape
// handling on.
bool outputTakesColour();

// Writes size bytes of UTF-8 text to stream. Where stream is standard output
// or standard error and that is a Windows console, the text is converted to
// the console's wide text and written as a whole, after what the C runtime
// holds for the stream; a character the text ends inside of waits for the
// stream's next write (or the exit) to be written with its rest. Files, pipes
// and the terminals of other systems get the bytes as they are. False when
// the text could not be written, the stream's error indicator then set.
// Nothing here throws.
bool writeText(std::FILE* stream, const char* text, std::size_t size);

// printf's text, written with writeText.
#ifdef __GNUC__
__attribute__((format(printf, 2, 3)))
#endif
void printText(std::FILE* stream, const char* format, ...);

// On Windows, where standard output or standard error is a console: print,
// io.write and the files' write method write each call's text at once with
// writeText. Before the world's libraries load, which keep io.write. Elsewhere
// the engine's own functions stay.
void writeWholeToConsole(lua_State* thread);
