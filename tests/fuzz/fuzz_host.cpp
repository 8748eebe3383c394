// Drives random sequences over several states of the stand-in host: opening
// and closing the module, calls of TestFunction with random arguments, a
// TestFunction global set beforehand, metatables on the globals table,
// coroutines. After every step it checks the host's invariants, and every
// call's outcome against the engine's own for a plain C function making the
// same two checked reads.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine_floor.h"
#include "host_state.h"

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail = "") {
  std::fprintf(stderr, "invariant broken: %s %s\n", what, detail.c_str());
  std::abort();
}

// The input, read a byte or a double at a time; zeros once it runs out.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  std::uint8_t byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  double number() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::string text() {
    std::string value(byte() % 8, '\0');
    for (char& c : value) c = static_cast<char>(byte());
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

const ModuleLibrary& module() {
  static const std::unique_ptr<ModuleLibrary> library = [] {
    std::string error;
    auto loaded = ModuleLibrary::load(VESK_MODULE_PATH, error);
    if (loaded == nullptr) broken("cannot load the module:", error);
    return loaded;
  }();
  return *library;
}

// Pushes a value of one of the kinds scripts can pass.
void pushValue(lua_State* L, Input& in) {
  static const char* const kStrings[] = {"10", " 0x10 ", "1e3", "abc", "", "1 2", "-0", "inf"};
  switch (in.byte() % 14) {
    case 0:
      lua_pushnil(L);
      break;
    case 1:
      lua_pushboolean(L, in.byte() & 1);
      break;
    case 2:
      lua_pushnumber(L, in.number());
      break;
    case 3:
      lua_pushnumber(L, static_cast<std::int8_t>(in.byte()));
      break;
    case 4:
      lua_pushnumber(L, in.byte() & 1 ? HUGE_VAL : -HUGE_VAL);
      break;
    case 5:
      lua_pushnumber(L, std::nan(""));
      break;
    case 6:
      lua_pushstring(L, kStrings[in.byte() % 8]);
      break;
    case 7: {
      const std::string text = in.text();
      lua_pushlstring(L, text.data(), text.size());
      break;
    }
    case 8:
      lua_newtable(L);
      break;
    case 9:
      lua_pushcfunction(L, engineFloor);
      break;
    case 10:
      lua_newuserdata(L, 8);
      break;
    case 11:
      lua_pushlightuserdata(L, &in);
      break;
    case 12:
      lua_newthread(L);
      break;
    default:
      lua_pushvalue(L, LUA_GLOBALSINDEX);
      break;
  }
}

// One state with what the invariants need to know about it.
struct FuzzState {
  HostState host{ModuleSearch{VESK_BIN_DIR, VESK_REALM}};
  bool opened = false;  // TestFunction is the module's
  FuzzState() {
    lua_pushcfunction(host.lua(), engineFloor);
    lua_setglobal(host.lua(), "Reference");
  }
};

// Calls the global name with the values on top of the stack, from C or
// from a coroutine; returns the outcome as text and checks the stack.
std::string callGlobal(lua_State* L, const char* name, int args, bool inCoroutine) {
  const int base = lua_gettop(L) - args;
  lua_getglobal(L, inCoroutine ? "coroutine" : name);
  if (inCoroutine) {
    // coroutine.wrap(function(...) return pcall(f, ...) end)(args)
    lua_getfield(L, -1, "wrap");
    lua_remove(L, -2);
    luaL_loadstring(L, "local f = ... return function(...) return pcall(f, ...) end");
    lua_getglobal(L, name);
    lua_call(L, 1, 1);
    lua_call(L, 1, 1);
  }
  lua_insert(L, base + 1);
  const int status = lua_pcall(L, args, LUA_MULTRET, 0);
  std::string outcome;
  const int results = lua_gettop(L) - base;
  if (status != 0) {
    outcome = std::string("error ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
  } else {
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
      if (lua_rawequal(L, i, LUA_GLOBALSINDEX)) {
        outcome += " globals";
      } else {
        outcome += std::string(" ") + luaL_typename(L, i);
        if (lua_isstring(L, i)) outcome += lua_tostring(L, i);
      }
    }
  }
  if (!inCoroutine && status == 0 && results != 1) broken("not one result:", outcome);
  lua_settop(L, base);
  return outcome;
}

// Runs one of the module's entries as the loader does, and checks what it did.
void runEntry(FuzzState& state, bool open) {
  const EntryCall entry = state.host.callEntry(state.host.lua(), module(), open);
  if (entry.status != 0) broken("an entry raised an error");
  if (entry.result != 0) broken("an entry did not return 0");
  if (entry.pushed != (open ? 1 : 0)) {
    broken("an entry left the stack off by", std::to_string(entry.pushed));
  }
  if (open && !entry.topIsGlobals) broken("open left no globals");
}

void step(FuzzState& state, Input& in) {
  lua_State* L = state.host.lua();
  switch (in.byte() % 7) {
    case 0:
      runEntry(state, true);
      state.opened = true;
      break;
    case 1:
      runEntry(state, false);
      break;
    case 2:
    case 3: {
      // The same arguments to TestFunction and to the reference function.
      const int args = in.byte() % 5;
      for (int i = 0; i < args; ++i) pushValue(L, in);
      for (int i = 0; i < args; ++i) lua_pushvalue(L, -args);
      const bool inCoroutine = in.byte() & 1;
      const std::string reference = callGlobal(L, "Reference", args, inCoroutine);
      const std::string outcome = callGlobal(L, "TestFunction", args, inCoroutine);
      if (state.opened && outcome != reference) {
        broken("outcome differs from the engine's:", outcome + " | " + reference);
      }
      break;
    }
    case 4:
      // A script sets the global before the module is opened (again).
      pushValue(L, in);
      lua_setglobal(L, "TestFunction");
      state.opened = false;
      break;
    case 5:
      // Metamethods on the globals that still store what they are given.
      if (luaL_dostring(L,
                        "setmetatable(_G, {__newindex = function(t, k, v) rawset(t, k, v) end, "
                        "__index = function() return nil end})") != 0) {
        broken("cannot set the globals' metatable");
      }
      break;
    default:
      lua_gc(L, LUA_GCCOLLECT, 0);
      break;
  }
  if (lua_gettop(L) != 0) broken("the stack is unbalanced:", std::to_string(lua_gettop(L)));
  if (state.opened) {
    lua_getglobal(L, "TestFunction");
    const bool present = lua_iscfunction(L, -1);
    lua_pop(L, 1);
    if (!present) broken("TestFunction is missing after open");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  std::unique_ptr<FuzzState> states[3];
  while (!in.empty()) {
    const std::uint8_t which = in.byte();
    std::unique_ptr<FuzzState>& state = states[which % 3];
    // Now and then a state is closed and another opened in its place.
    if (state == nullptr || which >= 250) state = std::make_unique<FuzzState>();
    step(*state, in);
  }
  return 0;
}
