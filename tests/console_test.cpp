// Windows: which output luahost writes to as a console, whose code page it
// sets to UTF-8. Files and pipes are not: they get the bytes as they are.
// What a console shows of luahost's writes is check_console.sh's, under
// Wine's console in a pseudo-terminal.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

#include "console_output.h"
#include "scratch_folder.h"

namespace {

TEST(ConsoleOutputTest, OnlyAConsoleIsWrittenAsAConsole) {
  HANDLE reading = nullptr;
  HANDLE writing = nullptr;
  ASSERT_TRUE(CreatePipe(&reading, &writing, nullptr, 0));
  EXPECT_FALSE(isConsole(writing)) << "a pipe";
  CloseHandle(reading);
  CloseHandle(writing);

  ScratchFolder folder("console");
  const std::filesystem::path name = folder.path() / "out.txt";
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(isConsole(file)) << "a file";
  CloseHandle(file);
  EXPECT_FALSE(isConsole(INVALID_HANDLE_VALUE)) << "no handle";
}

}  // namespace
