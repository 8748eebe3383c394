// Types: the game's type ids, typed values (a full userdata whose block
// starts with a TypedValue header), and the registry of type metatables
// shared by CreateMetaTable, CreateMetaTableType and PushMetaTable.
#include <cctype>
#include <cstring>
#include <iterator>

#include "checks.h"
#include "lua_base.h"

using GarrysMod::Lua::TYPE_COUNT;
using GarrysMod::Lua::TYPE_ENTITY;
using GarrysMod::Lua::TYPE_NONE;
using GarrysMod::Lua::TYPE_THREAD;
using GarrysMod::Lua::TypedValue;

namespace {

// The game's own types past the engine's, from TYPE_ENTITY on.
constexpr const char* kGameTypeNames[] = {
    "Entity",
    "Vector",
    "Angle",
    "PhysObj",
    "Save",
    "Restore",
    "DamageInfo",
    "EffectData",
    "MoveData",
    "RecipientFilter",
    "UserCmd",
    "ScriptedVehicle",
    "Material",
    "Panel",
    "Particle",
    "ParticleEmitter",
    "Texture",
    "UserMsg",
    "ConVar",
    "IMesh",
    "Matrix",
    "Sound",
    "PixelVisHandle",
    "DLight",
    "Video",
    "File",
    "Locomotion",
    "Path",
    "NavArea",
    "SoundHandle",
    "NavLadder",
    "ParticleSystem",
    "ProjectedTexture",
    "PhysCollide",
    "SurfaceInfo",
};
static_assert(std::size(kGameTypeNames) == TYPE_COUNT - TYPE_ENTITY);

// The names of the TYPE_ globals scripts see, from TYPE_NONE on.
constexpr const char* kEngineTypeConstants[] = {
    "TYPE_NONE",   "TYPE_NIL",   "TYPE_BOOL",     "TYPE_LIGHTUSERDATA", "TYPE_NUMBER",
    "TYPE_STRING", "TYPE_TABLE", "TYPE_FUNCTION", "TYPE_USERDATA",      "TYPE_THREAD",
};
static_assert(std::size(kEngineTypeConstants) == TYPE_THREAD - TYPE_NONE + 1);

// FindMetaTable(name): the type metatable registered under name, or nil.
int findMetaTable(lua_State* thread) {
  lua_getfield(thread, LUA_REGISTRYINDEX, luaL_checkstring(thread, 1));
  if (!lua_istable(thread, -1)) lua_pushnil(thread);
  return 1;
}

// An entity of a kind (Player, Weapon) carries the Entity id: its name is
// its metatable's. Pushes it, or nothing when the value has none.
bool pushEntityKindName(lua_State* thread) {
  if (!lua_getmetatable(thread, 1)) return false;
  lua_pushliteral(thread, "MetaName");
  lua_rawget(thread, -2);
  if (lua_type(thread, -1) == LUA_TSTRING) return true;
  lua_pop(thread, 2);
  return false;
}

// type(v), as the game's scripts have it: a typed value's type name.
int scriptType(lua_State* thread) {
  luaL_checkany(thread, 1);
  const int type = LuaBase::typeOf(thread, 1);
  if (type == TYPE_ENTITY && pushEntityKindName(thread)) return 1;
  if (type > TYPE_THREAD) {
    lua_pushstring(thread, static_cast<const LuaBase*>(thread->luabase)->typeName(type));
  } else {
    lua_pushstring(thread, luaL_typename(thread, 1));
  }
  return 1;
}

// The ids a type made by a module can have: 0 to 8 are the engine's own.
bool isTypedValueId(int type) { return type > TYPE_THREAD && type < 256; }

}  // namespace

LuaBase::LuaBase(lua_State* thread) : thread_(thread), global_(engine::globalRecord(thread)) {
  // The engine copies the main thread's luabase into every thread it makes.
  thread->luabase = this;
}

int LuaBase::typeOf(lua_State* thread, int stackPos) {
  if (const TypedValue* value = engine::typedValueAt(thread, stackPos)) return value->type;
  return lua_type(thread, stackPos);
}

