// require's search for module libraries: what loads, what fails and how, and
// when the entries are called.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "host_state.h"
#include "lua_run.h"

namespace {

namespace fs = std::filesystem;

// A bin folder of its own per test, with vesk in it.
class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    bin = fs::temp_directory_path() /
          ("vesk-loader-" + std::to_string(getpid()) + "-" + info->name());
    fs::remove_all(bin);
    fs::create_directories(bin);
    fs::copy_file(VESK_MODULE_PATH, bin / libraryName("vesk"));
  }
  void TearDown() override { fs::remove_all(bin); }

 public:
  static std::string libraryName(const std::string& module) {
    return std::string(VESK_REALM) + "_" + module + "_" + std::string(platformTag()) + ".dll";
  }
  void copyFixture(const std::string& fixture, const std::string& module) {
    fs::copy_file(fs::path(VESK_FIXTURE_DIR) / libraryName(fixture), bin / libraryName(module));
  }
  void writeFile(const std::string& module, const std::string& bytes) {
    std::ofstream(bin / libraryName(module), std::ios::binary) << bytes;
  }

  fs::path bin;
};

TEST_F(LoaderTest, EveryFailureIsAClearErrorAndTheHostGoesOn) {
  struct Case {
    const char* what;
    std::string name;
    std::function<void(LoaderTest&)> setUp;
    std::string expected;  // part of the error message
  };
  std::mt19937 random(42);
  std::string junk(4096, '\0');
  for (char& c : junk) c = static_cast<char>(random());
  const std::string missing = "module 'ghost' not found";
  const std::string loadError = "error loading module 'bad' from file '";
  const Case cases[] = {
      {"no such file", "ghost", [](LoaderTest&) {}, missing},
      {"random bytes", "bad", [&](LoaderTest& t) { t.writeFile("bad", junk); }, loadError},
      {"empty file", "bad", [](LoaderTest& t) { t.writeFile("bad", ""); }, "file too short"},
      {"a directory", "bad",
       [](LoaderTest& t) { fs::create_directory(t.bin / libraryName("bad")); }, loadError},
      {"no entry points", "bad", [](LoaderTest& t) { t.copyFixture("noentry", "bad"); },
       "the library has no gmod13_open entry point"},
      {"no close entry", "bad", [](LoaderTest& t) { t.copyFixture("openonly", "bad"); },
       "the library has no gmod13_close entry point"},
  };
  HostState host{ModuleSearch{bin.string(), VESK_REALM}};
  ASSERT_EQ(runLua(host.lua(), "require('vesk')"), "");
  for (const Case& c : cases) {
    fs::remove_all(bin / libraryName(c.name));
    c.setUp(*this);
    const std::string error = runLua(host.lua(), "require('" + c.name + "')");
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find((bin / libraryName(c.name)).string()), std::string::npos)
        << c.what << " does not name the path: " << error;
    EXPECT_EQ(
        runLua(host.lua(), "return select('#', TestFunction(1, 2)), package.loaded." + c.name),
        "1, nil")
        << "after " << c.what;
  }
}

TEST_F(LoaderTest, TheWindowsBuildInPlaceOfTheLinuxLibraryIsRefused) {
  if (!fs::exists(VESK_WIN64_LIBRARY)) {
    GTEST_SKIP() << "no Windows DLL at " << VESK_WIN64_LIBRARY << ": build the win64 preset first";
  }
  fs::copy_file(VESK_WIN64_LIBRARY, bin / libraryName("win"));
  HostState host{ModuleSearch{bin.string(), VESK_REALM}};
  ASSERT_EQ(runLua(host.lua(), "require('vesk')"), "");
  const std::string error = runLua(host.lua(), "require('win')");
  EXPECT_NE(
      error.find("error loading module 'win' from file '" + (bin / libraryName("win")).string()),
      std::string::npos)
      << error;
  EXPECT_NE(error.find("invalid ELF header"), std::string::npos) << error;
  EXPECT_EQ(runLua(host.lua(), "return select('#', TestFunction(1, 2))"), "1");
}

TEST_F(LoaderTest, NamesThatCouldLeaveTheBinFolderAreRefused) {
  // A library the names would reach if they were resolved.
  fs::create_directories(bin / "sub");
  fs::copy_file(VESK_MODULE_PATH, bin / "sub" / libraryName("x"));
  // Asked of the searcher directly: require itself cuts a name at its first NUL.
  const std::string names[] = {
      "../vesk", "sub/x", "sub\\x", "/tmp/x", "..", "a..b", "c:x", std::string("vesk\0/x", 7),
  };
  HostState host{ModuleSearch{bin.string(), VESK_REALM}};
  lua_State* L = host.lua();
  for (const std::string& name : names) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    lua_replace(L, -3);
    lua_pop(L, 1);
    lua_pushlstring(L, name.data(), name.size());
    ASSERT_NE(lua_pcall(L, 1, 0, 0), 0) << name;
    const std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    EXPECT_NE(error.find(bin.string()), std::string::npos) << error;
  }
  EXPECT_EQ(runLua(L, "return type(TestFunction)"), "nil");
}

TEST_F(LoaderTest, AVeryLongNameIsNotFound) {
  HostState host{ModuleSearch{bin.string(), VESK_REALM}};
  const std::string error = runLua(host.lua(), "require(('x'):rep(5000))");
  EXPECT_NE(error.find("not found"), std::string::npos) << error.substr(0, 200);
  EXPECT_EQ(runLua(host.lua(), "require('vesk') return select('#', TestFunction(1, 2))"), "1");
}

TEST_F(LoaderTest, RequireFromACoroutineOpensTheModule) {
  HostState host{ModuleSearch{bin.string(), VESK_REALM}};
  EXPECT_EQ(runLua(host.lua(),
                   "return coroutine.wrap(function() require('vesk') "
                   "return select('#', TestFunction(1, 2)) end)()"),
            "1");
  EXPECT_EQ(runLua(host.lua(), "return type(TestFunction)"), "function");
}

// Opened once per state, however often it is required; closed when the state
// closes, while the library is still loaded.
TEST_F(LoaderTest, OpensOncePerStateAndClosesWithTheState) {
  copyFixture("probe", "probe");
  // Keeps the library, and so its counts, alive past the host's unloading.
  void* probe = dlopen((bin / libraryName("probe")).c_str(), RTLD_NOW);
  ASSERT_NE(probe, nullptr) << dlerror();
  auto opens = reinterpret_cast<int (*)()>(dlsym(probe, "fixture_opens"));
  auto closes = reinterpret_cast<int (*)()>(dlsym(probe, "fixture_closes"));
  {
    HostState host{ModuleSearch{bin.string(), VESK_REALM}};
    HostState other{ModuleSearch{bin.string(), VESK_REALM}};
    EXPECT_EQ(runLua(host.lua(), "require('probe') package.loaded.probe = nil require('probe')"),
              "");
    EXPECT_EQ(runLua(other.lua(), "require('probe')"), "");
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(closes(), 0);
  }
  EXPECT_EQ(closes(), 2);
  dlclose(probe);
}

}  // namespace
