// Time as the world keeps it: game time, which advances a tick per tick,
// and real time from the system's monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>

#include <lua.hpp>

class WorldClock {
 public:
  using Clock = std::chrono::steady_clock;
  // A server's default: 66 ticks a second.
  static constexpr double kTickRate = 66.0;
  static constexpr double kTickInterval = 1.0 / kTickRate;

  WorldClock() : start_(Clock::now()), lastFrame_(start_) {}

  Clock::time_point start() const { return start_; }
  // Seconds since the world started.
  double realTime() const;
  // Game time: ticks over the tick rate, so that a whole second of ticks is
  // exactly a second.
  double curTime() const { return static_cast<double>(ticks_) / kTickRate; }

  // A frame starts now: one tick more, and the real time the last one took.
  void tick();

  // CurTime, RealTime, SysTime, FrameTime, engine.TickInterval and
  // engine.TickCount; tickFrames tells FrameTime's answer: the tick interval
  // (a server's, and any world's whose frames run back to back), else the
  // last frame's real duration.
  void install(lua_State* thread, bool tickFrames);

 private:
  Clock::time_point start_;
  Clock::time_point lastFrame_;
  double frameTime_ = kTickInterval;
  std::int64_t ticks_ = 0;
};
