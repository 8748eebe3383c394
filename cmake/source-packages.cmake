# Debian's source packages, for the libraries the cross builds make
# themselves: scripts/fetch-sources downloads them into VESK_SOURCES_DIR.
include_guard(GLOBAL)

set(VESK_SOURCES_DIR "${PROJECT_SOURCE_DIR}/build/sources" CACHE PATH
  "Debian source packages for the libraries cross builds make themselves")

# Unpacks Debian's source package `name`, its patches applied as for the
# binary package, once per build tree and version, and sets out_var to the
# folder it is in.
function(vesk_unpack_source_package out_var name)
  file(GLOB dsc "${VESK_SOURCES_DIR}/${name}_*.dsc")
  list(LENGTH dsc count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "Debian's ${name} source package is not in ${VESK_SOURCES_DIR} "
      "(found ${count}): run scripts/deps, which downloads it")
  endif()
  get_filename_component(file "${dsc}" NAME)
  string(REGEX REPLACE "\\.dsc$" "" version "${file}")
  set(folder "${CMAKE_BINARY_DIR}/unpacked/${version}")
  if(NOT EXISTS "${folder}.done")
    file(REMOVE_RECURSE "${folder}")
    # dpkg-source puts the package's archives beside the folder it makes.
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/unpacked")
    execute_process(COMMAND dpkg-source -x "${dsc}" "${folder}"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot unpack ${dsc}: ${error}")
    endif()
    file(TOUCH "${folder}.done")
  endif()
  set(${out_var} "${folder}" PARENT_SCOPE)
endfunction()
