# 32-bit Windows, MSVC ABI, with clang-cl and lld-link.
set(CMAKE_SYSTEM_PROCESSOR X86)
set(_vesk_msvc_triple i686-pc-windows-msvc)
include("${CMAKE_CURRENT_LIST_DIR}/clang-cl.cmake")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run;--32")
