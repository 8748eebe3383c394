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

# Which side of the game loads the module, and the file name prefix it
# looks for.
set(VESK_REALM client CACHE STRING "The realm the module is for: client (gmcl_) or server (gmsv_)")
set_property(CACHE VESK_REALM PROPERTY STRINGS client server)
if(VESK_REALM STREQUAL "client")
  set(VESK_REALM_PREFIX gmcl)
elseif(VESK_REALM STREQUAL "server")
  set(VESK_REALM_PREFIX gmsv)
else()
  message(FATAL_ERROR "VESK_REALM is '${VESK_REALM}'; it must be client or server")
endif()

# Libraries land in lua/bin of the build tree, the game's own layout; the
# empty generator expression keeps multi-config generators from adding a
# per-configuration folder.
set(VESK_BIN_DIR "${CMAKE_BINARY_DIR}/lua/bin")

# Programs built here for Windows run under Wine, which reaches this
# machine's files through drive Z:. Paths compiled into the tests get it.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(VESK_RUN_PATH_PREFIX "Z:")
else()
  set(VESK_RUN_PATH_PREFIX "")
endif()
