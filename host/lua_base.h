// The host interface over the Lua engine: one LuaBase per Lua state.
#pragma once

#include <lua.hpp>

#include "lua_interface.h"

// Serves a module's stack operations on the engine thread it is bound to.
// Only the operations a module of this project calls are provided; every
// other one raises a Lua error that names it.
class LuaBase final : public GarrysMod::Lua::ILuaBase {
 public:
  explicit LuaBase(lua_State* thread) : thread_(thread) {}

  // Binds the operations to an engine thread, as the host does before it
  // calls a module's entry.
  void bind(lua_State* thread) { thread_ = thread; }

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
  void SetState(lua_State* record) override;
  int CreateMetaTable(const char* name) override;
  bool PushMetaTable(int type) override;
  void PushUserType(void* data, int type) override;
  void SetUserType(int stackPos, void* data) override;

 private:
  lua_State* thread_;
};
