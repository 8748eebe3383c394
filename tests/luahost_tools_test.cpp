// luahost as the interpreter other tools start: its settings from the
// environment, package.path and package.cpath, the standard C modules, and
// the advice its messages give for the usual mistakes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"
#include "scratch_folder.h"
#include "tested_tree.h"

namespace {

namespace fs = std::filesystem;

// Sets environment variables for the programs a test starts, and restores
// them when it ends.
class Environment {
 public:
  // Notes each variable's old value before replacing it, so the destructor can put it back. The
  // names in one list must be distinct: restoring goes front to back, so a repeated name would end
  // with its first new value.
  Environment(std::vector<std::pair<std::string, std::string>> variables) {
    for (const auto& [name, value] : variables) {
      const char* old = std::getenv(name.c_str());
      // The old text is copied before set() runs, since changing the environment may invalidate
      // the pointer getenv returned. nullopt records that the variable was not set at all, which
      // differs from set but empty.
      saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
      set(name, value);
    }
  }
  // A copy would restore the same variables a second time, possibly over values set since.
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
  ~Environment() {
    for (const auto& [name, old] : saved_) {
      if (old) {
        set(name, *old);
      } else {
        // Setting it to "" instead would leave an empty variable behind on POSIX systems, where
        // there was none before.
        unset(name);
      }
    }
  }

 private:
  static void set(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    // The final 1 lets setenv replace a value that is already there.
    setenv(name.c_str(), value.c_str(), 1);
#endif
  }
  static void unset(const std::string& name) {
#ifdef _WIN32
    // The Windows runtime removes a variable that is given an empty value. So set() with ""
    // removes it there too, and a case that asks for an empty variable runs without it.
    _putenv_s(name.c_str(), "");
#else
    unsetenv(name.c_str());
#endif
  }

  // The names with their earlier values, in the order they were set; nullopt for a variable that
  // did not exist.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// How the engine's default package.path starts.
#ifdef _WIN32
constexpr char kDefaultPathStart[] = ".\\?.lua;";
#else
// Shows that ;; in LUA_PATH was replaced by the default: "DIR/?.lua;;" must come out as
// "DIR/?.lua;./?.lua;" and so on.
constexpr char kDefaultPathStart[] = "./?.lua;";
#endif

std::string otherRealm() { return realm() == "server" ? "client" : "server"; }

// One run of luahost and what it must give. It stays an aggregate, so a case can stop after its
// last relevant field and leave the rest at their defaults.
struct Case {
  const char* what;
  // Set on top of the test process's own variables; an empty list changes nothing.
  std::vector<std::pair<std::string, std::string>> environment;
  std::vector<std::string> args;
  int status;
  // An empty list here or in err checks nothing: it does not ask for an empty stream.
  std::vector<std::string> out = {};  // each must be part of standard output
  std::vector<std::string> err = {};  // each must be part of standard error
  fs::path folder = {};               // where luahost runs; the test's own folder if empty
};

class LuahostToolsTest : public ::testing::Test {
 protected:
  // Lays out the files the cases name. Each stream is a temporary that closes at the end of its
  // statement, so the text is on disk before luahost starts.
  LuahostToolsTest() {
    std::ofstream(scratch.path() / "init.lua") << "io.write('init file, ')";
    fs::create_directories(scratch.path() / "lua");
    std::ofstream(scratch.path() / "lua" / "found.lua") << "return 'found along LUA_PATH'";
  }

  // Runs each case; what a case expects and what came are in its failure.
  void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // Needs a name: an unnamed temporary would restore the variables before the program starts.
      // It lives until the end of the iteration, so no case sees the settings of the one before.
      const Environment environment(c.environment);
      const ProgramRun run =
          runProgram(luahostPath(), c.args, c.folder.empty() ? scratch.path() : c.folder);
      const std::string seen = "\nstdout: " + run.out + "\nstderr: " + run.err;
      // A failed expectation does not stop the loop, so the remaining cases still run.
      EXPECT_EQ(run.status, c.status) << c.what << seen;
      for (const std::string& text : c.out) {
        EXPECT_NE(run.out.find(text), std::string::npos)
            << c.what << ": no '" << text << "'" << seen;
      }
      for (const std::string& text : c.err) {
        EXPECT_NE(run.err.find(text), std::string::npos)
            << c.what << ": no '" << text << "'" << seen;
      }
    }
  }

  // Only builds the name; nothing is created, which is how "nowhere" stays a missing folder.
  std::string path(const fs::path& relative) const { return (scratch.path() / relative).string(); }

  ScratchFolder scratch{"tools"};
};

