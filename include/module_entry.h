// The two functions the host calls in a module library, declared the way it
// looks them up: C names, exported from the library, the C calling
// convention on 32-bit Windows. With any compiler and build system:
//
//   VESK_ENTRY(gmod13_open)(lua_State* state) { ... return 0; }
//   VESK_ENTRY(gmod13_close)(lua_State* state) { ... return 0; }
#pragma once

#include "lua_interface.h"

#if defined(_WIN32)
#define VESK_ENTRY_EXPORT __declspec(dllexport)
#define VESK_ENTRY_CALL __cdecl
#else
#define VESK_ENTRY_EXPORT __attribute__((visibility("default")))
#define VESK_ENTRY_CALL
#endif

#define VESK_ENTRY(name) extern "C" VESK_ENTRY_EXPORT int VESK_ENTRY_CALL name
