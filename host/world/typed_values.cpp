#include "typed_values.h"

#include <cstddef>

#include "engine_record.h"
#include "lua_base.h"

using GarrysMod::Lua::TypedValue;

namespace {

// TypeID(v): what the interface's GetType gives for the value; -1 for none.
int typeId(lua_State* thread) {
  lua_pushinteger(thread,
                  lua_gettop(thread) == 0 ? GarrysMod::Lua::TYPE_NONE : LuaBase::typeOf(thread, 1));
  return 1;
}

// A new typed value of the type in the upvalues: its metatable and id.
int makeTypedValue(lua_State* thread) {
  auto* value = static_cast<TypedValue*>(lua_newuserdata(thread, sizeof(TypedValue)));
  value->data = nullptr;
  value->type = static_cast<unsigned char>(lua_tointeger(thread, lua_upvalueindex(2)));
  lua_pushvalue(thread, lua_upvalueindex(1));
  lua_setmetatable(thread, -2);
  return 1;
}

// world.typedValueMaker(name[, type]). The interface is bound to the main
// thread while the world opens, so its type registry can be used directly.
// With a type that has no metatable yet (CUserCmd: TYPE_USERCMD, a name the
// game's ids do not go by) the metatable is that type's; with one that has
// (Player, Weapon: TYPE_ENTITY) it is made under the name alone, and its
// values carry that type's id, as the game's do.
int typedValueMaker(lua_State* thread) {
  const char* name = luaL_checkstring(thread, 1);
  auto* base = static_cast<LuaBase*>(thread->luabase);
  int type = 0;
  if (lua_isnoneornil(thread, 2)) {
    type = base->CreateMetaTable(name);
  } else {
    type = static_cast<int>(luaL_checkinteger(thread, 2));
    luaL_argcheck(thread, type > GarrysMod::Lua::TYPE_THREAD && type < 256, 2,
                  "not the id of a typed value");
    if (!base->PushMetaTable(type)) {
      base->CreateMetaTableType(name, type);
    } else {
      lua_pop(thread, 1);
      luaL_newmetatable(thread, name);
      lua_pushstring(thread, name);
      lua_setfield(thread, -2, "MetaName");
      lua_pushinteger(thread, type);
      lua_setfield(thread, -2, "MetaID");
    }
  }
  lua_pushinteger(thread, type);
  lua_pushcclosure(thread, makeTypedValue, 2);
  return 1;
}

// The engine's record of a full userdata sits just before its block; its
// size is a 32-bit word there.
constexpr std::ptrdiff_t kBlockSizeOffset = static_cast<std::ptrdiff_t>(offsetof(GCudata, len)) -
                                            static_cast<std::ptrdiff_t>(sizeof(GCudata));
static_assert(sizeof(MSize) == 4 && kBlockSizeOffset % 4 == 0);

}  // namespace

void installTypedValues(lua_State* thread, int worldIndex) {
  lua_register(thread, "TypeID", typeId);
  lua_pushcfunction(thread, typedValueMaker);
  lua_setfield(thread, worldIndex, "typedValueMaker");
  lua_getfield(thread, LUA_REGISTRYINDEX, LuaBase::kEngineTypeKey);
  lua_setfield(thread, worldIndex, "engineType");
  lua_pushinteger(thread, kBlockSizeOffset / 4);
  lua_setfield(thread, worldIndex, "blockSizeIndex");
}
