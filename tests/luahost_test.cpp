// The luahost program: exit statuses, messages and the demo script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module_search.h"
#include "run_program.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

ProgramRun runHost(const std::vector<std::string>& args, const fs::path& folder = {}) {
  return runProgram(VESK_LUAHOST, args, folder);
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

// The realm option for the realm this tree is built for.
std::string realm() { return std::string(VESK_REALM) == "gmsv" ? "server" : "client"; }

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
  const std::string fixtures = VESK_FIXTURE_DIR;
  const Case cases[] = {
      {"no script",
       {},
       2,
       "",
       "usage: luahost [--bin DIR] [--realm client|server] [--] SCRIPT [ARG...]"},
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
       {"--bin", nowhere, writeScript("require('vesk')")},
       1,
       "",
       "no file '" + utf8FromPath(pathFromUtf8(nowhere) / "gmcl_vesk_")},
      {"the server realm",
       {"--realm", "server", "--bin", nowhere, writeScript("require('vesk')")},
       1,
       "",
       "no file '" + utf8FromPath(pathFromUtf8(nowhere) / "gmsv_vesk_")},
      {"options after --", {"--", writeScript("print(...)"), "--help"}, 0, "--help", ""},
      {"a module whose close raises",
       {"--bin", fixtures, "--realm", realm(), writeScript("require('raiseonclose') print('ran')")},
       1,
       "ran",
       "luahost: error closing module 'raiseonclose' from file '"},
      {"a module whose open raises",
       {"--bin", fixtures, "--realm", realm(), writeScript("require('failfirst')")},
       1,
       "",
       "error opening module 'failfirst' from file '"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = runHost(c.args);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    expectStream(run.out, c.out, std::string(c.what) + ": standard output");
    expectStream(run.err, c.err, std::string(c.what) + ": standard error");
  }
}

// Script and bin folder may have any name the system takes.
TEST_F(LuahostTest, NonAsciiNamesForTheScriptAndTheBinFolder) {
  const fs::path folder =
      scripts.path() / pathFromUtf8("Sp\xC3\xBCle \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0");
  fs::create_directories(folder / "bin");
  fs::copy_file(pathFromUtf8(VESK_MODULE_PATH),
                folder / "bin" / fs::path(VESK_MODULE_PATH).filename());
  const fs::path script = folder / pathFromUtf8("\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0.lua");
  std::ofstream(script) << "require('vesk') print(select('#', TestFunction(1, 2)))";
  const ProgramRun run =
      runHost({"--bin", utf8FromPath(folder / "bin"), "--realm", realm(), utf8FromPath(script)});
  EXPECT_EQ(run.status, 0) << run.err;
  expectStream(run.out, "1\n", "standard output");
  expectStream(run.err, "", "standard error");
}

// A library in the working folder under a module's name is not opened.
TEST_F(LuahostTest, ALibraryPlantedInTheWorkingFolderIsNeverOpened) {
  ScratchFolder work("work");
  for (const char* name : {"planted.so", "planted.dll"}) {
    fs::copy_file(fs::path(VESK_FIXTURE_DIR) / VESK_PLANTED_LIBRARY, work.path() / name);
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
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' runtimes in luahost need /proc themselves";
#endif
  // A mount namespace of its own, with no /proc in it.
  const std::vector<std::string> hideProc = {
      "--mount",   "--propagation", "private", "sh", "-c", "umount -l /proc && exec \"$0\" \"$@\"",
      VESK_LUAHOST};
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
  args.insert(args.end(), {"--bin", VESK_BIN_DIR, "--realm", realm(), script});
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
