// The vesk module: publishes TestFunction into the host's globals.
//
// Everything the module does goes through the interface pointer of the state
// it is handed; it keeps nothing between calls. Host errors never return here,
// so no frame in this file may hold anything that needs cleaning up.
#include "lua_interface.h"

namespace {

using GarrysMod::Lua::ILuaBase;

constexpr char kFunctionName[] = "TestFunction";

// Checks that arguments 1 and 2 are numbers and returns the environment table.
int TestFunction(lua_State* state) {
  ILuaBase* lua = state->luabase;
  lua->SetState(state);
  lua->CheckNumber(1);
  lua->CheckNumber(2);
  lua->PushSpecial(GarrysMod::Lua::SPECIAL_ENV);
  return 1;
}

}  // namespace

extern "C" {

// Stores TestFunction in the globals table. The globals table stays on the
// stack: the host expects the store to consume only the key and the value.
int gmod13_open(lua_State* state) {
  ILuaBase* lua = state->luabase;
  lua->PushSpecial(GarrysMod::Lua::SPECIAL_GLOB);
  lua->PushString(kFunctionName, 0);
  lua->PushCFunction(TestFunction);
  lua->SetTable(-3);
  return 0;
}

// Nothing to undo: the global stays for as long as the host keeps the state.
int gmod13_close(lua_State*) { return 0; }

}  // extern "C"
