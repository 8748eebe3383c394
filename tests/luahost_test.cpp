// The luahost program: exit statuses, messages and the demo script.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct HostRun {
  int status;
  std::string out;
  std::string err;
};

std::string readFile(const fs::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// A path quoted for the shell (the test paths hold no quotes).
std::string quoted(const fs::path& path) {
  std::string text = "'";
  text.append(path.string()).append("'");
  return text;
}

// Runs luahost with args (already quoted for the shell), through wrapper
// (a command line that runs the rest of the line) when one is given.
HostRun runHost(const std::string& args, const std::string& wrapper = "") {
  const fs::path out = fs::temp_directory_path() / ("luahost-" + std::to_string(getpid()) + ".out");
  const fs::path err = fs::temp_directory_path() / ("luahost-" + std::to_string(getpid()) + ".err");
  std::string command = wrapper + quoted(VESK_LUAHOST);
  command.append(" ").append(args).append(" >").append(quoted(out));
  command.append(" 2>").append(quoted(err)).append(" </dev/null");
  const int raw = std::system(command.c_str());
  HostRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
  fs::remove(out);
  fs::remove(err);
  return run;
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

// The option that points luahost at the test fixtures' bin folder.
std::string fixtureBin() {
  std::string option = "--bin ";
  option.append(quoted(VESK_FIXTURE_DIR)).append(" ");
  if (std::string(VESK_REALM) == "gmsv") option.append("--realm server ");
  return option;
}

class LuahostTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const fs::path& script : scripts) fs::remove(script);
  }
  std::string writeScript(const std::string& code) {
    const fs::path script =
        fs::temp_directory_path() /
        ("luahost-" + std::to_string(getpid()) + "-" + std::to_string(scripts.size()) + ".lua");
    std::ofstream(script) << code;
    scripts.push_back(script);
    return quoted(script);
  }
  std::vector<fs::path> scripts;
};

TEST_F(LuahostTest, ExitStatusAndMessages) {
  struct Case {
    const char* what;
    std::string args;
    int status;
    const char* out;  // part of standard output; "" for none at all
    const char* err;  // part of standard error; "" for none at all
  };
  const Case cases[] = {
      {"no script", "", 2, "",
       "usage: luahost [--bin DIR] [--realm client|server] SCRIPT [ARG...]"},
      {"unknown option", "--frobnicate x.lua", 2, "", "unknown option: --frobnicate"},
      {"--bin without a folder", "--bin", 2, "", "--bin needs a value"},
      {"--realm without a realm", "--realm", 2, "", "--realm needs a value"},
      {"an empty bin folder", "--bin '' x.lua", 2, "", "--bin needs a folder"},
      {"an unknown realm", "--realm moon x.lua", 2, "", "unknown realm: moon"},
      {"help", "--help", 0, "usage: luahost", ""},
      {"version", "--version", 0, "luahost (vesk " VESK_VERSION ")", ""},
      {"missing script", "/nonexistent/script.lua", 1, "", "cannot open /nonexistent/script.lua"},
      {"arguments", writeScript("print(arg[0] ~= nil, arg[1], arg[2], select('#', ...))") + " a -b",
       0, "true\ta\t-b\t2", ""},
      {"a Lua error", writeScript("local function f() error('boom') end f()"), 1, "",
       "boom\nstack traceback:"},
      {"a non-string error", writeScript("error({})"), 1, "", "(error object is a table value)"},
      {"another bin folder", "--bin /nonexistent " + writeScript("require('vesk')"), 1, "",
       "no file '/nonexistent/gmcl_vesk_"},
      {"the server realm", "--realm server --bin /nonexistent " + writeScript("require('vesk')"), 1,
       "", "no file '/nonexistent/gmsv_vesk_"},
      {"options after --", "-- " + writeScript("print(...)") + " --help", 0, "--help", ""},
      {"a module whose close raises",
       fixtureBin() + writeScript("require('raiseonclose') print('ran')"), 1, "ran",
       "luahost: error closing module 'raiseonclose' from file '"},
      {"a module whose open raises", fixtureBin() + writeScript("require('failfirst')"), 1, "",
       "error opening module 'failfirst' from file '"},
  };
  for (const Case& c : cases) {
    const HostRun run = runHost(c.args);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    expectStream(run.out, c.out, std::string(c.what) + ": standard output");
    expectStream(run.err, c.err, std::string(c.what) + ": standard error");
  }
}

// Where the system cannot tell luahost where it is, there is no default bin
// folder: luahost says so rather than look in the working folder.
TEST_F(LuahostTest, WithoutItsOwnPathItAsksForTheBinFolder) {
  // A mount namespace of its own, with no /proc in it.
  const std::string wrapper =
      "unshare --mount --propagation private sh -c 'umount -l /proc && exec \"$0\" \"$@\"' ";
  if (std::system("unshare --mount --propagation private sh -c 'umount -l /proc' 2>/dev/null") !=
      0) {
    GTEST_SKIP() << "cannot hide /proc here: unshare needs root or user namespaces";
  }
  const std::string script = writeScript("require('vesk')");
  const HostRun run = runHost(script, wrapper);
  EXPECT_EQ(run.status, 2) << run.err;
  expectStream(run.out, "", "standard output");
  expectStream(run.err, "cannot find the folder luahost is in", "standard error");
  EXPECT_NE(run.err.find("--bin DIR"), std::string::npos) << run.err;
  const HostRun given = runHost("--bin " + quoted(fs::path(VESK_BIN_DIR)) + " " + script, wrapper);
  EXPECT_EQ(given.status, 0) << given.err;
}

// A library in the working folder under a module's name is not opened.
TEST_F(LuahostTest, ALibraryPlantedInTheWorkingFolderIsNeverOpened) {
  const fs::path work = fs::temp_directory_path() / ("luahost-work-" + std::to_string(getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy_file(fs::path(VESK_FIXTURE_DIR) / VESK_PLANTED_LIBRARY, work / "planted.so");
  const HostRun run = runHost(writeScript("require('planted')"), "cd " + quoted(work) + " && ");
  const bool marked = fs::exists(work / "planted.mark");
  fs::remove_all(work);
  EXPECT_EQ(run.status, 1);
  expectStream(run.err, "module 'planted' not found", "standard error");
  EXPECT_FALSE(marked) << "luahost opened ./planted.so";
}

TEST(LuahostDemo, HelloRunsAgainstTheBuiltModule) {
  const std::string realm = std::string(VESK_REALM) == "gmsv" ? "server" : "client";
  const HostRun run = runHost("--realm " + realm + " " +
                              quoted(fs::path(VESK_SOURCE_DIR) / "examples" / "hello.lua"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("is it the environment table? true"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("bad argument #2 to 'TestFunction' (number expected, got string)"),
            std::string::npos)
      << run.out;
}

}  // namespace