TEST_F(LuahostToolsTest, SettingsFromTheEnvironment) {
  const std::string bin = binFolder();
  const std::string nowhere = path("nowhere");
  // Prints "function" only if the module was found, opened and left TestFunction as a global.
  const std::string requireVesk = "require('vesk') print(type(TestFunction))";
  // Texts such as "init, then" span the output of two chunks, so finding them proves the order as
  // well as that both ran.
  runCases({
      {"LUAHOST_BIN and LUAHOST_REALM stand in for the options",
       {{"LUAHOST_BIN", bin}, {"LUAHOST_REALM", realm()}},
       {"-e", requireVesk},
       0,
       {"function"}},
      {"the options win over the environment",
       {{"LUAHOST_BIN", nowhere}, {"LUAHOST_REALM", "moon"}},
       {"--bin", bin, "--realm", realm(), "-e", requireVesk},
       0,
       {"function"}},
      {"LUAHOST_REALM of the other realm looks for its modules",
       {{"LUAHOST_BIN", bin}, {"LUAHOST_REALM", otherRealm()}},
       {"-e", "require('vesk')"},
       1,
       {},
       {otherRealm() == "server" ? "gmsv_vesk_" : "gmcl_vesk_"}},
      {"an empty LUAHOST_BIN is no setting",
       {{"LUAHOST_BIN", ""}, {"LUAHOST_REALM", ""}},
       {"-e", "print('ran')"},
       0,
       {"ran"}},
      {"LUAHOST_BIN of a missing folder",
       {{"LUAHOST_BIN", nowhere}},
       {"-e", "print('ran')"},
       2,
       {},
       {"the bin folder '" + nowhere + "' (LUAHOST_BIN) does not exist", "usage:"}},
      {"LUAHOST_REALM unknown",
       {{"LUAHOST_REALM", "moon"}},
       {"-e", "print('ran')"},
       2,
       {},
       {"unknown realm in LUAHOST_REALM: moon"}},
      {"LUA_INIT runs before the command line's chunks",
       {{"LUA_INIT", "io.write('init, ')"}},
       {"-e", "print('then')"},
       0,
       {"init, then"}},
      {"LUA_INIT of @FILE runs the file",
       {{"LUA_INIT", std::string("@").append(path("init.lua"))}},
       {"-e", "print('then')"},
       0,
       {"init file, then"}},
      {"an error in LUA_INIT stops the run",
       {{"LUA_INIT", "error('no init')"}},
       {"-e", "print('never')"},
       1,
       {},
       {"LUA_INIT:1: no init"}},
      {"LUA_PATH, with ;; for the default",
       {{"LUA_PATH", path("lua") + "/?.lua;;"}},
       {"-e", "print(require('found')) print(package.path)"},
       0,
       {"found along LUA_PATH", path("lua") + "/?.lua;" + kDefaultPathStart},
       {},
       fs::temp_directory_path()},
      {"LUA_CPATH, with ;; for the default",
       {{"LUA_CPATH", "/nowhere/?.so;;"}},
       {"-e", "print(package.cpath)"},
       0,
       {"/nowhere/?.so;"}},
  });
}

#ifdef __linux__
// The system's Lua folders, as the engine's own runner has them on Debian.
TEST_F(LuahostToolsTest, PackagePathsAreTheSystemRunners) {
  // Both paths are printed and matched in pieces. The last piece leaves out its leading folders,
  // so it fits wherever the system keeps its C libraries.
  runCases({{"the default paths",
             {},
             {"-e", "print(package.path) print(package.cpath)"},
             0,
             {"./?.lua;", "/usr/share/lua/5.1/?.lua;", "/usr/local/share/lua/5.1/?.lua;", "./?.so;",
              "/lua/5.1/?.so;"}}});
}
#endif

