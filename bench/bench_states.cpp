/*
 * Sets up the states the benchmarks time and makes the calls in them. CallBench puts a function
 * under the global name TestFunction, either the engine's floor or the one the module registers
 * through require, then loads Lua loops that its run method calls with a count. FunctionOnlyBench
 * opens the module against an interface that does nothing and keeps the function it pushes, so
 * that function can be called with no Lua engine behind it. ModuleBench calls the module's entries
 * directly. Failures during set-up surface as std::runtime_error.
 */
#include "bench_states.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "call_loops.h"
#include "engine_floor.h"

namespace {

// Turns a non-zero Lua status into an exception that carries its own copy of the message on top of
// the stack. The error value itself is not popped.
void check(lua_State* thread, int status) {
  if (status != 0) throw std::runtime_error(lua_tostring(thread, -1));
}

}  // namespace

// The operations the module calls do nothing (PushCFunction keeps the
// function it is handed); any other one would be a change of the module
// that this benchmark does not measure, and aborts.
class NullLuaBase final : public GarrysMod::Lua::ILuaBase {
 public:
  using CFunc = GarrysMod::Lua::CFunc;
  // Stays null until the module pushes a function, which is how FunctionOnlyBench notices that
  // nothing was registered.
  CFunc pushed = nullptr;

  int Top() override { std::abort(); }
  void Push(int) override { std::abort(); }
  void Pop(int) override { std::abort(); }
  void GetTable(int) override { std::abort(); }
  void GetField(int, const char*) override { std::abort(); }
  void SetField(int, const char*) override { std::abort(); }
  void CreateTable() override { std::abort(); }
  void SetTable(int) override {}
  void SetMetaTable(int) override { std::abort(); }
  bool GetMetaTable(int) override { std::abort(); }
  void Call(int, int) override { std::abort(); }
  int PCall(int, int, int) override { std::abort(); }
  int Equal(int, int) override { std::abort(); }
  int RawEqual(int, int) override { std::abort(); }
  void Insert(int) override { std::abort(); }
  void Remove(int) override { std::abort(); }
  int Next(int) override { std::abort(); }
  void* NewUserdata(unsigned int) override { std::abort(); }
  void ThrowError(const char*) override { std::abort(); }
  void CheckType(int, int) override { std::abort(); }
  void ArgError(int, const char*) override { std::abort(); }
  void RawGet(int) override { std::abort(); }
  void RawSet(int) override { std::abort(); }
  const char* GetString(int, unsigned int*) override { std::abort(); }
  double GetNumber(int) override { std::abort(); }
  bool GetBool(int) override { std::abort(); }
  CFunc GetCFunction(int) override { std::abort(); }
  void* GetUserdata(int) override { std::abort(); }
  void PushNil() override { std::abort(); }
  void PushString(const char*, unsigned int) override {}
  void PushNumber(double) override { std::abort(); }
  void PushBool(bool) override { std::abort(); }
  void PushCFunction(CFunc value) override { pushed = value; }
  void PushCClosure(CFunc, int) override { std::abort(); }
  void PushUserdata(void*) override { std::abort(); }
  int ReferenceCreate() override { std::abort(); }
  void ReferenceFree(int) override { std::abort(); }
  void ReferencePush(int) override { std::abort(); }
  void PushSpecial(int) override {}
  bool IsType(int, int) override { std::abort(); }
  int GetType(int) override { std::abort(); }
  const char* GetTypeName(int) override { std::abort(); }
  void CreateMetaTableType(const char*, int) override { std::abort(); }
  const char* CheckString(int) override { std::abort(); }
  // The module's function drops the number, so a constant will do.
  double CheckNumber(int) override { return 0; }
  int ObjLen(int) override { std::abort(); }
  const QAngle& GetAngle(int) override { std::abort(); }
  const Vector& GetVector(int) override { std::abort(); }
  void PushAngle(const QAngle&) override { std::abort(); }
  void PushVector(const Vector&) override { std::abort(); }
  void SetState(lua_State*) override {}
  int CreateMetaTable(const char*) override { std::abort(); }
  bool PushMetaTable(int) override { std::abort(); }
  void PushUserType(void*, int) override { std::abort(); }
  void SetUserType(int, void*) override { std::abort(); }
};

namespace {

// A null library becomes an exception here, so the constructors that call this in their
// initialiser lists never hold one.
std::unique_ptr<ModuleLibrary> loadModule() {
  std::string error;
  std::unique_ptr<ModuleLibrary> library = ModuleLibrary::load(VESK_MODULE_PATH, error);
  if (library == nullptr) throw std::runtime_error(error);
  return library;
}

}  // namespace

FunctionOnlyBench::FunctionOnlyBench()
    : library_(loadModule()), null_(std::make_unique<NullLuaBase>()) {
  // The module takes its interface from the state it is handed, so this must be set before open.
  record_.luabase = null_.get();
  library_->open(&record_);
  function_ = null_->pushed;
  if (function_ == nullptr) throw std::runtime_error("the module registered no function");
}

// Defaulted here because deleting null_ needs the complete NullLuaBase, which the header only
// declares.
FunctionOnlyBench::~FunctionOnlyBench() = default;

CallBench::CallBench(Target target) : host_(ModuleSearch{VESK_BIN_DIR, VESK_REALM}) {
  lua_State* thread = host_.lua();
  if (target == Target::kFloor) {
    lua_pushcfunction(thread, engineFloor);
    // The same global name the module uses, so one set of loops serves both targets.
    lua_setglobal(thread, "TestFunction");
  } else {
    check(thread, luaL_dostring(thread, "require('vesk')"));
  }
  check(thread, luaL_dostring(thread, kCallLoops));
}

// Returns true only if the Lua function gives back the count it was passed: run(false, 1000) needs
// succeed to return 1000. The result is popped, so repeated runs leave the stack level.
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
    // The second entry runs only when the first returned status 0.
    if (host_.callEntry(host_.lua(), *library_, true).status != 0 ||
        host_.callEntry(host_.lua(), *library_, false).status != 0) {
      throw std::runtime_error("an entry raised an error");
    }
  }
}
