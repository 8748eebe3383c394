# Runs sql.lua twice on one scratch folder, WORK/run, as the working folder
# of runs without --game: "first", then "second", which reads what the
# first wrote. Then a run with --game keeps its database in the game
# folder, not the working folder. LUAHOST is the program after its
# emulator, separated by '|'; SOURCE tests/world; PREFIX how the program
# sees this machine's paths ("Z:" under Wine).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LUAHOST "${LUAHOST}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/run" "${WORK}/game" "${WORK}/elsewhere")
set(failed "")
foreach(run first second)
  execute_process(COMMAND ${LUAHOST} --timeout 60
      -e "package.path = [[${PREFIX}${SOURCE}/?.lua;]] .. package.path"
      "${PREFIX}${SOURCE}/sql.lua" ${run}
    WORKING_DIRECTORY "${WORK}/run" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message(STATUS "the ${run} run:\n${out}${err}")
  if(NOT status EQUAL 0)
    string(APPEND failed "the ${run} run: exit status ${status}\n")
  endif()
endforeach()
execute_process(COMMAND ${LUAHOST} --timeout 60 --game "${PREFIX}${WORK}/game"
    -e "sql.Query('CREATE TABLE t (a)') RunConsoleCommand('quit')"
  WORKING_DIRECTORY "${WORK}/elsewhere" RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  string(APPEND failed "the run with --game: exit status ${status}\n${err}")
endif()
if(NOT EXISTS "${WORK}/game/sv.db" OR EXISTS "${WORK}/elsewhere/sv.db")
  string(APPEND failed "with --game, sv.db is not in the game folder alone\n")
endif()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
