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

// The thread an operation's error is raised on: the running one, never the
// bound one, which may be a coroutine the collector has freed since.
lua_State* raisingThread(const void* global, lua_State* bound);
// Raises the error of an operation the interface is not bound for, unless
// the engine's record of the running thread is out of date (see needBound).
[[gnu::cold]] void checkBoundCold(const void* global, const char* operation);

// The interface is bound to the thread that is running: a module that keeps
// it and is called on another (a coroutine) without SetState would work on
// a stack that is not its own. A compare of the bound thread with the
// engine's record, which the interface reaches through the global record
// it keeps, never through the bound thread.
inline void needBound(const void* global, lua_State* bound, const char* operation) {
  if (engine::running(global) != bound) [[unlikely]]
    checkBoundCold(global, operation);
}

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
  if (!engine::isTable(engine::slot(thread, stackPos))) [[unlikely]] {
    notTable(thread, operation, stackPos);
  }
}

// what: "string", "name", "function", ...
inline void needPointer(lua_State* thread, const char* operation, const void* pointer,
                        const char* what) {
  if (pointer == nullptr) [[unlikely]]
    nullPointer(thread, operation, what);
}

}  // namespace checks
