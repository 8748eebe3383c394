// Feeds util.Decompress bytes of the input, as data and with a maxSize of
// the first byte's choosing, and util.Compress the input: neither raises,
// Decompress gives a string within maxSize or nil, and what Compress made
// comes back as it was. The run's limit on one allocation
// (-malloc_limit_mb) catches memory taken for the size a header claims.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sanitizer/common_interface_defs.h>
#include <lua.hpp>

#include "util.h"

namespace {

[[noreturn]] void broken(const char* what) {
  __sanitizer_report_error_summary(what);
  std::abort();
}

lua_State* newState() {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  openUtilLibrary(lua);
  return lua;
}

// util.NAME(text[, most]) in protected mode; its one result on the stack.
void call(lua_State* lua, const char* name, std::string_view text, int most = -1) {
  lua_getglobal(lua, "util");
  lua_getfield(lua, -1, name);
  lua_remove(lua, -2);
  lua_pushlstring(lua, text.data(), text.size());
  if (most >= 0) lua_pushinteger(lua, most);
  if (lua_pcall(lua, most >= 0 ? 2 : 1, 1, 0) != 0) broken(lua_tostring(lua, -1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lua_State* lua = newState();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  call(lua, "Decompress", input);
  if (!lua_isnil(lua, -1) && !lua_isstring(lua, -1)) broken("Decompress gave neither text nor nil");
  lua_pop(lua, 1);
  if (size > 0) {
    const int most = data[0];
    call(lua, "Decompress", input.substr(1), most);
    if (lua_isstring(lua, -1) && lua_objlen(lua, -1) > static_cast<std::size_t>(most))
      broken("Decompress gave more than maxSize");
    lua_pop(lua, 1);
  }
  call(lua, "Compress", input);
  std::size_t length = 0;
  const char* packed = lua_tolstring(lua, -1, &length);
  if (packed == nullptr) broken("Compress gave no text");
  const std::string copy(packed, length);
  lua_pop(lua, 1);
  call(lua, "Decompress", copy);
  std::size_t back = 0;
  const char* text = lua_tolstring(lua, -1, &back);
  if (size > 0 && (text == nullptr || std::string_view(text, back) != input))
    broken("what Compress made does not come back as it was");
  lua_pop(lua, 1);
  lua_gc(lua, LUA_GCSTEP, 0);
  return 0;
}
