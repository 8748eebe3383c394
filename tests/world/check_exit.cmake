# os.exit ends the run at once with the status asked for, after the JIT
# compiler has compiled a loop too: under the sanitizers that leaves no leak
# report, since the state is still held when the process ends. LUAHOST is
# the program; WORK a scratch folder.
cmake_minimum_required(VERSION 3.25)
set(failed "")

set(warm "for i = 1, 200 do end")
# Constants enough to make the compiler grow its buffer downwards too.
set(constants "x = 0 for i = 1, 200 do x = x")
foreach(k RANGE 1 40)
  string(APPEND constants " + i * ${k}.5")
endforeach()
string(APPEND constants " end")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/lua/autorun/exit.lua"
  "hook.Add('Initialize', 'x', function() ${warm} os.exit(4) end)")
# name|status|arguments...: no '|' or ';' in a field.
set(cases
  "a compiled loop, then os.exit(5)|5|-e|${warm} os.exit(5)"
  "a compiled loop of many constants, then os.exit(5)|5|-e|${constants} os.exit(5)"
  "os.exit(true) is success|0|-e|${warm} os.exit(true)"
  "os.exit(false) is failure|1|-e|${warm} os.exit(false)"
  "os.exit(N, true) closes the state first|5|-e|${warm} os.exit(5, true)"
  "os.exit from inside a compiled loop|6|-e|for i = 1, 1000 do if i == 300 then os.exit(6) end end"
  "os.exit from a timer, the ShutDown hook left out|7|-e|hook.Add('ShutDown', 'x', print)|-e|timer.Simple(0, function() ${warm} os.exit(7) end)"
  "os.exit from a game folder's Initialize hook|4|--game|${WORK}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields name status)
  execute_process(COMMAND "${LUAHOST}" ${fields}
    RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT got STREQUAL status OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    string(APPEND failed "${name}: exit status ${got}, expected ${status}\n"
      "  standard output:\n${out}\n  standard error:\n${err}\n")
  endif()
endforeach()

if(failed)
  message(FATAL_ERROR "${failed}")
endif()
