// Drives random sequences over several states of the stand-in host: opening
// and closing the module, calls of TestFunction with random arguments, a
// TestFunction global set beforehand, metatables on the globals table,
// coroutines, programs of interface operations with their arguments
// (positions in and out of the stack, pseudo-positions, counts, types,
// references, metatables) played from a native function, chunks of Lua
// source, in the game's dialect or not, for the compiler, and text for
// Vector("...") and Angle("..."). After every step it
// checks the host's invariants, every TestFunction call's outcome against the
// engine's own for a plain C function making the same two checked reads, and
// that after a program, whatever it raised, the state still runs a script
// and a program, that a chunk compiles to a function whose bytecode loads
// back, or gives a syntax error with a message, and that any text makes a
// Vector and an Angle of the same components, white space around it or not,
// and three floats written out read back as themselves.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "engine_floor.h"
#include "entry_observation.h"
#include "fixtures/interface_program.h"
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
  // Up to 64 KiB: a length in two bytes, then as many bytes as there are.
  std::string chunk() {
    std::size_t length = byte();
    length = std::min<std::size_t>(length << 8 | byte(), size_);
    std::string value(reinterpret_cast<const char*>(data_), length);
    data_ += length;
    size_ -= length;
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

// An integer argument: mostly one of the values where the interface's
// checks have an edge, now and then any.
int pickInteger(Input& in) {
  static const int kIntegers[] = {-1,     -2,     -3,     -4,     0,      1,      2,       3,
                                  4,      5,      6,      8,      20,     21,     40,      100,
                                  -20,    -100,   7,      9,      10,     11,     12,      43,
                                  44,     45,     254,    255,    256,    -10000, -10001,  -10002,
                                  -10003, -10004, -10005, -10257, -10258, 4711,   INT_MIN, INT_MAX};
  const std::uint8_t which = in.byte();
  if (which < 200) return kIntegers[which % std::size(kIntegers)];
  int value = 0;
  for (int i = 0; i < 4; ++i)
    value = static_cast<int>(static_cast<unsigned>(value) << 8 | in.byte());
  return value;
}

double pickNumber(Input& in) {
  static const double kNumbers[] = {0, 1, -1, 0.5, 3, 1e300, HUGE_VAL, -HUGE_VAL};
  const std::uint8_t which = in.byte();
  if (which < 240) return kNumbers[which % std::size(kNumbers)];
  return which == 240 ? std::nan("") : in.number();
}

// Names and texts a module passes: fields, metamethods, the game's type
// names, numbers as text, small programs for a pushed run. No __gc: a
// finalizer's error is raised wherever the collector happens to run, also
// in this driver's own unprotected calls.
void pickText(Input& in, interface_program::Program& program,
              interface_program::Argument& argument) {
  static const char* const kTexts[] = {"x",
                                       "k",
                                       "",
                                       "abc",
                                       "MetaName",
                                       "MetaID",
                                       "__index",
                                       "__newindex",
                                       "__eq",
                                       "__call",
                                       "__len",
                                       "__tostring",
                                       "__metatable",
                                       "Vector",
                                       "Angle",
                                       "Gadget",
                                       "Gizmo",
                                       "10",
                                       "1e3",
                                       "collectgarbage",
                                       "FindMetaTable",
                                       "Top; PushNil",
                                       "Pop 2",
                                       "Push UP1; Push UP2",
                                       "ReferenceCreate",
                                       "PushNumber 1; Call 0 0",
                                       "GetVector 1"};
  const std::uint8_t which = in.byte();
  if (which % 16 == 15) {
    argument.text = nullptr;
    return;
  }
  const char* text = kTexts[which % std::size(kTexts)];
  const std::size_t length = std::strlen(text);
  if (program.poolUsed + length + 1 > interface_program::kPoolSize) {
    argument.text = nullptr;
    return;
  }
  argument.text = program.pool + program.poolUsed;
  argument.textLength = static_cast<unsigned>(length);
  std::memcpy(program.pool + program.poolUsed, text, length + 1);
  program.poolUsed += length + 1;
}

// A program of interface operations with arguments the input picks.
void pickProgram(Input& in, interface_program::Program& program) {
  using namespace interface_program;
  program.count = 1 + in.byte() % kMaxOperations;
  program.poolUsed = 0;
  for (int n = 0; n < program.count; ++n) {
    Operation& operation = program.operations[n];
    std::memset(&operation, 0, sizeof operation);
    operation.code = static_cast<Code>(in.byte() % static_cast<int>(Code::Count));
    const char* kinds = info(operation.code).arguments;
    for (int k = 0; kinds[k] != '\0'; ++k) {
      Argument& argument = operation.arguments[k];
      switch (kinds[k]) {
        case 'i':
        case 'I':
        case 'C': {
          const std::uint8_t which = in.byte();
          // Now and then what an earlier operation returned: a reference, an id.
          if (which >= 224) {
            argument.logEntry = which >= 240 ? -1 : 1 + which % 8;
          } else {
            argument.integer = pickInteger(in);
          }
          break;
        }
        case 'u': {
          static const int kSizes[] = {0, 1, 4, 8, 12, 16, 20, 24, 28, 32, 64, 4096};
          argument.integer = kSizes[in.byte() % std::size(kSizes)];
          break;
        }
        case 's':
          pickText(in, program, argument);
          break;
        case 'U':
          // Never past the text: reading beyond it would be the module's fault.
          argument.integer = in.byte() % (operation.arguments[k - 1].textLength + 1);
          break;
        case 'n':
          argument.number = pickNumber(in);
          break;
        case 'b':
        case 'L':
        case 'N':
          argument.integer = in.byte() & 1;
          break;
        case 'f':
          argument.function = static_cast<Function>(in.byte() % 6);
          break;
        case 'p':
          argument.pointer =
              static_cast<Pointer>(in.byte() % (operation.code == Code::WriteHeader ? 4 : 3));
          break;
        default:
          break;
      }
    }
  }
}

// Plays the program its upvalue points at, as a module's function would,
// through the interface its thread's record carries.
int playProgram(lua_State* state) {
  const auto* program =
      static_cast<const interface_program::Program*>(lua_touserdata(state, lua_upvalueindex(1)));
  GarrysMod::Lua::ILuaBase* lua = state->luabase;
  lua->SetState(state);
  interface_program::Log log;
  interface_program::clear(log);
  interface_program::play(lua, state, *program, log);
  return lua->Top();
}

// One state with what the invariants need to know about it.
struct FuzzState {
  HostState host{ModuleSearch{VESK_BIN_DIR, VESK_REALM}};
  bool opened = false;                 // TestFunction is the module's
  interface_program::Program program;  // what Play plays next
  // Vector() and Angle() as the state began: a program may set the globals.
  lua_CFunction makeVector = nullptr;
  lua_CFunction makeAngle = nullptr;
  FuzzState() {
    lua_getglobal(host.lua(), "Vector");
    makeVector = lua_tocfunction(host.lua(), -1);
    lua_getglobal(host.lua(), "Angle");
    makeAngle = lua_tocfunction(host.lua(), -1);
    lua_pop(host.lua(), 2);
    if (makeVector == nullptr || makeAngle == nullptr)
      broken("Vector or Angle is no native function");
    lua_pushcfunction(host.lua(), engineFloor);
    lua_setglobal(host.lua(), "Reference");
    lua_pushlightuserdata(host.lua(), &program);
    lua_pushcclosure(host.lua(), playProgram, 1);
    lua_setglobal(host.lua(), "Play");
  }
};

// Calls the global name with the values on top of the stack, from C or
// from a coroutine; returns the outcome as text and checks the stack and,
// if oneResult, that a call that returned gave one result.
std::string callGlobal(lua_State* L, const char* name, int args, bool inCoroutine,
                       bool oneResult = true) {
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
  if (oneResult && !inCoroutine && status == 0 && results != 1) broken("not one result:", outcome);
  lua_settop(L, base);
  return outcome;
}

// Runs one of the module's entries as the loader does, and checks what it did.
void runEntry(FuzzState& state, bool open) {
  const ObservedEntry entry = observeEntry(state.host.lua(), module(), open);
  if (entry.status != 0) broken("an entry raised an error");
  if (entry.result != 0) broken("an entry did not return 0");
  if (entry.pushed != (open ? 1 : 0)) {
    broken("an entry left the stack off by", std::to_string(entry.pushed));
  }
  if (open && !entry.topIsGlobals) broken("open left no globals");
}

// After a program, whatever it did and raised, the state runs a script and
// a program as before.
void checkStillRuns(FuzzState& state) {
  lua_State* L = state.host.lua();
  if (luaL_dostring(L,
                    "local t, s = {}, 0 for i = 1, 50 do t[i] = i * 2 end "
                    "for i = 1, #t do s = s + t[i] end return s") != 0 ||
      lua_tonumber(L, -1) != 2550) {
    broken("a script no longer runs after a program:",
           lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "");
  }
  lua_pop(L, 1);
  const char kHealthy[] =
      "PushNumber 1; PushString x; CreateTable; PushString v; SetField -2 k; "
      "GetField -1 k; Top; GetString -1";
  char error[160];
  if (!interface_program::parse(kHealthy, sizeof kHealthy - 1, state.program, error,
                                sizeof error)) {
    broken("the healthy program does not parse:", error);
  }
  const std::string outcome = callGlobal(L, "Play", 0, false, false);
  if (outcome != " number1 stringx table stringv") broken("a program no longer runs:", outcome);
}

// A program of interface operations played from a native function, on a
// starting stack of random values, from C or inside a coroutine.
void playStep(FuzzState& state, Input& in) {
  lua_State* L = state.host.lua();
  pickProgram(in, state.program);
  const int args = in.byte() % 4;
  for (int i = 0; i < args; ++i) pushValue(L, in);
  callGlobal(L, "Play", args, in.byte() & 1, false);
  // A program may give the globals a metatable whose metamethods raise; this
  // driver's own unprotected calls on the globals must not meet it.
  lua_pushnil(L);
  lua_setmetatable(L, LUA_GLOBALSINDEX);
  checkStillRuns(state);
}

int appendDump(lua_State*, const void* data, std::size_t size, void* dump) {
  static_cast<std::string*>(dump)->append(static_cast<const char*>(data), size);
  return 0;
}

// Compiles a chunk of source as load() does (text only: the engine does not
// check bytecode it is handed), and loads the compiled function's bytecode
// back; nothing runs, so no chunk can loop forever.
void compileStep(FuzzState& state, Input& in) {
  lua_State* L = state.host.lua();
  const std::string source = in.chunk();
  const int status = luaL_loadbufferx(L, source.data(), source.size(), "=chunk", "t");
  if (status == LUA_ERRSYNTAX || status == LUA_ERRMEM) {
    if (lua_type(L, -1) != LUA_TSTRING) broken("a compile error without a message");
    lua_pop(L, 1);
    return;
  }
  if (status != 0 || !lua_isfunction(L, -1)) broken("compiling gave", std::to_string(status));
  std::string dump;
  if (lua_dump(L, appendDump, &dump) != 0) broken("a compiled chunk does not dump");
  lua_pop(L, 1);
  if (luaL_loadbufferx(L, dump.data(), dump.size(), "=dump", "b") != 0) {
    broken("a compiled chunk's bytecode does not load:", lua_tostring(L, -1));
  }
  lua_pop(L, 1);
}

// The components of make(text), a typed value of type: it never raises.
void componentsOf(lua_State* L, lua_CFunction make, int type, const std::string& text,
                  float components[3]) {
  lua_pushcfunction(L, make);
  lua_pushlstring(L, text.data(), text.size());
  if (lua_pcall(L, 1, 1, 0) != 0) broken("text made an error:", lua_tostring(L, -1));
  const auto* value = static_cast<const GarrysMod::Lua::TypedValue*>(lua_touserdata(L, -1));
  if (value == nullptr || lua_objlen(L, -1) < sizeof *value || value->type != type) {
    broken("text made no value of type", std::to_string(type));
  }
  std::memcpy(components, value->data, 3 * sizeof(float));
  lua_pop(L, 1);
}

// Vector("...") and Angle("...") of the input's text, and of three floats
// of the input written to nine digits (always enough for a float).
void textStep(FuzzState& state, Input& in) {
  lua_State* L = state.host.lua();
  std::string text;
  float written[3];
  const bool numbers = in.byte() & 1;
  if (numbers) {
    char buffer[64];
    for (float& component : written) {
      component = static_cast<float>(in.number());
      if (!std::isfinite(component)) component = 0;
    }
    std::snprintf(buffer, sizeof buffer, "%.9g %.9g %.9g", static_cast<double>(written[0]),
                  static_cast<double>(written[1]), static_cast<double>(written[2]));
    text = buffer;
  } else {
    text = in.chunk();
  }
  float vector[3], angle[3], spaced[3];
  componentsOf(L, state.makeVector, GarrysMod::Lua::TYPE_VECTOR, text, vector);
  componentsOf(L, state.makeAngle, GarrysMod::Lua::TYPE_ANGLE, text, angle);
  componentsOf(L, state.makeVector, GarrysMod::Lua::TYPE_VECTOR, " \t" + text + "\n ", spaced);
  if (std::memcmp(vector, angle, sizeof vector) != 0)
    broken("Vector and Angle read text apart:", text);
  if (std::memcmp(vector, spaced, sizeof vector) != 0)
    broken("white space changed a reading:", text);
  if (numbers && std::memcmp(vector, written, sizeof vector) != 0) {
    broken("written floats did not read back:", text);
  }
}

void step(FuzzState& state, Input& in) {
  lua_State* L = state.host.lua();
  switch (in.byte() % 10) {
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
    case 6:
      playStep(state, in);
      break;
    case 7:
      compileStep(state, in);
      break;
    case 8:
      textStep(state, in);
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
