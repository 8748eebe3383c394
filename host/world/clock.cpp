/*
 * Measures real time and frame length from one clock, counts ticks, and publishes them as Lua
 * globals and fields of the engine table. The Lua functions read the WorldClock when called, so
 * each tick() shows at once in every state it was installed in.
 */
#include "clock.h"

namespace {

// The upvalue is a bare pointer, so the clock must stay at its address for as long as a script can
// call these functions.
WorldClock* clockOf(lua_State* thread) {
  return static_cast<WorldClock*>(lua_touserdata(thread, lua_upvalueindex(1)));
}

int luaCurTime(lua_State* thread) {
  lua_pushnumber(thread, clockOf(thread)->curTime());
  return 1;
}

int luaRealTime(lua_State* thread) {
  lua_pushnumber(thread, clockOf(thread)->realTime());
  return 1;
}

int luaTickInterval(lua_State* thread) {
  lua_pushnumber(thread, WorldClock::kTickInterval);
  return 1;
}

}  // namespace

double WorldClock::realTime() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void WorldClock::tick() {
  // One reading ends this frame and starts the next, so no time falls between frames.
  const Clock::time_point now = Clock::now();
  frameTime_ = std::chrono::duration<double>(now - lastFrame_).count();
  lastFrame_ = now;
  ++ticks_;
}

void WorldClock::install(lua_State* thread, bool tickFrames) {
  const struct {
    const char* name;
    lua_CFunction function;
  } globals[] = {{"CurTime", luaCurTime}, {"RealTime", luaRealTime}, {"SysTime", luaRealTime}};
  for (const auto& global : globals) {
    lua_pushlightuserdata(thread, this);
    lua_pushcclosure(thread, global.function, 1);
    lua_setglobal(thread, global.name);
  }
  lua_pushlightuserdata(thread, this);
  // The choice is fixed at install: either the constant tick interval or the time measured between
  // the last two tick() calls.
  lua_pushcclosure(
      thread,
      tickFrames ? luaTickInterval
             : [](lua_State* inner) {
                 lua_pushnumber(inner, clockOf(inner)->frameTime_);
                 return 1;
               },
      1);
  lua_setglobal(thread, "FrameTime");

  lua_getglobal(thread, "engine");
  // An engine table already there is kept and extended; a new one is duplicated first, as
  // lua_setglobal pops one copy and the fields below need the other.
  if (lua_isnil(thread, -1)) {
    lua_pop(thread, 1);
    lua_newtable(thread);
    lua_pushvalue(thread, -1);
    lua_setglobal(thread, "engine");
  }
  lua_pushcfunction(thread, luaTickInterval);
  lua_setfield(thread, -2, "TickInterval");
  lua_pushlightuserdata(thread, this);
  lua_pushcclosure(
      thread,
      [](lua_State* inner) {
        lua_pushnumber(inner, static_cast<lua_Number>(clockOf(inner)->ticks_));
        return 1;
      },
      1);
  lua_setfield(thread, -2, "TickCount");
  lua_pop(thread, 1);
}
