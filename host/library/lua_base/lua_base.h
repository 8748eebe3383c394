// The host interface over the Lua engine: one LuaBase per Lua state.
//
// The operations live by what they work on, as the engine's own API groups
// its functions: stack.cpp, tables.cpp, calls.cpp, values.cpp,
// references.cpp, types.cpp and math_types.cpp. Each does what the game does
// where a module uses it correctly; where the game would crash or corrupt
// the state, it raises a Lua error whose message starts with its name.
#pragma once

#include <vector>

#include <lua.hpp>

#include "lua_interface.h"

class LuaBase final : public GarrysMod::Lua::ILuaBase {
 public:
  // Serves the state whose main thread is thread: makes its record carry
  // this interface; every thread the engine makes from it inherits it.
  explicit LuaBase(lua_State* thread);

  // Makes the game's types that exist from the start, Vector and Angle, and
  // the script functions over types. Once, in protected mode, after the
  // standard libraries are open (it replaces their type()).
  void makeGameTypes();

  // Binds the operations to an engine thread, as the host does before it
  // calls a module's entry.
  void bind(lua_State* thread) { thread_ = thread; }

  // Where the registry keeps the engine's own type(), which the script
  // functions over types replace: the trace compiler knows it, and not a
  // function of ours.
  static constexpr char kEngineTypeKey[] = "vesk.engineType";

  // The name of a type id as GetTypeName gives it; never NULL.
  const char* typeName(int type) const;
  // The game's name for one of its own type ids past the engine's
  // (TYPE_ENTITY to TYPE_COUNT - 1): Entity, Vector, Angle, ...
  static const char* gameTypeName(int type);
  // The type id of the value at stackPos as GetType gives it.
  static int typeOf(lua_State* thread, int stackPos);
  // Pushes the metatable of type on thread, if it has one.
  bool pushTypeMetaTable(lua_State* thread, int type) const {
    if (type < 0 || type >= kTypeIds || types_[type].metatable == LUA_NOREF) return false;
    lua_rawgeti(thread, LUA_REGISTRYINDEX, types_[type].metatable);
    return true;
  }

  int Top() override;
  void Push(int stackPos) override;
  void Pop(int amount) override;
  void GetTable(int stackPos) override;
  void GetField(int stackPos, const char* name) override;
  void SetField(int stackPos, const char* name) override;
  void CreateTable() override;
  void SetTable(int stackPos) override;
  void SetMetaTable(int stackPos) override;
  bool GetMetaTable(int stackPos) override;
  void Call(int args, int results) override;
  int PCall(int args, int results, int errorFunc) override;
  int Equal(int a, int b) override;
  int RawEqual(int a, int b) override;
  void Insert(int stackPos) override;
  void Remove(int stackPos) override;
  int Next(int stackPos) override;
  void* NewUserdata(unsigned int size) override;
  void ThrowError(const char* message) override;
  void CheckType(int stackPos, int type) override;
  void ArgError(int argNum, const char* message) override;
  void RawGet(int stackPos) override;
  void RawSet(int stackPos) override;
  const char* GetString(int stackPos, unsigned int* outLen) override;
  double GetNumber(int stackPos) override;
  bool GetBool(int stackPos) override;
  GarrysMod::Lua::CFunc GetCFunction(int stackPos) override;
  void* GetUserdata(int stackPos) override;
  void PushNil() override;
  void PushString(const char* value, unsigned int length) override;
  void PushNumber(double value) override;
  void PushBool(bool value) override;
  void PushCFunction(GarrysMod::Lua::CFunc value) override;
  void PushCClosure(GarrysMod::Lua::CFunc value, int upvalues) override;
  void PushUserdata(void* value) override;
  int ReferenceCreate() override;
  void ReferenceFree(int ref) override;
  void ReferencePush(int ref) override;
  void PushSpecial(int which) override;
  bool IsType(int stackPos, int type) override;
  int GetType(int stackPos) override;
  const char* GetTypeName(int type) override;
  void CreateMetaTableType(const char* name, int type) override;
  const char* CheckString(int stackPos) override;
  double CheckNumber(int stackPos) override;
  int ObjLen(int stackPos) override;
  const QAngle& GetAngle(int stackPos) override;
  const Vector& GetVector(int stackPos) override;
  void PushAngle(const QAngle& value) override;
  void PushVector(const Vector& value) override;
  void SetState(lua_State* state) override;
  int CreateMetaTable(const char* name) override;
  bool PushMetaTable(int type) override;
  void PushUserType(void* data, int type) override;
  void SetUserType(int stackPos, void* data) override;

 private:
  // Records the table on top of the stack as the metatable of a new type:
  // MetaName and MetaID in it, kept under its id.
  void recordType(const char* name, int type);
  // Whether the interface is bound to the thread that is running.
  inline bool bound() const;
  // An operation called while it is not: raises, or runs it once the
  // engine's record is set right (checks.h).
  template <auto Operation, class... Args>
  decltype(auto) unbound(const char* operation, Args... args);
  bool isType(int stackPos, int type) const;
  // Raises SetState's error for a record it cannot bind to.
  [[noreturn, gnu::cold]] void refuseState(lua_State* state) const;
  // The type whose metatable is at pointer (lua_topointer), or TYPE_NONE.
  int typeOfMetaTable(const void* pointer) const;
  // The math types' metatables, their methods and the script functions
  // that make them, once per state.
  void makeMathTypes();
  // The script side of types: FindMetaTable, the TYPE_ globals, and a
  // type() that names typed values.
  void makeTypeFunctions();

  // Records that ref is held; false when there is no memory to.
  bool hold(int ref) noexcept;
  bool holdGrowing(std::size_t index) noexcept;
  bool holds(int ref) const;

  static constexpr int kTypeIds = 256;  // a typed value's type byte

  // The thread the operations work on, and the global record of its state,
  // through which every operation learns which thread is running: never
  // through thread_, which may be a coroutine collected since.
  lua_State* thread_;
  void* global_;
  // The next id CreateMetaTable hands out to a type of a module's own.
  int nextTypeId_ = GarrysMod::Lua::TYPE_COUNT;
  // What the state knows of a type id: the registry reference of its
  // metatable (LUA_NOREF for none), the metatable's address, and its name,
  // a string the registry keeps.
  struct TypeRecord {
    int metatable = LUA_NOREF;
    const void* address = nullptr;
    const char* name = nullptr;
  };
  TypeRecord types_[kTypeIds];
  // Which registry references ReferenceCreate handed out and nobody freed.
  std::vector<unsigned char> held_;
};
