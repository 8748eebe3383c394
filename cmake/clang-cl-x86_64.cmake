# 64-bit Windows, MSVC ABI, with clang-cl and lld-link.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(_vesk_msvc_triple x86_64-pc-windows-msvc)
include("${CMAKE_CURRENT_LIST_DIR}/clang-cl.cmake")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run")
