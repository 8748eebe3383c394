/*
 * Carries data between two Lua realms through one shared Network object. Each realm gets its own
 * table of C functions whose upvalues hold that object and the realm's side, so the same function
 * serves both. Net messages wait in a queue per direction, and receive hands over only those
 * counted by the last tick. Pooled names, sent files, settings and commands have no such delay:
 * what one realm stores, the other can read at once.
 */
#include "network.h"

#include <exception>
#include <utility>

// Fixes how many messages receive may hand over until the next tick. With two queued now and a
// third sent later in the tick, receive returns two and the third waits.
void Network::tick() {
  readyServer_ = toServer_.size();
  readyClient_ = toClient_.size();
}

namespace {

Network& networkOf(lua_State* thread) {
  return *static_cast<Network*>(lua_touserdata(thread, lua_upvalueindex(1)));
}

bool serverSide(lua_State* thread) { return lua_toboolean(thread, lua_upvalueindex(2)) != 0; }

std::string stringAt(lua_State* thread, int index) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(thread, index, &length);
  return {text, length};
}

// Lowers ASCII letters only, whatever the locale; the bytes of other UTF-8 characters stay as they
// are.
std::string lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void pushString(lua_State* thread, const std::string& text) {
  lua_pushlstring(thread, text.data(), text.size());
}

// Runs body, which must not raise a Lua error while a C++ object it made is
// alive; an exception (out of memory) becomes a Lua error after it is gone.
template <typename Body>
int guarded(lua_State* thread, Body body) {
  // The handler only sets a flag, so the Lua error is raised after the exception has been disposed
  // of.
  bool failed = false;
  int results = 0;
  try {
    results = body();
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed) return luaL_error(thread, "not enough memory");
  return results;
}

// Gives a name its id, adding it when new. On an empty pool "Foo" gets 1, a later "FOO" gets 1
// too, and poolName(1) returns "Foo", the first spelling.
int pool(lua_State* thread) {
  // A wrong type must raise its Lua error here, before guarded makes C++ objects. A number
  // argument becomes a string in place, so stringAt finds a string later.
  luaL_checkstring(thread, 1);
  return guarded(thread, [thread] {
    Network& network = networkOf(thread);
    const std::string key = lowered(stringAt(thread, 1));
    auto found = network.ids.find(key);
    if (found == network.ids.end()) {
      network.names.push_back(stringAt(thread, 1));
      // The id is the size after the push, which keeps id n at names[n - 1]; poolName relies on
      // that.
      found = network.ids.emplace(key, static_cast<int>(network.names.size())).first;
    }
    lua_pushinteger(thread, found->second);
    return 1;
  });
}

int poolId(lua_State* thread) {
  luaL_checkstring(thread, 1);
  return guarded(thread, [thread] {
    const Network& network = networkOf(thread);
    const auto found = network.ids.find(lowered(stringAt(thread, 1)));
    if (found == network.ids.end()) return 0;
    lua_pushinteger(thread, found->second);
    return 1;
  });
}

int poolName(lua_State* thread) {
  const Network& network = networkOf(thread);
  const lua_Number id = luaL_checknumber(thread, 1);
  // Written as a negated range so that NaN, which fails every comparison, gives nil as well. A
  // fraction is cut off below: 1.5 finds id 1.
  if (!(id >= 1 && id <= static_cast<lua_Number>(network.names.size()))) {
    lua_pushnil(thread);
    return 1;
  }
  pushString(thread, network.names[static_cast<std::size_t>(id) - 1]);
  return 1;
}

int send(lua_State* thread) {
  luaL_checkstring(thread, 1);
  const lua_Number bits = luaL_checknumber(thread, 2);
  return guarded(thread, [thread, bits] {
    Network& network = networkOf(thread);
    const bool server = serverSide(thread);
    // Without a client the server's message is dropped, not kept for a later connect.
    if (server && !network.connected) return 0;
    std::string bytes = stringAt(thread, 1);
    const lua_Number most = static_cast<lua_Number>(bytes.size()) * 8;
    // Keeps the bit count within the bytes: for 3 bytes, 30 becomes 24, 10.7 becomes 10, and a
    // negative count or NaN becomes 0.
    const std::size_t count = static_cast<std::size_t>(bits > 0 ? (bits < most ? bits : most) : 0);
    // The queue is named by its receiver, hence the other side's.
    network.queueTo(!server).push_back({std::move(bytes), count});
    return 0;
  });
}

int receive(lua_State* thread) {
  Network& network = networkOf(thread);
  const bool server = serverSide(thread);
  std::deque<Network::Message>& queue = network.queueTo(server);
  std::size_t& ready = network.readyFor(server);
  lua_createtable(thread, static_cast<int>(ready), 0);
  for (std::size_t i = 0; i < ready; ++i) {
    lua_createtable(thread, 2, 0);
    pushString(thread, queue[i].bytes);
    lua_rawseti(thread, -2, 1);
    lua_pushnumber(thread, static_cast<lua_Number>(queue[i].bits));
    lua_rawseti(thread, -2, 2);
    lua_rawseti(thread, -2, static_cast<int>(i) + 1);
  }
  // Erased only after all are copied into the Lua table. The count is then zeroed, or a second
  // receive in the same tick would run past what it covers.
  queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(ready));
  ready = 0;
  return 1;
}

