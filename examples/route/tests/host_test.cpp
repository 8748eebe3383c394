// The route module driven from C++ through the stand-in host: a native
// callback records the points the traveller passes, and the position
// Advance returns is read as the game's Vector.
#include <cmath>
#include <cstdio>
#include <exception>

#include <math_types.h>
#include <lua.hpp>

#include "host_state.h"

namespace {

struct Pass {
  double index;
  Vector point;
};
// Filled by recordPass, which the engine calls: no allocation, nothing to throw.
Pass passes[8];
int passCount = 0;

int recordPass(lua_State* state) {
  GarrysMod::Lua::ILuaBase* lua = state->luabase;
  lua->SetState(state);
  if (passCount < 8) passes[passCount] = {lua->GetNumber(1), lua->GetVector(2)};
  ++passCount;
  return 0;
}

int failures = 0;

void expectVector(const char* what, const Vector& actual, float x, float y, float z) {
  if (std::fabs(actual.x - x) > 1e-4f || std::fabs(actual.y - y) > 1e-4f ||
      std::fabs(actual.z - z) > 1e-4f) {
    std::fprintf(stderr, "FAIL: %s is (%g, %g, %g), expected (%g, %g, %g)\n", what, actual.x,
                 actual.y, actual.z, x, y, z);
    ++failures;
  }
}

constexpr char kWalk[] = R"(
  require("route")
  local r = route.New():Add(Vector(0, 0, 0)):Add(Vector(3, 4, 0)):Add(Vector(3, 4, 12))
  r:OnPass(record)
  return r:Advance(10)
)";

int run() {
  HostState host(ModuleSearch{ROUTE_BIN_DIR});
  lua_State* state = host.lua();
  lua_register(state, "record", recordPass);
  if (luaL_dostring(state, kWalk) != 0) {
    std::fprintf(stderr, "FAIL: %s\n", lua_tostring(state, -1));
    return 1;
  }
  GarrysMod::Lua::ILuaBase* lua = state->luabase;
  lua->SetState(state);
  // 10 along: past the second point (5 along), 5 up the last segment.
  expectVector("the position after Advance(10)", lua->GetVector(-1), 3, 4, 5);
  if (passCount != 1 || passes[0].index != 2) {
    std::fprintf(stderr, "FAIL: %d points passed (the first index %g), expected point 2 alone\n",
                 passCount, passCount > 0 ? passes[0].index : 0.0);
    ++failures;
  } else {
    expectVector("the point passed", passes[0].point, 3, 4, 0);
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "FAIL: %s\n", error.what());
    return 1;
  }
}
