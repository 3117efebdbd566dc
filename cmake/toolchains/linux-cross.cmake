# Cross build for a Linux target with Debian's cross compiler g++-<triple>. The file
# that includes this one sets TRELK_TARGET_TRIPLET, CMAKE_SYSTEM_PROCESSOR and
# TRELK_TARGET_QEMU (the qemu-user program of the target). The target's programs run
# on this machine under qemu-user, which takes the target's loader and C/C++ run-time
# libraries from the cross toolchain's tree. The other libraries the target needs
# (GoogleTest, pugixml, CLI11, nlohmann-json) are put into a tree of their own,
# TRELK_TARGET_ROOT, by scripts/install-deps-cross.sh <triple>.
set(CMAKE_SYSTEM_NAME Linux)

set(TRELK_TARGET_RUNTIME /usr/${TRELK_TARGET_TRIPLET})
set(CMAKE_C_COMPILER ${TRELK_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TRELK_TARGET_TRIPLET}-g++)

# Set by the preset or on the command line, else where install-deps-cross.sh puts it
# by default; try_compile projects see it too.
if(NOT TRELK_TARGET_ROOT AND DEFINED ENV{TRELK_TARGET_ROOT})
    set(TRELK_TARGET_ROOT $ENV{TRELK_TARGET_ROOT})
endif()
if(NOT TRELK_TARGET_ROOT)
    if(DEFINED ENV{TRELK_CROSS_DEPS})
        set(TRELK_TARGET_ROOT $ENV{TRELK_CROSS_DEPS}/${TRELK_TARGET_TRIPLET}/root)
    else()
        set(TRELK_TARGET_ROOT $ENV{HOME}/.cache/trelk-cross-deps/${TRELK_TARGET_TRIPLET}/root)
    endif()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TRELK_TARGET_ROOT)

# Headers, libraries and packages only from the target's trees; programs from this machine.
set(CMAKE_FIND_ROOT_PATH ${TRELK_TARGET_ROOT} ${TRELK_TARGET_RUNTIME})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without binfmt registration (not available everywhere) the kernel cannot start a
# target program: ctest and test discovery start each one through the emulator.
find_program(TRELK_TARGET_EMULATOR ${TRELK_TARGET_QEMU})
if(NOT TRELK_TARGET_EMULATOR)
    message(FATAL_ERROR "${TRELK_TARGET_QEMU} not found: scripts/install-deps-cross.sh installs qemu-user")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${TRELK_TARGET_EMULATOR} -L ${TRELK_TARGET_RUNTIME})
