# Cross compiling for 32-bit Windows with MinGW-w64 (posix thread model).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

set(_vesk_triple i686-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${_vesk_triple}-g++-posix ${_vesk_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_vesk_triple}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${_vesk_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests of the Windows build run under 32-bit Wine, in a prefix of the build
# tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;--32;${CMAKE_BINARY_DIR}/wine")
