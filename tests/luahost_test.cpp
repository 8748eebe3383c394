// The luahost program: its options, standard input, the prompt, exit
// statuses, messages and the demo script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#ifdef __linux__
#include <dlfcn.h>
#include <link.h>
#endif

#include "module_search.h"
#include "run_program.h"
#include "sanitizers.h"
#include "scratch_folder.h"
#include "tested_tree.h"

namespace {

namespace fs = std::filesystem;

ProgramRun runHost(const std::vector<std::string>& args, const fs::path& folder = {}) {
  return runProgram(luahostPath(), args, folder);
}

// An expected text of "" means the stream must be empty; any other text must
// be part of it.
void expectStream(const std::string& actual, const std::string& expected, const std::string& what) {
  if (expected.empty()) {
    EXPECT_EQ(actual, "") << what << " should be empty";
  } else {
    EXPECT_NE(actual.find(expected), std::string::npos) << what << ": " << actual;
  }
}

class LuahostTest : public ::testing::Test {
 protected:
  std::string writeScript(const std::string& code) {
    const fs::path script = scripts.path() / ("script" + std::to_string(++count) + ".lua");
    std::ofstream(script) << code;
    return script.string();
  }

  ScratchFolder scripts{"luahost"};
  int count = 0;
};

TEST_F(LuahostTest, ExitStatusAndMessages) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string out;  // part of standard output; "" for none at all
    std::string err;  // part of standard error; "" for none at all
  };
  const std::string nowhere = (scripts.path() / "nonexistent").string();
  // A bin folder without the module.
  const std::string emptyBin = (scripts.path() / "empty").string();
  fs::create_directory(emptyBin);
  const std::string fixtures = fixtureFolder();
  // A Lua module for -l, found along package.path's ./?.lua.
  std::ofstream(scripts.path() / "lmod.lua") << "io.write('lmod ') LMOD = 1";
  const std::string version = "luahost (vesk " VESK_VERSION ")\n";
  const Case cases[] = {
      {"no script, no terminal: standard input (here empty) is the script", {}, 0, "", ""},
      {"unknown option", {"--frobnicate", "x.lua"}, 2, "", "unknown option: --frobnicate"},
      {"--bin without a folder", {"--bin"}, 2, "", "--bin needs a value"},
      {"--realm without a realm", {"--realm"}, 2, "", "--realm needs a value"},
      {"an empty bin folder", {"--bin", "", "x.lua"}, 2, "", "--bin needs a folder"},
      {"an unknown realm", {"--realm", "moon", "x.lua"}, 2, "", "unknown realm: moon"},
      {"help", {"--help"}, 0, "usage: luahost", ""},
      {"version", {"--version"}, 0, "luahost (vesk " VESK_VERSION ")", ""},
      {"missing script", {nowhere + ".lua"}, 1, "", "cannot open " + nowhere + ".lua"},
      {"arguments",
       {writeScript("print(arg[0] ~= nil, arg[1], arg[2], select('#', ...))"), "a", "-b"},
       0,
       "true\ta\t-b\t2",
       ""},
      {"a Lua error",
       {writeScript("local function f() error('boom') end f()")},
       1,
       "",
       "boom\nstack traceback:"},
      {"a non-string error", {writeScript("error({})")}, 1, "", "(error object is a table value)"},
      {"another bin folder",
       {"--bin", emptyBin, writeScript("require('vesk')")},
       1,
       "",
       "no file '" + utf8FromPath(pathFromUtf8(emptyBin) / "gmcl_vesk_")},
      {"the server realm",
       {"--realm", "server", "--bin", emptyBin, writeScript("require('vesk')")},
       1,
       "",
       "no file '" + utf8FromPath(pathFromUtf8(emptyBin) / "gmsv_vesk_")},
      {"options after --", {"--", writeScript("print(...)"), "--help"}, 0, "--help", ""},
      {"a module whose close raises",
       {"--bin", fixtures, "--realm", realm(), writeScript("require('raiseonclose') print('ran')")},
       1,
       "ran",
       "luahost: error closing module 'raiseonclose' from file '"},
      {"a module whose close requires another and then raises",
       {"--bin", fixtures, "--realm", realm(), writeScript("require('requireonclose')")},
       1,
       "",
       "luahost: error closing module 'requireonclose' from file '"},
      {"a module whose open raises",
       {"--bin", fixtures, "--realm", realm(), writeScript("require('failfirst')")},
       1,
       "",
       "error opening module 'failfirst' from file '"},
      {"a folder as the script", {scripts.path().string()}, 1, "", "luahost: cannot "},
      {"a first line starting with # is skipped, line numbers stay",
       {writeScript("#!/usr/bin/env luahost\nerror('here')")},
       1,
       "",
       ":2: here"},
      {"-e runs a chunk", {"-e", "print(1 + 1)"}, 0, "2\n", ""},
      {"-e chunks run in order", {"-e", "io.write('a')", "-eio.write('b')"}, 0, "ab", ""},
      {"-e with a Lua error", {"-e", "error('boom')"}, 1, "", "luahost: (command line):1: boom"},
      {"nothing runs after a failing -e",
       {"-e", "error('one')", "-e", "print('two')", writeScript("print('three')")},
       1,
       "",
       "one"},
      {"-e without a chunk", {"-e"}, 2, "", "luahost: -e needs a value"},
      {"-l requires a Lua module", {"-l", "lmod", "-e", "print(LMOD)"}, 0, "lmod 1\n", ""},
      {"-l and -e in the order given, then the script",
       {"-e", "io.write('e ')", "-llmod", writeScript("print('script', ...)"), "x"},
       0,
       "e lmod script\tx\n",
       ""},
      {"-l requires a module library",
       {"--realm", realm(), "-l", "vesk", "-e", "print(type(TestFunction))"},
       0,
       "function\n",
       ""},
      {"-l with a module that is nowhere",
       {"-l", "nonesuch"},
       1,
       "",
       "module 'nonesuch' not found"},
      {"-l without a name", {"-l"}, 2, "", "luahost: -l needs a value"},
      {"-v prints the version and reads no script", {"-v"}, 0, version, ""},
      {"-v before the script", {"-v", writeScript("print('s')")}, 0, version + "s\n", ""},
      {"options before the script are arg's negative indexes",
       {"-e", "x = 1", writeScript("print(arg[-2], arg[-1], arg[1])"), "a"},
       0,
       "-e\tx = 1\ta\n",
       ""},
      {"an unknown short option", {"-x"}, 2, "", "luahost: unknown option: -x"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runHost(c.args, scripts.path());
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    expectStream(run.out, c.out, std::string(c.what) + ": standard output");
    expectStream(run.err, c.err, std::string(c.what) + ": standard error");
  }
}

