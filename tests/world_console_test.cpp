// The world's console as a run sees it from outside: errors in commands
// reported while the run goes on, quit, the command line's commands after
// start-up, and MsgC's colours on a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_program.h"
#include "scratch_folder.h"
#include "tested_tree.h"

namespace {

namespace fs = std::filesystem;

// Starts the luahost program in a scratch folder and judges each run by its exit status, standard
// output and standard error, or by what a terminal session shows. Scripts reach the program as a
// file, as -e text or as a game folder's autorun file, and are written before it starts. This
// helper's check is not fatal, so a test goes on to its later checks, and a miss prints the whole
// text searched.
void expectHas(const std::string& text, const std::string& part, const char* what) {
  EXPECT_NE(text.find(part), std::string::npos) << what << " lacks " << part << ":\n" << text;
}

TEST(WorldConsole, ErrorsInCommandsAreReportedAndTheRunGoesOn) {
  ScratchFolder folder("world-console");
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the program reads it.
  std::ofstream(folder.path() / "commands.lua")
      << "concommand.Add('world_boom', function() error('boom in a command') end)\n"
         "RunConsoleCommand('world_boom')\n"
         "RunConsoleCommand('world_nosuch', '1')\n"
         "print('after')\n";
  const ProgramRun run = runProgram(luahostPath(), {"commands.lua"}, folder.path());
  // The script itself reaches its end, yet the reported errors still make the exit status 1.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "after\n");
  expectHas(run.err, "[ERROR] commands.lua:1: boom in a command", "standard error");
  expectHas(run.err, "stack traceback:", "standard error");
  expectHas(run.err, "[ERROR] Unknown command: world_nosuch", "standard error");
}

TEST(WorldConsole, QuitEndsTheRunAfterTheFrame) {
  ScratchFolder folder("world-console");
  const ProgramRun run =
      runProgram(luahostPath(),
                 {"-e",
                  "local n = 0 timer.Create('count', 0, 0, function() n = n + 1 print(n) "
                  "if n == 3 then RunConsoleCommand('quit') end end)"},
                 folder.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // The third call prints 3 and then asks to quit; a 4 here would mean that another frame ran.
  EXPECT_EQ(run.out, "1\n2\n3\n");
}

// A game folder's autorun file makes the commands; the command line runs
// them once start-up is done, its values split into arguments, then quits.
TEST(WorldConsole, TheCommandLinesCommandsRunAfterStartUp) {
  ScratchFolder folder("world-console");
  const fs::path autorun = folder.path() / "lua" / "autorun" / "server";
  // An ofstream does not create missing folders, so without this the autorun file would silently
  // not be written.
  fs::create_directories(autorun);
  std::ofstream(autorun / "commands.lua")
      << "concommand.Add('world_args', function(player, command, args, text)\n"
         "  print(player, command, #args, args[1], args[2], text)\n"
         "end)\n"
         "concommand.Add('world_fails', function() error('failing command') end)\n";
  const ProgramRun run = runProgram(luahostPath(),
                                    {"--game", folder.path().string(), "+world_args", "one two",
                                     "+world_fails", "x", "+quit", "1"},
                                    folder.path());
  EXPECT_EQ(run.status, 1) << run.err;
  // No player is behind a command line command, hence nil. The single value "one two" becomes two
  // arguments, while text keeps it whole.
  EXPECT_EQ(run.out, "nil\tworld_args\t2\tone\ttwo\tone two\n");
  expectHas(run.err, "failing command", "standard error");
}

#ifdef __linux__
TEST(WorldConsole, MsgCWritesColoursOnATerminalUnlessNoColorIsSet) {
  const std::vector<std::string> args = {"-e",
                                         "MsgC(Color(1, 2, 3), 'x', Color(4, 5, 6), 'y') MsgN()"};
  {
    // An empty NO_COLOR counts as not set, so colours are expected here.
    TerminalSession session(luahostPath(), args, {"TERM=xterm", "NO_COLOR="});
    ASSERT_TRUE(session.started());
    EXPECT_EQ(session.wait(), 0) << session.output();
    // Each colour is sent as a 24-bit foreground sequence before its text, and one reset follows
    // the last piece, with none between x and y.
    expectHas(session.output(), "\x1b[38;2;1;2;3mx\x1b[38;2;4;5;6my\x1b[0m", "the terminal");
  }
  {
    TerminalSession session(luahostPath(), args, {"TERM=xterm", "NO_COLOR=1"});
    ASSERT_TRUE(session.started());
    EXPECT_EQ(session.wait(), 0) << session.output();
    expectHas(session.output(), "xy", "the terminal");
    // Finding "xy" only rules out a sequence between the letters; this also catches one before or
    // after them, such as a stray reset.
    EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
  }
}
#endif

}  // namespace
