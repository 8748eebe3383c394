/*
 * Turns a Lua state into one realm of the game and drives it frame by frame until the run ends.
 * open builds the world table, keeps it in the registry and runs the Lua libraries on it; startUp,
 * connect and runFrames later fetch the entries by name, so open has to come first. A connected
 * client is a second World with its own Lua state, but the server's runFrames drives both. Errors
 * in hooks go through errors_, whose count feeds the exit status.
 */
#include "world.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bit_stream.h"
#include "error_text.h"
#include "file_library.h"
#include "http.h"
#include "lua_files.h"
#include "sql.h"
#include "terminal.h"
#include "typed_values.h"
#include "utf8_path.h"
#include "util.h"
#include "world_libraries.h"

namespace {

constexpr char kWorldKey[] = "vesk.world";

using Clock = WorldClock::Clock;

// Converts through a floating-point duration so that fractions survive: 0.5 gives half a second in
// the clock's own units.
Clock::duration seconds(double count) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(count));
}

// Said once: the watch may end a run whose frame loop said it already and
// whose ending (ShutDown, a test run's reports) then took a second more.
std::atomic<bool> timeoutSaid{false};

void sayTimedOut(double timeout) {
  if (timeoutSaid.exchange(true)) return;
  // Script output still in the buffer goes out ahead of the message; std::_Exit, which follows on
  // the watch thread, need not flush it.
  std::fflush(stdout);
  printText(stderr, "luahost: stopped: the run took longer than --timeout %g seconds\n", timeout);
  std::fflush(stderr);
}

}  // namespace

// options_ is declared first, so the other initialisers can read it after the move. network_ may
// point at this object's own member and closeServer's closure holds its address, so a World must
// stay where it is while in use.
World::World(WorldOptions options)
    : options_(std::move(options)),
      network_(options_.network != nullptr ? options_.network : &ownNetwork_),
      folder_(options_.game ? pathFromUtf8(options_.gameDir) : std::filesystem::current_path()) {
  if (options_.twoRealms) errors_.nameRealm(options_.server ? "server" : "client");
  if (options_.timeout > 0) watchTimeout();
}

// Code stuck outside the frame loop (a script's endless loop, a module's
// call that never returns) cannot be stopped from inside: this ends the
// process from a thread of its own.
void World::watchTimeout() const {
  // With a timeout of 10, the frame loop gives up by 10 and has until 11 to finish its shutdown
  // hooks.
  const Clock::time_point end = clock_.start() + seconds(options_.timeout + 1);
  const double timeout = options_.timeout;
  // The values are captured by copy, without this, because the detached thread may outlive the
  // World.
  std::thread([end, timeout] {
    std::this_thread::sleep_until(end);
    sayTimedOut(timeout);
    // Skips destructors and exit handlers, which could touch state the stuck thread is still
    // using.
    std::_Exit(kTimedOut);
  }).detach();
}

int World::closeServer(lua_State* thread) {
  static_cast<World*>(lua_touserdata(thread, lua_upvalueindex(1)))->closing_ = true;
  return 0;
}

void World::open(lua_State* thread) {
  writeWholeToConsole(thread);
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
  // Pairs in an array keep order and repeated names: +a 1 +a 2 becomes {{"a", "1"}, {"a", "2"}}.
  for (const auto& [name, value] : options_.commandLine) {
    lua_createtable(thread, 2, 0);
    lua_pushlstring(thread, name.data(), name.size());
    lua_rawseti(thread, -2, 1);
    lua_pushlstring(thread, value.data(), value.size());
    lua_rawseti(thread, -2, 2);
    lua_rawseti(thread, -2, ++index);
  }
  lua_setfield(thread, world, "commandLine");
  lua_pushboolean(thread, options_.game);
  lua_setfield(thread, world, "game");
  if (!options_.script.empty()) {
    lua_pushfstring(thread, "@%s", options_.script.c_str());
    lua_setfield(thread, world, "script");
  }
  lua_pushboolean(thread, options_.twoRealms);
  lua_setfield(thread, world, "twoRealms");
  errors_.install(thread, world);
  installBitStream(thread, world);
  installNetwork(thread, world, *network_, options_.server);
  openFileLibrary(thread, folder_);
  // Each realm has its own database, as the game's client and server do.
  openSqlLibrary(thread, folder_, options_.twoRealms && !options_.server ? "cl.db" : "sv.db");
  installHttp(thread, world);
  installLuaFiles(thread, world, folder_);
  // Fast frames last no real time worth telling: a frame is a tick.
  clock_.install(thread, options_.server || options_.fast);
  lua_pushlightuserdata(thread, this);
  lua_pushcclosure(thread, closeServer, 1);
  lua_pushvalue(thread, -1);
  lua_setfield(thread, world, "closeServer");
  // The second copy of the closure goes into the global engine, which must already be a table
  // here; lua_insert puts it below the closure, where lua_setfield expects it.
  lua_getglobal(thread, "engine");
  lua_insert(thread, -2);
  lua_setfield(thread, -2, "CloseServer");
  lua_pop(thread, 1);
  installTypedValues(thread, world);
  lua_pushboolean(thread, outputTakesColour());
  lua_setfield(thread, world, "colourOutput");

  for (std::size_t i = 0; i < kWorldLibraryCount; ++i) {
    const WorldLibrary& library = kWorldLibraries[i];
    // The name stays on the stack until the chunk has run, so the pointer from lua_tostring
    // remains valid while loading.
    lua_pushfstring(thread, "@world/%s.lua", library.name);
    const int status = luaL_loadbuffer(thread, reinterpret_cast<const char*>(library.text),
                                       library.size, lua_tostring(thread, -1));
    if (status != 0) lua_error(thread);
    lua_pushvalue(thread, world);
    // A plain lua_call lets a library's error leave open at once instead of being reported and
    // passed over.
    lua_call(thread, 1, 0);
    lua_pop(thread, 1);  // the chunk name
  }
  // Into the table lua/util.lua made.
  openUtilLibrary(thread);
  lua_settop(thread, world - 1);
}

