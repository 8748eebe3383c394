#include "native_function.h"

#include <array>
#include <cstddef>
#include <mutex>
#include <utility>

#include "lua_base.h"
#include "state_record.h"

namespace {

using GarrysMod::Lua::CFunc;

// A module function and the interface of the state it was pushed in.
struct NativeFunction {
  CFunc function;
  LuaBase* base;
};

// Every call of a module function goes through here, so finding the function
// must cost next to nothing: each entry of a fixed table has an engine-side
// function of its own that knows its index at compile time, and reads the
// table directly. Written under gEntriesLock; an entry is read only by calls
// of the function it holds, which cannot start before it is written nor
// outlive its state.
NativeFunction gEntries[kDirectNativeFunctions];
std::mutex gEntriesLock;

// Calls the module's function with a state record for the calling thread.
inline int call(const NativeFunction& native, lua_State* thread) {
  StateRecord record(thread, native.base);
  return native.function(record.get());
}

template <std::size_t N>
int callDirect(lua_State* thread) {
  return call(gEntries[N], thread);
}

template <std::size_t... N>
constexpr std::array<lua_CFunction, sizeof...(N)> directCalls(std::index_sequence<N...>) {
  return {&callDirect<N>...};
}

constexpr std::array<lua_CFunction, kDirectNativeFunctions> kDirectCalls =
    directCalls(std::make_index_sequence<kDirectNativeFunctions>());

int callThroughUpvalue(lua_State* thread) {
  return call(*static_cast<const NativeFunction*>(lua_touserdata(thread, lua_upvalueindex(1))),
              thread);
}

// The entry already holding function for base, or a free one; -1 if full.
int directEntryFor(CFunc function, LuaBase* base) {
  std::lock_guard<std::mutex> lock(gEntriesLock);
  int free = -1;
  for (std::size_t i = 0; i < kDirectNativeFunctions; ++i) {
    NativeFunction& entry = gEntries[i];
    if (entry.function == function && entry.base == base) return static_cast<int>(i);
    if (free < 0 && entry.function == nullptr) free = static_cast<int>(i);
  }
  if (free >= 0) gEntries[free] = {function, base};
  return free;
}

}  // namespace

void pushNativeFunction(lua_State* thread, CFunc function, LuaBase* base) {
  const int entry = directEntryFor(function, base);
  if (entry >= 0) {
    lua_pushcfunction(thread, kDirectCalls[static_cast<std::size_t>(entry)]);
    return;
  }
  auto* native = static_cast<NativeFunction*>(lua_newuserdata(thread, sizeof(NativeFunction)));
  *native = {function, base};
  lua_pushcclosure(thread, callThroughUpvalue, 1);
}

void releaseNativeFunctions(const LuaBase* base) {
  std::lock_guard<std::mutex> lock(gEntriesLock);
  for (NativeFunction& entry : gEntries) {
    if (entry.base == base) entry = {};
  }
}
