// require's search for module libraries: what loads, what fails and how, and
// when the entries are called.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "host_state.h"
#include "lua_run.h"
#include "scratch_folder.h"
#include "tested_tree.h"

namespace {

namespace fs = std::filesystem;

std::string libraryName(const std::string& module) {
  return realmPrefix() + "_" + module + "_" + std::string(platformTag()) + ".dll";
}

// A bin folder of its own, with vesk in it; name is part of its path.
struct BinFolder {
  ScratchFolder folder;
  fs::path path = folder.path();

  explicit BinFolder(const std::string& name = "bin") : folder(name) {
    fs::copy_file(modulePath(), path / libraryName("vesk"));
  }
  fs::path libraryPath(const std::string& module) const { return path / libraryName(module); }
  void copyFixture(const std::string& fixture, const std::string& module) const {
    fs::copy_file(fs::path(fixtureFolder()) / libraryName(fixture), libraryPath(module));
  }
  void writeFile(const std::string& module, const std::string& bytes) const {
    std::ofstream(libraryPath(module), std::ios::binary) << bytes;
  }
};

// The entry calls a fixture library logged, one word a line, into the file
// beside it (the library's file name and ".calls"): read without loading
// the library, so that nothing of the test keeps it loaded.
std::vector<std::string> fixtureCalls(const fs::path& library) {
  std::ifstream log(library.string() + ".calls");
  std::vector<std::string> calls;
  for (std::string call; std::getline(log, call);) calls.push_back(call);
  return calls;
}

int countOf(const std::vector<std::string>& calls, const std::string& call) {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Whether the library at path is loaded in this process, asked without
// loading it.
bool isLoaded(const fs::path& library) {
#ifdef _WIN32
  return GetModuleHandleW(library.filename().c_str()) != nullptr;
#else
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
#endif
}

// The engine's error for the fixtures' failing entries: a checked read of
// an argument the entry does not have.
constexpr char kFixtureError[] = "bad argument #1 to '?' (number expected, got no value)";

// One way a library file can be unusable, and part of the error it gives.
struct LoaderFault {
  const char* what;
  std::function<bool(const BinFolder&)> plant;  // false: cannot be set up here
  std::string expected;
};

// gtest names a case by this, instead of printing its bytes.
void PrintTo(const LoaderFault& fault, std::ostream* out) { *out << fault.what; }

std::string junk() {
  std::mt19937 random(42);
  std::string bytes(4096, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// A library of another platform, when this machine could build one.
std::function<bool(const BinFolder&)> foreignLibrary(const char* file) {
  return [file](const BinFolder& bin) {
    const fs::path fixture = fs::path(fixtureFolder()) / file;
    if (!fs::exists(fixture)) return false;
    fs::copy_file(fixture, bin.libraryPath("bad"));
    return true;
  };
}

// How often part occurs in text, counting from the end of each find.
std::size_t timesIn(const std::string& text, const std::string& part) {
  std::size_t times = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) {
    ++times;
  }
  return times;
}

#ifdef _WIN32
// The system's text for code, %1 and all.
std::string rawSystemText(DWORD code) {
  char* text = nullptr;
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = text != nullptr ? text : "";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  return message;
}

// The system's text for code, as far as it does not depend on the file:
// its longest part around the %1 that stands for the file's name.
std::string systemText(DWORD code) {
  const std::string message = rawSystemText(code);
  const std::size_t insert = message.find("%1");
  if (insert == std::string::npos) return message;
  const std::string before = message.substr(0, insert);
  const std::string after = message.substr(insert + 2);
  return before.size() >= after.size() ? before : after;
}
#endif

bool plantJunk(const BinFolder& bin) { return bin.writeFile("bad", junk()), true; }
bool plantEmpty(const BinFolder& bin) { return bin.writeFile("bad", ""), true; }
bool plantFolder(const BinFolder& bin) { return fs::create_directory(bin.libraryPath("bad")); }
bool plantNoEntry(const BinFolder& bin) { return bin.copyFixture("noentry", "bad"), true; }
bool plantOpenOnly(const BinFolder& bin) { return bin.copyFixture("openonly", "bad"), true; }

const LoaderFault kLoaderFaults[] = {
    {"no entry points", plantNoEntry, "the library has no gmod13_open entry point"},
    {"no close entry", plantOpenOnly, "the library has no gmod13_close entry point"},
#ifdef _WIN32
    {"random bytes", plantJunk, systemText(ERROR_BAD_EXE_FORMAT)},
    {"an empty file", plantEmpty, systemText(ERROR_BAD_EXE_FORMAT)},
    {"a directory", plantFolder, systemText(ERROR_ACCESS_DENIED)},
    {"a Linux library", foreignLibrary("foreign_linux.so"), systemText(ERROR_BAD_EXE_FORMAT)},
    {"a DLL of the other width", foreignLibrary("foreign_other_width.dll"),
     systemText(ERROR_BAD_EXE_FORMAT)},
#else
    {"random bytes", plantJunk, "invalid ELF header"},
    {"an empty file", plantEmpty, "file too short"},
    {"a directory", plantFolder, "Is a directory"},
    {"a Windows DLL", foreignLibrary("foreign_win64.dll"), "invalid ELF header"},
    {"a library of the other width", foreignLibrary("foreign_other_width.dll"), "wrong ELF class"},
#endif
};

class LoaderFaultTest : public ::testing::TestWithParam<LoaderFault> {};

TEST_P(LoaderFaultTest, IsAnErrorNamingModulePathAndReasonAndTheHostGoesOn) {
  const LoaderFault& fault = GetParam();
  BinFolder bin;
  if (!fault.plant(bin)) {
    GTEST_SKIP() << fault.what << ": not built, no compiler for that platform on this machine";
  }
  HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
  ASSERT_EQ(runLua(host.lua(), "require('vesk')"), "");
  const std::string error = runLua(host.lua(), "require('bad')");
  EXPECT_NE(
      error.find("error loading module 'bad' from file '" + bin.libraryPath("bad").string() + "'"),
      std::string::npos)
      << error;
  EXPECT_NE(error.find(fault.expected), std::string::npos) << error;
  EXPECT_EQ(runLua(host.lua(), "return select('#', TestFunction(1, 2)), package.loaded.bad"),
            "1, nil");
}

INSTANTIATE_TEST_SUITE_P(Faults, LoaderFaultTest, ::testing::ValuesIn(kLoaderFaults),
                         [](const ::testing::TestParamInfo<LoaderFault>& info) {
                           std::string name = info.param.what;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

TEST(LoaderTest, AMissingFileIsNotFound) {
  BinFolder bin;
  HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
  const std::string error = runLua(host.lua(), "require('ghost')");
  EXPECT_NE(error.find("module 'ghost' not found"), std::string::npos) << error;
  EXPECT_NE(error.find("no file '" + bin.libraryPath("ghost").string() + "'"), std::string::npos)
      << error;
}

// The system's reason names the library's file in place of its %1: a bin
// folder whose path holds %1 itself gets it there once, as it is.
TEST(LoaderTest, TheReasonNamesABinFolderHoldingPercentOneAsItIs) {
  BinFolder bin("p%1q");
  bin.writeFile("bad", junk());
  const std::string library = bin.libraryPath("bad").string();
  HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
  const std::string error = runLua(host.lua(), "require('bad')");
#ifdef _WIN32
  EXPECT_NE(error.find(systemText(ERROR_BAD_EXE_FORMAT)), std::string::npos) << error;
  const std::size_t inReason = timesIn(rawSystemText(ERROR_BAD_EXE_FORMAT), "%1");
#else
  const std::size_t inReason = 1;  // dlerror starts with the file's name
#endif
  EXPECT_EQ(timesIn(error, library), 1 + inReason) << error;
}

// Such a name is no module library's: the searcher says so and the search
// goes on, to the Lua files, which may well have one (sub/mod.lua).
TEST(LoaderTest, NamesThatCouldLeaveTheBinFolderNameNoLibrary) {
  BinFolder bin;
  // A library the names would reach if they were resolved.
  fs::create_directories(bin.path / "sub");
  fs::copy_file(modulePath(), bin.path / "sub" / libraryName("x"));
  // Asked of the searcher directly: require itself cuts a name at its first NUL.
  const std::string names[] = {
      "../vesk", "sub/x", "sub\\x", "/tmp/x", "..", "a..b", "c:x", std::string("vesk\0/x", 7),
  };
  HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
  lua_State* L = host.lua();
  for (const std::string& name : names) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    lua_replace(L, -3);
    lua_pop(L, 1);
    lua_pushlstring(L, name.data(), name.size());
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0) << name;
    const std::string said = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_pop(L, 1);
    EXPECT_NE(said.find("no module library"), std::string::npos) << said;
    EXPECT_NE(said.find(bin.path.string()), std::string::npos) << said;
  }
  const std::string error = runLua(L, "require('sub/x')");
  EXPECT_NE(error.find("module 'sub/x' not found"), std::string::npos) << error;
  EXPECT_EQ(runLua(L, "return type(TestFunction)"), "nil");
}

TEST(LoaderTest, ALuaFileInASubfolderLoadsByItsPath) {
  BinFolder bin;
  ScratchFolder scripts("scripts");
  fs::create_directories(scripts.path() / "sub");
  std::ofstream(scripts.path() / "sub" / "mod.lua") << "return {name = ...}";
  HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
  const std::string path = utf8FromPath(scripts.path() / "?.lua");
  EXPECT_EQ(runLua(host.lua(), "package.path = [[" + path + "]] return require('sub/mod').name"),
            "sub/mod");
  EXPECT_EQ(runLua(host.lua(), "return require('sub.mod').name"), "sub.mod");
}

TEST(LoaderTest, AVeryLongNameIsNotFound) {
  BinFolder bin;
  HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
  const std::string error = runLua(host.lua(), "require(('x'):rep(5000))");
  EXPECT_NE(error.find("not found"), std::string::npos) << error.substr(0, 200);
  EXPECT_EQ(runLua(host.lua(), "require('vesk') return select('#', TestFunction(1, 2))"), "1");
}

// File names are UTF-8: a name that is not can name no library, on any
// platform, and asking for one leaves the host as it was.
TEST(LoaderTest, ANameThatIsNotUtf8IsNotFound) {
  BinFolder bin;
  HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
  for (const char* name : {"\\255", "a\\192\\175", "\\237\\160\\128", "\\244\\144\\128\\128"}) {
    const std::string error = runLua(host.lua(), std::string("require('") + name + "')");
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
    EXPECT_NE(error.find("no module library: the name is not valid UTF-8"), std::string::npos)
        << error;
  }
  EXPECT_EQ(runLua(host.lua(), "require('vesk') return select('#', TestFunction(1, 2))"), "1");
}

TEST(LoaderTest, RequireFromACoroutineOpensTheModule) {
  BinFolder bin;
  HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
  EXPECT_EQ(runLua(host.lua(),
                   "return coroutine.wrap(function() require('vesk') "
                   "return select('#', TestFunction(1, 2)) end)()"),
            "1");
  EXPECT_EQ(runLua(host.lua(), "return type(TestFunction)"), "function");
}

// Opened once per state, however often it is required; closed when the state
// closes, while the library is still loaded (nothing else here keeps it
// loaded: a close called after the unload would crash), and unloaded after.
TEST(LoaderTest, OpensOncePerStateAndClosesWithTheState) {
  BinFolder bin;
  bin.copyFixture("probe", "probe");
  const fs::path probe = bin.libraryPath("probe");
  {
    HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
    HostState other{ModuleSearch{bin.path.string(), realmPrefix()}};
    EXPECT_EQ(runLua(host.lua(), "require('probe') package.loaded.probe = nil require('probe')"),
              "");
    EXPECT_EQ(runLua(other.lua(), "require('probe')"), "");
    EXPECT_EQ(fixtureCalls(probe), (std::vector<std::string>{"open", "open"}));
  }
  EXPECT_EQ(fixtureCalls(probe), (std::vector<std::string>{"open", "open", "close", "close"}));
  EXPECT_FALSE(isLoaded(probe)) << "still loaded after its states closed";
}

// A library is one module however many names reach it: a link to it, or on
// Windows its name in other cases. Opened once, closed once; every name
// gets what the first did.
TEST(LoaderTest, OneLibraryUnderSeveralNamesOpensOnce) {
  BinFolder bin;
  bin.copyFixture("probe", "probe");
  const fs::path probe = bin.libraryPath("probe");
#ifdef _WIN32
  const char* names[] = {"PROBE", "Probe"};
#else
  const char* names[] = {"alias", "other"};
  for (const char* name : names) fs::create_symlink(probe.filename(), bin.libraryPath(name));
#endif
  {
    HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
    ASSERT_EQ(runLua(host.lua(), "return require('probe')"), "true");
    for (const char* name : names) {
      EXPECT_EQ(runLua(host.lua(), std::string("return require('") + name + "')"), "true") << name;
    }
    EXPECT_EQ(fixtureCalls(probe), (std::vector<std::string>{"open"}));
  }
  EXPECT_EQ(fixtureCalls(probe), (std::vector<std::string>{"open", "close"}));
  EXPECT_FALSE(isLoaded(probe));
}

// An open that raised an error did not open the module: require says so,
// a later require opens it, and only that open is closed.
TEST(LoaderTest, AnOpenThatRaisedIsNotOpenedAndIsTriedAgain) {
  BinFolder bin;
  bin.copyFixture("failfirst", "failfirst");
  const fs::path failfirst = bin.libraryPath("failfirst");
  {
    HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
    EXPECT_EQ(runLua(host.lua(), "require('failfirst')"),
              "error: error opening module 'failfirst' from file '" + failfirst.string() +
                  "':\n\t" + kFixtureError);
    EXPECT_EQ(runLua(host.lua(), "return package.loaded.failfirst"), "nil");
    EXPECT_EQ(runLua(host.lua(), "return require('failfirst')"), "true");
    EXPECT_EQ(countOf(fixtureCalls(failfirst), "open"), 2);
    EXPECT_EQ(runLua(host.lua(), "package.loaded.failfirst = nil require('failfirst')"), "");
    EXPECT_EQ(countOf(fixtureCalls(failfirst), "open"), 2)
        << "opened again after a successful open";
  }
  EXPECT_EQ(fixtureCalls(failfirst), (std::vector<std::string>{"open", "open", "close"}));
  EXPECT_FALSE(isLoaded(failfirst));
}

// A close that raises an error is reported, naming the module, and the
// modules opened before it are closed all the same; the libraries stay
// loaded until the state is gone.
TEST(LoaderTest, ACloseThatRaisesIsReportedAndTheOthersStillClose) {
  BinFolder bin;
  bin.copyFixture("probe", "probe");
  bin.copyFixture("raiseonclose", "raiseonclose");
  const fs::path probe = bin.libraryPath("probe");
  const fs::path raising = bin.libraryPath("raiseonclose");
  const std::vector<std::string> openedAndClosed{"open", "close"};
  {
    HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
    ASSERT_EQ(runLua(host.lua(), "require('probe') require('raiseonclose')"), "");
    const std::vector<std::string> errors = host.closeModules();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "error closing module 'raiseonclose' from file '" + raising.string() +
                             "':\n\t" + kFixtureError);
    EXPECT_EQ(fixtureCalls(raising), openedAndClosed);
    EXPECT_EQ(fixtureCalls(probe), openedAndClosed);
    EXPECT_TRUE(host.closeModules().empty()) << "closed twice";
    EXPECT_TRUE(isLoaded(probe) && isLoaded(raising));
  }
  EXPECT_EQ(fixtureCalls(probe), openedAndClosed);
  EXPECT_EQ(fixtureCalls(raising), openedAndClosed);
  EXPECT_FALSE(isLoaded(probe) || isLoaded(raising));
}

// A close may load another module: that one is closed too, after it, and the
// close's own error is reported once.
TEST(LoaderTest, AModuleLoadedWhileClosingIsClosedToo) {
  BinFolder bin;
  bin.copyFixture("requireonclose", "requireonclose");
  bin.copyFixture("probe", "probe");
  const fs::path requiring = bin.libraryPath("requireonclose");
  const fs::path probe = bin.libraryPath("probe");
  {
    HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
    ASSERT_EQ(runLua(host.lua(), "require('requireonclose')"), "");
    const std::vector<std::string> errors = host.closeModules();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "error closing module 'requireonclose' from file '" + requiring.string() +
                             "':\n\t" + kFixtureError);
    EXPECT_EQ(fixtureCalls(requiring), (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(fixtureCalls(probe), (std::vector<std::string>{"open", "close"}));
  }
  EXPECT_FALSE(isLoaded(probe) || isLoaded(requiring));
}

// The bin folder is fixed when the host is made: a relative one is taken
// against the working folder of that moment, an empty one is refused.
TEST(LoaderTest, TheBinFolderIsMadeAbsoluteOnceAndAnEmptyOneIsRefused) {
  BinFolder bin;
  const fs::path before = fs::current_path();
  fs::current_path(bin.path.parent_path());
  HostState host{ModuleSearch{bin.path.filename().string(), realmPrefix()}};
  fs::current_path(before);
  EXPECT_EQ(host.search().binDir, bin.path.string());
  EXPECT_EQ(runLua(host.lua(), "require('vesk') return select('#', TestFunction(1, 2))"), "1");
  EXPECT_THROW(HostState(ModuleSearch{"", realmPrefix()}), std::invalid_argument);
}

// require loads what the game's does: nothing from the working folder,
// whatever the engine's own searchers would have opened there.
TEST(LoaderTest, ALibraryPlantedInTheWorkingFolderIsNeverOpened) {
  BinFolder bin;
  ScratchFolder work("work");
  const fs::path planted = fs::path(fixtureFolder()) / VESK_PLANTED_LIBRARY;
  for (const char* name : {"planted.so", "planted.dll", "planted.dylib"}) {
    fs::copy_file(planted, work.path() / name);
  }
  const fs::path before = fs::current_path();
  fs::current_path(work.path());
  std::string plain;
  std::string dotted;
  {
    HostState host{ModuleSearch{bin.path.string(), realmPrefix()}};
    plain = runLua(host.lua(), "require('planted')");
    dotted = runLua(host.lua(), "require('planted.sub')");
  }
  const bool marked = fs::exists("planted.mark");
  fs::current_path(before);
  EXPECT_NE(plain.find("module 'planted' not found"), std::string::npos) << plain;
  EXPECT_NE(dotted.find("module 'planted.sub' not found"), std::string::npos) << dotted;
  EXPECT_FALSE(marked) << "a library in the working folder was opened";
}

// A game folder may have any name: letters beyond ASCII, and a path longer
// than the old 260-character limit of Windows.
TEST(LoaderTest, BinFoldersWithNonAsciiNamesAndLongPathsLoad) {
  ScratchFolder scratch("names");
  const std::string longName(60, 'x');
  const fs::path folders[] = {
      pathFromUtf8(
          "Sp\xC3\xBCle \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0"),
      fs::path(longName) / longName / longName / longName / longName,
  };
  for (const fs::path& relative : folders) {
    const fs::path folder = scratch.path() / relative;
    fs::create_directories(folder);
    fs::copy_file(pathFromUtf8(modulePath()), folder / libraryName("vesk"));
    const std::string bin = utf8FromPath(folder);
    HostState host{ModuleSearch{bin, realmPrefix()}};
    EXPECT_EQ(runLua(host.lua(), "require('vesk') return select('#', TestFunction(1, 2))"), "1")
        << bin << " (" << bin.size() << " bytes)";
  }
  EXPECT_GT(utf8FromPath(scratch.path() / folders[1]).size(), 260u);
}

}  // namespace
