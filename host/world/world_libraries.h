// The world's Lua libraries, compiled into the host from host/world/lua/.
#pragma once

#include <cstddef>

struct WorldLibrary {
  const char* name;  // NAME of host/world/lua/NAME.lua
  const unsigned char* text;
  std::size_t size;
};

// In the order they run at start-up (the list in host/world/CMakeLists.txt).
extern const WorldLibrary kWorldLibraries[];
extern const std::size_t kWorldLibraryCount;
