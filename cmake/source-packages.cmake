# Debian's source packages, for the libraries the builds make themselves:
# scripts/fetch-sources downloads them into VESK_SOURCES_DIR.
include_guard(GLOBAL)

set(VESK_SOURCES_DIR "${PROJECT_SOURCE_DIR}/build/sources" CACHE PATH
  "Debian source packages for the libraries the builds make themselves")

# Unpacks Debian's source package `name`, its patches applied as for the
# binary package and then the PATCH of ours, if given, once per build tree,
# version and patch, and sets out_var to the folder it is in.
function(vesk_unpack_source_package out_var name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PATCH" "")
  file(GLOB dsc "${VESK_SOURCES_DIR}/${name}_*.dsc")
  list(LENGTH dsc count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "Debian's ${name} source package is not in ${VESK_SOURCES_DIR} "
      "(found ${count}): run scripts/deps, which downloads it")
  endif()
  get_filename_component(file "${dsc}" NAME)
  string(REGEX REPLACE "\\.dsc$" "" version "${file}")
  set(folder "${CMAKE_BINARY_DIR}/unpacked/${version}")
  if(arg_PATCH)
    # A changed patch is a new folder, never one patched twice.
    file(SHA256 "${arg_PATCH}" patch_hash)
    string(SUBSTRING "${patch_hash}" 0 12 patch_hash)
    string(APPEND folder "-${patch_hash}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_PATCH}")
  endif()
  if(NOT EXISTS "${folder}.done")
    file(REMOVE_RECURSE "${folder}")
    # dpkg-source puts the package's archives beside the folder it makes.
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/unpacked")
    execute_process(COMMAND dpkg-source -x "${dsc}" "${folder}"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot unpack ${dsc}: ${error}")
    endif()
    if(arg_PATCH)
      execute_process(COMMAND patch -p1 --forward --batch -i "${arg_PATCH}"
        WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE error ERROR_VARIABLE error)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot apply ${arg_PATCH} to ${version}: ${error}")
      endif()
    endif()
    file(TOUCH "${folder}.done")
  endif()
  set(${out_var} "${folder}" PARENT_SCOPE)
endfunction()
