# 32-bit ARM Linux with hardware floating point (Debian armhf): pointers and long of
# 4 bytes, 8-byte doubles aligned to 8.
set(TRELK_TARGET_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TRELK_TARGET_QEMU qemu-arm)
# GCC notes where it passes some standard-library types unlike GCC 6 did; every part
# of this build comes from one compiler, so the notes only hide real messages.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
