# Runs the fixture game folder as a dedicated server runs it: copies it to
# WORK (the run writes its data/ there), puts the worker module into its
# lua/bin, runs luahost --game with a command line and checks what its test
# framework reported, the exit status and what the run wrote.
#   LUAHOST  the program, after its emulator, separated by '|'
#   SOURCE   tests/world/game      WORK  a scratch folder
#   WORKER   the worker module     PREFIX  how the program sees this machine's paths ("Z:" under Wine)
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LUAHOST "${LUAHOST}")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE}/" DESTINATION "${WORK}")
file(COPY "${WORKER}" DESTINATION "${WORK}/lua/bin")
execute_process(
  COMMAND ${LUAHOST} --timeout 60 --game "${PREFIX}${WORK}"
    +gamemode fixture +map gm_flatgrass +maxplayers 4 +project_level 7 +project_mark hello
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "standard output:\n${out}")
set(failed "")
if(NOT status EQUAL 0)
  string(APPEND failed "exit status ${status}, expected 0\n")
endif()
if(NOT out MATCHES "minitest: 26 passed, 0 failed")
  string(APPEND failed "not every case passed\n")
endif()
if(NOT err STREQUAL "")
  string(APPEND failed "standard error not empty:\n${err}\n")
endif()
if(EXISTS "${WORK}/data/minitest/results.json")
  file(READ "${WORK}/data/minitest/results.json" results)
  if(NOT results MATCHES "a module that finishes on a thread")
    string(APPEND failed "results.json lacks the cases:\n${results}\n")
  endif()
else()
  string(APPEND failed "the run wrote no data/minitest/results.json\n")
endif()
if(EXISTS "${WORK}/data/project/sub" AND NOT EXISTS "${WORK}/data/project/sub/out.txt")
  # Made, written, then deleted by the project's case.
else()
  string(APPEND failed "data/project/sub is not as the project's case left it\n")
endif()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
