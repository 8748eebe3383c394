# Cross compiling for Windows with MinGW-w64 (posix thread model), for the
# target triple the including toolchain file sets in _vesk_triple.
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_CXX_COMPILER NAMES ${_vesk_triple}-g++-posix ${_vesk_triple}-g++ REQUIRED)
# The libraries built from source for the tests have C in them.
find_program(CMAKE_C_COMPILER NAMES ${_vesk_triple}-gcc-posix ${_vesk_triple}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_vesk_triple}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${_vesk_triple})
# In a host archive (cmake/ beside lib/cmake/vesk) the archive's package is
# one of the target's: CMAKE_PREFIX_PATH=<the archive> finds it.
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/../lib/cmake/vesk")
  get_filename_component(_vesk_archive "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
  list(APPEND CMAKE_FIND_ROOT_PATH "${_vesk_archive}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs and libraries run under Wine, and in the game, with nothing but
# system DLLs beside them: the compiler runtime goes into each of them.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)
