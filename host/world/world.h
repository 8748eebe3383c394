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
//   world.closeServer() ends the run after the current frame (quit,
//                       engine.CloseServer)
//   world.colourOutput  whether MsgC writes colours (terminal.h)
//   world.typedValueMaker(name) see typed_values.h
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "error_report.h"

struct WorldOptions {
  bool server = false;  // the realm: SERVER, or CLIENT
  // The +name value pairs of the command line, in their order.
  std::vector<std::pair<std::string, std::string>> commandLine;
};

class World {
 public:
  explicit World(WorldOptions options) : options_(std::move(options)) {}

  // Opens the world in thread, the state's main thread: the world table,
  // the functions made here, then the Lua libraries. In protected mode; an
  // error in a library is raised.
  void open(lua_State* thread);

  // The run's exit status as far as the world can tell: 1 when an error was
  // reported and the run went on, else 0.
  int status() const { return errors_.count() > 0 ? 1 : 0; }

 private:
  static int closeServer(lua_State* thread);
  void pushWorldTable(lua_State* thread);

  WorldOptions options_;
  ErrorReport errors_;
  bool closing_ = false;
};
