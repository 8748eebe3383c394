// The math types, Vector and Angle: typed values of ids 10 and 11 whose data
// points at three floats just past the header. Modules read and push them
// through the interface; scripts make them with Vector() and Angle() and
// use their fields and arithmetic, as the game's scripts do.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "checks.h"
#include "lua_base.h"
#include "math_types.h"

using GarrysMod::Lua::TYPE_ANGLE;
using GarrysMod::Lua::TYPE_VECTOR;
using GarrysMod::Lua::TypedValue;

namespace {

// The one-letter names of a type's three components.
struct MathFields {
  char names[3];
};

constexpr MathFields fieldsOf(int type) {
  return type == TYPE_VECTOR ? MathFields{{'x', 'y', 'z'}} : MathFields{{'p', 'y', 'r'}};
}

// A value's block: the header, then the three floats its data points at.
struct MathBlock {
  TypedValue header;
  float components[3];
};

// The header of the value at stackPos if it is one of type, else NULL.
TypedValue* valueOfType(lua_State* thread, int stackPos, int type) {
  TypedValue* value = engine::typedValueAt(thread, stackPos);
  return value != nullptr && value->type == type ? value : nullptr;
}

bool isOfType(lua_State* thread, int stackPos, int type) {
  return valueOfType(thread, stackPos, type) != nullptr;
}

// The components of the value at stackPos if it is of type, else NULL.
float* componentsAt(lua_State* thread, int stackPos, int type) {
  const TypedValue* value = valueOfType(thread, stackPos, type);
  return value != nullptr ? static_cast<float*>(value->data) : nullptr;
}

void pushMath(const LuaBase& base, lua_State* thread, int type, const float* components) {
  auto* block = static_cast<MathBlock*>(lua_newuserdata(thread, sizeof(MathBlock)));
  block->header.data = block->components;
  block->header.type = static_cast<unsigned char>(type);
  std::memcpy(block->components, components, sizeof block->components);
  base.pushTypeMetaTable(thread, type);
  lua_setmetatable(thread, -2);
}

void pushMath(lua_State* thread, int type, const float* components) {
  pushMath(*static_cast<const LuaBase*>(thread->luabase), thread, type, components);
}

// The argument error for a value at stackPos that is not one of type, or is
// one whose data pointer a module left empty.
[[noreturn, gnu::cold]] void notMath(lua_State* thread, int stackPos, int type) {
  const char* name = LuaBase::gameTypeName(type);
  if (isOfType(thread, stackPos, type)) {
    luaL_argerror(thread, stackPos,
                  lua_pushfstring(thread, "%s with no data (its data pointer is NULL)", name));
  }
  const char* actual =
      static_cast<const LuaBase*>(thread->luabase)->typeName(LuaBase::typeOf(thread, stackPos));
  luaL_argerror(thread, stackPos, lua_pushfstring(thread, "%s expected, got %s", name, actual));
  std::abort();  // luaL_argerror does not return
}

// The components of the value of type at stackPos, or an argument error.
template <int Type>
float* checkMath(lua_State* thread, int stackPos) {
  const TypedValue* value = valueOfType(thread, stackPos, Type);
  if (value == nullptr || value->data == nullptr) [[unlikely]]
    notMath(thread, stackPos, Type);
  return static_cast<float*>(value->data);
}

// Which component a key names: 0 to 2, or -1.
template <int Type>
int componentIndex(lua_State* thread, int stackPos) {
  if (lua_type(thread, stackPos) == LUA_TNUMBER) {
    const lua_Number n = lua_tonumber(thread, stackPos);
    return n == 1 || n == 2 || n == 3 ? static_cast<int>(n) - 1 : -1;
  }
  std::size_t length = 0;
  const char* key = lua_type(thread, stackPos) == LUA_TSTRING
                        ? lua_tolstring(thread, stackPos, &length)
                        : nullptr;
  if (key == nullptr || length != 1) return -1;
  const MathFields fields = fieldsOf(Type);
  for (int i = 0; i < 3; ++i) {
    if (key[0] == fields.names[i]) return i;
  }
  return -1;
}

// Vector(x, y, z), Angle(p, y, r): missing components are 0.
template <int Type>
int make(lua_State* thread) {
  const float components[3] = {static_cast<float>(luaL_optnumber(thread, 1, 0)),
                               static_cast<float>(luaL_optnumber(thread, 2, 0)),
                               static_cast<float>(luaL_optnumber(thread, 3, 0))};
  pushMath(thread, Type, components);
  return 1;
}

template <int Type>
int isKind(lua_State* thread) {
  lua_pushboolean(thread, isOfType(thread, 1, Type));
  return 1;
}

// v.x, v[1], and then the metatable's own fields: its methods.
template <int Type>
int index(lua_State* thread) {
  const float* components = checkMath<Type>(thread, 1);
  const int i = componentIndex<Type>(thread, 2);
  if (i >= 0) {
    lua_pushnumber(thread, components[i]);
    return 1;
  }
  lua_getmetatable(thread, 1);
  lua_pushvalue(thread, 2);
  lua_rawget(thread, -2);
  return 1;
}

template <int Type>
int newIndex(lua_State* thread) {
  float* components = checkMath<Type>(thread, 1);
  const int i = componentIndex<Type>(thread, 2);
  if (i < 0) {
    const MathFields fields = fieldsOf(Type);
    const char* key =
        lua_type(thread, 2) == LUA_TSTRING ? lua_tostring(thread, 2) : luaL_typename(thread, 2);
    return luaL_error(thread, "cannot set field '%s' of a %s: it has %c, %c and %c", key,
                      LuaBase::gameTypeName(Type), fields.names[0], fields.names[1],
                      fields.names[2]);
  }
  components[i] = static_cast<float>(luaL_checknumber(thread, 3));
  return 0;
}

template <int Type>
int equal(lua_State* thread) {
  const float* a = componentsAt(thread, 1, Type);
  const float* b = componentsAt(thread, 2, Type);
  lua_pushboolean(thread,
                  a != nullptr && b != nullptr && a[0] == b[0] && a[1] == b[1] && a[2] == b[2]);
  return 1;
}

template <int Type, int Sign>
int addOrSubtract(lua_State* thread) {
  const float* a = checkMath<Type>(thread, 1);
  const float* b = checkMath<Type>(thread, 2);
  const float sum[3] = {a[0] + Sign * b[0], a[1] + Sign * b[1], a[2] + Sign * b[2]};
  pushMath(thread, Type, sum);
  return 1;
}

// v * n and n * v.
template <int Type>
int multiply(lua_State* thread) {
  const bool vectorFirst = isOfType(thread, 1, Type);
  const float* v = checkMath<Type>(thread, vectorFirst ? 1 : 2);
  const auto n = static_cast<float>(luaL_checknumber(thread, vectorFirst ? 2 : 1));
  const float product[3] = {v[0] * n, v[1] * n, v[2] * n};
  pushMath(thread, Type, product);
  return 1;
}

template <int Type>
int divide(lua_State* thread) {
  const float* v = checkMath<Type>(thread, 1);
  const auto n = static_cast<float>(luaL_checknumber(thread, 2));
  const float quotient[3] = {v[0] / n, v[1] / n, v[2] / n};
  pushMath(thread, Type, quotient);
  return 1;
}

template <int Type>
int negate(lua_State* thread) {
  const float* v = checkMath<Type>(thread, 1);
  const float negated[3] = {-v[0], -v[1], -v[2]};
  pushMath(thread, Type, negated);
  return 1;
}

// A component as %f writes it, but NaN and the infinities as the engine
// writes numbers, nan, inf and -inf: the C libraries differ there (-nan on
// Linux for a NaN with its sign set, nan on Windows).
int writeComponent(char* text, std::size_t size, float component) {
  if (std::isnan(component)) return std::snprintf(text, size, "nan");
  if (std::isinf(component)) return std::snprintf(text, size, component < 0 ? "-inf" : "inf");
  return std::snprintf(text, size, "%f", static_cast<double>(component));
}

template <int Type>
int toString(lua_State* thread) {
  const float* v = checkMath<Type>(thread, 1);
  // Three components of at most 48 characters each (%f of FLT_MAX), two
  // spaces.
  char text[160];
  std::size_t length = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) text[length++] = ' ';
    length += static_cast<std::size_t>(writeComponent(text + length, sizeof text - length, v[i]));
  }
  lua_pushlstring(thread, text, length);
  return 1;
}

