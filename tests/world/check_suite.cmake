# A game folder in the shape of a community suite of the game's API
# (tests/world/suite): helpers included from an autorun file, one of which
# fails, then the suite's test files, run by minitest (tests/world/game's
# test framework, copied in). Every case runs and passes; each error of the
# failing helper is reported with its traceback, and makes the exit status 1.
#   LUAHOST   the program, after its emulator, separated by '|'
#   SOURCE    tests/world/suite     MINITEST  the minitest addon folder
#   WORK      a scratch folder      PREFIX  how the program sees this machine's paths ("Z:" under Wine)
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LUAHOST "${LUAHOST}")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE}/" DESTINATION "${WORK}")
file(COPY "${MINITEST}" DESTINATION "${WORK}/addons")
execute_process(COMMAND ${LUAHOST} --timeout 60 --game "${PREFIX}${WORK}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" err "${err}")
message(STATUS "standard output:\n${out}")
set(failed "")
if(NOT status EQUAL 1)
  string(APPEND failed "exit status ${status}, expected 1\n")
endif()
if(NOT out MATCHES "minitest: 8 passed, 0 failed")
  string(APPEND failed "not every case ran and passed\n")
endif()
# The autorun file's include, then a case's include and pcall(include).
set(report "\\[ERROR\\] addons/suite/lua/suite/helpers/effects\\.lua:3: attempt to index global 'effects' \\(a nil value\\)\nstack traceback:\n")
string(REGEX MATCHALL "\\[ERROR\\]" reports "${err}")
list(LENGTH reports count)
if(NOT count EQUAL 3 OR NOT err MATCHES "^${report}.*suite_init\\.lua:5: in main chunk.*${report}.*${report}")
  string(APPEND failed "standard error is not the failing helper's three reports:\n${err}\n")
endif()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
