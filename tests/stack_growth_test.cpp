// A module may leave as many values on its frame as the engine's stack
// holds, whichever operation pushed them: each grows the stack as the
// engine's own pushes do, those that push through an engine function that
// takes the room for granted (luaL_newmetatable) among them, and at the
// stack's limit each raises the engine's stack overflow where PushNil does.
#include <gtest/gtest.h>

#include <string>

#include "host_state.h"
#include "tested_tree.h"

namespace {

using GarrysMod::Lua::ILuaBase;

// An operation that leaves one value pushed, the same value every time.
struct PushingOperation {
  const char* name;
  void (*push)(ILuaBase* lua);
};

const PushingOperation kPushingOperations[] = {
    {"PushNil", [](ILuaBase* lua) { lua->PushNil(); }},
    {"CreateMetaTable of a game type", [](ILuaBase* lua) { lua->CreateMetaTable("Vector"); }},
    {"CreateMetaTable of a module's type", [](ILuaBase* lua) { lua->CreateMetaTable("Gadget"); }},
    {"CreateMetaTableType", [](ILuaBase* lua) { lua->CreateMetaTableType("Widget", 120); }},
    {"PushMetaTable", [](ILuaBase* lua) { lua->PushMetaTable(GarrysMod::Lua::TYPE_VECTOR); }},
    {"GetField", [](ILuaBase* lua) { lua->GetField(LUA_REGISTRYINDEX, "Vector"); }},
    {"Push", [](ILuaBase* lua) { lua->Push(LUA_REGISTRYINDEX); }},
};

// What pushRepeatedly does: the operation, how many times (0: until it
// raises), and how many pushes returned, counted where an error leaves it.
const PushingOperation* gRepeated = nullptr;
int gTimes = 0;
int gPushed = 0;

int pushRepeatedly(lua_State* state) {
  ILuaBase* lua = state->luabase;
  lua->SetState(state);
  for (gPushed = 0; gTimes == 0 || gPushed < gTimes; ++gPushed) gRepeated->push(lua);
  return gPushed;
}

struct Pushes {
  int status;           // of the call
  int pushed;           // the pushes that returned
  int results;          // the values the call left
  bool same;            // all of them the first one
  std::string message;  // the error's
};

// Plays the operation times times (0: until it raises) in a native function
// of a new state, with nothing else on its frame, as a module that never pops.
Pushes pushMany(const PushingOperation& operation, int times) {
  HostState host{testedSearch()};
  lua_State* L = host.lua();
  gRepeated = &operation;
  gTimes = times;
  lua_pushcfunction(L, pushRepeatedly);
  Pushes pushes{lua_pcall(L, 0, LUA_MULTRET, 0), gPushed, lua_gettop(L), true, ""};
  for (int i = 2; i <= pushes.results; ++i) pushes.same = pushes.same && lua_rawequal(L, 1, i);
  if (pushes.status != 0 && lua_isstring(L, -1)) pushes.message = lua_tostring(L, -1);
  return pushes;
}

TEST(StackGrowthTest, TwoThousandPushesWithoutPoppingAllStay) {
  for (const PushingOperation& operation : kPushingOperations) {
    const Pushes pushes = pushMany(operation, 2000);
    EXPECT_EQ(pushes.status, 0) << operation.name << ": " << pushes.message;
    EXPECT_EQ(pushes.results, 2000) << operation.name;
    EXPECT_TRUE(pushes.same) << operation.name;
  }
}

TEST(StackGrowthTest, PushesFillTheStackAsPushNilDoesThenRaiseTheEnginesOverflow) {
  const Pushes nils = pushMany(kPushingOperations[0], 0);
  ASSERT_EQ(nils.status, LUA_ERRRUN);
  ASSERT_NE(nils.message.find("stack overflow"), std::string::npos) << nils.message;
  for (const PushingOperation& operation : kPushingOperations) {
    const Pushes pushes = pushMany(operation, 0);
    EXPECT_EQ(pushes.status, LUA_ERRRUN) << operation.name;
    EXPECT_EQ(pushes.message, nils.message) << operation.name;
    EXPECT_EQ(pushes.pushed, nils.pushed) << operation.name;
  }
}

}  // namespace
