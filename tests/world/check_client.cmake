# Runs the fixture game folder with a client beside the server: copies it to
# WORK, puts the client module (gmcl_) and the worker (gmsv_) into its
# lua/bin, runs luahost --game --client and checks both halves' counts, the
# two errors the fixture makes on purpose, each naming its realm, and the
# exit status they give.
#   LUAHOST  the program, after its emulator, separated by '|'
#   SOURCE   tests/world/client    WORK  a scratch folder
#   MODULE   the client module     WORKER  the server's worker module
#   PREFIX   how the program sees this machine's paths ("Z:" under Wine)
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LUAHOST "${LUAHOST}")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE}/" DESTINATION "${WORK}")
file(COPY "${MODULE}" "${WORKER}" DESTINATION "${WORK}/lua/bin")
execute_process(
  COMMAND ${LUAHOST} --timeout 30 --game "${PREFIX}${WORK}" --client
    +gamemode talkmode +client_name Tester +client_steamid STEAM_0:1:4242
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "standard output:\n${out}\nstandard error:\n${err}")
set(failed "")
# The fixture's two errors make the status 1.
if(NOT status EQUAL 1)
  string(APPEND failed "exit status ${status}, expected 1\n")
endif()
# Every check of each half ran: a receiver never called would leave some out.
foreach(realm_count server:49 client:68)
  string(REPLACE ":" ";" pair "${realm_count}")
  list(GET pair 0 realm)
  list(GET pair 1 count)
  if(NOT out MATCHES "talk ${realm}: ${count} passed, 0 failed")
    string(APPEND failed "the ${realm}'s half did not pass all its ${count} checks\n")
  endif()
endforeach()
set(expected
  "[ERROR] [server] Couldn't AddCSLuaFile file 'talk/empty.lua' (the file is empty)"
  "[ERROR] [client] Couldn't include file 'talk/cl_unsent.lua' (File not found) (@autorun/talk.lua)")
foreach(line IN LISTS expected)
  string(FIND "${err}" "${line}" at)
  if(at EQUAL -1)
    string(APPEND failed "standard error lacks: ${line}\n")
  endif()
endforeach()
string(REGEX MATCHALL "\\[ERROR\\]" reports "${err}")
list(LENGTH reports count)
if(NOT count EQUAL 2)
  string(APPEND failed "${count} errors reported, expected 2\n")
endif()
if(NOT EXISTS "${WORK}/cl.db")
  string(APPEND failed "the client's database cl.db was not made\n")
endif()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
