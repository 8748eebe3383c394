// The record a module is handed is the engine's own thread: the same pointer
// at every entry and call on that thread, alive as long as the thread, with
// the interface in its luabase field, usable with the engine's C API.
#include <gtest/gtest.h>

#include <string>

#include "host_state.h"
#include "lua_run.h"
#include "tested_tree.h"

namespace {

using GarrysMod::Lua::ILuaBase;

// What the native function below saw at its first call, as a module that
// keeps its pointers from gmod13_open would.
lua_State* gKeptState = nullptr;
ILuaBase* gKeptBase = nullptr;

// record(thread): whether the state it was handed is the thread the script
// names, carries the kept interface, answers the engine's own API, and (from
// the main thread) is the kept pointer itself.
int record(lua_State* state) {
  ILuaBase* lua = state->luabase;
  lua->SetState(state);
  const bool isThread = lua_tothread(state, 1) == state;
  const bool sameBase = lua == gKeptBase;
  const bool engineApi = lua_gettop(state) == 1 && lua_type(state, 1) == LUA_TTHREAD;
  lua->PushBool(isThread && sameBase && engineApi);
  lua->PushBool(state == gKeptState);
  return 2;
}

// resumeThenUse(): resumes a coroutine through the engine's API, which leaves
// the engine's record of the running thread naming that coroutine, now
// suspended; then uses the interface on its own thread. Returns the resume's
// status and the interface's Top.
int resumeThenUse(lua_State* state) {
  ILuaBase* lua = state->luabase;
  lua->SetState(state);
  lua_State* coroutine = lua_newthread(state);
  luaL_loadstring(coroutine, "coroutine.yield(1)");
  const int status = lua_resume(coroutine, 0);
  lua->Pop(1);
  lua->PushNumber(status);
  lua->PushNumber(lua->Top());
  return 2;
}

class EngineRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gKeptState = L;
    gKeptBase = L->luabase;
    ILuaBase* lua = L->luabase;
    lua->SetState(L);
    lua->PushSpecial(GarrysMod::Lua::SPECIAL_GLOB);
    lua->PushCFunction(record);
    lua->SetField(-2, "record");
    lua->PushCFunction(resumeThenUse);
    lua->SetField(-2, "resumeThenUse");
    lua->Pop(1);
    lua_pushthread(L);
    lua_setglobal(L, "mainThread");
  }

  HostState host{testedSearch()};
  lua_State* L = host.lua();
};

TEST_F(EngineRecordTest, TheMainThreadIsTheRecordAtEveryCall) {
  ASSERT_NE(L->luabase, nullptr);
  // Enough calls for the trace compiler to take the loop over.
  EXPECT_EQ(runLua(L,
                   "local good = 0 "
                   "for i = 1, 200000 do "
                   "  local ok, kept = record(coroutine.running() or mainThread) "
                   "  if ok and kept then good = good + 1 end "
                   "end "
                   "return good"),
            "200000");
}

TEST_F(EngineRecordTest, ACoroutineIsItsOwnRecordWithTheSameInterface) {
  EXPECT_EQ(runLua(L,
                   "local results = {} "
                   "for i = 1, 10000 do "
                   "  local co = coroutine.create(function() "
                   "    local ok, kept = record(coroutine.running()) "
                   "    coroutine.yield(ok and not kept) "
                   "    ok, kept = record(coroutine.running()) "
                   "    return ok and not kept "
                   "  end) "
                   "  local _, first = coroutine.resume(co) "
                   "  if i % 1000 == 0 then collectgarbage() end "
                   "  local _, second = coroutine.resume(co) "
                   "  results[first and second] = (results[first and second] or 0) + 1 "
                   "end "
                   "return results[true], results[false]"),
            "10000, nil");
}

// The interface's check that it is bound to the running thread reads the
// engine's record of that thread: one that a native function's own resume
// left naming a suspended coroutine is no error, and the function goes on.
TEST_F(EngineRecordTest, ANativeFunctionThatResumesACoroutineItselfGoesOn) {
  EXPECT_EQ(runLua(L, "return resumeThenUse()"), "1, 1");
  EXPECT_EQ(runLua(L,
                   "local co = coroutine.wrap(function() return resumeThenUse() end) "
                   "return co()"),
            "1, 1");
  EXPECT_EQ(runLua(L, "return record(mainThread)"), "true, true");
}

TEST_F(EngineRecordTest, PushCFunctionPushesTheModulesFunctionItself) {
  lua_getglobal(L, "record");
  EXPECT_EQ(lua_tocfunction(L, -1), &record);
  ILuaBase* lua = L->luabase;
  EXPECT_EQ(lua->GetCFunction(-1), &record);
  // Pushed again from what GetCFunction gave, it behaves the same.
  lua->PushCFunction(lua->GetCFunction(-1));
  lua_setglobal(L, "again");
  lua_pop(L, 1);
  EXPECT_EQ(runLua(L, "return again(coroutine.running() or mainThread)"), "true, true");
}

}  // namespace