const char* LuaBase::typeName(int type) const {
  if (type >= TYPE_NONE && type <= TYPE_THREAD) return lua_typename(thread_, type);
  if (type >= 0 && type < kTypeIds && types_[type].name != nullptr) return types_[type].name;
  if (type >= TYPE_ENTITY && type < TYPE_COUNT) return gameTypeName(type);
  return "unknown";
}

const char* LuaBase::gameTypeName(int type) { return kGameTypeNames[type - TYPE_ENTITY]; }

bool LuaBase::isType(int stackPos, int type) const {
  if (type <= TYPE_THREAD) return lua_type(thread_, stackPos) == type;
  const TypedValue* value = engine::typedValueAt(thread_, stackPos);
  return value != nullptr && value->type == type;
}

bool LuaBase::IsType(int stackPos, int type) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::IsType>("IsType", stackPos, type);
  checks::needReadable(thread_, "IsType", stackPos);
  return isType(stackPos, type);
}

int LuaBase::GetType(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetType>("GetType", stackPos);
  checks::needReadable(thread_, "GetType", stackPos);
  return typeOf(thread_, stackPos);
}

const char* LuaBase::GetTypeName(int type) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetTypeName>("GetTypeName", type);
  return typeName(type);
}

void LuaBase::CheckType(int stackPos, int type) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::CheckType>("CheckType", stackPos, type);
  checks::needReadable(thread_, "CheckType", stackPos);
  if (isType(stackPos, type)) return;
  luaL_argerror(thread_, stackPos,
                lua_pushfstring(thread_, "%s expected, got %s", typeName(type),
                                typeName(typeOf(thread_, stackPos))));
}

bool LuaBase::PushMetaTable(int type) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushMetaTable>("PushMetaTable", type);
  return pushTypeMetaTable(thread_, type);
}

int LuaBase::typeOfMetaTable(const void* pointer) const {
  for (int type = TYPE_THREAD + 1; type < kTypeIds; ++type) {
    if (types_[type].address == pointer) return type;
  }
  return TYPE_NONE;
}

void LuaBase::recordType(const char* name, int type) {
  lua_pushstring(thread_, name);
  lua_setfield(thread_, -2, "MetaName");
  lua_pushinteger(thread_, type);
  lua_setfield(thread_, -2, "MetaID");
  lua_pushvalue(thread_, -1);
  TypeRecord& record = types_[type];
  record.metatable = luaL_ref(thread_, LUA_REGISTRYINDEX);
  record.address = lua_topointer(thread_, -1);
  // The name lives as long as the state: the registry keeps it.
  lua_pushstring(thread_, name);
  record.name = lua_tostring(thread_, -1);
  luaL_ref(thread_, LUA_REGISTRYINDEX);
}

namespace {

// Pops what luaL_newmetatable left on the stack for a type that cannot be,
// and takes back registry[name] if it made that table just now.
void dropMetaTable(lua_State* thread, const char* name, bool made) {
  lua_pop(thread, 1);
  if (!made) return;
  lua_pushnil(thread);
  lua_setfield(thread, LUA_REGISTRYINDEX, name);
}

// What luaL_newmetatable found under name, on top of the stack, is a table.
void needMetaTableOnTop(lua_State* thread, const char* operation, const char* name) {
  if (!tvistab(engine::slot(thread, -1))) [[unlikely]] {
    const char* found = luaL_typename(thread, -1);
    lua_pop(thread, 1);
    checks::raise(thread, "%s: the registry holds a %s under '%s', not a metatable", operation,
                  found, name);
  }
}

}  // namespace

