#!/usr/bin/env bash
# Runs the test suites again and again on a machine that is busy: each suite pinned
# onto a few cores (taskset) with busy loops beside it on the same cores, so that a
# test which passes only on an idle machine shows itself. Names every test that
# failed in any round; exits 1 if any did. Not a stage of scripts/test.sh: run it
# by hand after the ci build (and the Windows builds, for those suites).
#   scripts/test-under-load.sh [--rounds N] [--minutes M] [--cpus LIST] [--busy N]
#                              [--suites ci,python,windows] [--windows REGEX]
#   --rounds N     rounds to run (default 5)
#   --minutes M    no new round starts after M minutes (default 60)
#   --cpus LIST    the cores to pin onto, as taskset -c takes them (default: the last two)
#   --busy N       busy loops on those cores beside each suite (default 2)
#   --suites S     which suites, comma-separated (default ci,python); windows runs the
#                  windows-x86_64 build's suite under wine, once per test (no second run)
#   --windows RE   the Windows tests to run, a ctest -R pattern (default: all; the
#                  whole suite took 6 minutes on 2 cores beside the busy loops)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=5
minutes=60
cores=$(nproc)
cpus=$((cores > 1 ? cores - 2 : 0))-$((cores - 1))
busy=2
suites=ci,python
windows_pattern=.
while [ $# -gt 0 ]; do
    case $1 in
        --rounds) rounds=$2; shift 2 ;;
        --minutes) minutes=$2; shift 2 ;;
        --cpus) cpus=$2; shift 2 ;;
        --busy) busy=$2; shift 2 ;;
        --suites) suites=$2; shift 2 ;;
        --windows) windows_pattern=$2; shift 2 ;;
        *) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 64 ;;
    esac
done
# As many jobs as the suite has cores: the busy loops make them contend anyway.
jobs=$(taskset -c "$cpus" nproc)
for suite in ${suites//,/ }; do
    case $suite in
        ci | python) [ -x build/ci/tools/trelkctl ] || { echo "test-under-load.sh: build the ci preset first" >&2; exit 1; } ;;
        windows) [ -d build/windows-x86_64 ] || {
            echo "test-under-load.sh: build the windows-x86_64 preset first (scripts/test-windows.sh x86_64)" >&2; exit 1; } ;;
        *) echo "test-under-load.sh: '$suite' is not ci, python or windows" >&2; exit 64 ;;
    esac
done

# One folder per choice of suites, so that two runs on different cores keep their logs apart.
logs=build/test-logs/under-load/${suites//,/-}
mkdir -p "$logs"
exec 9>"$logs/lock"
flock -n 9 || { echo "test-under-load.sh: another run writes into $logs" >&2; exit 1; }
failures=$logs/failures.txt
: >"$failures"
loops=()
stop_loops() {
    local pid
    for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
    loops=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM  # through the EXIT trap: no busy loop outlives the script

start_loops() {
    local i
    for ((i = 0; i < busy; i++)); do
        taskset -c "$cpus" bash -c 'while :; do :; done' &
        loops+=($!)
    done
}

# Each runs its suite into the log and prints the tests that failed, one a line.
# A ctest suite: its failing tests as ctest's summary names them.
run_ctest() {
    local log=$1 status=0
    shift
    taskset -c "$cpus" ctest -j "$jobs" "$@" >"$log" 2>&1 || status=$?
    grep -oE '^[[:space:]]*[0-9]+ - [^ ]+ \((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)' "$log" \
        | sed -E 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*/\1/' || true
    [ "$status" = 0 ] || grep -q ' - ' "$log" || echo "(ctest itself failed: see $log)"
}

run_ci() { run_ctest "$1" --preset ci; }

run_python() {
    local log=$1 status=0
    TRELK_JOBS=$jobs taskset -c "$cpus" scripts/test-python.sh build/ci >"$log" 2>&1 || status=$?
    # "FAILED path::test[parameters, maybe with spaces] - message"
    grep -E '^(FAILED|ERROR) ' "$log" | sed -E 's/^[A-Z]+ //; s/ - .*//' || true
    [ "$status" = 0 ] || grep -qE '^(FAILED|ERROR) ' "$log" || echo "(pytest itself failed: see $log)"
}

run_windows() { run_ctest "$1" --preset windows-x86_64 -R "$windows_pattern"; }

echo "== $rounds rounds of $suites on cores $cpus ($jobs jobs) beside $busy busy loops, at most $minutes min"
began=$SECONDS
ran=0
for ((round = 1; round <= rounds; round++)); do
    if [ $((SECONDS - began)) -ge $((minutes * 60)) ]; then
        echo "== the time is up: no round $round"
        break
    fi
    for suite in ${suites//,/ }; do
        log=$logs/round$round-$suite.log
        started=$SECONDS
        start_loops
        failed=$("run_$suite" "$log")
        stop_loops
        if [ -n "$failed" ]; then
            echo "$failed" | sed "s/^/$round $suite /" >>"$failures"
            echo "round $round $suite: $((SECONDS - started)) s, FAILED: $(echo "$failed" | tr '\n' ' ')"
        else
            echo "round $round $suite: $((SECONDS - started)) s, passed"
        fi
    done
    ran=$round
done
echo "== $ran rounds in $((SECONDS - began)) s; logs in $logs"
if [ -s "$failures" ]; then
    echo "== failed (round, suite, test):"
    sed 's/^/   /' "$failures"
    exit 1
fi
echo "== no test failed"
