# Names for builds kept outside a build tree and shared by the trees (the
# engine, the test libraries): the same inputs give the same name, any input
# changed gives another, so a kept build is never reused for other inputs.
include_guard(GLOBAL)

# Sets out_var to 12 hexadecimal digits of a hash over TEXT (words such as
# make variables), the contents of FILES (with their names, not their
# folders: a copy of the source elsewhere gets the same key) and, for each
# of PROGRAMS as the PATH finds it, its path, the file it resolves to
# (Debian's alternatives switch compilers behind one name) and what it
# prints for --version (with no input: tclsh takes the option for its own
# script's and reads commands, printing nothing).
function(vesk_build_key out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TEXT;FILES;PROGRAMS")
  set(inputs "")
  foreach(text IN LISTS arg_TEXT)
    string(APPEND inputs "text ${text}\n")
  endforeach()
  foreach(file IN LISTS arg_FILES)
    file(SHA256 "${file}" hash)
    get_filename_component(name "${file}" NAME)
    string(APPEND inputs "file ${name} ${hash}\n")
  endforeach()
  foreach(program IN LISTS arg_PROGRAMS)
    unset(path)
    find_program(path NAMES "${program}" PATHS ENV PATH NO_DEFAULT_PATH NO_CACHE)
    if(NOT path)
      message(FATAL_ERROR "${program} is not on the PATH: the build needs it")
    endif()
    file(REAL_PATH "${path}" real)
    execute_process(COMMAND "${path}" --version INPUT_FILE /dev/null
      OUTPUT_VARIABLE version ERROR_VARIABLE version RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${path} --version failed: ${version}")
    endif()
    string(APPEND inputs "program ${program} ${path} ${real}\n${version}\n")
  endforeach()
  string(SHA256 key "${inputs}")
  string(SUBSTRING "${key}" 0 12 key)
  set(${out_var} "${key}" PARENT_SCOPE)
endfunction()

# Sets out_var to the tree's toolchain file and the files beside it that it
# includes (the shared part of a pair of toolchain files), or to nothing for
# a tree without one.
function(vesk_toolchain_files out_var)
  set(files "")
  if(CMAKE_TOOLCHAIN_FILE)
    set(files "${CMAKE_TOOLCHAIN_FILE}")
    get_filename_component(folder "${CMAKE_TOOLCHAIN_FILE}" DIRECTORY)
    file(STRINGS "${CMAKE_TOOLCHAIN_FILE}" includes REGEX "^include\\(")
    foreach(line IN LISTS includes)
      if(line MATCHES "CMAKE_CURRENT_LIST_DIR}/([^\"]+)\"")
        list(APPEND files "${folder}/${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  set(${out_var} "${files}" PARENT_SCOPE)
endfunction()
