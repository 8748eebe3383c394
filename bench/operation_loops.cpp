// Sees only the interface's declaration, never the host's class: every call
// through Loop::lua is a load of the slot table and an indirect call, as in a
// module.
#include "operation_loops.h"

#include <cstring>

#include "math_types.h"

namespace {

using GarrysMod::Lua::TypedValue;
namespace Lua = GarrysMod::Lua;

// Absolute stack positions of the values pushFixture pushes, in its push order starting from an
// empty stack. Changing the order there means changing these numbers too. Two nils lie above them,
// at 9 and 10.
constexpr int kTable = 1;
constexpr int kMeta = 2;
constexpr int kFunction = 3;
constexpr int kString = 4;
constexpr int kNumber = 5;
constexpr int kVector = 6;
constexpr int kAngle = 7;
constexpr int kTrue = 8;

// Keeps a result the loop would otherwise drop; the same on both sides.
template <class T>
inline void keep(const T& value) {
  // The empty asm emits no instruction, but because it is volatile and takes the value as an
  // input, the compiler has to compute that value.
  asm volatile("" : : "g"(value));
}

// One function per operation and side, so that callgrind names each loop.
template <auto Body>
[[gnu::noinline]] void repeat(const Loop& shared, long iterations) {
  // The copy is local, so once Body is inlined the compiler can keep its fields in registers
  // instead of reloading them through shared after each opaque call.
  const Loop loop = shared;
  for (long i = 0; i < iterations; ++i) Body(loop, i);
}

// Hands back all its arguments by reporting their number as its number of results: called with the
// 42 at kNumber, it returns 42. Other loops only push it and never call it.
int returnArguments(lua_State* thread) { return lua_gettop(thread); }

// One userdata block holding the header and, right behind it, the vector that header.data points
// to.
struct VectorValue {
  TypedValue header;
  Vector vector;
};
// The same layout as VectorValue, with an angle as the payload.
struct AngleValue {
  TypedValue header;
  QAngle angle;
};

// A typed value made with the engine's API, as a module may make one itself,
// its metatable kept as a reference in the registry, as the host keeps it.
template <class Value>
Value* pushTyped(lua_State* thread, unsigned char type, int metatable) {
  // The new block is uninitialised: the header is filled in below, and the caller must write the
  // payload through the returned pointer. The block belongs to Lua, so that has to happen while
  // the userdata is still on the stack.
  auto* value = static_cast<Value*>(lua_newuserdata(thread, sizeof(Value)));
  // One past the header is where the payload starts, which holds as long as there is no padding
  // between the two members of Value.
  value->header.data = &value->header + 1;
  value->header.type = type;
  // The metatable lands above the userdata, hence index -2 in the next call, which pops it and
  // leaves the userdata on top.
  lua_rawgeti(thread, LUA_REGISTRYINDEX, metatable);
  lua_setmetatable(thread, -2);
  return value;
}

// The host's own reference to the metatable under name, so that both sides
// read the same slot of the registry.
int referenceTo(lua_State* thread, const char* name) {
  // The metatable stays on the stack as the value to compare with during the search. Both ways out
  // take it off again, so the stack ends as it began.
  lua_getfield(thread, LUA_REGISTRYINDEX, name);
  // luaL_ref hands out consecutive integer keys and luaL_unref leaves a number in a freed slot, so
  // the length covers the references made so far.
  const int refs = static_cast<int>(lua_objlen(thread, LUA_REGISTRYINDEX));
  for (int ref = 1; ref <= refs; ++ref) {
    lua_rawgeti(thread, LUA_REGISTRYINDEX, ref);
    // The slot's value is at -1 and the wanted metatable at -2. Raw equality compares identity and
    // runs no metamethod. If slot 3 holds the table, slots 1 and 2 are read and popped first and
    // the result is 3.
    const bool same = lua_rawequal(thread, -1, -2) != 0;
    lua_pop(thread, 1);
    if (same) {
      lua_pop(thread, 1);
      return ref;
    }
  }
  // No slot holds the table yet, so a new reference is made. luaL_ref pops the table.
  return luaL_ref(thread, LUA_REGISTRYINDEX);
}

// The engine-side counterpart of GetVector and GetAngle. It checks neither type nor null, so
// stackPos must hold a typed userdata, as kVector and kAngle do.
void* typedData(lua_State* thread, int stackPos) {
  return static_cast<TypedValue*>(lua_touserdata(thread, stackPos))->data;
}

constexpr Vector kSomeVector{1, 2, 3};
constexpr QAngle kSomeAngle{4, 5, 6};
// checkRaisedOnPurpose looks for this text inside the error it catches, so all four raising
// functions must pass it on.
constexpr char kMessage[] = "raised on purpose";

// The C functions that raise have one shape on both sides: one call, then
// return 0, so that the unwinder runs the same frame description through
// them. Where the call sits in a frame changes what the unwinder does there
// by hundreds of instructions: the engine's two calls for ThrowError go into
// a function of their own, which, as the host's ThrowError does, leaves by
// jumping into lua_error and so is no frame when the error is raised.
[[gnu::noinline]] void pushAndRaise(lua_State* thread, const char* message) {
  lua_pushstring(thread, message);
  // Raises the string just pushed and does not return.
  lua_error(thread);
}

// A lua_CFunction receives only the state, so the interface is read from there and not from a
// Loop.
int throwThroughInterface(lua_State* thread) {
  thread->luabase->ThrowError(kMessage);
  return 0;
}
int throwThroughEngine(lua_State* thread) {
  pushAndRaise(thread, kMessage);
  return 0;
}
// Called with no arguments at all; the 1 only names the position that the error reports.
int argErrorThroughInterface(lua_State* thread) {
  thread->luabase->ArgError(1, kMessage);
  return 0;
}
// luaL_argerror wraps the text in a "bad argument #1" message, which is why the check searches for
// kMessage and does not compare whole strings.
int argErrorThroughEngine(lua_State* thread) {
  luaL_argerror(thread, 1, kMessage);
  return 0;
}

// The raising function is a template argument, so each one gets a loop of its own. The protected
// call catches the error, and one iteration leaves the stack as it found it.
template <lua_CFunction Raiser>
void callRaising(const Loop& loop, long) {
  lua_pushcfunction(loop.thread, Raiser);
  lua_pcall(loop.thread, 0, 0, 0);
  // A failed lua_pcall leaves exactly one value, the error. Had the function returned normally,
  // there would be no result and this would pop one of the fixture's nils, a case
  // checkRaisedOnPurpose reports.
  lua_pop(loop.thread, 1);
}

// Run after the count: the loop would count an error raised for another
// reason (a check refusing the call) just the same.
template <lua_CFunction Raiser>
void checkRaisedOnPurpose(const Loop& loop, long) {
  lua_pushcfunction(loop.thread, Raiser);
  // Status 0 means the function returned. The error raised here leaves this check, so it has to
  // run inside a protected call.
  if (lua_pcall(loop.thread, 0, 0, 0) == 0) luaL_error(loop.thread, "raised nothing");
  const char* message = lua_tostring(loop.thread, -1);
  // Raises the caught error again, still on top of the stack, so that the unexpected message
  // itself reaches the caller.
  if (message == nullptr || std::strstr(message, kMessage) == nullptr) lua_error(loop.thread);
  lua_pop(loop.thread, 1);
}

// What the reference operations make before and release after their loops.
void createThroughInterface(const Loop& loop, long iterations) {
  for (long i = 0; i < iterations; ++i) {
    // The value to be referenced; creating the reference takes it off the stack, so the loop stays
    // level. The array behind refs needs room for as many entries as there are iterations.
    lua_pushinteger(loop.thread, i);
    loop.refs[i] = loop.lua->ReferenceCreate();
  }
}
// Fills refs as createThroughInterface does, but with the engine's own references, so that each
// side frees what it made itself.
void createThroughEngine(const Loop& loop, long iterations) {
  for (long i = 0; i < iterations; ++i) {
    lua_pushinteger(loop.thread, i);
    loop.refs[i] = luaL_ref(loop.thread, LUA_REGISTRYINDEX);
  }
}
// Releases refs[0] up to refs[iterations - 1], so exactly that many must have been created before.
void freeThroughInterface(const Loop& loop, long iterations) {
  for (long i = 0; i < iterations; ++i) loop.lua->ReferenceFree(loop.refs[i]);
}
void freeThroughEngine(const Loop& loop, long iterations) {
  for (long i = 0; i < iterations; ++i) luaL_unref(loop.thread, LUA_REGISTRYINDEX, loop.refs[i]);
}
// The ReferencePush loops read refs[0] again and again, so a single reference is enough whatever
// the iteration count, which is ignored here and in the three functions below.
void createOneThroughInterface(const Loop& loop, long) { createThroughInterface(loop, 1); }
void createOneThroughEngine(const Loop& loop, long) { createThroughEngine(loop, 1); }
void freeOneThroughInterface(const Loop& loop, long) { freeThroughInterface(loop, 1); }
void freeOneThroughEngine(const Loop& loop, long) { freeThroughEngine(loop, 1); }

// These texts name the stack work a loop does around the measured operation. It is the same on
// both sides, so the difference between the sides comes from the operation.
constexpr char kPop[] = "lua_pop 1";
constexpr char kRaise[] = "lua_pcall of a C function doing it, lua_pop of the error";
constexpr char kCallPartner[] = "lua_pushvalue of a C function and an argument before, lua_pop 1";
constexpr char kPushKeyAndValue[] = "lua_pushinteger twice before";
constexpr char kPushValue[] = "lua_pushinteger before";

}  // namespace

