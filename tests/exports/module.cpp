// A module whose library must export its two entries and nothing else.
#include <cmath>
#include <cstdio>

#include <module_entry.h>

// Functions with external linkage and inline library functions: what an
// export list keeps out of the export table.
float lengthOf(float x, float y) { return std::sqrt(x * x + y * y); }
int describe(char* text, std::size_t size, float value) {
  return std::snprintf(text, size, "%f", static_cast<double>(value));
}

#ifdef MARKED_ENTRIES
VESK_ENTRY(gmod13_open)(lua_State*) { return lengthOf(3, 4) == 5 ? 0 : 1; }
VESK_ENTRY(gmod13_close)(lua_State*) { return 0; }
#else
extern "C" int gmod13_open(lua_State*) { return lengthOf(3, 4) == 5 ? 0 : 1; }
extern "C" int gmod13_close(lua_State*) {
  char text[16];
  return describe(text, sizeof text, 1) > 0 ? 0 : 1;
}
#endif
