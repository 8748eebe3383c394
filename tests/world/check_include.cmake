# include from a script run directly (tests/world/include/t.lua), named
# t.lua and ./t.lua: the same output, each error of an included file
# reported with its traceback while the script goes on, and exit status 1.
#   LUAHOST  the program, after its emulator, separated by '|'
#   DIR      tests/world/include, where the runs start
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LUAHOST "${LUAHOST}")
set(expected_out [[
neighbour	inc/a
compile error	0
run error	0
pcall	true
pcall beside the script	true	inc/a
after pcall	inc/b
after wrapper	inc/b
went on
tail	inc/deeper/b
]])
set(failed "")
foreach(script IN ITEMS t.lua ./t.lua)
  execute_process(COMMAND ${LUAHOST} ${script} WORKING_DIRECTORY "${DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  # The files' chunk names start as the script's does.
  string(REGEX REPLACE "t\\.lua$" "" folder "${script}")
  string(REPLACE "." "\\." folder "${folder}")
  set(compile "\\[ERROR\\] ${folder}inc/broken_compile\\.lua:2: [^\n]*\nstack traceback:\n.*t\\.lua:5: in main chunk")
  set(run "\\[ERROR\\] ${folder}inc/broken_run\\.lua:1: attempt to index global 'vgui' \\(a nil value\\)\nstack traceback:\n")
  set(deeper "\\[ERROR\\] ${folder}inc/deeper/broken\\.lua:1: deeper broke\nstack traceback:\n")
  set(why "")
  if(NOT status EQUAL 1)
    string(APPEND why "  exit status ${status}, expected 1\n")
  endif()
  if(NOT out STREQUAL expected_out)
    string(APPEND why "  standard output:\n${out}\n  expected:\n${expected_out}\n")
  endif()
  string(REGEX MATCHALL "\\[ERROR\\]" reports "${err}")
  list(LENGTH reports count)
  if(NOT count EQUAL 5 OR NOT err MATCHES "^${compile}.*${run}.*${run}.*${deeper}.*${deeper}")
    string(APPEND why "  standard error is not the five reports, in order, with tracebacks:\n${err}\n")
  endif()
  if(why)
    string(APPEND failed "luahost ${script}:\n${why}")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
