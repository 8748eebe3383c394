// Runs each interface operation's loops, through the interface and through
// the engine's API, each side in a fresh state of the stand-in host and in
// two lengths. Under callgrind (bench/operations runs it so) each loop's
// instructions become a profile of their own, "OPERATION SIDE ITERATIONS";
// everything around the loops stays out of them. Prints one line per
// operation for the table: name, engine API, what each iteration also does,
// goal, iterations of the shorter loop, tab-separated.
//
// usage: operation_loops [OPERATION...]
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host_state.h"
#include "operation_loops.h"

namespace {

constexpr long kIterations = 10000;
// Each raises an error, some 30 000 instructions.
constexpr long kRaisingIterations = 200;

struct Run {
  HostState* host;
  const Operation* operation;
  const Side* side;
  const char* sideName;
  long iterations;
  int* refs;
};

// Called by the engine, as a module's function is: no C++ object with a
// destructor lives here, an operation may raise.
int countLoops(lua_State* thread) {
  const auto* run = static_cast<const Run*>(lua_touserdata(thread, 1));
  lua_pop(thread, 1);
  StateRecord record = run->host->enter(thread);
  thread->luabase = record.get()->luabase;
  const Loop loop{thread->luabase, thread, run->refs, pushFixture(thread)};
  const int top = lua_gettop(thread);
  for (const long iterations : {run->iterations, 2 * run->iterations}) {
    char label[128];
    std::snprintf(label, sizeof label, "%s %s %ld", run->operation->name, run->sideName,
                  iterations);
    if (run->side->before != nullptr) run->side->before(loop, iterations);
    CALLGRIND_ZERO_STATS;
    run->side->loop(loop, iterations);
    CALLGRIND_DUMP_STATS_AT(label);
    if (run->side->after != nullptr) run->side->after(loop, iterations);
    if (lua_gettop(thread) != top) {
      return luaL_error(thread, "the loop left %d values on the stack, not %d", lua_gettop(thread),
                        top);
    }
  }
  return 0;
}

bool count(const Operation& operation, const Side& side, const char* sideName, long iterations) {
  HostState host{ModuleSearch{VESK_BIN_DIR, VESK_REALM}};
  lua_State* thread = host.lua();
  // Left running, the collector would step at other points in each loop.
  lua_gc(thread, LUA_GCSTOP, 0);
  std::vector<int> refs(2 * iterations);
  Run run{&host, &operation, &side, sideName, iterations, refs.data()};
  if (lua_cpcall(thread, countLoops, &run) != 0) {
    std::fprintf(stderr, "operation_loops: %s through the %s: %s\n", operation.name, sideName,
                 lua_tostring(thread, -1));
    return false;
  }
  return true;
}

bool asked(const char* name, int argc, char** argv) {
  if (argc == 1) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = true;
  for (const Operation& operation : kOperations) {
    if (!asked(operation.name, argc, argv)) continue;
    const long iterations = operation.raises ? kRaisingIterations : kIterations;
    std::printf("%s\t%s\t%s\t%d\t%ld\n", operation.name, operation.engine, operation.partner,
                operation.goal, iterations);
    std::fflush(stdout);
    ok = count(operation, operation.throughInterface, "interface", iterations) && ok;
    ok = count(operation, operation.throughEngine, "engine", iterations) && ok;
  }
  return ok ? 0 : 1;
}
