#!/usr/bin/env bash
# Builds the library, trelkctl and the tests that need no Qt for a big-endian target
# (s390x, Debian's cross compiler) and runs them under qemu-user; among them a
# trelkctl session of that build against the trelk-sim built for this machine, so
# that every datagram crosses the two byte orders. Socket tests run in private
# network namespaces.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps-bigendian.sh

jobs=${TRELK_JOBS:-$(nproc)}
echo "== trelk-sim for this machine (ci preset), the big-endian session's controller"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs" --target trelk-sim
echo "== build (bigendian preset)"
cmake --preset bigendian >/dev/null
cmake --build --preset bigendian -j "$jobs"
echo "== tests (bigendian preset, under qemu-user)"
# What this stage leaves out, and why: Debian has Qt 6 for s390x only as packages of
# that architecture, not as a cross package, and installing those would change this
# machine's package setup.
echo "not built for s390x: the Qt sample and its tests (tests/sample): no Qt 6 for the target"
ctest --preset bigendian -j "$jobs"
