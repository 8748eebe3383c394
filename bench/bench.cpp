// The call path side by side with the engine's floor: a plain C function
// registered directly with the engine that makes the same two checked reads
// and pushes the same table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_states.h"

namespace {

constexpr long kCallsPerLoop = 1000;
constexpr long kFailuresPerLoop = 100;

void callLoop(benchmark::State& state, CallBench::Target target, bool failing) {
  CallBench bench(target);
  const long calls = failing ? kFailuresPerLoop : kCallsPerLoop;
  for (auto _ : state) {
    if (!bench.run(failing, calls)) state.SkipWithError("a call did not give the expected outcome");
  }
  state.SetItemsProcessed(state.iterations() * calls);
  state.counters["ns_per_call"] =
      benchmark::Counter(static_cast<double>(state.iterations() * calls),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// a. A successful call from a Lua loop.
void BM_Call_Module(benchmark::State& state) { callLoop(state, CallBench::Target::kModule, false); }
void BM_Call_Floor(benchmark::State& state) { callLoop(state, CallBench::Target::kFloor, false); }
// b. A failing call caught with pcall.
void BM_FailingCall_Module(benchmark::State& state) {
  callLoop(state, CallBench::Target::kModule, true);
}
void BM_FailingCall_Floor(benchmark::State& state) {
  callLoop(state, CallBench::Target::kFloor, true);
}

// c. The module's registered function alone, against an interface whose
// operations do nothing.
void BM_ModuleFunctionOnly(benchmark::State& state) {
  FunctionOnlyBench bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.call());
}

// d. Opening and closing the module on a fresh state, and the fresh state
// alone.
void BM_OpenClose_FreshState(benchmark::State& state) {
  for (auto _ : state) {
    HostState host{ModuleSearch{VESK_BIN_DIR, VESK_REALM}};
    if (luaL_dostring(host.lua(), "require('vesk')") != 0) state.SkipWithError("require failed");
  }
}
void BM_FreshStateOnly(benchmark::State& state) {
  for (auto _ : state) {
    HostState host{ModuleSearch{VESK_BIN_DIR, VESK_REALM}};
    benchmark::DoNotOptimize(host.lua());
  }
}

BENCHMARK(BM_Call_Module);
BENCHMARK(BM_Call_Floor);
BENCHMARK(BM_FailingCall_Module);
BENCHMARK(BM_FailingCall_Floor);
BENCHMARK(BM_ModuleFunctionOnly);
BENCHMARK(BM_OpenClose_FreshState);
BENCHMARK(BM_FreshStateOnly);

// How far above the engine's floor the host path may be, in wall time. On
// Windows the goal is set for runs under Wine, whose calls between the
// program's own code and the system's cost more.
#ifdef _WIN32
constexpr double kSuccessfulCallGoal = 1.20;
#else
constexpr double kSuccessfulCallGoal = 1.15;
#endif

// Prints the benchmarks as usual, then the host path against its floor.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions, the median stands for the benchmark.
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    ratio("successful call", "BM_Call_Module", "BM_Call_Floor", kSuccessfulCallGoal);
    ratio("failing call", "BM_FailingCall_Module", "BM_FailingCall_Floor", 1.10);
  }

 private:
  void ratio(const char* what, const std::string& host, const std::string& floor, double goal) {
    if (times_.count(host) == 0 || times_.count(floor) == 0) return;
    std::printf("%-16s host / floor = %.3f (goal: at most %.2f)\n", what,
                times_[host] / times_[floor], goal);
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
