// The checks the operations make before they reach the engine, for what the
// engine's API leaves undefined: a position with nothing there, too few
// values, a NULL where a string or function is needed. Each raises a Lua
// error whose message starts with the operation's name.
//
// Every module call passes through these, so each is a compare or two on
// the engine's record, and whatever raises is out of line: the common path
// needs no frame.
//
// Raising unwinds through the module's frames and the host's: nothing with
// a destructor may be alive in a function that calls these.
#pragma once

#include "engine_record.h"
#include "lua_base.h"

namespace checks {

// Raises a Lua error with a message formatted as lua_pushfstring does.
[[noreturn, gnu::cold]] void raise(lua_State* thread, const char* format, ...);
// "OPERATION: no value at position P, the stack holds N", or the upvalue's.
[[noreturn, gnu::cold]] void noValue(lua_State* thread, const char* operation, int stackPos);
[[noreturn, gnu::cold]] void pseudoPosition(lua_State* thread, const char* operation, int stackPos);
[[noreturn, gnu::cold]] void tooFewValues(lua_State* thread, const char* operation, int count);
[[noreturn, gnu::cold]] void notTable(lua_State* thread, const char* operation, int stackPos);
[[noreturn, gnu::cold]] void nullPointer(lua_State* thread, const char* operation,
                                         const char* what);
// A push and a pop: the engine's push grows the stack, or raises its stack
// overflow at the limit.
[[gnu::cold]] void growForPush(lua_State* thread);

// The thread an operation's error is raised on: the running one, never the
// bound one, which may be a coroutine the collector has freed since.
lua_State* raisingThread(const void* global, lua_State* bound);

// For an operation called while the engine's record names another thread
// than the bound one: raises on the running thread, naming the operation.
// The record names the thread last run, though: a native function that
// resumed or called another thread through the engine's API itself runs on
// with the record naming that one, now outside any call. Then the record is
// set to the bound thread, on which the function's own calls go on.
[[gnu::cold]] void rebindOrRaise(void* global, lua_State* bound, const char* operation);

inline void needValue(lua_State* thread, const char* operation, int stackPos) {
  if (!engine::holdsValue(thread, stackPos)) [[unlikely]]
    noValue(thread, operation, stackPos);
}

// stackPos may be read: as needValue, but a position above the top, or an
// upvalue past the function's own, reads as no value, as the engine's API
// allows for its queries. Below the bottom of the frame, or 0, there is
// nothing the engine could read.
inline void needReadable(lua_State* thread, const char* operation, int stackPos) {
  if (stackPos > 0 || engine::isPseudo(stackPos)) return;
  if (stackPos == 0 || -stackPos > engine::top(thread)) [[unlikely]] {
    noValue(thread, operation, stackPos);
  }
}

// stackPos is a real stack position holding a value: the operations that
// move values about the stack cannot move a pseudo-position.
inline void needStackValue(lua_State* thread, const char* operation, int stackPos) {
  if (engine::isPseudo(stackPos)) [[unlikely]]
    pseudoPosition(thread, operation, stackPos);
  needValue(thread, operation, stackPos);
}

// At least count values on the stack.
inline void needValues(lua_State* thread, const char* operation, int count) {
  if (engine::top(thread) < count) [[unlikely]]
    tooFewValues(thread, operation, count);
}

inline void needTable(lua_State* thread, const char* operation, int stackPos) {
  needValue(thread, operation, stackPos);
  // A stack position's slot is there; a pseudo-position's may be a table
  // the engine keeps outside any slot (engine::slot).
  const TValue* value = engine::slot(thread, stackPos);
  if (!(engine::isPseudo(stackPos) ? engine::isTable(value) : tvistab(value))) [[unlikely]] {
    notTable(thread, operation, stackPos);
  }
}

// Room for one more value where an engine function pushes without making
// it (luaL_newmetatable): the stack grows where the engine's own pushes grow
// it, when a value would fill it, so that one never lands past its end.
inline void needRoomForPush(lua_State* thread) {
  if (engine::room(thread) <= 1) [[unlikely]]
    growForPush(thread);
}

// what: "string", "name", "function", ...
inline void needPointer(lua_State* thread, const char* operation, const void* pointer,
                        const char* what) {
  if (pointer == nullptr) [[unlikely]]
    nullPointer(thread, operation, what);
}

}  // namespace checks

// A compare of the bound thread with the engine's record, reached through
// the global record the interface keeps, never through the bound thread: a
// module that keeps the interface and is called on another thread (a
// coroutine) without SetState would work on a stack that is not its own.
inline bool LuaBase::bound() const { return engine::running(global_) == thread_; }

// Out of line, so that an operation reaches it by a jump and needs no frame
// of its own for it; the arguments by value (std::cref for a reference),
// passed on as they came.
template <auto Operation, class... Args>
[[gnu::cold, gnu::noinline]] decltype(auto) LuaBase::unbound(const char* operation, Args... args) {
  checks::rebindOrRaise(global_, thread_, operation);
  return (this->*Operation)(args...);
}
