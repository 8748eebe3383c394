/*
 * Gives Lua two functions over one HttpClient, and holds the request and header rules the client
 * relies on. Both closures share a userdata box as their upvalue. httpStart copies the request
 * table into C++ values, has checkRequest judge them and hands them to the client under a new id;
 * httpFinished later collects what is done and turns it into tables, which the script matches by
 * that id. C++ exceptions are caught and raised as Lua errors only after the C++ objects are gone.
 */
#include "http.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>

#include "http_client.h"

namespace {

constexpr char kClientType[] = "vesk.HttpClient";

// Only text is folded to lower case, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// A header name is a token: no separators, no spaces, no control characters.
bool isToken(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isalnum(byte) && std::strchr("!#$%&'*+-.^_`|~", c) == nullptr) return false;
  }
  return true;
}

// A value is sent as it is, but for what would end its line.
bool isFieldValue(std::string_view value) {
  // The explicit length 3 keeps the NUL in the set; built from the bare literal, the view would
  // end before it.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The client in its box: none until the first request.
struct ClientBox {
  // Owned, but a raw pointer: Lua allocates the box as plain memory and runs no constructor or
  // destructor, so installHttp sets the fields and closeClient frees the client.
  HttpClient* client;
  // Raised before use, so the first id is 1.
  std::uint64_t lastId;
};

ClientBox& boxOf(lua_State* thread) {
  // Works only in closures that carry the box as their first upvalue, as installHttp makes them.
  return *static_cast<ClientBox*>(lua_touserdata(thread, lua_upvalueindex(1)));
}

int closeClient(lua_State* thread) {
  auto* box = static_cast<ClientBox*>(lua_touserdata(thread, 1));
  delete box->client;
  // Cleared so that a second call deletes a null pointer, which does nothing.
  box->client = nullptr;
  return 0;
}

std::string field(lua_State* thread, int table, const char* name) {
  lua_getfield(thread, table, name);
  std::size_t length = 0;
  const char* text = lua_tolstring(thread, -1, &length);
  // Copied before the pop, because Lua may free the string once it is off the stack. A missing
  // field becomes an empty string.
  std::string value = text == nullptr ? std::string() : std::string(text, length);
  lua_pop(thread, 1);
  return value;
}

// Reads the request table at index 1; the caller has checked its fields'
// types (lua/http.lua).
HttpRequest readRequest(lua_State* thread) {
  HttpRequest request;
  request.url = field(thread, 1, "url");
  request.method = field(thread, 1, "method");
  // checkRequest compares methods exactly, so "post" has to become "POST" first.
  for (char& c : request.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  lua_getfield(thread, 1, "body");
  // Kept apart from the text, so an empty string still counts as a body. lua_isstring accepts
  // numbers too: 42 is sent as "42".
  request.hasBody = lua_isstring(thread, -1) != 0;
  lua_pop(thread, 1);
  if (request.hasBody) {
    request.body = field(thread, 1, "body");
    request.contentType = field(thread, 1, "type");
  }
  lua_getfield(thread, 1, "timeout");
  // Without a number here the default of HttpRequest stays.
  if (lua_isnumber(thread, -1)) request.timeout = lua_tonumber(thread, -1);
  lua_pop(thread, 1);
  lua_getfield(thread, 1, "headers");
  if (lua_istable(thread, -1)) {
    // lua_next needs the previous key on top, so each round pops the value and leaves the key.
    for (lua_pushnil(thread); lua_next(thread, -2) != 0; lua_pop(thread, 1)) {
      // Copies: lua_tolstring must not turn a key into a string in place.
      lua_pushvalue(thread, -2);
      std::size_t nameLength = 0, valueLength = 0;
      const char* name = lua_tolstring(thread, -1, &nameLength);
      // The copied key lies on top, so the value is one below it.
      const char* value = lua_tolstring(thread, -2, &valueLength);
      request.headers.emplace_back(std::string(name, nameLength), std::string(value, valueLength));
      lua_pop(thread, 1);
    }
  }
  lua_pop(thread, 1);
  return request;
}

int httpStart(lua_State* thread) {
  luaL_checktype(thread, 1, LUA_TTABLE);
  ClientBox& box = boxOf(thread);
  // A plain array, so that it outlives the block below: luaL_error may leave by a long jump, which
  // would skip the destructors of the strings and the request.
  char failure[256] = "";
  std::uint64_t id = 0;
  bool started = false;
  {
    std::string refused;
    try {
      const HttpRequest request = readRequest(thread);
      refused = checkRequest(request);
      if (refused.empty()) {
        // Assigned only once the constructor has succeeded; if it throws, the box stays empty and
        // the next request tries again.
        if (box.client == nullptr) box.client = new HttpClient();
        id = ++box.lastId;
        box.client->start(id, request);
        started = true;
      }
    } catch (const std::exception& error) {
      std::snprintf(failure, sizeof failure, "HTTP: %s", error.what());
    }
    // A refusal is an answer, nil and the reason, not a Lua error. It is pushed here while refused
    // still exists.
    if (!started && failure[0] == '\0') {
      lua_pushnil(thread);
      lua_pushlstring(thread, refused.data(), refused.size());
    }
  }
  // The message goes through "%s" so that a percent sign in it is not read as a format.
  if (failure[0] != '\0') return luaL_error(thread, "%s", failure);
  if (!started) return 2;
  lua_pushnumber(thread, static_cast<lua_Number>(id));
  return 1;
}

void pushHeaders(lua_State* thread, const HttpHeaders& headers) {
  lua_createtable(thread, 0, static_cast<int>(headers.size()));
  for (const auto& [name, value] : headers) {
    lua_pushlstring(thread, name.data(), name.size());
    lua_pushlstring(thread, value.data(), value.size());
    lua_settable(thread, -3);
  }
}

void pushResponse(lua_State* thread, const HttpResponse& response) {
  lua_createtable(thread, 0, 5);
  lua_pushnumber(thread, static_cast<lua_Number>(response.id));
  lua_setfield(thread, -2, "id");
  // A failed request gets only id and failure; code, body and headers stay nil.
  if (!response.failure.empty()) {
    lua_pushlstring(thread, response.failure.data(), response.failure.size());
    lua_setfield(thread, -2, "failure");
    return;
  }
  lua_pushinteger(thread, response.code);
  lua_setfield(thread, -2, "code");
  lua_pushlstring(thread, response.body.data(), response.body.size());
  lua_setfield(thread, -2, "body");
  pushHeaders(thread, response.headers);
  lua_setfield(thread, -2, "headers");
}

int httpFinished(lua_State* thread) {
  ClientBox& box = boxOf(thread);
  char failure[256] = "";
  {
    std::vector<HttpResponse> done;
    try {
      // With no request ever started there is no client, and the script gets an empty table.
      if (box.client != nullptr) done = box.client->finished();
    } catch (const std::exception& error) {
      std::snprintf(failure, sizeof failure, "HTTP: %s", error.what());
    }
    if (failure[0] == '\0') {
      lua_createtable(thread, static_cast<int>(done.size()), 0);
      int index = 0;
      for (const HttpResponse& response : done) {
        pushResponse(thread, response);
        // Takes the table pushResponse left on top; the index is raised first, as Lua arrays start
        // at 1.
        lua_rawseti(thread, -2, ++index);
      }
    }
  }
  if (failure[0] != '\0') return luaL_error(thread, "%s", failure);
  return 1;
}

}  // namespace

std::string checkRequest(const HttpRequest& request) {
  const std::string_view url(request.url);
  // The length of the scheme's prefix, so url[scheme] is the first character of the host; 0 means
  // neither scheme.
  const std::size_t scheme = startsWithNoCase(url, "http://")    ? 7
                             : startsWithNoCase(url, "https://") ? 8
                                                                 : 0;
  if (scheme == 0 || url.size() == scheme || std::strchr("/?#", url[scheme]) != nullptr) {
    return "invalid url";
  }
  for (const char c : url) {
    // The cast matters: with a signed char, bytes from 0x80 up would be negative and be refused as
    // control characters.
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return "invalid url";
  }
  constexpr std::string_view methods[] = {"GET",    "POST",  "HEAD",   "PUT",
                                          "DELETE", "PATCH", "OPTIONS"};
  bool known = false;
  for (const std::string_view method : methods) known = known || request.method == method;
  if (!known) return "invalid request";
  for (const auto& [name, value] : request.headers) {
    if (!isToken(name) || !isFieldValue(value)) return "invalid request";
  }
  // The content type becomes a header line too, so it is held to the same rule.
  if (!isFieldValue(request.contentType)) return "invalid request";
  return {};
}

void addHeaderLine(HttpHeaders& headers, std::string_view line) {
  const std::size_t colon = line.find(':');
  // Lines without a colon, such as the blank one that ends a head, are ignored.
  if (colon == std::string_view::npos || colon == 0) return;
  const std::string_view name = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  const std::size_t first = value.find_first_not_of(" \t");
  const std::size_t last = value.find_last_not_of(" \t\r\n");
  value =
      first == std::string_view::npos ? std::string_view() : value.substr(first, last - first + 1);
  for (auto& [known, values] : headers) {
    // Names are compared exactly. "Vary: a" and then "Vary: b" give "a, b", but "vary" would start
    // an entry of its own.
    if (known == name) {
      values.append(", ").append(value);
      return;
    }
  }
  headers.emplace_back(name, value);
}

// worldIndex must be an absolute index, because values are pushed before it is used. The stack
// ends as it began.
void installHttp(lua_State* thread, int worldIndex) {
  auto* box = static_cast<ClientBox*>(lua_newuserdata(thread, sizeof(ClientBox)));
  // Set before the metatable is attached, so that the collector cannot pass closeClient an unset
  // pointer.
  box->client = nullptr;
  box->lastId = 0;
  luaL_newmetatable(thread, kClientType);
  lua_pushcfunction(thread, closeClient);
  lua_setfield(thread, -2, "__gc");
  lua_setmetatable(thread, -2);
  // Each lua_pushcclosure takes one value off the stack; the copy leaves the box there for the
  // second closure.
  lua_pushvalue(thread, -1);
  lua_pushcclosure(thread, httpStart, 1);
  lua_setfield(thread, worldIndex, "httpStart");
  lua_pushcclosure(thread, httpFinished, 1);
  lua_setfield(thread, worldIndex, "httpFinished");
}
