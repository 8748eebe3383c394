# 32-bit Windows with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR X86)
set(_vesk_triple i686-w64-mingw32)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")

# Tests of the Windows build run under 32-bit Wine, in the prefix every tree
# shares.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;--32")
