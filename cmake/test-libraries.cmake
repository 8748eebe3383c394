# GoogleTest and Google Benchmark, as GTest::gtest_main and
# benchmark::benchmark: Debian's libraries where the build is for this
# machine itself, otherwise built for the target from Debian's sources
# (googletest ships them in /usr/src/googletest; benchmark's source package
# comes from scripts/fetch-sources), once per toolchain: the trees of the
# same target share the build (cmake/test-libraries/).

# Debian's imported targets are seen in the folder that finds them only.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  return()
endif()
include("${CMAKE_CURRENT_LIST_DIR}/build-key.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/source-packages.cmake")
set(VESK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS "${VESK_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "no GoogleTest sources in ${VESK_GOOGLETEST_SOURCE}: "
    "run scripts/deps, which installs Debian's googletest")
endif()
set(VESK_TEST_LIBRARIES_ROOT "${PROJECT_SOURCE_DIR}/build/test-libraries" CACHE PATH
  "Where GoogleTest and Google Benchmark are built, once for all build trees of the same toolchain")

# Builds and installs them, unless built already, in a folder named by every
# input: the toolchain (its files, the compilers, the tree's C++ flags, which
# they get too, the build type), the sources' versions and the project
# building them; sets out_var to where they are installed.
function(_vesk_build_test_libraries out_var)
  vesk_toolchain_files(toolchain_files)
  vesk_unpack_source_package(benchmark_source benchmark INTO "${VESK_TEST_LIBRARIES_ROOT}/sources")
  get_filename_component(benchmark_version "${benchmark_source}" NAME)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  vesk_build_key(key
    TEXT "${CMAKE_BUILD_TYPE}" "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}" "${benchmark_version}"
    FILES ${toolchain_files} "${VESK_GOOGLETEST_SOURCE}/CMakeLists.txt"
      "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test-libraries/CMakeLists.txt"
    PROGRAMS "${CMAKE_CXX_COMPILER}" "${CMAKE_C_COMPILER}")
  set(folder "${VESK_TEST_LIBRARIES_ROOT}/${VESK_PLATFORM}-${key}")
  file(MAKE_DIRECTORY "${VESK_TEST_LIBRARIES_ROOT}")
  file(LOCK "${folder}.lock" GUARD FUNCTION)
  if(NOT EXISTS "${folder}.built")
    message(STATUS "Building GoogleTest and Google Benchmark for ${VESK_PLATFORM} in ${folder}")
    file(REMOVE_RECURSE "${folder}")
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test-libraries"
        -B "${folder}/build" -G "${CMAKE_GENERATOR}" "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
        "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}" "-DCMAKE_INSTALL_PREFIX=${folder}/install"
        "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
        "-DGOOGLETEST_SOURCE=${VESK_GOOGLETEST_SOURCE}" "-DBENCHMARK_SOURCE=${benchmark_source}"
      OUTPUT_FILE "${folder}.log" ERROR_FILE "${folder}.log" RESULT_VARIABLE status)
    if(status EQUAL 0)
      execute_process(COMMAND "${CMAKE_COMMAND}" --build "${folder}/build" --target install
        OUTPUT_FILE "${folder}.log" ERROR_FILE "${folder}.log" RESULT_VARIABLE status)
    endif()
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "building GoogleTest and Google Benchmark failed; the log: ${folder}.log")
    endif()
    file(TOUCH "${folder}.built")
  endif()
  set(${out_var} "${folder}/install" PARENT_SCOPE)
endfunction()
_vesk_build_test_libraries(_vesk_test_libraries)
# A cross toolchain confines package searches to the target's system root.
find_package(GTest CONFIG REQUIRED PATHS "${_vesk_test_libraries}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
find_package(benchmark CONFIG REQUIRED PATHS "${_vesk_test_libraries}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
