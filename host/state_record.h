// The state record a module is handed at each entry and each call.
#pragma once

#include <cstring>

#include "lua_interface.h"

// The engine's threads and the records modules see share the type name
// lua_State: the engine declares it opaque, include/ gives it the game's
// layout. The engine-private bytes are the host's to use: they carry the engine
// thread the record stands for, so that SetState can rebind the interface
// without a look-up. A record lives only for the entry or call it is made for.
class StateRecord {
 public:
  StateRecord(lua_State* thread, GarrysMod::Lua::ILuaBase* base) {
    std::memcpy(record_.engine_private, &thread, sizeof thread);
    record_.luabase = base;
  }

  lua_State* get() { return &record_; }
  static lua_State* threadOf(const lua_State* record) {
    lua_State* thread;
    std::memcpy(&thread, record->engine_private, sizeof thread);
    return thread;
  }

 private:
  lua_State record_;
};
