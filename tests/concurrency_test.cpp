// Several states on several threads at once, each with the module open,
// while other states are opened and closed beside them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "call_loops.h"
#include "host_state.h"
#include "lua_run.h"
#include "tested_tree.h"

namespace {

TEST(ConcurrencyTest, StatesOnTheirOwnThreadsDoNotDisturbEachOther) {
  constexpr int kThreads = 8;
  constexpr long kCalls = 100000;
  std::atomic<int> running{kThreads};
  std::atomic<bool> start{false};
  std::vector<std::string> results(kThreads);
  std::vector<std::thread> workers;
  std::atomic<long> churned{0};
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      HostState host{testedSearch()};
      std::string setup = runLua(host.lua(), std::string("require('vesk') ") + kCallLoops);
      while (!start) std::this_thread::yield();
      results[t] = setup + runLua(host.lua(), "return succeed(" + std::to_string(kCalls - 1000) +
                                                  "), fail(1000)");
      // A loaded machine may run every worker to its end before the other
      // thread starts: each keeps its state open until a state beside it
      // has been opened and closed.
      while (churned == 0) std::this_thread::yield();
      --running;
    });
  }
  // Opens and closes states for as long as the workers run, once at least.
  std::thread churn([&] {
    while (!start) std::this_thread::yield();
    do {
      HostState host{testedSearch()};
      EXPECT_EQ(runLua(host.lua(), std::string("require('vesk') ") + kCallLoops +
                                       " return succeed(10), fail(10)"),
                "10, 10");
      ++churned;
    } while (running > 0);
  });
  start = true;
  for (std::thread& worker : workers) worker.join();
  churn.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(results[t], std::to_string(kCalls - 1000) + ", 1000") << "thread " << t;
  }
  std::printf("%d threads x %ld calls; %ld states opened and closed beside them\n", kThreads,
              kCalls, churned.load());
}

}  // namespace
