# Runs SCRIPT (files.lua, file.lua) with --game on a copy of
# tests/world/paths/ in WORK, with data/outside a link to a folder beside
# the copy where the system allows one, and require finding the modules
# beside SCRIPT (cases.lua). LUAHOST is the program after its emulator,
# separated by '|'; PREFIX how it sees this machine's paths ("Z:" under Wine).
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LUAHOST "${LUAHOST}")
file(REMOVE_RECURSE "${WORK}")
file(COPY "${SOURCE}/" DESTINATION "${WORK}/game")
file(WRITE "${WORK}/outside/secret.txt" "secret")
set(link "")
if(NOT WIN32 AND NOT LUAHOST MATCHES "wine")
  file(CREATE_LINK "${WORK}/outside" "${WORK}/game/data/outside" SYMBOLIC RESULT linked)
  if(linked EQUAL 0)
    set(link -e "OUTSIDE_LINK = true")
  endif()
endif()
get_filename_component(scripts "${SCRIPT}" DIRECTORY)
set(ENV{LUA_PATH} "${PREFIX}${scripts}/?.lua;;")
execute_process(COMMAND ${LUAHOST} --timeout 60 --game "${PREFIX}${WORK}/game" ${link}
    "${PREFIX}${SCRIPT}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "exit status ${status}")
endif()
if(EXISTS "${WORK}/outside/planted.txt")
  message(FATAL_ERROR "a write followed the link out of the game folder")
endif()
