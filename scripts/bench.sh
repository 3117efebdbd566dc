#!/usr/bin/env bash
# Builds and runs every benchmark inside a private network namespace.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
for bench in build/default/bench/*/trelk_*_bench; do
    echo "== $bench"
    tests/support/run_in_private_network.sh "$bench" "$@"
done