// Standard input as the script and as the prompt's lines, through a pipe:
// what a program started with its input redirected sees (no terminal).
TEST_F(LuahostTest, StandardInputAndThePromptThroughAPipe) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out;  // all of standard output
    std::string err;  // part of standard error; "" for none at all
  };
  const std::string v = "luahost (vesk " VESK_VERSION ")\n";
  const Case cases[] = {
      {"no script: standard input is the script", {}, "print('piped', ...)", 0, "piped\n", ""},
      {"- is the script, with arguments",
       {"-", "a", "b"},
       "print(arg[0], ...)",
       0,
       "-\ta\tb\n",
       ""},
      {"- after -e", {"-e", "io.write('e ')", "-"}, "print('s')", 0, "e s\n", ""},
      {"a Lua error in standard input", {"-"}, "error('piped')", 1, "", "luahost: stdin:1: piped"},
      {"-e without a script leaves standard input alone",
       {"-e", "print('e')"},
       "print('read')",
       0,
       "e\n",
       ""},
      {"-v without a script leaves standard input alone", {"-v"}, "print('read')", 0, v, ""},
      {"-i: an expression's value, a statement's none",
       {"-i"},
       "6 * 7\nx = 5\nx\n",
       0,
       v + "> 42\n> > 5\n> \n",
       ""},
      {"-i: continuation lines",
       {"-i"},
       "for i = 1, 3 do\nio.write(i)\nend\n",
       0,
       v + "> >> >> 123> \n",
       ""},
      {"-i: an error, with its line and traceback, and the prompt goes on",
       {"-i"},
       "error('kaput')\nprint('after')\n",
       0,
       v + "> > after\n> \n",
       "stdin:1: kaput\nstack traceback:"},
      {"-i: a syntax error", {"-i"}, "x = = 1\n", 0, v + "> > \n", "stdin:1: unexpected symbol"},
      {"-i: =EXPRESSION and several values",
       {"-i"},
       "=1, nil, 'c'\n",
       0,
       v + "> 1\tnil\tc\n> \n",
       ""},
      {"-i: values go through the global print",
       {"-i"},
       "print = function(...) io.write('[', select('#', ...), ']') end\n"
       "nil, nil\n",
       0,
       v + "> > [2]> \n",
       ""},
      {"-i: a chunk gets no arguments, an expression nor a statement",
       {"-i"},
       "select('#', ...)\nprint(select('#', ...))\n",
       0,
       v + "> 0\n> 0\n> \n",
       ""},
      {"-i: an error in printing a value, and the prompt goes on",
       {"-i"},
       "setmetatable({}, {__tostring = function() error('no text') end})\n1\n",
       0,
       v + "> > 1\n> \n",
       "error calling 'print' (stdin:1: no text)"},
      {"-i: end of input inside a chunk", {"-i"}, "x = 1 +\n", 0, v + "> >> > \n", "near '<eof>'"},
      {"-i: os.exit ends the prompt with its status",
       {"-i"},
       "os.exit(3)\nprint('not run')\n",
       3,
       v + "> ",
       ""},
      {"-i after the script", {"-i", writeScript("x = 7")}, "x\n", 0, v + "> 7\n> \n", ""},
      {"-i after -e", {"-e", "y = 2", "-i"}, "y * 3\n", 0, v + "> 6\n> \n", ""},
      {"no prompt after a failing script",
       {"-i", writeScript("error('s')")},
       "print('prompted')\n",
       1,
       v,
       "s\nstack traceback:"},
  };
  for (const Case& c : cases) {
    ProgramStreams streams;
    streams.input = c.input;
    const ProgramRun run = runProgram(luahostPath(), c.args, {}, streams);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.what;
    expectStream(run.err, c.err, std::string(c.what) + ": standard error");
  }
}

