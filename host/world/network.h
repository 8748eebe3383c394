// What the game carries between the server and a client in one process:
// net messages each way, the pool of message names, the Lua files the
// server sends, replicated and user-info settings, and the client's
// commands for the server. Nothing else is shared between the realms.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <lua.hpp>

class Network {
 public:
  struct Message {
    std::string bytes;
    std::size_t bits;
  };

  // Called at the start of each tick: what was sent before it may arrive.
  void tick();

  std::deque<Message>& queueTo(bool server) { return server ? toServer_ : toClient_; }
  std::size_t& readyFor(bool server) { return server ? readyServer_ : readyClient_; }

  // Message names, ids from 1, matched without regard to case.
  std::map<std::string, int> ids;
  std::vector<std::string> names;
  // Lua files sent to a client (their clean names along LUA).
  std::set<std::string> sentFiles;
  bool connected = false;
  // By the setting's name in lower case.
  std::map<std::string, std::string> replicated;
  std::map<std::string, std::string> userInfo;
  // Commands the client ran that only the server has: name, then arguments.
  std::deque<std::vector<std::string>> commands;

 private:
  std::deque<Message> toServer_, toClient_;
  std::size_t readyServer_ = 0, readyClient_ = 0;
};

// world.network in the table at worldIndex, this realm's side of network:
//   pool(name) -> id        poolId(name) -> id or nil   poolName(id) -> name or nil
//   send(bytes, bits)       to the other realm (from the server: when connected)
//   receive() -> {{bytes, bits}, ...}  what has arrived for this realm
//   connected() / connect() whether a client has connected / it connects
//   markSent(name)          isSent(name)
//   setReplicated(name, value)  replicated(name) -> value or nil
//   setUserInfo(name, value)    userInfo(name) -> value or nil
//   sendCommand(name, {args})   takeCommands() -> {{name, args...}, ...}
void installNetwork(lua_State* thread, int worldIndex, Network& network, bool server);