void World::startUp(lua_State* thread) {
  lua_getfield(thread, LUA_REGISTRYINDEX, kWorldKey);
  lua_getfield(thread, -1, "startUp");
  lua_pushboolean(thread, options_.game);
  errors_.call(thread, 1, 0);
  lua_pop(thread, 1);
}

// The world table's function named entry, called with no arguments.
void World::runHook(lua_State* thread, const char* entry) {
  lua_getfield(thread, LUA_REGISTRYINDEX, kWorldKey);
  lua_getfield(thread, -1, entry);
  errors_.call(thread, 0, 0);
  lua_pop(thread, 1);
}

// Runs in the client's state under lua_cpcall, which passes the client as a light userdata; that
// is cleared so open starts on an empty stack.
int World::openClient(lua_State* thread) {
  auto* client = static_cast<World*>(lua_touserdata(thread, 1));
  lua_settop(thread, 0);
  client->open(thread);
  if (client->options_.opened) client->options_.opened(thread);
  client->startUp(thread);
  return 0;
}

void World::connect(lua_State* thread, World& client, lua_State* clientThread) {
  runHook(thread, "connectClient");
  if (lua_cpcall(clientThread, openClient, &client) != 0) {
    // The client's libraries failed: the error, raised here in the server's state.
    lua_pushfstring(thread, "client: %s", errorText(clientThread, -1));
    // The message is already copied into the server's state. The pop must precede lua_error, which
    // does not return.
    lua_pop(clientThread, 1);
    lua_error(thread);
  }
  runHook(thread, "spawnClient");
  // Set only after everything above succeeded, so runFrames and status ignore a client that failed
  // to open.
  client_ = &client;
  clientThread_ = clientThread;
}

// Used for runs without a game folder. A close request wins over pending work, and an error in
// pending propagates out of runFrames.
bool World::keepsRunning(lua_State* thread, int world) {
  if (closing_) return false;
  lua_getfield(thread, world, "pending");
  lua_call(thread, 0, 1);
  const bool pending = lua_toboolean(thread, -1) != 0;
  lua_pop(thread, 1);
  return pending;
}

void World::runFrames(lua_State* thread) {
  lua_getfield(thread, LUA_REGISTRYINDEX, kWorldKey);
  const int world = lua_gettop(thread);
  const Clock::duration interval = seconds(WorldClock::kTickInterval);
  const bool limited = options_.timeout > 0;
  // Counted from the clock's start, so start-up time uses up the limit too. With a timeout of 0
  // this is no real deadline, hence the limited checks.
  const Clock::time_point deadline = clock_.start() + seconds(options_.timeout);
  Clock::time_point next = Clock::now();
  while (options_.game ? !closing_ : keepsRunning(thread, world)) {
    if (options_.fast) {
      if (limited && Clock::now() > deadline) {
        timedOut_ = true;
        break;
      }
    } else {
      // Advancing the schedule, rather than sleeping a full interval after each frame, keeps frame
      // cost from adding up as drift.
      next += interval;
      // Tests the planned time before sleeping, so the loop does not wait for a frame beyond the
      // deadline.
      if (limited && next > deadline) {
        timedOut_ = true;
        break;
      }
      std::this_thread::sleep_until(next);
      // After a frame that overran by several ticks, the pace starts anew
      // rather than running the missed frames back to back.
      const Clock::time_point now = Clock::now();
      // In ticks: a frame due at 10 but starting at 13 keeps its schedule, and the next ones catch
      // up without sleeping; starting at 15 is over four late, so next becomes 15.
      if (now - next > 4 * interval) next = now;
    }
    network_->tick();
    clock_.tick();
    lua_getfield(thread, world, "frame");
    errors_.call(thread, 0, 0);
    if (client_ != nullptr) {
      client_->clock_.tick();
      client_->runHook(clientThread_, "frame");
    }
  }
  if (timedOut_) sayTimedOut(options_.timeout);
  // Reached after a timeout as well. The client shuts down first, then the server handles its
  // disconnection, then shuts down itself.
  if (client_ != nullptr) {
    client_->runHook(clientThread_, "shutDown");
    runHook(thread, "disconnectClient");
  }
  lua_getfield(thread, world, "shutDown");
  errors_.call(thread, 0, 0);
  lua_settop(thread, world - 1);
}

// Pushes nil if open has not run in this state.
void World::pushTable(lua_State* thread) { lua_getfield(thread, LUA_REGISTRYINDEX, kWorldKey); }

// A timeout outranks reported errors, and an error in either realm gives 1.
int World::status() const {
  if (timedOut_) return kTimedOut;
  if (client_ != nullptr && client_->errors_.count() > 0) return 1;
  return errors_.count() > 0 ? 1 : 0;
}