// The game's dialect wherever luahost compiles code: the script, -e, -l,
// standard input and the prompt, where an unfinished /* asks for more.
TEST_F(LuahostTest, TheGameDialectWhereverCodeIsCompiled) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string out;  // all of standard output
  };
  std::ofstream(scripts.path() / "dialectmod.lua") << "// a module\nio.write(!DIALECT && 'l ')";
  const std::string v = "luahost (vesk " VESK_VERSION ")\n";
  const Case cases[] = {
      {"the script",
       {writeScript("for i = 1, 3 do if i == 2 then continue end io.write(i) end // done")},
       "",
       "13"},
      {"-e", {"-e", "io.write(1 != 2 && 'ne' || 'eq') /* comment */"}, "", "ne"},
      {"-l", {"-l", "dialectmod", "-e", "io.write('e')"}, "", "l e"},
      {"standard input", {"-"}, "print(!false) // piped", "true\n"},
      {"the prompt",
       {"-i"},
       "if 1 != 2 then print('ne') end\n!nil && 2\nx = 1 /* a\nb */ + 1\nx\n",
       v + "> ne\n> 2\n> >> > 2\n> \n"},
  };
  for (const Case& c : cases) {
    ProgramStreams streams;
    streams.input = c.input;
    const ProgramRun run = runProgram(luahostPath(), c.args, scripts.path(), streams);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
  }
}

// Output that cannot be written is a failure, whenever it is found out.
TEST_F(LuahostTest, LostOutputIsAnError) {
  // Under Wine, the Unix device is there for Windows programs too, on the
  // drive of the Unix root.
  const fs::path device = fs::path(luahostPath()).root_name() / "/dev/full";
  std::ofstream probe(device);
  if (!probe.is_open() || !(probe << 'x').flush().fail()) {
    GTEST_SKIP() << "no device that is always full here";
  }
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"lost when flushed at the end", {"-e", "print('x')"}},
      {"lost while the script writes", {writeScript("io.write(('x'):rep(100000)) print('done')")}},
      {"lost when flushed by os.exit", {"-e", "print('x') os.exit(0)"}},
      {"lost before an error is reported", {"-e", "print('x') error('late')"}},
      {"the help text lost", {"--help"}},
  };
  ProgramStreams full;
  full.output = device;
  for (const Case& c : cases) {
    const ProgramRun run = runProgram(luahostPath(), c.args, {}, full);
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
    expectStream(run.err, "luahost: cannot write standard output", c.what);
  }
}

