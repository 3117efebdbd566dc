# 32-bit Windows (i686) with mingw-w64.
set(TRELK_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR X86)
include(${CMAKE_CURRENT_LIST_DIR}/windows-mingw.cmake)
