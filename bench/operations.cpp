// Runs an interface operation's loops, through the interface or through the
// engine's API, in fresh states of the stand-in host, in two lengths. Under
// callgrind (bench/operations runs it so, one process per operation and
// side, so that no loop inherits another's traces in the allocator or the
// unwinder) each loop's instructions become a profile of their own,
// "OPERATION SIDE STATE ITERATIONS"; everything around the loops stays out of them.
// `list` prints the table's lines instead: name, engine API, what each
// iteration also does, goal, iterations of the shorter loop, tab-separated.
// With no arguments it runs every loop, to show that all of them do.
//
// usage: operation_loops list
//        operation_loops OPERATION interface|engine
//        operation_loops
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host_state.h"
#include "operation_loops.h"

namespace {

constexpr long kIterations = 10000;
// The engine seeds its string hash afresh in every state, so where a key
// lands in a table, and how long a look-up takes, differs from one state to
// the next: every loop is counted in this many states.
constexpr int kStates = 5;
// Each raises an error, some 30 000 instructions.
constexpr long kRaisingIterations = 200;

struct Run {
  const Operation* operation;
  const Side* side;
  const char* sideName;
  int state;
  long iterations;
  int* refs;
};

// Called by the engine, as a module's function is: no C++ object with a
// destructor lives here, an operation may raise.
int countLoops(lua_State* thread) {
  const auto* run = static_cast<const Run*>(lua_touserdata(thread, 1));
  lua_pop(thread, 1);
  // The interface as a module reads it from the thread it is called on.
  Loop loop{thread->luabase, thread, run->refs, nullptr, LUA_NOREF, LUA_NOREF};
  pushFixture(thread, loop);
  const int top = lua_gettop(thread);
  // What happens once only (the unwinder's first look at the program, the
  // first string of its kind) must not fall into the shorter loop.
  if (run->side->before != nullptr) run->side->before(loop, 1);
  run->side->loop(loop, 1);
  if (run->side->after != nullptr) run->side->after(loop, 1);
  for (const long iterations : {run->iterations, 2 * run->iterations}) {
    char label[128];
    std::snprintf(label, sizeof label, "%s %s %d %ld", run->operation->name, run->sideName,
                  run->state, iterations);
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

// Counts side's loops in kStates fresh states.
bool count(const Operation& operation, const Side& side, const char* sideName, long iterations) {
  for (int state = 0; state < kStates; ++state) {
    HostState host{ModuleSearch{VESK_BIN_DIR, VESK_REALM}};
    lua_State* thread = host.lua();
    // Left running, the collector would step at other points in each loop.
    lua_gc(thread, LUA_GCSTOP, 0);
    std::vector<int> refs(2 * iterations);
    Run run{&operation, &side, sideName, state, iterations, refs.data()};
    if (lua_cpcall(thread, countLoops, &run) != 0) {
      std::fprintf(stderr, "operation_loops: %s through the %s: %s\n", operation.name, sideName,
                   lua_tostring(thread, -1));
      return false;
    }
  }
  return true;
}

const Operation* find(const char* name) {
  for (const Operation& operation : kOperations) {
    if (std::strcmp(operation.name, name) == 0) return &operation;
  }
  return nullptr;
}

long iterationsOf(const Operation& operation) {
  return operation.raises ? kRaisingIterations : kIterations;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
    for (const Operation& operation : kOperations) {
      std::printf("%s\t%s\t%s\t%d\t%ld\n", operation.name, operation.engine, operation.partner,
                  operation.goal, iterationsOf(operation));
    }
    return 0;
  }
  if (argc == 1) {
    bool ok = true;
    for (const Operation& operation : kOperations) {
      ok = count(operation, operation.throughInterface, "interface", iterationsOf(operation)) && ok;
      ok = count(operation, operation.throughEngine, "engine", iterationsOf(operation)) && ok;
    }
    return ok ? 0 : 1;
  }
  const Operation* operation = argc == 3 ? find(argv[1]) : nullptr;
  const bool interface = argc == 3 && std::strcmp(argv[2], "interface") == 0;
  if (operation == nullptr || (!interface && std::strcmp(argv[2], "engine") != 0)) {
    std::fprintf(stderr,
                 "usage: operation_loops list\n"
                 "       operation_loops OPERATION interface|engine\n"
                 "       operation_loops\n");
    return 2;
  }
  return count(*operation, interface ? operation->throughInterface : operation->throughEngine,
               argv[2], iterationsOf(*operation))
             ? 0
             : 1;
}
