// Build-time check that the engine this host links puts `luabase` in its
// per-thread record exactly where include/ tells modules to read it. The
// engine's internal header names its record lua_State too; it is renamed
// here so that both layouts can be compared in one place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#define lua_State EngineThread
extern "C" {
#include "lj_obj.h"
}
#undef lua_State

#include "lua_interface.h"

static_assert(offsetof(EngineThread, luabase) == lua_state_layout::kLuaBaseOffset,
              "the engine's record must carry luabase at the game's offset: is "
              "cmake/luajit-luabase.patch applied?");