// Builds the stack that the loops index by the constants above. It must start from an empty stack,
// or the first table would not be at kTable. The loops keep these values in place: each iteration
// removes what it adds.
void pushFixture(lua_State* thread, Loop& loop) {
  // referenceTo leaves the stack as it was, so the first value pushed below still gets position 1.
  loop.vectorMeta = referenceTo(thread, "Vector");
  loop.angleMeta = referenceTo(thread, "Angle");
  // Room for one array slot and one named field, which are the two entries stored next. The loops
  // later write only to these existing keys, so the table does not grow while being measured.
  lua_createtable(thread, 1, 1);
  lua_pushinteger(thread, 1);
  lua_rawseti(thread, -2, 1);
  lua_pushinteger(thread, 1);
  lua_setfield(thread, -2, "name");
  lua_newtable(thread);
  // lua_setmetatable pops the metatable, so a copy is given away and the original stays at kMeta.
  // It is empty, so no metamethod runs in the loops that read or write kTable.
  lua_pushvalue(thread, -1);
  lua_setmetatable(thread, kTable);
  lua_pushcfunction(thread, returnArguments);
  lua_pushstring(thread, "text");
  lua_pushnumber(thread, 42);
  VectorValue* vector = pushTyped<VectorValue>(thread, Lua::TYPE_VECTOR, loop.vectorMeta);
  // The userdata stays on the stack at kVector, so the pointer remains valid to the end of this
  // function and beyond.
  vector->vector = kSomeVector;
  pushTyped<AngleValue>(thread, Lua::TYPE_ANGLE, loop.angleMeta)->angle = kSomeAngle;
  lua_pushboolean(thread, 1);
  // Two equal values on top give Insert and Remove something harmless to move: Insert(-2) swaps
  // the two nils, and Remove(-2) after a pushed nil leaves two nils again. The positions below are
  // not disturbed.
  lua_pushnil(thread);
  lua_pushnil(thread);
  // Points into the userdata at kVector, so it is valid only while that value is alive.
  loop.vectorData = vector->header.data;
}

