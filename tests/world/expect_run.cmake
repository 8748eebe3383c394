# expect_run(NAME STATUS OUT ERR DIR COMMAND...): COMMAND, run in DIR, exits
# with STATUS, its standard output matches OUT and its standard error ERR
# (regular expressions; "^$" for empty); what differs is added to the
# caller's failed under NAME.
function(expect_run name status out err dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE got OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err)
  set(why "")
  if(NOT got STREQUAL status)
    string(APPEND why "  exit status ${got}, expected ${status}\n")
  endif()
  if(NOT got_out MATCHES "${out}")
    string(APPEND why "  standard output does not match '${out}':\n${got_out}\n")
  endif()
  if(NOT got_err MATCHES "${err}")
    string(APPEND why "  standard error does not match '${err}':\n${got_err}\n")
  endif()
  if(why)
    set(failed "${failed}${name}:\n${why}" PARENT_SCOPE)
  endif()
endfunction()
