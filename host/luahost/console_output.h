// Windows only: luahost's text is UTF-8, as its arguments and file names
// are. Its own writes reach a console as UTF-16 (writeText, terminal.h);
// what else writes there (a module's own C runtime, a program os.execute
// starts) shows as UTF-8 only in the console's UTF-8 code page.
#pragma once

#include <windows.h>

// Whether handle is a console's: files and pipes get luahost's bytes as they
// are, whatever the console's code page.
bool isConsole(HANDLE handle);

// Where standard output or standard error is a console, sets its output code
// page to UTF-8 until luahost exits (os.exit included), then restores the
// one it had. (Elsewhere a terminal takes the bytes as they are.)
void showUtf8OnConsole();
