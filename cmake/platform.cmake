# The platform tag of the target, as the game spells it in module file names.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(_vesk_os win)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(_vesk_os osx)
else()
  set(_vesk_os linux)
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VESK_PLATFORM "${_vesk_os}64")
elseif(_vesk_os STREQUAL "win")
  set(VESK_PLATFORM win32)
else()
  # 32-bit Linux and macOS carry no number in the game's names.
  set(VESK_PLATFORM "${_vesk_os}")
endif()

# Libraries land in lua/bin of the build tree, the game's own layout; the
# empty generator expression keeps multi-config generators from adding a
# per-configuration folder.
set(VESK_BIN_DIR "${CMAKE_BINARY_DIR}/lua/bin")
