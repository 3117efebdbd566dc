# 64-bit Windows (x86-64) with mingw-w64.
set(TRELK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/windows-mingw.cmake)