#ifdef __linux__
// The library that gives the prompt its line editing, as this process loads
// it; empty where there is none.
std::string lineEditorFile() {
  void* editor = dlopen("libedit.so.2", RTLD_NOW | RTLD_LOCAL);
  link_map* map = nullptr;
  if (editor == nullptr || dlinfo(editor, RTLD_DI_LINKMAP, &map) != 0) return "";
  return fs::canonical(map->l_name).string();
}

#if VESK_TEST_TSAN
// ThreadSanitizer's runtime holds a signal back until the program next calls
// into the C library, which the engine's loop alone never does.
constexpr char kSpinning[] = "while true do io.write('') end";
#else
constexpr char kSpinning[] = "while true do end";
#endif

// The prompt on a terminal, with the line editor and, the library hidden,
// without it: continuation lines, a value, an error, Ctrl-C out of a loop,
// end of input.
TEST_F(LuahostTest, ThePromptOnATerminal) {
  const std::string editor = lineEditorFile();
  // A mount namespace of its own, with the line editor's library hidden.
  const std::vector<std::string> hideEditor = {
      "--mount", "--propagation",
      "private", "sh",
      "-c",      "mount --bind /dev/null \"$0\" && exec \"$1\"",
      editor,    luahostPath()};
  struct Case {
    const char* what;
    fs::path program;
    std::vector<std::string> args;
    bool editing;
  };
  std::vector<Case> cases = {{"with the line editor", luahostPath(), {}, !editor.empty()}};
  if (editor.empty()) {
    std::cout << "no libedit.so.2 here: the prompt reads plain lines, and line editing is not "
                 "tested\n";
  } else if (runProgram("unshare", {"--mount", "--propagation", "private", "mount", "--bind",
                                    "/dev/null", editor})
                 .status != 0) {
    std::cout << "cannot hide " << editor
              << " here (unshare needs root or user namespaces): only the prompt with it runs\n";
  } else {
    cases.push_back({"without the line editor's library", "unshare", hideEditor, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalSession session(c.program, c.args, {"TERM=xterm", "HOME=" + scripts.path().string()});
    ASSERT_TRUE(session.started());
    // Each text waited for is one the echo of the typed keys does not hold.
    EXPECT_TRUE(session.waitFor("luahost (vesk " VESK_VERSION ")")) << session.output();
    EXPECT_TRUE(session.waitFor("> ")) << session.output();
    session.send("6 * 7\r");
    EXPECT_TRUE(session.waitFor("\n42\r\n")) << session.output();
    EXPECT_TRUE(session.waitFor("> ")) << session.output();
    // Text beyond ASCII reaches the chunk as the bytes typed (UTF-8 here).
    session.send("print('gr\xC3\xBC' .. '\xC3\x9F')\r");
    EXPECT_TRUE(session.waitFor("\ngr\xC3\xBC\xC3\x9F\r\n")) << session.output();
    EXPECT_TRUE(session.waitFor("> ")) << session.output();
    session.send("for i = 1, 3 do\r");
    EXPECT_TRUE(session.waitFor(">> ")) << session.output();
    session.send("io.write(i * 11, ' ') end\r");
    EXPECT_TRUE(session.waitFor("11 22 33")) << session.output();
    session.send("error('ka' .. 'put')\r");
    EXPECT_TRUE(session.waitFor("stdin:1: kaput")) << session.output();
    EXPECT_TRUE(session.waitFor("stack traceback:")) << session.output();
    EXPECT_TRUE(session.waitFor("> ")) << session.output();
    if (c.editing) {
      // Cursor left, then a 0 before the closing parenthesis; then the line
      // again from the history.
      session.send("print(10 + 1)\x1b[D0\r");
      EXPECT_TRUE(session.waitFor("\n20\r\n")) << session.output();
      EXPECT_TRUE(session.waitFor("> ")) << session.output();
      session.send("\x1b[A\r");
      EXPECT_TRUE(session.waitFor("\n20\r\n")) << session.output();
      EXPECT_TRUE(session.waitFor("> ")) << session.output();
    }
    session.send("print('spin' .. 'ning') " + std::string(kSpinning) + "\r");
    EXPECT_TRUE(session.waitFor("spinning")) << session.output();
    session.send("\x03");
    EXPECT_TRUE(session.waitFor("interrupted!")) << session.output();
    EXPECT_TRUE(session.waitFor("> ")) << session.output();
    session.send("print('still ' .. 'here')\r");
    EXPECT_TRUE(session.waitFor("still here")) << session.output();
    EXPECT_TRUE(session.waitFor("> ")) << session.output();
    // Ctrl-C while the prompt prints a value whose text never comes.
    session.send("setmetatable({}, {__tostring = function() io.stderr:write('loo' .. 'ping') " +
                 std::string(kSpinning) + " end})\r");
    EXPECT_TRUE(session.waitFor("looping")) << session.output();
    session.send("\x03");
    EXPECT_TRUE(session.waitFor("interrupted!")) << session.output();
    EXPECT_TRUE(session.waitFor("> ")) << session.output();
    session.send("print('and ' .. 'on')\r");
    EXPECT_TRUE(session.waitFor("and on")) << session.output();
    EXPECT_TRUE(session.waitFor("> ")) << session.output();
    session.send("\x04");
    EXPECT_EQ(session.wait(), 0) << session.output();
  }
}

// Keys typed before the prompt reads them, while the terminal is in its line
// mode (luahost starting, a line running, the terminal echoing): each reaches
// what reads it, in the order typed, the line editor's keys and a Ctrl-D at
// the start of a line, which ends the session, among them.
TEST_F(LuahostTest, KeysTypedAheadOfThePrompt) {
  if (lineEditorFile().empty()) GTEST_SKIP() << "no libedit.so.2 here: no line editor to type to";
  const fs::path go = scripts.path() / "go";
  // Holds luahost until the test has typed its keys.
  const std::string hold =
      "io.write('hol', 'ding\\n') io.flush() while not io.open([[" + go.string() + "]]) do end";
  const std::string keys = "6 * 7\rprint(10 + 1)\x1b[D0\r\x04";
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    std::string line;                   // typed at the prompt first; "" for none
    std::string keys;                   // typed while luahost holds
    std::vector<std::string> expected;  // in this order
  };
  const Case cases[] = {
      {"while luahost starts", {"LUA_INIT=" + hold}, "", keys, {"\n42\r\n", "\n20\r\n"}},
      {"while a line runs, one line of them read by it",
       {},
       hold + " print(io.read() .. '!')\r",
       "hello\r" + keys,
       {"hello!\r\n", "\n42\r\n", "\n20\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(go);
    std::vector<std::string> environment = {"TERM=xterm", "HOME=" + scripts.path().string()};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    TerminalSession session(luahostPath(), {}, environment);
    ASSERT_TRUE(session.started());
    if (!c.line.empty()) {
      EXPECT_TRUE(session.waitFor("> ")) << session.output();
      session.send(c.line);
    }
    EXPECT_TRUE(session.waitFor("holding")) << session.output();
    session.send(c.keys);
    // The terminal's own echo of the cursor key: the line mode has them.
    EXPECT_TRUE(session.waitFor("^[[D0")) << session.output();
    std::ofstream{go};
    for (const std::string& text : c.expected) {
      EXPECT_TRUE(session.waitFor(text)) << session.output();
    }
    EXPECT_EQ(session.wait(), 0) << session.output();
  }
}
#endif

// Script and bin folder may have any name the system takes.
TEST_F(LuahostTest, NonAsciiNamesForTheScriptAndTheBinFolder) {
  const fs::path folder =
      scripts.path() / pathFromUtf8("Sp\xC3\xBCle \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0");
  fs::create_directories(folder / "bin");
  fs::copy_file(pathFromUtf8(modulePath()), folder / "bin" / fs::path(modulePath()).filename());
  const fs::path script = folder / pathFromUtf8("\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0.lua");
  std::ofstream(script) << "require('vesk') print(select('#', TestFunction(1, 2)))";
  const ProgramRun run =
      runHost({"--bin", utf8FromPath(folder / "bin"), "--realm", realm(), utf8FromPath(script)});
  EXPECT_EQ(run.status, 0) << run.err;
  expectStream(run.out, "1\n", "standard output");
  expectStream(run.err, "", "standard error");
}

#ifdef _WIN32
// An argument no UTF-8 text can hold (a lone surrogate, which the system
// allows in a command line) is a usage error, not a crash.
TEST_F(LuahostTest, AnArgumentThatIsNotUtf16IsAUsageError) {
  std::wstring line = L"\"" + fs::path(luahostPath()).wstring() + L"\" -e x=1 a\xD800z";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(status, 2u);
}
#endif

// Output to a file is the bytes written, whatever a console would show: on
// Windows luahost sets a console's code page only (console_test.cpp).
TEST_F(LuahostTest, UnicodeTextInAFileIsTheBytesWritten) {
  const std::string text = "caf\xC3\xA9 \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
  const std::string script = writeScript("io.write('" + text + "') io.stderr:write('!')");
  const fs::path file = scripts.path() / "out.txt";
  ProgramStreams toFile;
  toFile.output = file;
  std::ofstream(file).close();
  EXPECT_EQ(runProgram(luahostPath(), {script}, {}, toFile).status, 0);
  std::ifstream written(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), text);
}

// A library in the working folder under a module's name is not opened.
TEST_F(LuahostTest, ALibraryPlantedInTheWorkingFolderIsNeverOpened) {
  ScratchFolder work("work");
  for (const char* name : {"planted.so", "planted.dll"}) {
    fs::copy_file(fs::path(fixtureFolder()) / VESK_PLANTED_LIBRARY, work.path() / name);
  }
  const ProgramRun run = runHost({writeScript("require('planted')")}, work.path());
  EXPECT_EQ(run.status, 1);
  expectStream(run.err, "module 'planted' not found", "standard error");
  EXPECT_FALSE(fs::exists(work.path() / "planted.mark")) << "luahost opened a planted library";
}

#ifdef __linux__
// Where the system cannot tell luahost where it is, there is no default bin
// folder: luahost says so rather than look in the working folder.
TEST_F(LuahostTest, WithoutItsOwnPathItAsksForTheBinFolder) {
#if VESK_TEST_ASAN || VESK_TEST_TSAN
  GTEST_SKIP() << "the sanitizers' runtimes in luahost need /proc themselves";
#endif
  // A mount namespace of its own, with no /proc in it.
  const std::vector<std::string> hideProc = {
      "--mount",    "--propagation", "private", "sh", "-c", "umount -l /proc && exec \"$0\" \"$@\"",
      luahostPath()};
  if (runProgram("unshare", {"--mount", "--propagation", "private", "umount", "-l", "/proc"})
          .status != 0) {
    GTEST_SKIP() << "cannot hide /proc here: unshare needs root or user namespaces";
  }
  const std::string script = writeScript("require('vesk')");
  std::vector<std::string> args = hideProc;
  args.push_back(script);
  const ProgramRun run = runProgram("unshare", args);
  EXPECT_EQ(run.status, 2) << run.err;
  expectStream(run.out, "", "standard output");
  expectStream(run.err, "cannot find the folder luahost is in", "standard error");
  EXPECT_NE(run.err.find("--bin DIR"), std::string::npos) << run.err;

  args = hideProc;
  args.insert(args.end(), {"--bin", binFolder(), "--realm", realm(), script});
  const ProgramRun given = runProgram("unshare", args);
  EXPECT_EQ(given.status, 0) << given.err;
}
#endif

TEST(LuahostDemo, HelloRunsAgainstTheBuiltModule) {
  const ProgramRun run = runHost(
      {"--realm", realm(), (fs::path(VESK_SOURCE_DIR) / "examples" / "hello.lua").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("is it the environment table? true"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("bad argument #2 to 'TestFunction' (number expected, got string)"),
            std::string::npos)
      << run.out;
}

}  // namespace
