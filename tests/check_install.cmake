# Installs a build tree into empty folders and checks what arrives: a plain
# install brings the module library alone, into lua/bin/ (what a player
# does into the game's folder); the development component brings the
# package and never a module library, and names no folder of this machine's.
# usage: cmake -DBUILD=DIR -DEXPECTED=lua/bin/FILE -DPREFIX=DIR [-DLUAHOST=FILE]
#          -P check_install.cmake
# LUAHOST is luahost's file name where the tree builds the host.
cmake_minimum_required(VERSION 3.25)

function(install_into prefix out_var)
  file(REMOVE_RECURSE "${prefix}")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${prefix}" ${ARGN}
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${ARGN} failed")
  endif()
  file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
  set(${out_var} "${installed}" PARENT_SCOPE)
endfunction()

install_into("${PREFIX}/game" installed)
if(NOT installed STREQUAL EXPECTED)
  message(FATAL_ERROR "installed '${installed}', expected exactly '${EXPECTED}'")
endif()
message(STATUS "a plain install brings exactly ${EXPECTED}")

install_into("${PREFIX}/package" installed --component development)
set(wanted
  lib/cmake/vesk/veskConfig.cmake lib/cmake/vesk/veskConfigVersion.cmake
  lib/cmake/vesk/veskPlatform.cmake lib/cmake/vesk/vesk_module.def lib/cmake/vesk/vesk_module.map
  lib/cmake/vesk/vesk_module.exp include/vesk/lua_interface.h include/vesk/math_types.h
  include/vesk/module_entry.h)
if(LUAHOST)
  list(APPEND wanted bin/${LUAHOST} include/vesk/host/host_state.h include/vesk/luajit/lua.hpp)
  file(GLOB libraries RELATIVE "${PREFIX}/package" "${PREFIX}/package/lib/*vesk_host*"
    "${PREFIX}/package/lib/*vesk_luajit*")
  list(LENGTH libraries count)
  if(NOT count EQUAL 2)
    message(FATAL_ERROR "the package holds '${libraries}': expected the host and engine libraries")
  endif()
endif()
foreach(file IN LISTS wanted)
  if(NOT file IN_LIST installed)
    message(FATAL_ERROR "the package lacks ${file}; it holds '${installed}'")
  endif()
endforeach()
list(FILTER installed INCLUDE REGEX "^lua/")
if(installed)
  message(FATAL_ERROR "the package brings '${installed}': no module belongs in it")
endif()
# The package works wherever it is moved: no path of the build or the source.
get_filename_component(source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
file(GLOB_RECURSE configs "${PREFIX}/package/lib/cmake/*")
foreach(config IN LISTS configs)
  file(READ "${config}" text)
  foreach(folder IN ITEMS "${BUILD}" "${source}")
    string(FIND "${text}" "${folder}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${config} names ${folder}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
message(STATUS "the development component brings the package and no module")
