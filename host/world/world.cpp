#include "world.h"

#include "terminal.h"
#include "typed_values.h"
#include "world_libraries.h"

namespace {

constexpr char kWorldKey[] = "vesk.world";

}  // namespace

void World::pushWorldTable(lua_State* thread) {
  lua_getfield(thread, LUA_REGISTRYINDEX, kWorldKey);
}

int World::closeServer(lua_State* thread) {
  static_cast<World*>(lua_touserdata(thread, lua_upvalueindex(1)))->closing_ = true;
  return 0;
}

void World::open(lua_State* thread) {
  lua_newtable(thread);
  const int world = lua_gettop(thread);
  lua_pushvalue(thread, world);
  lua_setfield(thread, LUA_REGISTRYINDEX, kWorldKey);

  lua_pushstring(thread, options_.server ? "server" : "client");
  lua_setfield(thread, world, "realm");
  lua_pushboolean(thread, options_.server);
  lua_setfield(thread, world, "server");
  lua_createtable(thread, static_cast<int>(options_.commandLine.size()), 0);
  int index = 0;
  for (const auto& [name, value] : options_.commandLine) {
    lua_createtable(thread, 2, 0);
    lua_pushlstring(thread, name.data(), name.size());
    lua_rawseti(thread, -2, 1);
    lua_pushlstring(thread, value.data(), value.size());
    lua_rawseti(thread, -2, 2);
    lua_rawseti(thread, -2, ++index);
  }
  lua_setfield(thread, world, "commandLine");
  lua_pushlightuserdata(thread, this);
  lua_pushcclosure(thread, closeServer, 1);
  lua_setfield(thread, world, "closeServer");
  errors_.install(thread, world);
  installTypedValues(thread, world);
  lua_pushboolean(thread, outputTakesColour());
  lua_setfield(thread, world, "colourOutput");

  for (std::size_t i = 0; i < kWorldLibraryCount; ++i) {
    const WorldLibrary& library = kWorldLibraries[i];
    lua_pushfstring(thread, "@world/%s.lua", library.name);
    const int status = luaL_loadbuffer(thread, reinterpret_cast<const char*>(library.text),
                                       library.size, lua_tostring(thread, -1));
    if (status != 0) lua_error(thread);
    lua_pushvalue(thread, world);
    lua_call(thread, 1, 0);
    lua_pop(thread, 1);  // the chunk name
  }
  lua_settop(thread, world - 1);
}