TEST_F(LuahostToolsTest, MessagesForTheUsualMistakes) {
  const std::string fixtures = fixtureFolder();
  // The bin folder holds the probe under the other realm's name only.
  fs::create_directories(scratch.path() / "bin");
  // Must match otherRealm(), which the expected advice names: with prefix gmsv the file becomes
  // gmcl_probe_ plus the platform, and the advice is to use the client realm.
  const std::string other = realmPrefix() == "gmsv" ? "gmcl" : "gmsv";
  const std::string otherFile = other + "_probe_" VESK_PLATFORM ".dll";
  // A real module under the wrong prefix, so its name alone keeps it from being found.
  fs::copy_file(fs::path(fixtures) / (realmPrefix() + "_probe_" VESK_PLATFORM ".dll"),
                scratch.path() / "bin" / otherFile);
  // Exists but is no folder, which must give a different message from a missing path.
  std::ofstream(scratch.path() / "file") << "not a folder";
  runCases({
      {"--bin of a missing folder",
       {},
       {"--bin", path("nowhere"), "-e", "print('never')"},
       2,
       {},
       {"the bin folder '" + path("nowhere") + "' (--bin) does not exist", "usage:"}},
      {"--bin of a file",
       {},
       {"--bin", path("file"), "-e", "print('never')"},
       2,
       {},
       {"(--bin) is not a folder"}},
      {"a module of the other realm",
       {},
       {"--bin", path("bin"), "--realm", realm(), "-e", "require('probe')"},
       1,
       {},
       {"module 'probe' not found", otherFile, "run luahost with --realm " + otherRealm()}},
      {"entries under C++ names",
       {},
       {"--bin", fixtures, "--realm", realm(), "-e", "require('cxxentries')"},
       1,
       {},
       {"no gmod13_open entry point: it has gmod13_open under the C++ name _Z11gmod13_open",
        "declare the entries extern \"C\""}},
#ifdef _WIN32
      {"no C modules on Windows, saying why",
       {},
       {"--bin", fixtures, "-e", "require('nosuchmodule')"},
       1,
       {},
       {"no C modules: luahost.exe carries its engine within itself"}},
#endif
  });
}

#ifndef _WIN32
TEST_F(LuahostToolsTest, StandardCModulesLoadAlongAbsoluteEntriesOnly) {
  // Has to be absolute, as relative entries are skipped; the cases that load cmod depend on it.
  const std::string cmodules = fixtureFolder() + "/cmodules/?.so";
  // The working folder and a folder below it hold libraries under the
  // names asked for; the engine's searchers would open them.
  fs::create_directories(scratch.path() / "lib");
  // One file for each relative entry tried below: planted.so for ./?.so and ?.so, lib/planted.so
  // for lib/?.so. cmod.so shares its name with the real module, so it would be picked first if
  // ./?.so were searched.
  for (const char* name : {"planted.so", "lib/planted.so", "cmod.so"}) {
    fs::copy_file(fs::path(fixtureFolder()) / VESK_PLANTED_LIBRARY, scratch.path() / name);
  }
  // More entries than a C function has stack slots to spare.
  std::string longPath;
  // Gives /nowhere/0/?.so; up to /nowhere/299/?.so; and the closing semicolon lets a further entry
  // be appended directly. The case without the module looks for both the first and the last entry
  // in the message, so neither end may be dropped.
  for (int i = 0; i < 300; ++i)
    longPath.append("/nowhere/").append(std::to_string(i)).append("/?.so;");
  runCases({
      {"a C module along package.cpath, calling the engine's API",
       {{"LUA_CPATH", cmodules}},
       {"-e", "local m = require('cmod') print(m.add(2, 3), m.name)"},
       0,
       {"5\tcmod"}},
      {"a name's first part holds the module",
       {{"LUA_CPATH", cmodules}},
       {"-e", "print(require('cmod.inner'))"},
       0,
       {"inner"}},
      {"a library without the module's opener",
       {{"LUA_CPATH", cmodules}},
       {"-e", "require('cmod.none')"},
       1,
       {},
       {"no module 'cmod.none' in file '"}},
      {"relative entries are never searched, nor the working folder",
       {{"LUA_CPATH", "./?.so;lib/?.so;?.so;" + cmodules}},
       {"-e", "require('planted')"},
       1,
       {},
       {"no file './planted.so' (not searched: a relative entry of package.cpath)",
        "no file 'lib/planted.so' (not searched", "no file 'planted.so' (not searched"}},
      {"nor for a name's first part",
       {{"LUA_CPATH", "./?.so;lib/?.so"}},
       {"-e", "require('planted.sub')"},
       1,
       {},
       {"module 'planted.sub' not found"}},
      {"a long package.cpath, the module at its end",
       {{"LUA_CPATH", longPath + cmodules}},
       {"-e", "print(require('cmod').add(2, 2))"},
       0,
       {"4"}},
      {"a long package.cpath without the module",
       {{"LUA_CPATH", longPath}},
       {"-e", "require('cmod')"},
       1,
       {},
       {"no file '/nowhere/0/cmod.so'", "no file '/nowhere/299/cmod.so'"}},
      {"a library of the working folder under a C module's name",
       {{"LUA_CPATH", "./?.so;" + cmodules}},
       {"-e", "print(require('cmod').add(1, 1))"},
       0,
       {"2"}},
  });
  // Checked once after all the cases, which share this working folder, so a mark left by any of
  // them is seen. The messages alone would not show that a library was opened before being turned
  // down.
  EXPECT_FALSE(fs::exists(scratch.path() / "planted.mark")) << "luahost opened a planted library";
}
#endif

}  // namespace
