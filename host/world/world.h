// The game's world around the scripts luahost runs: its libraries (Lua
// sources in lua/, run in the order host/world/CMakeLists.txt lists them,
// and the machine under them here), time and the frame loop, and a game
// folder started as a dedicated server starts.
//
// Every world chunk is called with one argument, the world table: private
// to the world (kept in the registry under "vesk.world", never a global),
// where the libraries leave entries for each other and for this side. The
// entries made here, before any chunk runs:
//   world.realm         "server" or "client"
//   world.server        true on the server realm
//   world.commandLine   the +name value pairs, in order: {{name, value}, ...}
//   world.protectedCall ProtectedCall: calls in protected mode, reports an error
//   world.callReported  the same, returning true and the results, or false
//   world.closeServer() ends the run after the current frame (quit,
//                       engine.CloseServer)
//   world.colourOutput  whether MsgC writes colours (terminal.h)
//   world.typedValueMaker(name) see typed_values.h
//   world.game          true when a game folder (--game) is run
//   world.script        the chunk name of the script run directly ("@t.lua"),
//                       or nil
//   world.twoRealms     true when a client runs beside the server (--client)
// and those of lua_files.h, http.h, bit_stream.h and network.h.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "clock.h"
#include "error_report.h"
#include "game_folder.h"
#include "network.h"

struct WorldOptions {
  bool server = false;  // the realm: SERVER, or CLIENT
  // The +name value pairs of the command line, in their order.
  std::vector<std::pair<std::string, std::string>> commandLine;
  // Seconds a run may take, from the start; 0 for no limit.
  double timeout = 0;
  // --game: the game folder, started as a dedicated server, frames run
  // until it is closed. Without one the working folder serves the file
  // library and include, and frames run while a timer (or a request, a
  // read) is pending.
  bool game = false;
  std::string gameDir;  // UTF-8
  // The script run, by the name it was given on the command line (UTF-8);
  // empty for none or standard input.
  std::string script;
  // What the game carries between this realm and the other; null for a
  // realm alone, which then has a network no one else is on.
  Network* network = nullptr;
  // A client runs beside the server: reports name their realm.
  bool twoRealms = false;
  // --fast: frames back to back, game time a tick a frame with no wait
  // between them; real time stays real.
  bool fast = false;
  // Called in protected mode once the world's table and libraries are open
  // and before any file of the game folder runs; may be empty.
  std::function<void(lua_State*)> opened;
};

class World {
 public:
  // Exit status of a run that took longer than its timeout.
  static constexpr int kTimedOut = 3;

  // With a timeout, also starts the watch on code that never returns to the
  // frame loop: a second past the timeout, it ends the process. Throws
  // std::invalid_argument when the game folder is not one.
  explicit World(WorldOptions options);

  // Opens the world in thread, the state's main thread: on a Windows
  // console the writes of whole texts (terminal.h), the world table, the
  // functions made here, then the Lua libraries. In protected mode; an error
  // in a library is raised.
  void open(lua_State* thread);

  // The start-up: a game folder's autorun files, gamemode, Initialize and
  // InitPostEntity; then the commands of the command line. In protected mode.
  void startUp(lua_State* thread);

  // --client: the client connects to this server, its state client: on the
  // server PlayerConnect and PlayerAuthed, then the client's world opens and
  // starts (its InitPostEntity on its first frame), then PlayerInitialSpawn
  // and PlayerSpawn. Its frames then run in this world's loop, after the
  // server's. In protected mode; an error opening the client's libraries is
  // raised.
  void connect(lua_State* thread, World& client, lua_State* clientThread);

  // Runs frames in real time (back to back with fast), for as long as
  // something is pending (a timer, a request: world.pending), until the
  // server is closed or the timeout comes; then the ShutDown hook. In
  // protected mode.
  void runFrames(lua_State* thread);

  // The run's exit status as far as the world can tell: kTimedOut, 1 when
  // an error was reported and the run went on, else 0.
  int status() const;

  // Pushes the world table (see above), for a chunk of the program's own.
  static void pushTable(lua_State* thread);

 private:
  static int closeServer(lua_State* thread);
  static int openClient(lua_State* thread);
  void watchTimeout() const;
  bool keepsRunning(lua_State* thread, int world);
  void runHook(lua_State* thread, const char* entry);

  WorldOptions options_;
  Network ownNetwork_;
  Network* network_;
  World* client_ = nullptr;
  lua_State* clientThread_ = nullptr;
  GameFolder folder_;
  WorldClock clock_;
  ErrorReport errors_;
  bool closing_ = false;
  bool timedOut_ = false;
};
