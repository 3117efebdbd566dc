#!/usr/bin/env bash
# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (sanitize preset): any report fails the test it shows in.
#   scripts/test-sanitize.sh
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${TRELK_JOBS:-$(nproc)}
echo "== build (sanitize preset)"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
echo "== tests (sanitize preset)"
ctest --preset sanitize -j "$jobs"
