// Each of the interface's operations in a loop, through the interface and
// through the engine's own API doing the same, for counting instructions.
#pragma once

#include <lua.hpp>

#include "lua_interface.h"

// What a loop works on: the stack pushFixture built, the interface read from
// the thread as a module reads it, and room for one reference per iteration.
struct Loop {
  GarrysMod::Lua::ILuaBase* lua;
  lua_State* thread;
  int* refs;
  // Made by pushFixture: the Vector value's data pointer, and registry
  // references to the Vector and Angle metatables.
  void* vectorData;
  int vectorMeta;
  int angleMeta;
};

using LoopFunction = void (*)(const Loop& loop, long iterations);

// One way of doing an operation: the loop that is counted, and, outside the
// count, what makes and releases what the loop uses.
struct Side {
  LoopFunction loop;
  LoopFunction before = nullptr;
  LoopFunction after = nullptr;
};

struct Operation {
  const char* name;
  const char* engine;  // the engine API the operation is measured against
  const char*
      partner;  // what each iteration also does, on both sides, to leave the stack as it was
  int goal;     // at most this many instructions more than the engine
  bool raises;  // each iteration raises an error and catches it
  Side throughInterface;
  Side throughEngine;
};

// All 55, in slot order.
extern const Operation kOperations[55];

// Pushes the values the loops work on onto an empty stack (position 1 a
// table with a metatable, 2 that metatable, 3 a C function, 4 a string, 5 a
// number, 6 a Vector value, 7 an Angle value, 8 true, 9 and 10 nil) and
// fills in what loop keeps of them.
void pushFixture(lua_State* thread, Loop& loop);
