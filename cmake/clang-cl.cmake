# Windows with the MSVC ABI, cross compiled with clang in MSVC mode and
# lld-link, for the target triple the including toolchain file sets in
# _vesk_msvc_triple. There are no Microsoft headers or libraries here: the
# C++ library's headers are libc++'s, and the module is linked with no
# default libraries and no entry point (see VESK_NO_C_RUNTIME).
set(CMAKE_SYSTEM_NAME Windows)

find_program(CMAKE_CXX_COMPILER NAMES clang-cl clang-cl-14 REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET ${_vesk_msvc_triple})
find_program(CMAKE_LINKER NAMES lld-link lld-link-14 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14 REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib llvm-lib-14 REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-14 REQUIRED)
# The artifact check reads PE with binutils' objdump.
find_program(CMAKE_OBJDUMP NAMES objdump REQUIRED)
set(VESK_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++'s headers")
set(CMAKE_CXX_FLAGS_INIT "/external:I ${VESK_LIBCXX_INCLUDE}")
# Nothing can be linked against a C runtime: the compiler checks build
# static libraries only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(VESK_NO_C_RUNTIME ON CACHE BOOL "")
# No import libraries of the system either: the module imports nothing.
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "Libraries every C++ target links")
