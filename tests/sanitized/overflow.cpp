// A module that writes N bytes into a block of 16: past its end for N > 16;
// and adds N to the largest int: undefined for N > 0.
#include <climits>
#include <cstdlib>
#include <cstring>

#include <module_entry.h>

namespace {

// Where the block is seen from outside: the optimiser keeps the writes.
char* volatile written = nullptr;

// A frame of its own, for the report to name.
[[gnu::noinline]] void writeBytes(std::size_t count) {
  written = static_cast<char*>(std::malloc(16));
  std::memset(written, 1, count);
  std::free(written);
}

[[gnu::noinline]] int addToLargest(int n) { return INT_MAX + n; }

int add(lua_State* state) {
  state->luabase->PushNumber(addToLargest(static_cast<int>(state->luabase->CheckNumber(1))));
  return 1;
}

int write(lua_State* state) {
  writeBytes(static_cast<std::size_t>(state->luabase->CheckNumber(1)));
  return 0;
}

}  // namespace

VESK_ENTRY(gmod13_open)(lua_State* state) {
  GarrysMod::Lua::ILuaBase* lua = state->luabase;
  lua->PushSpecial(GarrysMod::Lua::SPECIAL_GLOB);
  lua->PushCFunction(write);
  lua->SetField(-2, "writeBytes");
  lua->PushCFunction(add);
  lua->SetField(-2, "addToLargest");
  lua->Pop();
  return 0;
}

VESK_ENTRY(gmod13_close)(lua_State*) { return 0; }
