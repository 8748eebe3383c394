// luahost --test: a project's suite under the test framework, on a scratch
// game folder laid out as the game's CI lays out its server (the project by
// its shape, the framework and the requirements as addons), with the
// settings of the project's gluatest_custom.cfg; what the framework
// announces through its hooks becomes the run's reports and exit status
// (test_run.lua).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

struct TestRunOptions {
  std::string project;    // the project's checkout (UTF-8, as every name here)
  std::string framework;  // --gluatest: the framework's checkout
  std::string addons;     // --addons: a checkout a requirement; empty for none
  std::string overrides;  // --overrides: laid over the game folder; empty for none
  std::string junit;      // --junit: the JUnit XML file to write; empty for none
  bool annotate = false;  // GitHub workflow annotations (GITHUB_ACTIONS is set)
};

// What keeps a project from running: its text says which file or line.
class TestRunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TestRun {
 public:
  // Exit statuses beside World::kTimedOut: a case failed or a file errored,
  // and the server closed before the runner said it had finished.
  static constexpr int kFailed = 1;
  static constexpr int kUnfinished = 4;

  // Lays out the scratch game folder; throws TestRunError. Never writes
  // into the project or the checkouts it names.
  explicit TestRun(TestRunOptions options);
  // Removes the scratch game folder.
  ~TestRun();
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  // The settings of gluatest_custom.cfg, in its order.
  const std::vector<std::pair<std::string, std::string>>& settings() const { return settings_; }

  // Runs test_run.lua with the world table: the hooks that record the
  // results, added before any file of the game folder runs. In protected
  // mode, as are the two below.
  void open(lua_State* thread);
  // --client: test_run.lua in the client's state too, its hooks passing what
  // the framework announces there on to the server's record. After open.
  void openClient(lua_State* thread);
  // After the frames: the reports (a line a failure, on GitHub's runners an
  // annotation too, the summary, the JUnit file), and the run's status: 0,
  // kFailed or kUnfinished (World tells a timeout). A JUnit file that
  // cannot be written is a Lua error.
  int report(lua_State* thread, bool timedOut);

 private:
  void layOut();
  void placeRequirements();
  void readSettings();
  void load(lua_State* thread);
  static int relay(lua_State* thread);

  TestRunOptions options_;
  std::filesystem::path project_;
  std::filesystem::path folder_;
  // Where the project sits in the game folder ("addons/NAME/", "" for a
  // whole server), the game folder's place in the project ("garrysmod/" or
  // ""), and the game folder's addons that are not the project's.
  std::string placed_;
  std::string within_;
  std::vector<std::string> others_;
  std::vector<std::pair<std::string, std::string>> settings_;
  int record_ = LUA_NOREF;
  lua_State* serverThread_ = nullptr;
};
