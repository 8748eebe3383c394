# The engine the stand-in host runs on, LuaJIT 2.1, as the target vesk_engine:
# Debian's library where the build is for this machine itself, otherwise
# built here, for the target, from Debian's source package of the same
# release (scripts/fetch-sources downloads it).
include_guard(GLOBAL)

set(VESK_SOURCES_DIR "${PROJECT_SOURCE_DIR}/build/sources" CACHE PATH
  "Debian source packages for the libraries cross builds make themselves")

# The source package of `name` in VESK_SOURCES_DIR, in out_var.
function(vesk_source_package out_var name)
  file(GLOB dsc "${VESK_SOURCES_DIR}/${name}_*.dsc")
  list(LENGTH dsc count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "Debian's ${name} source package is not in ${VESK_SOURCES_DIR} "
      "(found ${count}): run scripts/deps, which downloads it")
  endif()
  set(${out_var} "${dsc}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LUAJIT REQUIRED IMPORTED_TARGET luajit>=2.1)
  add_library(vesk_engine ALIAS PkgConfig::LUAJIT)
  return()
endif()

vesk_source_package(_vesk_luajit_dsc luajit)
# LuaJIT's makefile builds a code generator that runs on this machine, of
# the target's width, and the library with the target's compiler.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_vesk_host_cc "HOST_CC=gcc -m32")
else()
  set(_vesk_host_cc "HOST_CC=gcc")
endif()
if(WIN32)
  set(_vesk_luajit_make "CROSS=${_vesk_triple}-" TARGET_SYS=Windows "${_vesk_host_cc}")
else()
  set(_vesk_luajit_make "CC=gcc -m32" "${_vesk_host_cc}")
endif()
set(_vesk_luajit_dir "${CMAKE_BINARY_DIR}/luajit")
add_custom_command(OUTPUT "${_vesk_luajit_dir}/src/libluajit.a"
  COMMAND "${PROJECT_SOURCE_DIR}/cmake/build-luajit" "${_vesk_luajit_dsc}" "${_vesk_luajit_dir}"
    ${_vesk_luajit_make}
  DEPENDS "${_vesk_luajit_dsc}" "${PROJECT_SOURCE_DIR}/cmake/build-luajit"
  COMMENT "Building LuaJIT for ${VESK_PLATFORM} from Debian's source package"
  VERBATIM)
add_custom_target(vesk_luajit_build DEPENDS "${_vesk_luajit_dir}/src/libluajit.a")
add_library(vesk_engine INTERFACE)
target_include_directories(vesk_engine INTERFACE "${_vesk_luajit_dir}/src")
target_link_libraries(vesk_engine INTERFACE "${_vesk_luajit_dir}/src/libluajit.a")
if(NOT WIN32)
  target_link_libraries(vesk_engine INTERFACE m ${CMAKE_DL_LIBS})
endif()
# Whatever links the engine waits for its build.
add_dependencies(vesk_engine vesk_luajit_build)
