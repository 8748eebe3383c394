// A module's entry run as the loader runs it, with what the tests want to
// see of it: what it left on the stack. The host's own HostState::callEntry
// says only how the entry went.
#pragma once

#include <lua.hpp>

#include "lua_base.h"
#include "module_library.h"

struct ObservedEntry {
  int status;         // the engine's status for the call: 0 unless it raised an error
  int result;         // what the entry returned
  int pushed;         // values on the stack after the entry, less before
  bool topIsGlobals;  // whether the top value afterwards is the globals table
};

// Calls gmod13_open or gmod13_close of library on thread in protected mode,
// the interface bound to thread. On an error the error value is left on top
// of thread's stack.
inline ObservedEntry observeEntry(lua_State* thread, const ModuleLibrary& library, bool opening) {
  struct Call {
    const ModuleLibrary* library;
    bool opening;
    ObservedEntry out;
  } call{&library, opening, {0, -1, -1, false}};
  call.out.status = lua_cpcall(
      thread,
      [](lua_State* inner) {
        auto* c = static_cast<Call*>(lua_touserdata(inner, 1));
        lua_pop(inner, 1);
        const int before = lua_gettop(inner);
        static_cast<LuaBase*>(inner->luabase)->bind(inner);
        c->out.result = c->opening ? c->library->open(inner) : c->library->close(inner);
        c->out.pushed = lua_gettop(inner) - before;
        c->out.topIsGlobals = lua_rawequal(inner, -1, LUA_GLOBALSINDEX) != 0;
        return 0;
      },
      &call);
  return call.out;
}
