# Shared part of the Windows cross builds with Debian's mingw-w64 (posix thread
# model, so that std::thread and std::mutex exist). The including file sets
# TRELK_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10)

set(CMAKE_C_COMPILER ${TRELK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRELK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TRELK_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${TRELK_MINGW_TRIPLE}-dlltool)

# GoogleTest and pugixml built for this target by scripts/install-deps-windows.sh.
if(NOT DEFINED TRELK_WINDOWS_DEPS)
    if(DEFINED ENV{TRELK_WINDOWS_DEPS})
        set(TRELK_WINDOWS_DEPS $ENV{TRELK_WINDOWS_DEPS})
    else()
        set(TRELK_WINDOWS_DEPS $ENV{HOME}/.cache/trelk-windows-deps)
    endif()
endif()
set(TRELK_WINDOWS_PREFIX ${TRELK_WINDOWS_DEPS}/${TRELK_MINGW_TRIPLE})
# Passed on to the compiler checks' own projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRELK_MINGW_TRIPLE TRELK_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${TRELK_MINGW_TRIPLE} ${TRELK_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-time and winpthread go into every binary, so that a DLL or
# program needs nothing beyond the DLLs Windows itself ships.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# mingw-w64's standard-conforming printf family, in C as C++ already has it.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