int connected(lua_State* thread) {
  lua_pushboolean(thread, networkOf(thread).connected);
  return 1;
}

int connect(lua_State* thread) {
  networkOf(thread).connected = true;
  return 0;
}

// File names are matched exactly, case included, unlike pooled names and settings.
int markSent(lua_State* thread) {
  luaL_checkstring(thread, 1);
  return guarded(thread, [thread] {
    networkOf(thread).sentFiles.insert(stringAt(thread, 1));
    return 0;
  });
}

int isSent(lua_State* thread) {
  luaL_checkstring(thread, 1);
  return guarded(thread, [thread] {
    lua_pushboolean(thread, networkOf(thread).sentFiles.count(stringAt(thread, 1)) != 0);
    return 1;
  });
}

// The member pointer chooses the map. Only the key is lowered; the value is kept as given and
// replaces an earlier one.
int setIn(lua_State* thread, std::map<std::string, std::string> Network::*values) {
  luaL_checkstring(thread, 1);
  luaL_checkstring(thread, 2);
  return guarded(thread, [thread, values] {
    (networkOf(thread).*values)[lowered(stringAt(thread, 1))] = stringAt(thread, 2);
    return 0;
  });
}

int getIn(lua_State* thread, std::map<std::string, std::string> Network::*values) {
  luaL_checkstring(thread, 1);
  return guarded(thread, [thread, values] {
    const auto& map = networkOf(thread).*values;
    const auto found = map.find(lowered(stringAt(thread, 1)));
    if (found == map.end()) return 0;
    pushString(thread, found->second);
    return 1;
  });
}

int setReplicated(lua_State* thread) { return setIn(thread, &Network::replicated); }
int replicated(lua_State* thread) { return getIn(thread, &Network::replicated); }
int setUserInfo(lua_State* thread) { return setIn(thread, &Network::userInfo); }
int userInfo(lua_State* thread) { return getIn(thread, &Network::userInfo); }

int sendCommand(lua_State* thread) {
  luaL_checkstring(thread, 1);
  luaL_checktype(thread, 2, LUA_TTABLE);
  const int count = static_cast<int>(lua_objlen(thread, 2));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(thread, 2, i);
    // Every argument is checked before guarded builds the vector, as this error must not jump over
    // live C++ objects. Numbers are refused too, not converted.
    if (lua_type(thread, -1) != LUA_TSTRING) luaL_error(thread, "argument %d is not a string", i);
    lua_pop(thread, 1);
  }
  return guarded(thread, [thread, count] {
    std::vector<std::string> command{stringAt(thread, 1)};
    for (int i = 1; i <= count; ++i) {
      lua_rawgeti(thread, 2, i);
      command.push_back(stringAt(thread, -1));
      lua_pop(thread, 1);
    }
    networkOf(thread).commands.push_back(std::move(command));
    return 0;
  });
}

// Hands over all waiting commands in the order sent, and empties the list once they are copied.
// sendCommand("say", {"a", "b"}) comes out as {"say", "a", "b"}.
int takeCommands(lua_State* thread) {
  Network& network = networkOf(thread);
  lua_createtable(thread, static_cast<int>(network.commands.size()), 0);
  int index = 0;
  for (const std::vector<std::string>& command : network.commands) {
    lua_createtable(thread, static_cast<int>(command.size()), 0);
    for (std::size_t i = 0; i < command.size(); ++i) {
      pushString(thread, command[i]);
      lua_rawseti(thread, -2, static_cast<int>(i) + 1);
    }
    lua_rawseti(thread, -2, ++index);
  }
  network.commands.clear();
  return 1;
}

}  // namespace

void installNetwork(lua_State* thread, int worldIndex, Network& network, bool server) {
  static const luaL_Reg functions[] = {{"pool", pool},
                                       {"poolId", poolId},
                                       {"poolName", poolName},
                                       {"send", send},
                                       {"receive", receive},
                                       {"connected", connected},
                                       {"connect", connect},
                                       {"markSent", markSent},
                                       {"isSent", isSent},
                                       {"setReplicated", setReplicated},
                                       {"replicated", replicated},
                                       {"setUserInfo", setUserInfo},
                                       {"userInfo", userInfo},
                                       {"sendCommand", sendCommand},
                                       {"takeCommands", takeCommands},
                                       {nullptr, nullptr}};
  lua_newtable(thread);
  for (const luaL_Reg* entry = functions; entry->name != nullptr; ++entry) {
    // Only the pointer is stored, so the Network must outlive any use of these functions.
    lua_pushlightuserdata(thread, &network);
    lua_pushboolean(thread, server);
    lua_pushcclosure(thread, entry->func, 2);
    lua_setfield(thread, -2, entry->name);
  }
  // The new table is on the stack by now, so a worldIndex counted from the top would name another
  // slot; it has to be absolute.
  lua_setfield(thread, worldIndex, "network");
}
