# GoogleTest and Google Benchmark, as GTest::gtest_main and
# benchmark::benchmark: Debian's libraries where the build is for this
# machine itself, otherwise built for the target from Debian's sources
# (googletest ships them in /usr/src/googletest; benchmark's source package
# comes from scripts/fetch-sources), each once per toolchain: the trees of
# the same target share the build (cmake/test-libraries/), and a tree
# without the benchmarks builds no Google Benchmark.
# usage: vesk_test_library(GTest) or vesk_test_library(benchmark), in the
# folder that links it: Debian's imported targets are seen there only.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/build-key.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/source-packages.cmake")
set(VESK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(VESK_TEST_LIBRARIES_ROOT "${PROJECT_SOURCE_DIR}/build/test-libraries" CACHE PATH
  "Where GoogleTest and Google Benchmark are built, once for all build trees of the same toolchain")

# Builds and installs the library (googletest or benchmark) from SOURCE,
# unless built already, in a folder named by every input: the toolchain (its
# files, the compilers, the tree's C++ flags, which it gets too, the build
# type), the source's version and the project building it; sets out_var to
# where it is installed.
function(_vesk_build_test_library out_var library source)
  vesk_toolchain_files(toolchain_files)
  if(library STREQUAL "googletest")
    # /usr/src/googletest names no version; its CMakeLists.txt does.
    file(SHA256 "${source}/CMakeLists.txt" version)
  else()
    get_filename_component(version "${source}" NAME)
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  set(type_flags "${CMAKE_CXX_FLAGS_${type}}")
  if(library STREQUAL "googletest" AND type MATCHES "^(RELEASE|RELWITHDEBINFO)$")
    # Test code, built as the tests' own is (tests/CMakeLists.txt); Google
    # Benchmark times code and keeps the tree's flags.
    string(APPEND type_flags " -O1")
  endif()
  vesk_build_key(key
    TEXT "${library}" "${CMAKE_BUILD_TYPE}" "${CMAKE_CXX_FLAGS} ${type_flags}" "${version}"
    FILES ${toolchain_files} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test-libraries/CMakeLists.txt"
    PROGRAMS "${CMAKE_CXX_COMPILER}" "${CMAKE_C_COMPILER}")
  set(folder "${VESK_TEST_LIBRARIES_ROOT}/${VESK_PLATFORM}-${library}-${key}")
  file(MAKE_DIRECTORY "${VESK_TEST_LIBRARIES_ROOT}")
  file(LOCK "${folder}.lock" GUARD FUNCTION)
  if(NOT EXISTS "${folder}.built")
    message(STATUS "Building ${library} for ${VESK_PLATFORM} in ${folder}")
    file(REMOVE_RECURSE "${folder}")
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test-libraries"
        -B "${folder}/build" -G "${CMAKE_GENERATOR}" "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
        "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}" "-DCMAKE_INSTALL_PREFIX=${folder}/install"
        "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
        "-DCMAKE_CXX_FLAGS_${type}=${type_flags}"
        "-DLIBRARY=${library}" "-DSOURCE=${source}"
      OUTPUT_FILE "${folder}.log" ERROR_FILE "${folder}.log" RESULT_VARIABLE status)
    if(status EQUAL 0)
      execute_process(COMMAND "${CMAKE_COMMAND}" --build "${folder}/build" --target install
        OUTPUT_FILE "${folder}.log" ERROR_FILE "${folder}.log" RESULT_VARIABLE status)
    endif()
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "building ${library} failed; the log: ${folder}.log")
    endif()
    file(TOUCH "${folder}.built")
  endif()
  set(${out_var} "${folder}/install" PARENT_SCOPE)
endfunction()

macro(vesk_test_library package)
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(${package} REQUIRED)
  else()
    if("${package}" STREQUAL "GTest")
      if(NOT EXISTS "${VESK_GOOGLETEST_SOURCE}/CMakeLists.txt")
        message(FATAL_ERROR "no GoogleTest sources in ${VESK_GOOGLETEST_SOURCE}: "
          "run scripts/deps, which installs Debian's googletest")
      endif()
      _vesk_build_test_library(_vesk_test_library googletest "${VESK_GOOGLETEST_SOURCE}")
    else()
      vesk_unpack_source_package(_vesk_benchmark_source benchmark
        INTO "${VESK_TEST_LIBRARIES_ROOT}/sources")
      _vesk_build_test_library(_vesk_test_library benchmark "${_vesk_benchmark_source}")
    endif()
    # A cross toolchain confines package searches to the target's system
    # root; the build of these inputs, not one an earlier configure found.
    unset(${package}_DIR CACHE)
    find_package(${package} CONFIG REQUIRED PATHS "${_vesk_test_library}"
      NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  endif()
endmacro()