template <int Type>
void fillMathMetaTable(lua_State* thread) {
  const luaL_Reg methods[] = {
      {"__index", index<Type>},
      {"__newindex", newIndex<Type>},
      {"__eq", equal<Type>},
      {"__add", addOrSubtract<Type, 1>},
      {"__sub", addOrSubtract<Type, -1>},
      {"__mul", multiply<Type>},
      {"__div", divide<Type>},
      {"__unm", negate<Type>},
      {"__tostring", toString<Type>},
      {nullptr, nullptr},
  };
  luaL_register(thread, nullptr, methods);
}

}  // namespace

void LuaBase::makeGameTypes() {
  makeMathTypes();
  makeTypeFunctions();
}

void LuaBase::makeMathTypes() {
  luaL_newmetatable(thread_, gameTypeName(TYPE_VECTOR));
  recordType(gameTypeName(TYPE_VECTOR), TYPE_VECTOR);
  fillMathMetaTable<TYPE_VECTOR>(thread_);
  luaL_newmetatable(thread_, gameTypeName(TYPE_ANGLE));
  recordType(gameTypeName(TYPE_ANGLE), TYPE_ANGLE);
  fillMathMetaTable<TYPE_ANGLE>(thread_);
  lua_pop(thread_, 2);
  lua_register(thread_, "Vector", make<TYPE_VECTOR>);
  lua_register(thread_, "Angle", make<TYPE_ANGLE>);
  lua_register(thread_, "isvector", isKind<TYPE_VECTOR>);
  lua_register(thread_, "isangle", isKind<TYPE_ANGLE>);
}

const Vector& LuaBase::GetVector(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetVector>("GetVector", stackPos);
  checks::needReadable(thread_, "GetVector", stackPos);
  return *reinterpret_cast<const Vector*>(checkMath<TYPE_VECTOR>(thread_, stackPos));
}

const QAngle& LuaBase::GetAngle(int stackPos) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::GetAngle>("GetAngle", stackPos);
  checks::needReadable(thread_, "GetAngle", stackPos);
  return *reinterpret_cast<const QAngle*>(checkMath<TYPE_ANGLE>(thread_, stackPos));
}

void LuaBase::PushVector(const Vector& value) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushVector>("PushVector", std::cref(value));
  pushMath(*this, thread_, TYPE_VECTOR, &value.x);
}

void LuaBase::PushAngle(const QAngle& value) {
  if (!bound()) [[unlikely]]
    return unbound<&LuaBase::PushAngle>("PushAngle", std::cref(value));
  pushMath(*this, thread_, TYPE_ANGLE, &value.pitch);
}
