// Calling a module's entry from C++ the way the host's loader does: from
// inside a native function, with a state record for the running thread.
#pragma once

#include <lua.hpp>

#include "host_state.h"

// What an entry did.
struct EntryCall {
  int status;         // the engine's status for the call: 0 unless it raised an error
  int result;         // what the entry returned
  int pushed;         // values on the stack after the entry, less before
  bool topIsGlobals;  // whether the top value afterwards is the globals table
};

inline EntryCall callEntry(HostState& host, const ModuleLibrary& library, bool opening) {
  struct Context {
    HostState* host;
    const ModuleLibrary* library;
    bool opening;
    EntryCall out;
  } context{&host, &library, opening, {0, -1, -1, false}};
  context.out.status = lua_cpcall(
      host.lua(),
      [](lua_State* thread) {
        auto* c = static_cast<Context*>(lua_touserdata(thread, 1));
        lua_pop(thread, 1);
        const int before = lua_gettop(thread);
        StateRecord record = c->host->enter(thread);
        c->out.result =
            c->opening ? c->library->open(record.get()) : c->library->close(record.get());
        c->out.pushed = lua_gettop(thread) - before;
        c->out.topIsGlobals = lua_rawequal(thread, -1, LUA_GLOBALSINDEX) != 0;
        return 0;
      },
      &context);
  if (context.out.status != 0) lua_pop(host.lua(), 1);
  return context.out;
}
