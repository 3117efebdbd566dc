#!/usr/bin/env bash
# A Linux cross build and its suite under qemu-user: the library, trelkctl, trelk-sim
# and the tests that need no Qt, built with Debian's cross compiler for the preset's
# target and run through the emulator; among them a trelkctl session of that build
# against the trelk-sim built for this machine, so that every datagram crosses from
# one architecture to the other. Then its Debian packages (scripts/test-packages.sh).
# Socket tests run in private network namespaces.
#   scripts/test-cross.sh bigendian    s390x: 64-bit, big-endian
#   scripts/test-cross.sh aarch64      arm64: 64-bit ARM
#   scripts/test-cross.sh armhf        armhf: 32-bit ARM (pointers and long of 4 bytes)
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:?usage: scripts/test-cross.sh bigendian|aarch64|armhf}
case $preset in
    bigendian) triple=s390x-linux-gnu ;;
    aarch64) triple=aarch64-linux-gnu ;;
    armhf) triple=arm-linux-gnueabihf ;;
    *) echo "test-cross.sh: no cross preset '$preset'" >&2; exit 64 ;;
esac

scripts/install-deps-cross.sh "$triple"

jobs=${TRELK_JOBS:-$(nproc)}
if [ ! -x build/ci/sim/trelk-sim ]; then
    echo "== trelk-sim for this machine (ci preset), the $preset session's controller"
    cmake --preset ci >/dev/null
    cmake --build --preset ci -j "$jobs" --target trelk-sim
fi
echo "== build ($preset preset, $triple)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
echo "== tests ($preset preset, under qemu-user)"
# What this stage leaves out, and why: Debian has Qt 6 for these targets only as
# packages of their architecture, not as cross packages, and installing those would
# change this machine's package setup.
echo "not built for $triple: the Qt sample and its tests (tests/sample): no Qt 6 for the target"
ctest --preset "$preset" -j "$jobs"
scripts/test-packages.sh "build/$preset"
