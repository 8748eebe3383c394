// The states the benchmarks run in: the module through the stand-in host,
// and the engine's floor, a plain C function registered directly with it.
#pragma once

#include <memory>

#include "host_state.h"

class CallBench {
 public:
  enum class Target { kModule, kFloor };
  explicit CallBench(Target target);

  // Runs `TestFunction(i, 2)` for i = 1..calls in a Lua loop, or, failing,
  // `pcall(TestFunction, i)`. Returns whether every call went as expected.
  bool run(bool failing, long calls);

 private:
  HostState host_;
};

class NullLuaBase;

// The module's registered function called directly from C++, against an
// interface whose operations do nothing: the module's own cost per call.
class FunctionOnlyBench {
 public:
  FunctionOnlyBench();
  ~FunctionOnlyBench();
  int call() { return function_(&record_); }

 private:
  std::unique_ptr<ModuleLibrary> library_;
  std::unique_ptr<NullLuaBase> null_;
  lua_State record_{};
  GarrysMod::Lua::CFunc function_ = nullptr;
};

// The module's entries called from C++ on one state of the stand-in host.
class ModuleBench {
 public:
  ModuleBench();
  void openAndClose(long times);

 private:
  HostState host_;
  std::unique_ptr<ModuleLibrary> library_;
};
