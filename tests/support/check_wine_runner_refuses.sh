#!/usr/bin/env bash
# The guard of run_under_wine.sh: it refuses while a wineserver runs in the network
# namespace it was started from (a wine program could reach the real network
# through that server), and where an interface other than loopback is up; a
# wineserver in another namespace, as every parallel test has, is no reason to; and
# it runs Windows programs only.
# Everything happens in a namespace of this check's own, which the runner takes
# for the machine's, and the "wineserver" is a stand-in (a copy of sleep under
# that name): no real wineserver runs outside a private namespace.
#   check_wine_runner_refuses.sh RUNNER PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
if [ "${1:-}" != --inside ]; then
    flags=(-n)
    [ "$(id -u)" = "0" ] || flags=(-r -n)
    exec unshare "${flags[@]}" "$0" --inside "$@"
fi
shift
runner=$1
shift
ip link set lo up
unset TRELK_IN_PRIVATE_NETWORK TRELK_MACHINE_NETNS

folder=$(mktemp -d "${TMPDIR:-/tmp}/trelk-refusal.XXXXXX")
stand_ins=()
cleanup() {
    local pid
    for pid in "${stand_ins[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$folder"
}
trap cleanup EXIT
cp "$(command -v sleep)" "$folder/wineserver"
cases=0
failed=0
case_failed=0
begin() { cases=$((cases + 1)); case_failed=0; }
fail() {
    echo "FAIL: $*"
    [ "$case_failed" = 1 ] || failed=$((failed + 1))
    case_failed=1
}

# Runs the runner and records its status and its error output.
run() {
    status=0
    "$@" >"$folder/out" 2>"$folder/err" || status=$?
}

# 1. A wineserver in another namespace: the program runs.
begin
unshare -n "$folder/wineserver" 60 &
stand_ins+=($!)
sleep 0.2
run "$runner" "$@"
[ "$status" -eq 0 ] || fail "a wineserver in another namespace stopped the run (status $status): $(cat "$folder/err")"

# 2. A wineserver in the namespace the runner starts from: refused before wine starts.
begin
"$folder/wineserver" 60 &
stand_ins+=($!)
sleep 0.2
run "$runner" "$@"
[ "$status" -eq 2 ] || fail "ran with a wineserver outside a private namespace (status $status)"
grep -q "runs outside a private network namespace" "$folder/err" || fail "no reason given: $(cat "$folder/err")"
kill "${stand_ins[-1]}"
wait "${stand_ins[-1]}" 2>/dev/null || true

# 3. Told it is in a private namespace where an interface other than loopback is up: refused.
begin
ip link add trelkref0 type veth peer name trelkref1
ip link set trelkref0 up
ip link set trelkref1 up
run env TRELK_IN_PRIVATE_NETWORK=1 TRELK_MACHINE_NETNS=elsewhere "$runner" "$@"
[ "$status" -eq 2 ] || fail "ran where an interface other than loopback is up (status $status)"
grep -q "an interface other than loopback is up" "$folder/err" || fail "no reason given: $(cat "$folder/err")"
ip link del trelkref0

# 4. A Linux script: refused, since wine would run it and lose its exit status.
begin
printf '#!/bin/sh\nexit 3\n' >"$folder/fails.sh"
chmod +x "$folder/fails.sh"
run "$runner" "$folder/fails.sh"
[ "$status" -eq 2 ] || fail "ran a program that is not a Windows one (status $status)"
grep -q "is not a Windows program" "$folder/err" || fail "no reason given: $(cat "$folder/err")"

echo "$((cases - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
