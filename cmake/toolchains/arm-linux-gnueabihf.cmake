# 32-bit ARM Linux with hardware floating point (Debian armhf): pointers and long of
# 4 bytes, 8-byte doubles aligned to 8.
set(TRELK_TARGET_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TRELK_TARGET_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
