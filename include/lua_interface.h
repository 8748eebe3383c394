// The host's binary module interface, as the game was compiled against it.
//
// Everything here is layout: the order of the virtual functions is the order
// of the slots in the table the game hands out, and the padding in lua_State
// is what puts `luabase` where the game wrote it. Change nothing without
// changing the game.
#pragma once

#include <cstddef>

// The engine's vector types; only references to them cross the interface.
// math_types.h defines them for modules that do not bring the engine's own.
class QAngle;
class Vector;

namespace GarrysMod::Lua {
class ILuaBase;
}

// The game's layout is known for the targets it ships on, and for no other:
// another 64-bit processor would silently get the x86-64 offsets.
#if !defined(_WIN32) && !defined(__linux__) && !defined(__APPLE__)
#error "the game's module interface is known for Windows, Linux and macOS only"
#endif
#if defined(__x86_64__) || defined(_M_X64)
#define VESK_LAYOUT_64 1
#elif defined(__i386__) || defined(_M_IX86)
#define VESK_LAYOUT_64 0
#else
#error "the game's module interface is known for x86 and x86-64 only"
#endif

namespace lua_state_layout {
// Bytes of the engine's own state that precede `luabase`.
inline constexpr std::size_t kEnginePrivateBytes = VESK_LAYOUT_64 ? 114 : 70;
// Where `luabase` ends up once the compiler aligns it after those bytes.
inline constexpr std::size_t kLuaBaseOffset = VESK_LAYOUT_64 ? 120 : 72;
}  // namespace lua_state_layout
#undef VESK_LAYOUT_64

// The engine's record for one Lua state or coroutine. Opaque but for the one
// field a module may read.
struct lua_State {
  unsigned char engine_private[lua_state_layout::kEnginePrivateBytes];
  GarrysMod::Lua::ILuaBase* luabase;
};

static_assert(offsetof(lua_State, luabase) == lua_state_layout::kLuaBaseOffset,
              "luabase must sit where the game put it");

