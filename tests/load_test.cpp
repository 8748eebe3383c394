// A million successful and a million failing calls in one state: nothing
// is left on the stack, in the engine's memory or in the process's. Under a
// sanitizer, which makes each call several times slower and checks every one,
// a tenth of them: a byte the engine kept per call would still show as
// 100 KiB, and 16 bytes of the process's as 1.6 MB.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "call_loops.h"
#include "host_state.h"
#include "lua_run.h"
#include "process_memory.h"
#include "sanitizers.h"
#include "tested_tree.h"

namespace {

double engineKilobytes(lua_State* L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
}

long callLoop(lua_State* L, const char* loop, long calls) {
  lua_getglobal(L, loop);
  lua_pushinteger(L, calls);
  if (lua_pcall(L, 1, 1, 0) != 0) {
    ADD_FAILURE() << lua_tostring(L, -1);
    lua_pop(L, 1);
    return -1;
  }
  const long counted = static_cast<long>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  return counted;
}

TEST(LoadTest, AMillionCallsEachWayLeaveNothingBehind) {
  constexpr long kCalls = VESK_TEST_ASAN || VESK_TEST_TSAN ? 100000 : 1000000;
  HostState host{testedSearch()};
  lua_State* L = host.lua();
  ASSERT_EQ(runLua(L, "require('vesk')"), "");
  ASSERT_EQ(runLua(L, kCallLoops), "");
  // Warm up: the compiler's traces and the error message are made once.
  callLoop(L, "succeed", 1000);
  callLoop(L, "fail", 1000);

  const int top = lua_gettop(L);
  const double engineBefore = engineKilobytes(L);
  const long residentBefore = static_cast<long>(processMemory());
  EXPECT_EQ(callLoop(L, "succeed", kCalls), kCalls);
  EXPECT_EQ(callLoop(L, "fail", kCalls), kCalls);
  const double engineAfter = engineKilobytes(L);
  const long residentAfter = static_cast<long>(processMemory());

  std::printf("engine memory %.1f -> %.1f KiB, resident %ld -> %ld KiB over %ld + %ld calls\n",
              engineBefore, engineAfter, residentBefore / 1024, residentAfter / 1024, kCalls,
              kCalls);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_LT(engineAfter - engineBefore, 1.0) << "KiB kept by the engine";
  EXPECT_LT(residentAfter - residentBefore, 1024 * 1024) << "bytes of resident memory gained";
}

}  // namespace
