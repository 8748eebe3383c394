# Runs pdata.lua twice on one scratch folder, WORK, as the working folder of
# runs without --game: "first", then "second", which reads the player data
# the first kept. LUAHOST is the program after its emulator, separated by
# '|'; SOURCE tests/world; PREFIX how the program sees this machine's paths
# ("Z:" under Wine).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LUAHOST "${LUAHOST}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failed "")
foreach(run first second)
  execute_process(COMMAND ${LUAHOST} --timeout 60 --realm server
      -e "package.path = [[${PREFIX}${SOURCE}/?.lua;]] .. package.path"
      "${PREFIX}${SOURCE}/pdata.lua" ${run}
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "the ${run} run:\n${out}${err}")
  if(NOT status EQUAL 0)
    string(APPEND failed "the ${run} run: exit status ${status}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
