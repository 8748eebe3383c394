#include "bench_states.h"

#include <stdexcept>
#include <string>

#include "call_loops.h"
#include "engine_floor.h"
#include "entry_call.h"

namespace {

void check(lua_State* thread, int status) {
  if (status != 0) throw std::runtime_error(lua_tostring(thread, -1));
}

}  // namespace

namespace {

// Every slot but PushCFunction: ignores its arguments and returns nothing the
// module reads, which the calling convention allows whatever the signature.
void doNothing() {}

void keepPushed(NullInterface* self, GarrysMod::Lua::CFunc function) { self->pushed = function; }

constexpr std::size_t kSlots = 55;
constexpr std::size_t kPushCFunction = 32;

struct NullTable {
  NullInterface::Slot slots[kSlots];
  NullTable() {
    for (auto& slot : slots) slot = doNothing;
    slots[kPushCFunction] = reinterpret_cast<NullInterface::Slot>(keepPushed);
  }
};

std::unique_ptr<ModuleLibrary> loadModule() {
  std::string error;
  std::unique_ptr<ModuleLibrary> library = ModuleLibrary::load(VESK_MODULE_PATH, error);
  if (library == nullptr) throw std::runtime_error(error);
  return library;
}

}  // namespace

FunctionOnlyBench::FunctionOnlyBench() : library_(loadModule()) {
  static const NullTable table;
  null_.table = table.slots;
  record_.luabase = reinterpret_cast<GarrysMod::Lua::ILuaBase*>(&null_);
  library_->open(&record_);
  function_ = null_.pushed;
  if (function_ == nullptr) throw std::runtime_error("the module registered no function");
}

CallBench::CallBench(Target target) : host_(ModuleSearch{VESK_BIN_DIR, VESK_REALM}) {
  lua_State* thread = host_.lua();
  if (target == Target::kFloor) {
    lua_pushcfunction(thread, engineFloor);
    lua_setglobal(thread, "TestFunction");
  } else {
    check(thread, luaL_dostring(thread, "require('vesk')"));
  }
  check(thread, luaL_dostring(thread, kCallLoops));
}

bool CallBench::run(bool failing, long calls) {
  lua_State* thread = host_.lua();
  lua_getglobal(thread, failing ? "fail" : "succeed");
  lua_pushnumber(thread, static_cast<lua_Number>(calls));
  check(thread, lua_pcall(thread, 1, 1, 0));
  const bool ok = lua_tointeger(thread, -1) == calls;
  lua_pop(thread, 1);
  return ok;
}

ModuleBench::ModuleBench()
    : host_(ModuleSearch{VESK_BIN_DIR, VESK_REALM}), library_(loadModule()) {}

void ModuleBench::openAndClose(long times) {
  for (long i = 0; i < times; ++i) {
    if (callEntry(host_, *library_, true).status != 0 ||
        callEntry(host_, *library_, false).status != 0) {
      throw std::runtime_error("an entry raised an error");
    }
  }
}