namespace GarrysMod::Lua {

// A native function as the host calls it: takes the calling state, returns
// how many values it left on top of the stack as results.
using CFunc = int (*)(lua_State* state);

// Values for PushSpecial.
enum {
  SPECIAL_GLOB = 0,  // the globals table
  SPECIAL_ENV = 1,   // the environment of the running native function
  SPECIAL_REG = 2,   // the registry
};

// The game's type ids, as GetType, IsType, CheckType and the typed values
// use them; scripts see them as the globals of the same names. 0 to 8 are
// the engine's own types in its own numbering.
enum Type : int {
  TYPE_NONE = -1,  // an empty stack position
  TYPE_NIL,
  TYPE_BOOL,
  TYPE_LIGHTUSERDATA,
  TYPE_NUMBER,
  TYPE_STRING,
  TYPE_TABLE,
  TYPE_FUNCTION,
  TYPE_USERDATA,
  TYPE_THREAD,
  TYPE_ENTITY,
  TYPE_VECTOR,
  TYPE_ANGLE,
  TYPE_PHYSOBJ,
  TYPE_SAVE,
  TYPE_RESTORE,
  TYPE_DAMAGEINFO,
  TYPE_EFFECTDATA,
  TYPE_MOVEDATA,
  TYPE_RECIPIENTFILTER,
  TYPE_USERCMD,
  TYPE_SCRIPTEDVEHICLE,
  TYPE_MATERIAL,
  TYPE_PANEL,
  TYPE_PARTICLE,
  TYPE_PARTICLEEMITTER,
  TYPE_TEXTURE,
  TYPE_USERMSG,
  TYPE_CONVAR,
  TYPE_IMESH,
  TYPE_MATRIX,
  TYPE_SOUND,
  TYPE_PIXELVISHANDLE,
  TYPE_DLIGHT,
  TYPE_VIDEO,
  TYPE_FILE,
  TYPE_LOCOMOTION,
  TYPE_PATH,
  TYPE_NAVAREA,
  TYPE_SOUNDHANDLE,
  TYPE_NAVLADDER,
  TYPE_PARTICLESYSTEM,
  TYPE_PROJECTEDTEXTURE,
  TYPE_PHYSCOLLIDE,
  TYPE_SURFACEINFO,
  TYPE_COUNT,  // the first id past the game's own: module-made types start here
};

// The start of the block of every typed value (a Vector, an Angle, a value
// of a module's own type): a full userdata whose block begins with this.
// Modules read and write both fields directly; GetType reads `type` of any
// full userdata whose block is at least this large.
struct TypedValue {
  void* data;          // the object; often just past this header
  unsigned char type;  // its type id, 255 at most
};

static_assert(offsetof(TypedValue, type) == sizeof(void*),
              "the type byte follows the data pointer directly");

// The host's Lua stack operations, one virtual slot each, in slot order; the
// number before each is its slot, the index of its pointer in the table.
class ILuaBase {
 public:
  // 0: Number of values on the stack.
  virtual int Top() = 0;
  // 1: Pushes a copy of the value at stackPos.
  virtual void Push(int stackPos) = 0;
  // 2: Pops amount values.
  virtual void Pop(int amount = 1) = 0;
  // 3: Pops a key and pushes table[key] for the table at stackPos.
  virtual void GetTable(int stackPos) = 0;
  // 4: Pushes table[name] for the table at stackPos.
  virtual void GetField(int stackPos, const char* name) = 0;
  // 5: Pops a value and stores it as table[name] for the table at stackPos.
  virtual void SetField(int stackPos, const char* name) = 0;
  // 6: Pushes a new empty table.
  virtual void CreateTable() = 0;
  // 7: Pops a key and a value and stores table[key] = value, metamethods included.
  virtual void SetTable(int stackPos) = 0;
  // 8: Pops a table and makes it the metatable of the value at stackPos.
  virtual void SetMetaTable(int stackPos) = 0;
  // 9: Pushes the metatable of the value at stackPos, if it has one.
  virtual bool GetMetaTable(int stackPos) = 0;
  // 10: Calls a function with args arguments, keeping results results.
  virtual void Call(int args, int results) = 0;
  // 11: Protected call; returns the engine's status code.
  virtual int PCall(int args, int results, int errorFunc) = 0;
  // 12: Compares two values with metamethods.
  virtual int Equal(int a, int b) = 0;
  // 13: Compares two values without metamethods.
  virtual int RawEqual(int a, int b) = 0;
  // 14: Moves the top value to stackPos.
  virtual void Insert(int stackPos) = 0;
  // 15: Removes the value at stackPos.
  virtual void Remove(int stackPos) = 0;
  // 16: Table traversal step for the table at stackPos.
  virtual int Next(int stackPos) = 0;
  // 17: Pushes a new full userdata of size bytes and returns its memory.
  virtual void* NewUserdata(unsigned int size) = 0;
  // 18: Raises an error with message; does not return.
  virtual void ThrowError(const char* message) = 0;
  // 19: Raises an argument error unless the value at stackPos has type.
  virtual void CheckType(int stackPos, int type) = 0;
  // 20: Raises an argument error for argNum with message; does not return.
  virtual void ArgError(int argNum, const char* message) = 0;
  // 21: Like GetTable, without metamethods.
  virtual void RawGet(int stackPos) = 0;
  // 22: Like SetTable, without metamethods.
  virtual void RawSet(int stackPos) = 0;
  // 23: The string at stackPos, its length in outLen when given.
  virtual const char* GetString(int stackPos = -1, unsigned int* outLen = nullptr) = 0;
  // 24: The number at stackPos.
  virtual double GetNumber(int stackPos = -1) = 0;
  // 25: The truth value at stackPos.
  virtual bool GetBool(int stackPos = -1) = 0;
  // 26: The native function at stackPos.
  virtual CFunc GetCFunction(int stackPos = -1) = 0;
  // 27: The userdata memory at stackPos.
  virtual void* GetUserdata(int stackPos = -1) = 0;
  // 28: Pushes nil.
  virtual void PushNil() = 0;
  // 29: Pushes a string; length 0 means measure it up to its NUL.
  virtual void PushString(const char* value, unsigned int length = 0) = 0;
  // 30: Pushes a number.
  virtual void PushNumber(double value) = 0;
  // 31: Pushes a boolean.
  virtual void PushBool(bool value) = 0;
  // 32: Pushes a native function as a callable Lua function.
  virtual void PushCFunction(CFunc value) = 0;
  // 33: Pushes a native function closing over the top upvalues values.
  virtual void PushCClosure(CFunc value, int upvalues) = 0;
  // 34: Pushes a light userdata.
  virtual void PushUserdata(void* value) = 0;
  // 35: Pops a value into the registry and returns its reference.
  virtual int ReferenceCreate() = 0;
  // 36: Releases a reference.
  virtual void ReferenceFree(int ref) = 0;
  // 37: Pushes the value behind a reference.
  virtual void ReferencePush(int ref) = 0;
  // 38: Pushes one of the SPECIAL_ tables.
  virtual void PushSpecial(int which) = 0;
  // 39: Whether the value at stackPos has type.
  virtual bool IsType(int stackPos, int type) = 0;
  // 40: The type of the value at stackPos.
  virtual int GetType(int stackPos) = 0;
  // 41: The name of a type.
  virtual const char* GetTypeName(int type) = 0;
  // 42: Registers a metatable for a user type.
  virtual void CreateMetaTableType(const char* name, int type) = 0;
  // 43: The string at stackPos, or an argument error.
  virtual const char* CheckString(int stackPos = -1) = 0;
  // 44: The number at stackPos, or an argument error; does not return on error.
  virtual double CheckNumber(int stackPos = -1) = 0;
  // 45: The length of the value at stackPos.
  virtual int ObjLen(int stackPos = -1) = 0;
  // 46: The angle at stackPos.
  virtual const QAngle& GetAngle(int stackPos = -1) = 0;
  // 47: The vector at stackPos.
  virtual const Vector& GetVector(int stackPos = -1) = 0;
  // 48: Pushes an angle.
  virtual void PushAngle(const QAngle& value) = 0;
  // 49: Pushes a vector.
  virtual void PushVector(const Vector& value) = 0;
  // 50: Binds this object to the given state's stack.
  virtual void SetState(lua_State* state) = 0;
  // 51: Creates or fetches a named metatable; returns its type id.
  virtual int CreateMetaTable(const char* name) = 0;
  // 52: Pushes the metatable of a user type.
  virtual bool PushMetaTable(int type) = 0;
  // 53: Pushes data as a value of a user type.
  virtual void PushUserType(void* data, int type) = 0;
  // 54: Replaces the data of the user type value at stackPos.
  virtual void SetUserType(int stackPos, void* data) = 0;

 protected:
  // The host owns every interface object; nobody deletes one through this class.
  ~ILuaBase() = default;
};

}  // namespace GarrysMod::Lua
