// Opening and closing the module: what lands in the globals table and on the
// stack, and what the entries return.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "entry_observation.h"
#include "host_state.h"
#include "lua_run.h"
#include "tested_tree.h"

namespace {

// Calls the module's two entries directly instead of through require, each test on a state and a
// loaded library of its own.
class RegistrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    library = ModuleLibrary::load(modulePath(), error);
    // A fatal failure here keeps the test body from running, so call() can dereference library
    // unchecked.
    ASSERT_NE(library, nullptr) << error;
  }

  ObservedEntry call(bool opening) {
    const ObservedEntry entry = observeEntry(L, *library, opening);
    EXPECT_EQ(entry.status, 0) << (opening ? "gmod13_open" : "gmod13_close") << " raised an error";
    // A failed call leaves one value on the stack; popping it keeps a later call from starting
    // above it.
    if (entry.status != 0) lua_pop(L, 1);
    return entry;
  }
  ObservedEntry open() { return call(true); }
  ObservedEntry close() { return call(false); }

  std::unique_ptr<ModuleLibrary> library;
  // Members are destroyed in reverse order, so the state goes before the library its globals may
  // point into. L is initialised from host and must follow it.
  HostState host{testedSearch()};
  lua_State* L = host.lua();
};

TEST_F(RegistrationTest, OpenStoresTheFunctionAndLeavesOnlyTheGlobalsTable) {
  EXPECT_EQ(runLua(L, "return type(TestFunction)"), "nil");
  const ObservedEntry opened = open();
  EXPECT_EQ(opened.result, 0);
  // The entry reports no results, yet one value stays on its frame: the globals table.
  EXPECT_EQ(opened.pushed, 1);
  EXPECT_TRUE(opened.topIsGlobals);
  EXPECT_EQ(runLua(L, "return type(TestFunction), type(rawget(_G, 'TestFunction'))"),
            "function, function");
  EXPECT_EQ(runLua(L, "return rawequal(TestFunction(1, 2), getfenv(TestFunction))"), "true");
}

TEST_F(RegistrationTest, OpenOverwritesAnEarlierGlobal) {
  runLua(L, "TestFunction = 'set by a script'");
  open();
  EXPECT_EQ(runLua(L, "return type(TestFunction)"), "function");
}

TEST_F(RegistrationTest, OpenStoresThroughTheGlobalsMetatable) {
  // The store is the ordinary one: a __newindex on the globals runs for a
  // key that is not there yet.
  runLua(L,
         "seen = nil setmetatable(_G, {__newindex = function(t, k, v) rawset(t, 'seen', k) end})");
  open();
  // The handler records the key under 'seen' and never stores the function, so a raw lookup still
  // finds nil.
  EXPECT_EQ(runLua(L, "return seen, rawget(_G, 'TestFunction')"), "TestFunction, nil");
}

TEST_F(RegistrationTest, EntriesReturnZeroInAnyOrderAndCloseRemovesNothing) {
  // Starts with a close before any open, and repeats both entries back to back.
  const bool sequence[] = {false, true, true, false, false, true, false};  // true: open
  for (const bool isOpen : sequence) {
    EXPECT_EQ((isOpen ? open() : close()).result, 0) << (isOpen ? "open" : "close");
  }
  EXPECT_EQ(close().pushed, 0);
  // The function still runs after the last close and gives one result.
  EXPECT_EQ(runLua(L, "return select('#', TestFunction(1, 2))"), "1");
}

TEST_F(RegistrationTest, TwoStatesAreOpenedIndependently) {
  HostState other{testedSearch()};
  ASSERT_EQ(runLua(L, "require('vesk')"), "");
  // Must run between the two require calls, to show that the first left this state alone.
  EXPECT_EQ(runLua(other.lua(), "return type(TestFunction)"), "nil");
  ASSERT_EQ(runLua(other.lua(), "require('vesk')"), "");
  runLua(other.lua(), "name = 'other'");
  // name was set only in the other state, so here it is nil.
  EXPECT_EQ(runLua(L, "return TestFunction(1, 2).name, rawequal(TestFunction(1, 2), _G)"),
            "nil, true");
  EXPECT_EQ(runLua(other.lua(), "return TestFunction(1, 2).name"), "other");
}

}  // namespace
