#!/usr/bin/env bash
# Builds everything and runs every test.
#   scripts/test.sh           every stage (what CI runs)
#   scripts/test.sh --quick   the ci build and its tests without those labelled slow
#
# The stages: the missing Debian packages installed (this machine's, the cross
# targets' libraries, the Windows builds'), the folders' include graph checked, the
# repository paths that the documents and comments name checked, the
# warnings-as-errors build (ci preset); then, side by side as far as the cores allow
# (TRELK_STAGES at once, default: the number of cores, from 3 to 6), each stage a
# script of its own: the ci suite, the Python binding, the dissector, the Debian
# packages, the fuzzed configuration loader, the AddressSanitizer and
# UndefinedBehaviorSanitizer suite, the ThreadSanitizer tests, the .NET package, the cross builds for
# s390x, arm64 and armhf with their suites under qemu-user, and the Windows DLLs with
# their suites under wine. Each stage writes its log to build/test-logs/<stage>.log;
# at the end a table gives each stage's time, and a stage that failed fails the
# command with its log shown. Socket tests run in private network namespaces.
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
    --quick)
        jobs=$(nproc)
        cmake --preset ci >/dev/null
        cmake --build --preset ci -j "$jobs"
        status=0
        ctest --preset ci -j "$jobs" --label-exclude slow || status=$?
        scripts/report-quick-set.sh build/ci
        exit "$status"
        ;;
    "") ;;
    *) echo "usage: scripts/test.sh [--quick]" >&2; exit 64 ;;
esac

logs=$PWD/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
cores=$(nproc)
# At least 3 stages at once (a suite under an emulator is mostly waiting), at most 6;
# each builds and tests with twice its share of the cores, at least 2, so that the
# cores stay busy while the compilers' memory stays bounded.
at_once=${TRELK_STAGES:-$((cores < 3 ? 3 : cores > 6 ? 6 : cores))}
share=$((2 * cores / at_once))
export TRELK_JOBS=${TRELK_JOBS:-$((share < 2 ? 2 : share))}
started=$SECONDS

names=() seconds=() results=()
clock() { printf '%02d:%02d' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)); }
record() { names+=("$1"); seconds+=("$2"); results+=("$3"); }

summary() {
    echo
    [ -f "$logs/quick-set.txt" ] && cat "$logs/quick-set.txt"
    echo "== stage times (wall clock; $cores cores, up to $at_once stages at once, $TRELK_JOBS jobs each)"
    local i
    for i in "${!names[@]}"; do
        printf '  %-12s %-6s %5d s\n' "${names[$i]}" "${results[$i]}" "${seconds[$i]}"
    done
    printf '  %-12s %-6s %5d s\n' all "" $((SECONDS - started))
    local passed=0 result
    for result in "${results[@]}"; do [ "$result" = passed ] && passed=$((passed + 1)); done
    echo "stages: $passed passed, $((${#results[@]} - passed)) failed"
}

fail_with_logs() {
    local name
    for name in "$@"; do
        echo
        echo "==== log of the failed stage '$name' ($logs/$name.log)"
        cat "$logs/$name.log"
    done
    summary
    echo
    echo "test.sh: FAILED: $*" >&2
    exit 1
}

# One stage after the other, the command ending at the first that fails.
run_stage() {
    local name=$1 begin=$SECONDS status=0
    shift
    echo "[$(clock)] $name"
    "$@" >"$logs/$name.log" 2>&1 || status=$?
    if [ "$status" = 0 ]; then
        record "$name" $((SECONDS - begin)) passed
    else
        record "$name" $((SECONDS - begin)) FAILED
        fail_with_logs "$name"
    fi
}

# Stages side by side: each in a process group of its own (ended with the command).
declare -A stage_pid=() stage_begin=()
stop_stages() {
    local pid
    for pid in "${stage_pid[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
}
trap 'stop_stages; echo "test.sh: stopped" >&2; exit 130' INT TERM
trap stop_stages EXIT

failed=()
wait_for_one() {
    local name pid status
    wait -n -p pid "${stage_pid[@]}" && status=0 || status=$?
    for name in "${!stage_pid[@]}"; do
        [ "${stage_pid[$name]}" = "$pid" ] || continue
        unset "stage_pid[$name]"
        if [ "$status" = 0 ]; then
            record "$name" $((SECONDS - stage_begin[$name])) passed
            echo "[$(clock)] $name passed ($((SECONDS - stage_begin[$name])) s)"
        else
            record "$name" $((SECONDS - stage_begin[$name])) FAILED
            echo "[$(clock)] $name FAILED ($((SECONDS - stage_begin[$name])) s, exit $status)"
            failed+=("$name")
        fi
    done
}
start_stage() {
    local name=$1
    shift
    while [ ${#stage_pid[@]} -ge "$at_once" ]; do wait_for_one; done
    echo "[$(clock)] $name started"
    stage_begin[$name]=$SECONDS
    setsid "$@" >"$logs/$name.log" 2>&1 </dev/null &
    stage_pid[$name]=$!
}

# ---- first, one after the other ---------------------------------------------------
run_stage dependencies bash -c \
    'scripts/install-deps.sh && scripts/install-deps-cross.sh && scripts/install-deps-windows.sh'
run_stage layering scripts/check-layering.sh
run_stage paths scripts/check-paths.py
run_stage ci-build bash -c 'cmake --preset ci && cmake --build --preset ci -j "$(nproc)"'

# ---- then side by side, the longest first --------------------------------------------
# The Windows DLLs for 64- and 32-bit callers, their suites under wine.
start_stage windows-x86_64 scripts/test-windows.sh x86_64
start_stage windows-i686 scripts/test-windows.sh i686
# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
start_stage sanitize scripts/test-sanitize.sh
# The library, trelkctl and the tests without Qt built for s390x (big-endian), arm64
# and armhf (32-bit) and run under qemu-user, among them a session against this
# machine's trelk-sim; then each target's Debian packages.
start_stage bigendian scripts/test-cross.sh bigendian
start_stage aarch64 scripts/test-cross.sh aarch64
start_stage armhf scripts/test-cross.sh armhf
# The ci suite, then the report of quick-set tests that took a second or more.
start_stage ci-tests bash -c 'status=0; ctest --preset ci -j "$TRELK_JOBS" || status=$?
    scripts/report-quick-set.sh build/ci | tee build/test-logs/quick-set.txt; exit "$status"'
start_stage python scripts/test-python.sh build/ci
# The .NET package: packed, its xunit suite, examples and a consumer of the nupkg against trelk-sim.
start_stage dotnet scripts/test-dotnet.sh build/ci
start_stage dissector scripts/test-dissector.sh build/ci
start_stage packages scripts/test-packages.sh build/ci
# The readers of files and datagrams fuzzed for a bounded time.
start_stage fuzz scripts/fuzz.sh
# A command waiting on one thread while the exchange runs, and drops the link, on another.
start_stage tsan scripts/test-tsan.sh
while [ ${#stage_pid[@]} -gt 0 ]; do wait_for_one; done
[ ${#failed[@]} -eq 0 ] || fail_with_logs "${failed[@]}"

# ---- last, on both Windows builds ------------------------------------------------------
# The release zip made from them, unpacked: contents, consumers, a session of its programs.
run_stage windows-zip scripts/test-windows.sh zip
summary
echo "test.sh: every stage passed"
