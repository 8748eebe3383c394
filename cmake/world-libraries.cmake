# The libraries the world is built on, as the targets vesk_sqlite3 (sql,
# cookie), vesk_lzma (util.Compress and util.Decompress, util.CRC) and
# vesk_nettle (util.MD5, SHA1, SHA256). On Linux: Debian's static libraries
# (libsqlite3-dev, liblzma-dev, nettle-dev), so that luahost needs nothing
# of the system's but its C library. For Windows: built from Debian's source
# packages (scripts/fetch-sources downloads them), once per toolchain, shared
# by the trees.
include_guard(GLOBAL)

include("${CMAKE_CURRENT_LIST_DIR}/source-packages.cmake")

add_library(vesk_sqlite3 INTERFACE)
add_library(vesk_lzma INTERFACE)
add_library(vesk_nettle INTERFACE)
if(WIN32)
  vesk_build_source_package(_vesk_sqlite3 sqlite3 SCRIPT "${CMAKE_CURRENT_LIST_DIR}/build-sqlite3"
    ARGS "CC=${CMAKE_C_COMPILER}" "AR=${CMAKE_AR}" PROGRAMS gcc tclsh make "${CMAKE_AR}")
  vesk_build_source_package(_vesk_xz xz-utils SCRIPT "${CMAKE_CURRENT_LIST_DIR}/build-xz-utils"
    ARGS "CC=${CMAKE_C_COMPILER}" "AR=${CMAKE_AR}" PROGRAMS "${CMAKE_AR}")
  vesk_build_source_package(_vesk_nettle nettle SCRIPT "${CMAKE_CURRENT_LIST_DIR}/build-nettle"
    ARGS "CC=${CMAKE_C_COMPILER}" "AR=${CMAKE_AR}" PROGRAMS "${CMAKE_AR}")
  target_include_directories(vesk_sqlite3 SYSTEM INTERFACE "${_vesk_sqlite3}/include")
  target_link_libraries(vesk_sqlite3 INTERFACE "${_vesk_sqlite3}/lib/libsqlite3.a")
  target_include_directories(vesk_lzma SYSTEM INTERFACE "${_vesk_xz}/include")
  target_link_libraries(vesk_lzma INTERFACE "${_vesk_xz}/lib/liblzma.a")
  # lzma.h declares its functions as a DLL's unless told the library is static.
  target_compile_definitions(vesk_lzma INTERFACE LZMA_API_STATIC)
  target_include_directories(vesk_nettle SYSTEM INTERFACE "${_vesk_nettle}/include")
  target_link_libraries(vesk_nettle INTERFACE "${_vesk_nettle}/lib/libnettle.a")
else()
  find_package(Threads REQUIRED)
  foreach(library sqlite3 lzma nettle)
    find_library(VESK_${library}_LIBRARY NAMES lib${library}.a)
    if(NOT VESK_${library}_LIBRARY)
      message(FATAL_ERROR "no static lib${library}.a for this target: run scripts/deps, which "
        "installs Debian's libsqlite3-dev, liblzma-dev and nettle-dev (and their :i386 forms "
        "for 32-bit builds)")
    endif()
  endforeach()
  target_link_libraries(vesk_sqlite3 INTERFACE "${VESK_sqlite3_LIBRARY}" m ${CMAKE_DL_LIBS}
    Threads::Threads)
  target_link_libraries(vesk_lzma INTERFACE "${VESK_lzma_LIBRARY}" Threads::Threads)
  target_link_libraries(vesk_nettle INTERFACE "${VESK_nettle_LIBRARY}")
endif()
