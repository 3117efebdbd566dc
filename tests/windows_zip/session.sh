#!/usr/bin/env bash
# The programs of one folder of the unpacked Windows zip in a session of their own:
# its trelk-sim.exe as the controller and its trelkctl.exe (connect with the
# download of the trelkConfig.xml beside it, arm, move, status, disarm), both
# under wine. Runs inside a private network namespace; RUNNER starts each Windows
# program with a wineserver of its own (tests/support/run_under_wine.sh).
# With APP, also README.txt's app.c as built from the zip's examples (in a folder of
# its own with the DLL and the configuration beside it).
#   session.sh FOLDER RUNNER [APP]
set -u
folder=$1 runner=$2 app=${3:-}
work=$(mktemp -d)
sim_pid=
# shellcheck disable=SC2317  # run by the EXIT trap
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL ($folder): $*"; failures=$((failures + 1)); }

# The simulator takes its commands from standard input: "quit" ends it, and with
# it its wine.
mkfifo "$work/sim.in"
exec 3<>"$work/sim.in"
"$runner" "$folder/trelk-sim.exe" <"$work/sim.in" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 600); do
    grep -q "trelk-sim: serving" "$work/sim.out" && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
done
if ! grep -q "trelk-sim: serving" "$work/sim.out"; then
    cat "$work/sim.out"
    fail "trelk-sim.exe did not start"
    exit 1
fi

# README.txt's app.c, built from the zip's CMake project: beside it the DLL and the
# configuration the project copied there. First, while the simulated controller is
# as it started: the program takes motion sequence 1 for its own.
if [ -n "$app" ]; then
    echo "== $folder: examples/app.c ($(basename "$(dirname "$app")")) against trelk-sim.exe"
    (cd "$(dirname "$app")" && "$runner" "$app") >"$work/app.out" 2>&1
    status=$?
    cat "$work/app.out"
    [ "$status" -eq 0 ] || fail "app.exe exited with $status"
    grep -qF "X at 25.000" "$work/app.out" || fail "app.exe did not report X at 25.000"
fi

# From the folder, whose trelkConfig.xml it takes (it never takes the one beside it from elsewhere).
echo "== $folder: trelkctl.exe arm, move, status, disarm against trelk-sim.exe"
(cd "$folder" && "$runner" "$folder/trelkctl.exe" arm move X 5 status disarm) >"$work/ctl.out" 2>&1
status=$?
cat "$work/ctl.out"
[ "$status" -eq 0 ] || fail "trelkctl.exe exited with $status"
for expected in "connected to controller a1b2c3" "> arm" "> move X 5" "> status" "armed" "> disarm" "TRELK is offline"; do
    grep -qF -- "$expected" "$work/ctl.out" || fail "trelkctl.exe's output lacks '$expected'"
done
# The simulated axis reached the target, as the controller's own status reports it.
grep -qE '^X +5\.0000 +idle' "$work/ctl.out" || fail "the status does not show axis X at 5.0000"

echo quit >&3
for _ in $(seq 400); do
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
done
if kill -0 "$sim_pid" 2>/dev/null; then
    fail "trelk-sim.exe did not end on quit"
else
    wait "$sim_pid"
    sim_status=$?
    sim_pid=
    [ "$sim_status" -eq 0 ] || fail "trelk-sim.exe exited with $sim_status"
fi
[ "$failures" -eq 0 ] && echo "$folder: session of the zip's own programs complete"
exit "$failures"
