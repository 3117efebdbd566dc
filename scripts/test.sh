#!/usr/bin/env bash
# Builds everything and runs every test: first a warnings-as-errors build, then the
# fuzz targets for a bounded time, then the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the two-thread tests and benchmark under
# ThreadSanitizer. Socket tests run in private network namespaces.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

scripts/check-layering.sh

jobs=$(nproc)
echo "== build (ci preset)"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
echo "== tests (ci preset)"
ctest --preset ci -j "$jobs"
scripts/test-python.sh build/ci
scripts/test-dissector.sh build/ci
scripts/test-packages.sh build/ci

if [ -x scripts/fuzz.sh ]; then
    echo "== fuzzing the readers of files and datagrams"
    scripts/fuzz.sh
fi

echo "== build (sanitize preset)"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
echo "== tests (sanitize preset)"
ctest --preset sanitize -j "$jobs"

# A command waiting on one thread while the exchange runs, and drops the link, on another.
scripts/test-tsan.sh

# The library, trelkctl and the tests without Qt built for s390x and run under
# qemu-user, among them a session against this machine's trelk-sim.
scripts/test-bigendian.sh

# The DLLs for 64- and 32-bit Windows callers, their suites under wine.
scripts/test-windows.sh
