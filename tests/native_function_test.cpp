// How the engine's call reaches a module function: past the table of direct
// entries a function carries itself as an upvalue; entries are freed when
// their state closes and taken again by later states.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host_state.h"
#include "lua_run.h"
#include "native_function.h"

namespace {

// A state with the module open, and which path its TestFunction takes.
struct OpenedState {
  std::unique_ptr<HostState> host =
      std::make_unique<HostState>(ModuleSearch{VESK_BIN_DIR, VESK_REALM});
  bool direct = false;

  OpenedState() {
    EXPECT_EQ(runLua(host->lua(), "require('vesk')"), "");
    direct = runLua(host->lua(), "return debug.getinfo(TestFunction, 'u').nups") == "0";
  }
  // A successful and a failing call, and what they gave.
  std::string calls() const {
    return runLua(host->lua(),
                  "local env = getfenv(TestFunction) "
                  "return rawequal(TestFunction(1, 2), env), pcall(TestFunction, 1)");
  }
};

constexpr char kCallOutcome[] =
    "true, false, bad argument #2 to '?' (number expected, got no value)";

TEST(NativeFunctionTest, PastTheDirectEntriesCallsTakeTheUpvaluePathAndEntriesAreReused) {
  const std::size_t states = kDirectNativeFunctions + 20;
  std::vector<OpenedState> opened(states);
  std::size_t direct = 0;
  for (std::size_t i = 0; i < states; ++i) {
    direct += opened[i].direct;
    EXPECT_EQ(opened[i].calls(), kCallOutcome)
        << "state " << i << (opened[i].direct ? " (direct)" : " (upvalue)");
  }
  EXPECT_EQ(direct, kDirectNativeFunctions);
  EXPECT_FALSE(opened.back().direct);

  // Closing states frees their entries, and new states take them.
  std::size_t freed = 0;
  for (OpenedState& state : opened) {
    if (state.direct && freed < 10) {
      state.host.reset();
      ++freed;
    }
  }
  ASSERT_EQ(freed, 10u);
  for (int i = 0; i < 10; ++i) {
    OpenedState& state = opened.emplace_back();
    EXPECT_TRUE(state.direct) << "new state " << i << " did not get a freed entry";
    EXPECT_EQ(state.calls(), kCallOutcome);
  }
  EXPECT_FALSE(opened.emplace_back().direct) << "more entries than there are";
  for (const OpenedState& state : opened) {
    if (state.host != nullptr) {
      EXPECT_EQ(state.calls(), kCallOutcome);
    }
  }
}

}  // namespace
