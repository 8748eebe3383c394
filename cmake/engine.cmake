# The engine the stand-in host runs on, LuaJIT 2.1, as the target vesk_engine:
# built here, for the target, from Debian's source package of the release
# installed on this machine (scripts/fetch-sources downloads it), with our
# patches applied, one concern each:
# - luajit-luabase.patch: the engine's per-thread record gains the game's
#   private bytes and the interface pointer after its own fields, so that the
#   record a module is handed is the engine's thread itself;
# - luajit-dialect.patch: the lexer and parser take the game's dialect
#   (!=, !, &&, ||, // and /* */ comments, continue), as the game's engine
#   does; plain Lua compiles to the same bytecode as before;
# - luajit-ir-buffer.patch: the compiler keeps a pointer to its IR buffer's
#   block as well as the biased one that points outside it, so that a leak
#   checker sees the block held while the state lives (os.exit leaves it open).
include_guard(GLOBAL)

include("${CMAKE_CURRENT_LIST_DIR}/build-key.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/source-packages.cmake")

# The target's multiarch folder as /NAME (/x86_64-linux-gnu), or nothing
# where the compiler has none (systems without Debian's layout).
function(vesk_engine_multiarch out)
  set(width -m64)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(width -m32)
  endif()
  execute_process(COMMAND gcc ${width} -print-multiarch
    OUTPUT_VARIABLE triplet OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(triplet)
    set(${out} "/${triplet}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
set(VESK_ENGINE_BUILD_ROOT "${PROJECT_SOURCE_DIR}/build/engine" CACHE PATH
  "Where the engine is built, once for all build trees of the same target")
# LuaJIT's makefile builds a code generator that runs on this machine, of
# the target's width, and the library with the target's compiler.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_vesk_host_cc "HOST_CC=gcc -m32")
else()
  set(_vesk_host_cc "HOST_CC=gcc")
endif()
if(WIN32)
  set(_vesk_luajit_make "CROSS=${_vesk_triple}-" TARGET_SYS=Windows "${_vesk_host_cc}")
  set(_vesk_luajit_tools gcc "${_vesk_triple}-gcc" "${_vesk_triple}-ar")
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_vesk_luajit_make "CC=gcc -m32" "${_vesk_host_cc}")
  set(_vesk_luajit_tools gcc ar)
else()
  set(_vesk_luajit_make "CC=gcc" "${_vesk_host_cc}")
  set(_vesk_luajit_tools gcc ar)
endif()
# The fuzzer feeds the engine's compiler chunks of source: the engine's code
# coverage guides it there, and AddressSanitizer checks the lexer and parser.
# Every other build compiles the engine's core as one source (the makefile's
# amalgamated build, which LuaJIT advises for its faster code): under MinGW-w64
# that is 28 s of processor time instead of 44, since the Windows headers are
# read once. Instrumented, one source takes clang longer than the files apart.
if(VESK_FUZZ)
  find_program(VESK_CLANG NAMES clang clang-14 REQUIRED)
  set(_vesk_luajit_make "CC=${VESK_CLANG} -fsanitize=fuzzer-no-link,address" "${_vesk_host_cc}")
  list(APPEND _vesk_luajit_tools "${VESK_CLANG}")
else()
  list(APPEND _vesk_luajit_make LJCORE_O=ljamalg.o)
endif()
# require's default folders are those of the system's own luajit: Debian
# builds it with PREFIX=/usr and its multiarch library folder, so the Lua
# files and C modules of Debian's lua-* packages are found.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  vesk_engine_multiarch(_vesk_multiarch)
  list(APPEND _vesk_luajit_make PREFIX=/usr "MULTILIB=lib${_vesk_multiarch}")
  # The host reads the same default paths (system_lua_files.cpp).
  set(_vesk_luajit_defines "LUA_ROOT=\"/usr\"" "LUA_MULTILIB=\"lib${_vesk_multiarch}\"")
endif()
# The engine is the same whatever the tree's build type or sanitizers: one
# build per target and way of making it, shared by the trees. It is built
# while the first of them is configured, with all processors and nothing
# else running beside it. Its folder is named by every input of the build
# but the source package and our patches, which name the folder inside it.
set(_vesk_luajit_script "${CMAKE_CURRENT_LIST_DIR}/build-luajit")
vesk_build_key(_vesk_luajit_key
  TEXT ${_vesk_luajit_make} "TARGET_CFLAGS=-ffile-prefix-map=SOURCE=luajit"
  FILES "${_vesk_luajit_script}"
  PROGRAMS ${_vesk_luajit_tools})
vesk_unpack_source_package(_vesk_luajit_dir luajit
  PATCH "${CMAKE_CURRENT_LIST_DIR}/luajit-luabase.patch"
        "${CMAKE_CURRENT_LIST_DIR}/luajit-dialect.patch"
        "${CMAKE_CURRENT_LIST_DIR}/luajit-ir-buffer.patch"
  INTO "${VESK_ENGINE_BUILD_ROOT}/${VESK_PLATFORM}-${_vesk_luajit_key}")
# Debian's makefile builds with -g: no build folder in the debug information.
list(APPEND _vesk_luajit_make "TARGET_CFLAGS=-ffile-prefix-map=${_vesk_luajit_dir}=luajit")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_vesk_luajit_script}")
if(NOT EXISTS "${_vesk_luajit_dir}.built")
  message(STATUS "Building LuaJIT for ${VESK_PLATFORM} from Debian's source package")
  execute_process(
    COMMAND "${_vesk_luajit_script}" "${_vesk_luajit_dir}" ${_vesk_luajit_make}
    RESULT_VARIABLE _vesk_status)
  if(NOT _vesk_status EQUAL 0)
    message(FATAL_ERROR "building LuaJIT failed; its log: ${_vesk_luajit_dir}.log")
  endif()
endif()
add_library(vesk_engine INTERFACE)
target_include_directories(vesk_engine SYSTEM INTERFACE "${_vesk_luajit_dir}/src")
target_compile_definitions(vesk_engine INTERFACE ${_vesk_luajit_defines})
target_link_libraries(vesk_engine INTERFACE "${_vesk_luajit_dir}/src/libluajit.a")
if(NOT WIN32)
  target_link_libraries(vesk_engine INTERFACE m ${CMAKE_DL_LIBS})
endif()
# The engine's own headers, for the build-time check that its record puts
# luabase where include/ does.
set(VESK_ENGINE_SOURCE_DIR "${_vesk_luajit_dir}/src")
