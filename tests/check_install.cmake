# Installs a build tree into an empty folder and checks that the module
# library is all that arrives, in lua/bin/.
# usage: cmake -DBUILD=DIR -DEXPECTED=lua/bin/FILE -DPREFIX=DIR -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
file(REMOVE_RECURSE "${PREFIX}")
if(NOT installed STREQUAL EXPECTED)
  message(FATAL_ERROR "installed '${installed}', expected exactly '${EXPECTED}'")
endif()
message(STATUS "installed exactly ${EXPECTED}")
