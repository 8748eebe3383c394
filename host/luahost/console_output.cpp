// The console's output code page while luahost runs.
#include "console_output.h"

#include <cstdlib>

namespace {

// The console's own code page, restored at exit; 0 while it is unchanged.
UINT previousCodePage = 0;

void restoreCodePage() {
  if (previousCodePage != 0) SetConsoleOutputCP(previousCodePage);
}

}  // namespace

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

void showUtf8OnConsole() {
  if (!isConsole(GetStdHandle(STD_OUTPUT_HANDLE)) && !isConsole(GetStdHandle(STD_ERROR_HANDLE))) {
    return;
  }
  const UINT current = GetConsoleOutputCP();
  if (current == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  previousCodePage = current;
  std::atexit(restoreCodePage);
}
