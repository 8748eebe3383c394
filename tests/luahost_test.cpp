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

// Runs luahost with args (already quoted for the shell).
HostRun runHost(const std::string& args) {
  const fs::path out = fs::temp_directory_path() / ("luahost-" + std::to_string(getpid()) + ".out");
  const fs::path err = fs::temp_directory_path() / ("luahost-" + std::to_string(getpid()) + ".err");
  std::string command = quoted(VESK_LUAHOST);
  command.append(" ").append(args).append(" >").append(quoted(out));
  command.append(" 2>").append(quoted(err)).append(" </dev/null");
  const int raw = std::system(command.c_str());
  HostRun run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
  fs::remove(out);
  fs::remove(err);
  return run;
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
    const char* out;  // part of standard output
    const char* err;  // part of standard error
  };
  const Case cases[] = {
      {"no script", "", 2, "",
       "usage: luahost [--bin DIR] [--realm client|server] SCRIPT [ARG...]"},
      {"unknown option", "--frobnicate x.lua", 2, "", "unknown option: --frobnicate"},
      {"--bin without a folder", "--bin", 2, "", "--bin needs a value"},
      {"--realm without a realm", "--realm", 2, "", "--realm needs a value"},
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
  };
  for (const Case& c : cases) {
    const HostRun run = runHost(c.args);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << c.what << ": " << run.out;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << c.what << ": " << run.err;
  }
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
