#!/usr/bin/env bash
# One trelk-sim and two sessions against it: trelkctl (connect with download, arm,
# move, status, disarm, disconnect) and a caller that binds the library by name
# (connect, download, arm, move, status, disarm, dispose). Runs inside a private
# network namespace; RUNNER (run_under_wine.sh for Windows programs) runs the clients.
#   end_to_end.sh TRELK_SIM CONFIG TRELKCTL SESSION_BY_NAME LIBRARY [RUNNER]
set -u
sim=$1 config=$2 trelkctl=$3 by_name=$4 library=$5
runner=(${6:+"$6"})
work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$sim" --no-input >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 200); do
    grep -q "trelk-sim: serving" "$work/sim.out" && break
    sleep 0.05
done
grep -q "trelk-sim: serving" "$work/sim.out" || { cat "$work/sim.out"; fail "trelk-sim did not start"; exit 1; }

echo "== trelkctl: arm, move, status, disarm"
started=$(date +%s%N)
"${runner[@]}" "$trelkctl" --config "$config" arm move X 5 status disarm >"$work/ctl.out" 2>&1
status=$?
cat "$work/ctl.out"
[ "$status" -eq 0 ] || fail "trelkctl exited with $status"
for expected in "connected to controller" "> arm" "> move X 5" "> status" "> disarm" "TRELK is offline"; do
    grep -qF -- "$expected" "$work/ctl.out" || fail "trelkctl output lacks '$expected'"
done
echo "(trelkctl session: $((($(date +%s%N) - started) / 1000000)) ms)"

echo "== the library bound by name: $library"
"${runner[@]}" "$by_name" "$library" "$config" >"$work/by_name.out" 2>&1
status=$?
cat "$work/by_name.out"
[ "$status" -eq 0 ] || fail "the by-name session exited with $status"
grep -q "^session complete" "$work/by_name.out" || fail "the by-name session did not complete"

[ "$failures" -eq 0 ] && echo "end-to-end: both sessions complete"
exit "$failures"
