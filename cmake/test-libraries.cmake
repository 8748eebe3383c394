# GoogleTest and Google Benchmark, as GTest::gtest_main and
# benchmark::benchmark: Debian's libraries where the build is for this
# machine itself, otherwise built for the target from Debian's sources
# (googletest ships them in /usr/src/googletest; benchmark's source package
# comes from scripts/fetch-sources).

# Debian's imported targets are seen in the folder that finds them only.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
  return()
endif()
# The ones built here are seen everywhere, once made.
include_guard(GLOBAL)

set(VESK_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS "${VESK_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "no GoogleTest sources in ${VESK_GOOGLETEST_SOURCE}: "
    "run scripts/deps, which installs Debian's googletest")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory("${VESK_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

include("${CMAKE_CURRENT_LIST_DIR}/source-packages.cmake")
vesk_unpack_source_package(_vesk_benchmark_source benchmark)
foreach(option BENCHMARK_ENABLE_TESTING BENCHMARK_ENABLE_INSTALL BENCHMARK_ENABLE_WERROR
    BENCHMARK_ENABLE_GTEST_TESTS BENCHMARK_INSTALL_DOCS)
  set(${option} OFF CACHE BOOL "" FORCE)
endforeach()
# Its version would come from git, which a source package is not in.
set(GIT_VERSION 0.0.0)
add_subdirectory("${_vesk_benchmark_source}" "${CMAKE_BINARY_DIR}/benchmark" EXCLUDE_FROM_ALL SYSTEM)

# Their sources are theirs: the compiler's warnings about them (GCC 12 finds
# a false overlap in GoogleTest's 32-bit build) are not this project's.
foreach(library gtest gtest_main benchmark benchmark_main)
  target_compile_options(${library} PRIVATE -w)
endforeach()
