# Debian's source packages, for the libraries the builds make themselves:
# scripts/fetch-sources downloads them into VESK_SOURCES_DIR.
include_guard(GLOBAL)

include("${CMAKE_CURRENT_LIST_DIR}/build-key.cmake")

set(VESK_SOURCES_DIR "${PROJECT_SOURCE_DIR}/build/sources" CACHE PATH
  "Debian source packages for the libraries the builds make themselves")

# Unpacks Debian's source package `name`, at the version scripts/fetch-sources
# selected (NAME.selected names its .dsc), its patches applied as for the
# binary package and then the PATCH files of ours, if given, in their order,
# once per version and patches, into the folder INTO (default: unpacked/ of
# the build tree), and sets out_var to the folder it is in.
function(vesk_unpack_source_package out_var name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "INTO" "PATCH")
  if(NOT arg_INTO)
    set(arg_INTO "${CMAKE_BINARY_DIR}/unpacked")
  endif()
  set(selected "${VESK_SOURCES_DIR}/${name}.selected")
  if(EXISTS "${selected}")
    file(STRINGS "${selected}" file LIMIT_COUNT 1)
  endif()
  if(NOT file MATCHES "\\.dsc$" OR NOT EXISTS "${VESK_SOURCES_DIR}/${file}")
    message(FATAL_ERROR "Debian's ${name} source package is not in ${VESK_SOURCES_DIR}: "
      "run scripts/fetch-sources (scripts/deps runs it), which downloads it")
  endif()
  # A new selection configures the tree again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${selected}")
  set(dsc "${VESK_SOURCES_DIR}/${file}")
  string(REGEX REPLACE "\\.dsc$" "" version "${file}")
  set(folder "${arg_INTO}/${version}")
  if(arg_PATCH)
    # A changed, added or removed patch is a new folder, never one patched twice.
    vesk_build_key(patches_key FILES ${arg_PATCH})
    string(APPEND folder "-${patches_key}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_PATCH})
  endif()
  # Trees that share the folder may be configured at once; dpkg-source puts
  # the package's archives beside the folder it makes.
  file(MAKE_DIRECTORY "${arg_INTO}")
  file(LOCK "${folder}.lock" GUARD FUNCTION)
  if(NOT EXISTS "${folder}.done")
    file(REMOVE_RECURSE "${folder}")
    execute_process(COMMAND dpkg-source -x "${dsc}" "${folder}"
      RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot unpack ${dsc}: ${error}")
    endif()
    foreach(patch IN LISTS arg_PATCH)
      execute_process(COMMAND patch -p1 --forward --batch -i "${patch}"
        WORKING_DIRECTORY "${folder}" RESULT_VARIABLE status OUTPUT_VARIABLE error ERROR_VARIABLE error)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot apply ${patch} to ${version}: ${error}")
      endif()
    endforeach()
    file(TOUCH "${folder}.done")
  endif()
  set(${out_var} "${folder}" PARENT_SCOPE)
endfunction()

set(VESK_LIBRARIES_ROOT "${PROJECT_SOURCE_DIR}/build/libraries" CACHE PATH
  "Where libraries are built from Debian's source packages, once for all build trees of the same toolchain")

# Builds Debian's source package `name` for the tree's target, unless built
# already, and sets out_var to the folder it is installed in (include/ and
# lib/ in it). SCRIPT does the build: it runs as SCRIPT SOURCE PREFIX ARGS...
# in a fresh copy of the source, its PATCH files applied (see
# vesk_unpack_source_package), and installs into PREFIX; ARGS are words such
# as CC=COMPILER. The folder is named by every input: the script, ARGS, the
# tree's toolchain files, the C compiler and the other PROGRAMS the script
# runs; the source package's version and the patches name the folder inside.
# Trees of the same toolchain share the build, made by one of them at a time.
function(vesk_build_source_package out_var name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SCRIPT" "PATCH;ARGS;PROGRAMS")
  vesk_toolchain_files(toolchain_files)
  vesk_build_key(key TEXT ${arg_ARGS} FILES "${arg_SCRIPT}" ${toolchain_files}
    PROGRAMS "${CMAKE_C_COMPILER}" ${arg_PROGRAMS})
  set(folder "${VESK_LIBRARIES_ROOT}/${name}/${VESK_PLATFORM}-${key}")
  file(MAKE_DIRECTORY "${folder}")
  file(LOCK "${folder}.lock" GUARD FUNCTION)
  vesk_unpack_source_package(source ${name} PATCH ${arg_PATCH} INTO "${folder}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_SCRIPT}")
  if(NOT EXISTS "${source}.built")
    message(STATUS "Building ${name} for ${VESK_PLATFORM} from Debian's source package")
    file(REMOVE_RECURSE "${source}.install")
    execute_process(COMMAND "${arg_SCRIPT}" "${source}" "${source}.install" ${arg_ARGS}
      OUTPUT_FILE "${source}.log" ERROR_FILE "${source}.log" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      # The next try starts from a fresh copy of the source.
      file(REMOVE "${source}.done")
      message(FATAL_ERROR "building ${name} for ${VESK_PLATFORM} failed; the log: ${source}.log")
    endif()
    file(TOUCH "${source}.built")
  endif()
  set(${out_var} "${source}.install" PARENT_SCOPE)
endfunction()
