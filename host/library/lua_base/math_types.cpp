// The math types, Vector and Angle: typed values of ids 10 and 11 whose data
// points at three floats just past the header. Modules read and push them
// through the interface; scripts make them with Vector() and Angle() and
// use their fields and arithmetic, as the game's scripts do. The world
// gives them their methods (host/world/lua/vector.lua, angle.lua), and there
// reads and writes the fields and compares in Lua, which the trace compiler
// can compile: a call into a native function ends a trace. What is here is
// what every state has, a world or not: the values, the operators that make
// new ones, the constructors and their text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>

#include "checks.h"
#include "lua_base.h"
#include "math_types.h"

using GarrysMod::Lua::TYPE_ANGLE;
using GarrysMod::Lua::TYPE_VECTOR;
using GarrysMod::Lua::TypedValue;

namespace {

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

// The components of the value at stackPos if it is of type and has them,
// else NULL.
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

// The game's name of the type of the value at stackPos ("no value" for none).
const char* typeNameAt(lua_State* thread, int stackPos) {
  return static_cast<const LuaBase*>(thread->luabase)->typeName(LuaBase::typeOf(thread, stackPos));
}

// "bad argument #N to 'NAME' (EXPECTED expected, got TYPE)", with the game's
// type names.
[[noreturn, gnu::cold]] void wrongArgument(lua_State* thread, int stackPos, const char* expected) {
  luaL_argerror(
      thread, stackPos,
      lua_pushfstring(thread, "%s expected, got %s", expected, typeNameAt(thread, stackPos)));
  std::abort();  // luaL_argerror does not return
}

// The argument error for a value at stackPos that is not one of type, or is
// one whose data pointer a module left empty.
[[noreturn, gnu::cold]] void notMath(lua_State* thread, int stackPos, int type) {
  const char* name = LuaBase::gameTypeName(type);
  if (isOfType(thread, stackPos, type)) {
    luaL_argerror(thread, stackPos,
                  lua_pushfstring(thread, "%s with no data (its data pointer is NULL)", name));
  }
  wrongArgument(thread, stackPos, name);
}

// The components of the value of type at stackPos, or an argument error.
template <int Type>
float* checkMath(lua_State* thread, int stackPos) {
  float* components = componentsAt(thread, stackPos, Type);
  if (components == nullptr) [[unlikely]]
    notMath(thread, stackPos, Type);
  return components;
}

// The number at stackPos, numeric text read as one, or an argument error.
float checkComponent(lua_State* thread, int stackPos) {
  if (lua_isnumber(thread, stackPos) == 0) [[unlikely]]
    wrongArgument(thread, stackPos, "number");
  return static_cast<float>(lua_tonumber(thread, stackPos));
}

// The names of a type's components: Vector x y z; Angle p y r, pitch yaw
// roll and x y z, each set naming the same three.
struct ComponentName {
  const char* name;
  int index;
};
constexpr ComponentName kVectorNames[] = {{"x", 0}, {"y", 1}, {"z", 2}};
constexpr ComponentName kAngleNames[] = {{"p", 0},   {"y", 1},    {"r", 2}, {"pitch", 0},
                                         {"yaw", 1}, {"roll", 2}, {"x", 0}, {"z", 2}};

template <int Type>
constexpr std::span<const ComponentName> componentNames() {
  return Type == TYPE_VECTOR ? std::span<const ComponentName>(kVectorNames)
                             : std::span<const ComponentName>(kAngleNames);
}

// The names as an error message lists them.
template <int Type>
constexpr const char* componentList() {
  return Type == TYPE_VECTOR ? "x, y and z" : "p, y and r (or pitch, yaw and roll, or x, y and z)";
}

// Which component a key names: 0 to 2, or -1.
template <int Type>
int componentIndex(lua_State* thread, int stackPos) {
  if (lua_type(thread, stackPos) == LUA_TNUMBER) {
    const lua_Number n = lua_tonumber(thread, stackPos);
    return n == 1 || n == 2 || n == 3 ? static_cast<int>(n) - 1 : -1;
  }
  if (lua_type(thread, stackPos) != LUA_TSTRING) return -1;
  std::size_t length = 0;
  const char* key = lua_tolstring(thread, stackPos, &length);
  for (const ComponentName& name : componentNames<Type>()) {
    if (length == std::strlen(name.name) && std::memcmp(key, name.name, length) == 0) {
      return name.index;
    }
  }
  return -1;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the decimal number text begins with, sign, point and
// exponent included ("1.5e3", "-.5", "7."); 0 if it begins with none.
std::size_t numberLength(const char* text, std::size_t size) {
  std::size_t at = 0;
  if (at < size && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t digits = 0;
  for (; at < size && isDigit(text[at]); ++at) ++digits;
  if (at < size && text[at] == '.') {
    for (++at; at < size && isDigit(text[at]); ++at) ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only with its digits: "2e" and "2e+" are 2.
  if (at < size && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t end = at + 1;
    if (end < size && (text[end] == '+' || text[end] == '-')) ++end;
    if (end < size && isDigit(text[end])) {
      while (end < size && isDigit(text[end])) ++end;
      at = end;
    }
  }
  return at;
}

// Vector("1 2 3"): the first three words of the text, separated by white
// space, each read as the decimal number it begins with; a word that begins
// with none, or one that is missing, is 0, and what follows the third is
// left alone. The engine reads each number, so that "0.1" is what 0.1 is.
void readComponents(lua_State* thread, const char* text, std::size_t size, float components[3]) {
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    while (at < size && isSpace(text[at])) ++at;
    const std::size_t word = at;
    while (at < size && !isSpace(text[at])) ++at;
    const std::size_t length = numberLength(text + word, at - word);
    components[i] = 0;
    if (length == 0) continue;
    lua_pushlstring(thread, text + word, length);
    components[i] = static_cast<float>(lua_tonumber(thread, -1));
    lua_pop(thread, 1);
  }
}

// The components of Vector(...) or Angle(...) from argument from + 1 on,
// where the earlier ones were numbers: missing ones and nil are 0, numeric
// text is read as its number; Vector(v) copies v, and Vector("1 2 3")
// reads the text (readComponents).
template <int Type>
void readArguments(lua_State* thread, int from, float components[3]) {
  if (from == 0) {
    if (const float* copied = componentsAt(thread, 1, Type)) {
      std::memcpy(components, copied, 3 * sizeof(float));
      return;
    }
    if (lua_type(thread, 1) == LUA_TSTRING && lua_isnoneornil(thread, 2)) {
      std::size_t size = 0;
      const char* text = lua_tolstring(thread, 1, &size);
      readComponents(thread, text, size, components);
      return;
    }
  }
  for (int i = from; i < 3; ++i) {
    components[i] = lua_isnoneornil(thread, i + 1) ? 0.0f : checkComponent(thread, i + 1);
  }
}

// Vector(x, y, z), Angle(p, y, r). The numbers of the common call are read
// straight from the frame's slots: this is the most made value of all.
template <int Type>
int make(lua_State* thread) {
  float components[3] = {0, 0, 0};
  const int count = std::min(engine::top(thread), 3);
  const TValue* arguments = engine::slot(thread, 1);
  int read = 0;
  for (; read < count && tvisnumber(arguments + read); ++read) {
    components[read] = static_cast<float>(numberVnum(arguments + read));
  }
  if (read < count) readArguments<Type>(thread, read, components);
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
    const char* key = lua_isstring(thread, 2) ? lua_tostring(thread, 2) : typeNameAt(thread, 2);
    return luaL_error(thread, "cannot set field '%s' of %s: it has %s", key,
                      Type == TYPE_VECTOR ? "a Vector" : "an Angle", componentList<Type>());
  }
  components[i] = checkComponent(thread, 3);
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

// v * n and n * v; for a Vector, v * w component by component.
template <int Type>
int multiply(lua_State* thread) {
  const float* a = componentsAt(thread, 1, Type);
  const float* b = componentsAt(thread, 2, Type);
  float product[3];
  if (Type == TYPE_VECTOR && a != nullptr && b != nullptr) {
    for (int i = 0; i < 3; ++i) product[i] = a[i] * b[i];
  } else {
    const bool valueFirst = isOfType(thread, 1, Type);
    const float* v = checkMath<Type>(thread, valueFirst ? 1 : 2);
    const float n = checkComponent(thread, valueFirst ? 2 : 1);
    for (int i = 0; i < 3; ++i) product[i] = v[i] * n;
  }
  pushMath(thread, Type, product);
  return 1;
}

// v / n; for a Vector, v / w component by component.
template <int Type>
int divide(lua_State* thread) {
  const float* v = checkMath<Type>(thread, 1);
  float quotient[3];
  if (const float* w = Type == TYPE_VECTOR ? componentsAt(thread, 2, Type) : nullptr) {
    for (int i = 0; i < 3; ++i) quotient[i] = v[i] / w[i];
  } else {
    const float n = checkComponent(thread, 2);
    for (int i = 0; i < 3; ++i) quotient[i] = v[i] / n;
  }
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

// A component as %.*f writes it, but NaN and the infinities as the engine
// writes numbers, nan, inf and -inf: the C libraries differ there (-nan on
// Linux for a NaN with its sign set, nan on Windows).
int writeComponent(char* text, std::size_t size, int decimals, float component) {
  if (std::isnan(component)) return std::snprintf(text, size, "nan");
  if (std::isinf(component)) return std::snprintf(text, size, component < 0 ? "-inf" : "inf");
  return std::snprintf(text, size, "%.*f", decimals, static_cast<double>(component));
}

// Vector "%f %f %f", Angle "%.3f %.3f %.3f".
template <int Type>
int toString(lua_State* thread) {
  const float* v = checkMath<Type>(thread, 1);
  // Three components of at most 48 characters each (%f of FLT_MAX), two
  // spaces.
  char text[160];
  std::size_t length = 0;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) text[length++] = ' ';
    length += static_cast<std::size_t>(
        writeComponent(text + length, sizeof text - length, Type == TYPE_VECTOR ? 6 : 3, v[i]));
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
