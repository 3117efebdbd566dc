#!/usr/bin/env bash
# Fuzzes the configuration loader for a bounded time (TRELK_FUZZ_SECONDS, default
# 60) under AddressSanitizer and UndefinedBehaviorSanitizer, starting from a fresh
# copy of the seed corpus. Any input that crashes, times out or runs out of memory
# is kept in tests/fuzz/regressions (the normal test run replays that folder) and
# the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
seconds=${TRELK_FUZZ_SECONDS:-60}

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELK_FUZZ=ON \
    -DTRELK_BUILD_SAMPLE=OFF -DTRELK_BUILD_TOOLS=OFF -DTRELK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target trelk_config_fuzz

corpus="$build/corpus"
artifacts="$build/artifacts"
rm -rf "$corpus" "$artifacts"
mkdir -p "$corpus" "$artifacts" tests/fuzz/regressions
cp tests/fuzz/seeds/* "$corpus"/

status=0
"$build/tests/fuzz/trelk_config_fuzz" -max_total_time="$seconds" -max_len=1048576 -timeout=1 -rss_limit_mb=2048 \
    -dict=tests/fuzz/config.dict -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" tests/fuzz/regressions || status=$?

found=$(find "$artifacts" -type f | wc -l)
if [ "$found" -gt 0 ]; then
    cp "$artifacts"/* tests/fuzz/regressions/
    echo "fuzz: $found failing input(s) kept in tests/fuzz/regressions:" >&2
    ls "$artifacts" >&2
    exit 1
fi
if [ "$status" -ne 0 ]; then
    echo "fuzz: the fuzzer ended with status $status" >&2
    exit "$status"
fi
echo "fuzz: no failure in $seconds s"
