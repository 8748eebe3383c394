// Gives the world's readers of outside text the input: util.Base64Decode,
// util.KeyValuesToTable (with escapes and without) and util.JSONToTable.
// None raises; each gives nil or a value of its kind; the bytes Base64Decode
// gives are encoded and read back the same, and key-values read without
// escapes are written and read back the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <lua.hpp>

#include "host_state.h"
#include "world.h"

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "invariant broken: %s: %s\n", what, detail.c_str());
  std::abort();
}

// check(text): nil when every reader kept its invariants, else what broke.
constexpr char kCheck[] = R"lua(
local function same(a, b)
  if type(a) ~= "table" or type(b) ~= "table" then
    return a == b
  end
  for k, v in pairs(a) do
    if not same(v, b[k]) then
      return false
    end
  end
  for k in pairs(b) do
    if a[k] == nil then
      return false
    end
  end
  return true
end

return function(text)
  local bytes = util.Base64Decode(text)
  if bytes ~= nil then
    if type(bytes) ~= "string" then
      return "Base64Decode gave a " .. type(bytes)
    elseif util.Base64Decode(util.Base64Encode(bytes)) ~= bytes or
        util.Base64Decode(util.Base64Encode(bytes, true)) ~= bytes then
      return "Base64 does not read back what it read"
    end
  end
  for _, escapes in ipairs({false, true}) do
    local t = util.KeyValuesToTable(text, escapes, true)
    if t ~= nil and type(t) ~= "table" then
      return "KeyValuesToTable gave a " .. type(t)
    end
    if t ~= nil and not escapes then
      local written = util.TableToKeyValues(t)
      if not same(util.KeyValuesToTable(written, false, true), t) then
        return "key-values do not read back what they read:\n" .. written
      end
    end
  end
  local json = util.JSONToTable(text)
  if json ~= nil and type(json) ~= "table" then
    return "JSONToTable gave a " .. type(json)
  end
end
)lua";

struct Scratch {
  World world{WorldOptions{}};
  HostState host{ModuleSearch{std::filesystem::temp_directory_path().string(), "gmcl"}};
  int check = LUA_NOREF;

  static int open(lua_State* thread) {
    auto* self = static_cast<Scratch*>(lua_touserdata(thread, 1));
    lua_settop(thread, 0);
    self->world.open(thread);
    if (luaL_loadbuffer(thread, kCheck, sizeof kCheck - 1, "=check") != 0) lua_error(thread);
    lua_call(thread, 0, 1);
    self->check = luaL_ref(thread, LUA_REGISTRYINDEX);
    return 0;
  }

  Scratch() {
    // The JIT compiler holds its buffers by pointers into their middle, which
    // the leak check between inputs takes for leaks in a state that lives on.
    luaJIT_setmode(host.lua(), 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    if (lua_cpcall(host.lua(), open, this) != 0)
      broken("the world does not open", lua_tostring(host.lua(), -1));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Scratch scratch;
  lua_State* lua = scratch.host.lua();
  lua_rawgeti(lua, LUA_REGISTRYINDEX, scratch.check);
  lua_pushlstring(lua, reinterpret_cast<const char*>(data), size);
  if (lua_pcall(lua, 1, 1, 0) != 0) broken("a reader raised", lua_tostring(lua, -1));
  if (!lua_isnil(lua, -1)) broken(lua_tostring(lua, -1), "");
  lua_pop(lua, 1);
  return 0;
}
