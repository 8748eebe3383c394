# Cross compiling for Windows with MinGW-w64 (posix thread model), for the
# target triple the including toolchain file sets in _vesk_triple.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_CXX_COMPILER NAMES ${_vesk_triple}-g++-posix ${_vesk_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_vesk_triple}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${_vesk_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