// clang-format off
const Operation kOperations[55] = {
  {"Top", "lua_gettop", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->Top()); }>},
   {repeat<[](const Loop& l, long) { keep(lua_gettop(l.thread)); }>}},
  {"Push", "lua_pushvalue", kPop, 20, false,
   {repeat<[](const Loop& l, long) { l.lua->Push(kNumber); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) { lua_pushvalue(l.thread, kNumber); lua_pop(l.thread, 1); }>}},
  {"Pop", "lua_pop", "lua_pushnil before", 20, false,
   {repeat<[](const Loop& l, long) { lua_pushnil(l.thread); l.lua->Pop(1); }>},
   {repeat<[](const Loop& l, long) { lua_pushnil(l.thread); lua_pop(l.thread, 1); }>}},
  {"GetTable", "lua_gettable", "lua_pushinteger before, lua_pop 1", 20, false,
   {repeat<[](const Loop& l, long) {
      // The lookup replaces the key with the value found, so one pop clears the stack.
      lua_pushinteger(l.thread, 1); l.lua->GetTable(kTable); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushinteger(l.thread, 1); lua_gettable(l.thread, kTable); lua_pop(l.thread, 1); }>}},
  {"GetField", "lua_getfield", kPop, 20, false,
   {repeat<[](const Loop& l, long) { l.lua->GetField(kTable, "name"); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      lua_getfield(l.thread, kTable, "name"); lua_pop(l.thread, 1); }>}},
  {"SetField", "lua_setfield", kPushValue, 20, false,
   {repeat<[](const Loop& l, long) {
      // Storing takes the value off the stack, so no pop follows. It writes 1 over the 1 that
      // pushFixture stored.
      lua_pushinteger(l.thread, 1); l.lua->SetField(kTable, "name"); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushinteger(l.thread, 1); lua_setfield(l.thread, kTable, "name"); }>}},
  {"CreateTable", "lua_createtable 0 0", kPop, 20, false,
   {repeat<[](const Loop& l, long) { l.lua->CreateTable(); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) { lua_createtable(l.thread, 0, 0); lua_pop(l.thread, 1); }>}},
  {"SetTable", "lua_settable", kPushKeyAndValue, 20, false,
   {repeat<[](const Loop& l, long) {
      // Key 1 and value 1 are both consumed, and entry 1 keeps its value, so the table is the same
      // for the next iteration.
      lua_pushinteger(l.thread, 1); lua_pushinteger(l.thread, 1); l.lua->SetTable(kTable); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushinteger(l.thread, 1);
      lua_pushinteger(l.thread, 1); lua_settable(l.thread, kTable); }>}},
  {"SetMetaTable", "lua_setmetatable", "lua_pushvalue of the metatable before", 20, false,
   {repeat<[](const Loop& l, long) {
      // The table already has this metatable, so setting it again changes nothing. The call
      // consumes the pushed copy.
      lua_pushvalue(l.thread, kMeta); l.lua->SetMetaTable(kTable); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushvalue(l.thread, kMeta); lua_setmetatable(l.thread, kTable); }>}},
  {"GetMetaTable", "lua_getmetatable", kPop, 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->GetMetaTable(kTable)); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      // lua_getmetatable pushes only when there is a metatable. pushFixture gave the table one, so
      // the pop matches.
      keep(lua_getmetatable(l.thread, kTable)); lua_pop(l.thread, 1); }>}},
  {"Call", "lua_call 1 1", kCallPartner, 40, false,
   {repeat<[](const Loop& l, long) {
      // The call consumes the function and its argument, so copies are pushed and the fixture
      // keeps the originals. One result, 42, comes back and is popped.
      lua_pushvalue(l.thread, kFunction); lua_pushvalue(l.thread, kNumber);
      l.lua->Call(1, 1); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushvalue(l.thread, kFunction); lua_pushvalue(l.thread, kNumber);
      lua_call(l.thread, 1, 1); lua_pop(l.thread, 1); }>}},
  {"PCall", "lua_pcall 1 1 0", kCallPartner, 40, false,
   {repeat<[](const Loop& l, long) {
      lua_pushvalue(l.thread, kFunction); lua_pushvalue(l.thread, kNumber);
      keep(l.lua->PCall(1, 1, 0)); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushvalue(l.thread, kFunction); lua_pushvalue(l.thread, kNumber);
      // Success leaves one result and failure one error value, so a single pop is right either
      // way. The last 0 means no error handler.
      keep(lua_pcall(l.thread, 1, 1, 0)); lua_pop(l.thread, 1); }>}},
  {"Equal", "lua_equal", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->Equal(kTable, kMeta)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_equal(l.thread, kTable, kMeta)); }>}},
  {"RawEqual", "lua_rawequal", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->RawEqual(kTable, kMeta)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_rawequal(l.thread, kTable, kMeta)); }>}},
  {"Insert", "lua_insert -2", "", 20, false,
   {repeat<[](const Loop& l, long) { l.lua->Insert(-2); }>},
   {repeat<[](const Loop& l, long) { lua_insert(l.thread, -2); }>}},
  {"Remove", "lua_remove -2", "lua_pushnil before", 20, false,
   {repeat<[](const Loop& l, long) { lua_pushnil(l.thread); l.lua->Remove(-2); }>},
   {repeat<[](const Loop& l, long) { lua_pushnil(l.thread); lua_remove(l.thread, -2); }>}},
  {"Next", "lua_next", "lua_pushnil before, lua_pop 2", 20, false,
   {repeat<[](const Loop& l, long) {
      // A nil key starts the traversal afresh, so each iteration finds the first pair. The key and
      // value are then popped; an empty table would push neither, and the pop would eat into the
      // fixture.
      lua_pushnil(l.thread); keep(l.lua->Next(kTable)); lua_pop(l.thread, 2); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushnil(l.thread); keep(lua_next(l.thread, kTable)); lua_pop(l.thread, 2); }>}},
  {"NewUserdata", "lua_newuserdata of 32 bytes", kPop, 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->NewUserdata(32)); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      keep(lua_newuserdata(l.thread, 32)); lua_pop(l.thread, 1); }>}},
  {"ThrowError", "lua_pushstring, lua_error",
   kRaise, 20, true,
   {repeat<callRaising<throwThroughInterface>>, nullptr, checkRaisedOnPurpose<throwThroughInterface>},
   {repeat<callRaising<throwThroughEngine>>, nullptr, checkRaisedOnPurpose<throwThroughEngine>}},
  {"CheckType", "luaL_checktype", "", 20, false,
   {repeat<[](const Loop& l, long) { l.lua->CheckType(kNumber, Lua::TYPE_NUMBER); }>},
   {repeat<[](const Loop& l, long) { luaL_checktype(l.thread, kNumber, LUA_TNUMBER); }>}},
  {"ArgError", "luaL_argerror",
   kRaise, 20, true,
   {repeat<callRaising<argErrorThroughInterface>>, nullptr,
    checkRaisedOnPurpose<argErrorThroughInterface>},
   {repeat<callRaising<argErrorThroughEngine>>, nullptr, checkRaisedOnPurpose<argErrorThroughEngine>}},
  {"RawGet", "lua_rawget", "lua_pushinteger before, lua_pop 1", 20, false,
   {repeat<[](const Loop& l, long) {
      lua_pushinteger(l.thread, 1); l.lua->RawGet(kTable); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      // The raw form skips the metatable, but uses the stack as lua_gettable does.
      lua_pushinteger(l.thread, 1); lua_rawget(l.thread, kTable); lua_pop(l.thread, 1); }>}},
  {"RawSet", "lua_rawset", kPushKeyAndValue, 20, false,
   {repeat<[](const Loop& l, long) {
      // Both pushed values are consumed, so there is nothing to pop.
      lua_pushinteger(l.thread, 1); lua_pushinteger(l.thread, 1); l.lua->RawSet(kTable); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushinteger(l.thread, 1);
      lua_pushinteger(l.thread, 1); lua_rawset(l.thread, kTable); }>}},
  {"GetString", "lua_tolstring", "", 20, false,
   {repeat<[](const Loop& l, long) {
      // Both the pointer and the length are kept, because the operation delivers both. The
      // interface writes an unsigned int, the engine a size_t.
      unsigned int length; keep(l.lua->GetString(kString, &length)); keep(length); }>},
   {repeat<[](const Loop& l, long) {
      size_t length; keep(lua_tolstring(l.thread, kString, &length)); keep(length); }>}},
  {"GetNumber", "lua_tonumber", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->GetNumber(kNumber)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_tonumber(l.thread, kNumber)); }>}},
  {"GetBool", "lua_toboolean", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->GetBool(kTrue)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_toboolean(l.thread, kTrue)); }>}},
  {"GetCFunction", "lua_tocfunction", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->GetCFunction(kFunction)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_tocfunction(l.thread, kFunction)); }>}},
  {"GetUserdata", "lua_touserdata", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->GetUserdata(kVector)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_touserdata(l.thread, kVector)); }>}},
  {"PushNil", "lua_pushnil", kPop, 20, false,
   {repeat<[](const Loop& l, long) { l.lua->PushNil(); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) { lua_pushnil(l.thread); lua_pop(l.thread, 1); }>}},
  {"PushString", "lua_pushstring (length 0)", kPop, 20, false,
   {repeat<[](const Loop& l, long) { l.lua->PushString("text"); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) { lua_pushstring(l.thread, "text"); lua_pop(l.thread, 1); }>}},
  {"PushNumber", "lua_pushnumber", kPop, 20, false,
   {repeat<[](const Loop& l, long) { l.lua->PushNumber(1.5); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) { lua_pushnumber(l.thread, 1.5); lua_pop(l.thread, 1); }>}},
  {"PushBool", "lua_pushboolean", kPop, 20, false,
   {repeat<[](const Loop& l, long) { l.lua->PushBool(true); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) { lua_pushboolean(l.thread, 1); lua_pop(l.thread, 1); }>}},
  {"PushCFunction", "lua_pushcfunction", kPop, 20, false,
   {repeat<[](const Loop& l, long) {
      l.lua->PushCFunction(returnArguments); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushcfunction(l.thread, returnArguments); lua_pop(l.thread, 1); }>}},
  {"PushCClosure", "lua_pushcclosure with 1 upvalue", "lua_pushinteger before, lua_pop 1", 20,
   false,
   {repeat<[](const Loop& l, long) {
      // The number becomes the closure's upvalue and leaves the stack, so only the function
      // remains to be popped.
      lua_pushinteger(l.thread, 1);
      l.lua->PushCClosure(returnArguments, 1); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      lua_pushinteger(l.thread, 1); lua_pushcclosure(l.thread, returnArguments, 1);
      lua_pop(l.thread, 1); }>}},
  {"PushUserdata", "lua_pushlightuserdata", kPop, 20, false,
   {repeat<[](const Loop& l, long) { l.lua->PushUserdata(l.vectorData); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      // Pushes the bare pointer; no userdata block is allocated and the vector is not copied.
      lua_pushlightuserdata(l.thread, l.vectorData); lua_pop(l.thread, 1); }>}},
  {"ReferenceCreate", "luaL_ref on the registry",
   "lua_pushinteger before; every reference freed after the count", 20, false,
   {repeat<[](const Loop& l, long i) {
      // Each iteration uses its own entry of refs, and the references stay alive until
      // freeThroughInterface releases them after the loop.
      lua_pushinteger(l.thread, i); l.refs[i] = l.lua->ReferenceCreate(); }>,
    nullptr, freeThroughInterface},
   {repeat<[](const Loop& l, long i) {
      lua_pushinteger(l.thread, i); l.refs[i] = luaL_ref(l.thread, LUA_REGISTRYINDEX); }>,
    nullptr, freeThroughEngine}},
  {"ReferenceFree", "luaL_unref on the registry", "every reference made before the count", 20,
   false,
   {repeat<[](const Loop& l, long i) { l.lua->ReferenceFree(l.refs[i]); }>, createThroughInterface},
   {repeat<[](const Loop& l, long i) { luaL_unref(l.thread, LUA_REGISTRYINDEX, l.refs[i]); }>,
    createThroughEngine}},
  {"ReferencePush", "lua_rawgeti on the registry", kPop, 20, false,
   {repeat<[](const Loop& l, long) { l.lua->ReferencePush(l.refs[0]); lua_pop(l.thread, 1); }>,
    createOneThroughInterface, freeOneThroughInterface},
   {repeat<[](const Loop& l, long) {
      // refs[0] comes from createOneThroughEngine, which has to run before this loop.
      lua_rawgeti(l.thread, LUA_REGISTRYINDEX, l.refs[0]); lua_pop(l.thread, 1); }>,
    createOneThroughEngine, freeOneThroughEngine}},
  {"PushSpecial", "lua_pushvalue of the globals", kPop, 20, false,
   {repeat<[](const Loop& l, long) {
      l.lua->PushSpecial(Lua::SPECIAL_GLOB); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      // LUA_GLOBALSINDEX is a pseudo-index, so the globals table can be copied like a stack value.
      lua_pushvalue(l.thread, LUA_GLOBALSINDEX); lua_pop(l.thread, 1); }>}},
  {"IsType", "lua_type, compared", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->IsType(kNumber, Lua::TYPE_NUMBER)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_type(l.thread, kNumber) == LUA_TNUMBER); }>}},
  {"GetType", "lua_type", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->GetType(kNumber)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_type(l.thread, kNumber)); }>}},
  {"GetTypeName", "lua_typename", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->GetTypeName(Lua::TYPE_NUMBER)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_typename(l.thread, LUA_TNUMBER)); }>}},
  {"CreateMetaTableType", "luaL_newmetatable of a name made before", kPop, 20, false,
   {repeat<[](const Loop& l, long) {
      l.lua->CreateMetaTableType("Vector", Lua::TYPE_VECTOR); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      // The name is already registered, so the existing table is pushed and none is created.
      luaL_newmetatable(l.thread, "Vector"); lua_pop(l.thread, 1); }>}},
  {"CheckString", "luaL_checklstring", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->CheckString(kString)); }>},
   {repeat<[](const Loop& l, long) { keep(luaL_checklstring(l.thread, kString, nullptr)); }>}},
  {"CheckNumber", "luaL_checknumber", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->CheckNumber(kNumber)); }>},
   {repeat<[](const Loop& l, long) { keep(luaL_checknumber(l.thread, kNumber)); }>}},
  {"ObjLen", "lua_objlen", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(l.lua->ObjLen(kString)); }>},
   {repeat<[](const Loop& l, long) { keep(lua_objlen(l.thread, kString)); }>}},
  {"GetAngle", "lua_touserdata, the header's data", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(&l.lua->GetAngle(kAngle)); }>},
   {repeat<[](const Loop& l, long) { keep(typedData(l.thread, kAngle)); }>}},
  {"GetVector", "lua_touserdata, the header's data", "", 20, false,
   {repeat<[](const Loop& l, long) { keep(&l.lua->GetVector(kVector)); }>},
   {repeat<[](const Loop& l, long) { keep(typedData(l.thread, kVector)); }>}},
  {"PushAngle", "lua_newuserdata, header and copy, lua_rawgeti of the metatable, lua_setmetatable", kPop, 20,
   false,
   {repeat<[](const Loop& l, long) { l.lua->PushAngle(kSomeAngle); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      // pushTyped leaves the payload unset; the assignment fills it while the userdata is still on
      // the stack.
      pushTyped<AngleValue>(l.thread, Lua::TYPE_ANGLE, l.angleMeta)->angle = kSomeAngle;
      lua_pop(l.thread, 1); }>}},
  {"PushVector", "lua_newuserdata, header and copy, lua_rawgeti of the metatable, lua_setmetatable", kPop, 20,
   false,
   {repeat<[](const Loop& l, long) { l.lua->PushVector(kSomeVector); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      pushTyped<VectorValue>(l.thread, Lua::TYPE_VECTOR, l.vectorMeta)->vector = kSomeVector;
      lua_pop(l.thread, 1); }>}},
  {"SetState", "nothing: the loop alone", "", 20, false,
   {repeat<[](const Loop& l, long) { l.lua->SetState(l.thread); }>},
   {repeat<[](const Loop& l, long) { keep(l.thread); }>}},
  {"CreateMetaTable", "luaL_newmetatable of a name made before, its MetaID read", kPop, 20, false,
   {repeat<[](const Loop& l, long) {
      keep(l.lua->CreateMetaTable("Vector")); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      // The metatable is on top, at -1, when the field is read. MetaID then lies above it, so two
      // values are popped here, against one on the interface side.
      luaL_newmetatable(l.thread, "Vector"); lua_getfield(l.thread, -1, "MetaID");
      keep(lua_tointeger(l.thread, -1)); lua_pop(l.thread, 2); }>}},
  {"PushMetaTable", "lua_rawgeti of a reference to it", kPop, 20, false,
   {repeat<[](const Loop& l, long) {
      // The returned flag is kept as well, so that producing it stays part of the measured call.
      keep(l.lua->PushMetaTable(Lua::TYPE_VECTOR)); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      lua_rawgeti(l.thread, LUA_REGISTRYINDEX, l.vectorMeta); lua_pop(l.thread, 1); }>}},
  {"PushUserType", "lua_newuserdata of the header, filled, lua_rawgeti of the metatable, lua_setmetatable",
   kPop, 20, false,
   {repeat<[](const Loop& l, long) {
      l.lua->PushUserType(l.vectorData, Lua::TYPE_VECTOR); lua_pop(l.thread, 1); }>},
   {repeat<[](const Loop& l, long) {
      // Only the header is allocated: unlike in pushTyped, data points at the fixture's vector,
      // outside the new block.
      auto* header = static_cast<TypedValue*>(lua_newuserdata(l.thread, sizeof(TypedValue)));
      header->data = l.vectorData; header->type = Lua::TYPE_VECTOR;
      // The metatable sits above the new userdata, hence -2; setting it pops it, and one value is
      // left for the final pop.
      lua_rawgeti(l.thread, LUA_REGISTRYINDEX, l.vectorMeta); lua_setmetatable(l.thread, -2);
      lua_pop(l.thread, 1); }>}},
  {"SetUserType", "lua_touserdata, the header's data written", "", 20, false,
   {repeat<[](const Loop& l, long) { l.lua->SetUserType(kVector, l.vectorData); }>},
   {repeat<[](const Loop& l, long) {
      // Writes back the pointer that the header already holds, so the vector at kVector stays
      // usable afterwards.
      static_cast<TypedValue*>(lua_touserdata(l.thread, kVector))->data = l.vectorData; }>}},
};
// clang-format on