void LuaBase::CreateMetaTableType(const char* name, int type) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::CreateMetaTableType>("CreateMetaTableType", name, type);
  checks::needPointer(thread_, "CreateMetaTableType", name, "name");
  if (!isTypedValueId(type)) [[unlikely]] {
    checks::raise(thread_,
                  "CreateMetaTableType: type id %d for '%s' is outside 9 to 255 (0 to 8 are the "
                  "engine's own, and a typed value's type byte holds at most 255)",
                  type, name);
  }
  checks::needRoomForPush(thread_);
  const bool made = luaL_newmetatable(thread_, name) != 0;
  if (!made) needMetaTableOnTop(thread_, "CreateMetaTableType", name);
  if (!made && types_[type].address == engine::tableAddress(engine::slot(thread_, -1))) {
    return;
  }
  const int existing =
      made ? TYPE_NONE : typeOfMetaTable(engine::tableAddress(engine::slot(thread_, -1)));
  if (existing != TYPE_NONE) {
    lua_pop(thread_, 1);
    checks::raise(thread_, "CreateMetaTableType: '%s' already has type id %d, not %d", name,
                  existing, type);
  }
  if (types_[type].metatable != LUA_NOREF) {
    dropMetaTable(thread_, name, made);
    checks::raise(thread_, "CreateMetaTableType: type id %d is taken by '%s'", type,
                  types_[type].name);
  }
  recordType(name, type);
}

int LuaBase::CreateMetaTable(const char* name) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::CreateMetaTable>("CreateMetaTable", name);
  checks::needPointer(thread_, "CreateMetaTable", name, "name");
  checks::needRoomForPush(thread_);
  const bool made = luaL_newmetatable(thread_, name) != 0;
  if (!made) {
    needMetaTableOnTop(thread_, "CreateMetaTable", name);
    const int existing = typeOfMetaTable(engine::tableAddress(engine::slot(thread_, -1)));
    if (existing != TYPE_NONE) return existing;
  }
  // A game type's name gets the game's id; any other the next free one.
  for (int type = TYPE_ENTITY; type < TYPE_COUNT; ++type) {
    if (types_[type].metatable == LUA_NOREF && std::strcmp(gameTypeName(type), name) == 0) {
      recordType(name, type);
      return type;
    }
  }
  while (nextTypeId_ < kTypeIds && types_[nextTypeId_].metatable != LUA_NOREF) ++nextTypeId_;
  if (nextTypeId_ >= kTypeIds) {
    dropMetaTable(thread_, name, made);
    checks::raise(thread_,
                  "CreateMetaTable: no type id left for '%s': ids past 255 do not fit a typed "
                  "value's type byte",
                  name);
  }
  recordType(name, nextTypeId_);
  return nextTypeId_++;
}

void LuaBase::PushUserType(void* data, int type) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushUserType>("PushUserType", data, type);
  if (!isTypedValueId(type)) [[unlikely]] {
    checks::raise(thread_, "PushUserType: type id %d is not one of a typed value (9 to 255)", type);
  }
  auto* value = static_cast<TypedValue*>(lua_newuserdata(thread_, sizeof(TypedValue)));
  value->data = data;
  value->type = static_cast<unsigned char>(type);
  if (pushTypeMetaTable(thread_, type)) lua_setmetatable(thread_, -2);
}

void LuaBase::SetUserType(int stackPos, void* data) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::SetUserType>("SetUserType", stackPos, data);
  checks::needValue(thread_, "SetUserType", stackPos);
  TypedValue* value = engine::typedValueAt(thread_, stackPos);
  if (value == nullptr || value->type <= TYPE_THREAD) [[unlikely]] {
    checks::raise(thread_, "SetUserType: the value at position %d is a %s, not a typed value",
                  stackPos, typeName(typeOf(thread_, stackPos)));
  }
  value->data = data;
}

void LuaBase::makeTypeFunctions() {
  lua_register(thread_, "FindMetaTable", findMetaTable);
  lua_getglobal(thread_, "type");
  lua_setfield(thread_, LUA_REGISTRYINDEX, kEngineTypeKey);
  lua_register(thread_, "type", scriptType);
  for (int type = TYPE_NONE; type <= TYPE_COUNT; ++type) {
    lua_pushinteger(thread_, type);
    if (type <= TYPE_THREAD) {
      lua_setglobal(thread_, kEngineTypeConstants[type - TYPE_NONE]);
      continue;
    }
    // TYPE_ and the game's name in capitals: TYPE_VECTOR, TYPE_COUNT.
    char constant[40] = "TYPE_";
    const char* name = type == TYPE_COUNT ? "COUNT" : gameTypeName(type);
    for (std::size_t i = 0; name[i] != '\0' && i + 6 < sizeof constant; ++i) {
      constant[i + 5] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    lua_setglobal(thread_, constant);
  }
}
