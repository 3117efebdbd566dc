#!/usr/bin/env bash
# Fuzzes every reader of outside bytes under AddressSanitizer and
# UndefinedBehaviorSanitizer, each target for an equal share of a bounded time
# (TRELK_FUZZ_SECONDS in all, default 60), starting from a fresh copy of its seed
# corpus: the configuration loader, the status reply, the acknowledgement and
# refusal classification, the discovery reply and the simulator's request decoder.
# Any input that crashes, times out or runs out of memory is kept in the target's
# regressions folder (the normal test run replays it) and the script fails.
# TRELK_FUZZ_TARGETS picks some of them by name ("config status_reply").
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/fuzz
total=${TRELK_FUZZ_SECONDS:-60}
targets=(${TRELK_FUZZ_TARGETS:-config status_reply reply_classification discovery_reply simulator_request})
seconds=$(( total / ${#targets[@]} ))
[ "$seconds" -ge 1 ] || seconds=1

CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRELK_FUZZ=ON \
    -DTRELK_BUILD_SAMPLE=OFF -DTRELK_BUILD_TOOLS=OFF -DTRELK_BUILD_BENCH=OFF >/dev/null
programs=()
for target in "${targets[@]}"; do programs+=("trelk_${target}_fuzz"); done
cmake --build "$build" -j4 --target "${programs[@]}"

failed=0
for target in "${targets[@]}"; do
    # The loader's inputs lie in tests/fuzz itself, every other target's in a folder of its name.
    if [ "$target" = config ]; then
        inputs=tests/fuzz
        options=(-max_len=1048576 -dict=tests/fuzz/config.dict)
    else
        inputs=tests/fuzz/$target
        options=(-max_len=4096)
    fi
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts" "$inputs/regressions"
    cp "$inputs"/seeds/* "$corpus"/

    echo "== fuzz: $target for $seconds s"
    status=0
    "$build/tests/fuzz/trelk_${target}_fuzz" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
        "${options[@]}" -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$inputs/regressions" || status=$?

    found=$(find "$artifacts" -type f | wc -l)
    if [ "$found" -gt 0 ]; then
        cp "$artifacts"/* "$inputs/regressions/"
        echo "fuzz: $target: $found failing input(s) kept in $inputs/regressions:" >&2
        ls "$artifacts" >&2
        failed=1
    elif [ "$status" -ne 0 ]; then
        echo "fuzz: $target: the fuzzer ended with status $status" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzz: no failure in ${#targets[@]} target(s), $seconds s each"
