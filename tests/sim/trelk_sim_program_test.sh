#!/usr/bin/env bash
# trelk-sim as a user runs it: options, console input, end of input, control
# events, and a second instance on a served address. Runs inside a private
# network namespace (tests/support/run_in_private_network.sh).
set -u
program=$1
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=../support/wait_helpers.sh
. "$(dirname "$0")/../support/wait_helpers.sh"

# A wrong option value is refused before anything is served.
"$program" --serial 12G4 >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 2 ] || fail "bad --serial: exit $status, expected 2"
grep -q -- "--serial '12G4'" "$work/err" || fail "bad --serial: no message naming it"

# The help that the manual page is made of: each option's description in a column
# of its own (two spaces after the longest option), values named by what they are.
"$program" --help >"$work/help" 2>&1
grep -q -- "^  --refuse-beyond-soft-limits  " "$work/help" || fail "--help: an option runs into its description"
grep -q -- "^  --drop-percent PERCENT  " "$work/help" || fail "--help: --drop-percent's value is not named PERCENT"
grep -q -- " in \[" "$work/help" && fail "--help shows a validator's range as a type: $(grep -- ' in \[' "$work/help")"

# Commands from a pipe; the end of input ends the simulator cleanly.
printf 'status\nlimit X low on\nbogus\nstatus\n' | "$program" >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] || fail "end of input: exit $status"
grep -q "X low limit switch active" "$work/out" || fail "limit command not carried out"
grep -q "fault flags: 0x00000001" "$work/out" || fail "status does not show the limit switch"
grep -q "unknown command 'bogus'" "$work/err" || fail "unknown command not reported on stderr"
grep -q "trelk-sim: stopped" "$work/out" || fail "no stop line at the end of input"

# Ctrl-C (SIGINT) and termination (SIGTERM) end it cleanly while input stays open.
for signal in INT TERM; do
    mkfifo "$work/in.$signal"
    "$program" <"$work/in.$signal" >"$work/out.$signal" 2>&1 &
    pid=$!
    pids+=("$pid")
    exec 3>"$work/in.$signal"
    wait_for "$work/out.$signal" "serving 127.0.0.1" || fail "SIG$signal: never served"
    kill -"$signal" "$pid"
    wait_exit "$pid"
    status=$?
    exec 3>&-
    [ "$status" = 0 ] || fail "SIG$signal: exit $status"
    grep -q "quit event" "$work/out.$signal" || fail "SIG$signal: no quit line"
done

# Binary input carries no commands: it stops reading it and serves on. (Its output
# is bounded, so that a program that echoed its input could not fill the disk.)
(ulimit -f 1024 && exec "$program" </dev/zero >"$work/out.zero" 2>&1) &
pid=$!
pids+=("$pid")
wait_for "$work/out.zero" "not text" || fail "/dev/zero input: no note"
# While it serves, a second instance on the same address is refused.
"$program" --no-input >"$work/out.second" 2>&1 </dev/null
status=$?
[ "$status" = 1 ] || fail "second instance on 127.0.0.1: exit $status, expected 1"
grep -q "cannot serve 127.0.0.1" "$work/out.second" || fail "second instance: no reason given"
kill -0 "$pid" 2>/dev/null || fail "/dev/zero input: the simulator ended"
kill -INT "$pid"
wait_exit "$pid"
status=$?
[ "$status" = 0 ] || fail "/dev/zero input: exit $status after SIGINT"

# Fault rehearsal: wrong values are refused before anything is served.
for args in "--cable-pull 500" "--power-cycle 5:x" "--second-address 127.0.0.1" "--second-address nowhere" \
            "--second-serial 12G4 --second-address 127.0.0.2" "--watchdog-ms 6000" \
            "--watchdog-ms 3000 --watchdog-cap-ms 2000" "--watchdog-cap-ms 0"; do
    # shellcheck disable=SC2086
    "$program" $args --no-input >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" = 2 ] || fail "$args: exit $status, expected 2"
    [ -s "$work/err" ] || fail "$args: no message"
done

# Two controllers: the console acts on the chosen one; the cable and the power are per controller.
printf 'controller 2\ncable-pull 5000\nstatus\ncontroller 1 power-cycle 4000\ncontroller 1 status\n' |
    "$program" --second-address 127.0.0.2 --second-serial 00C0FFEE --cable-pull 100:200 >"$work/out" 2>"$work/err"
status=$?
[ "$status" = 0 ] || fail "two controllers: exit $status"
grep -q "also serving 127.0.0.2, serial 00C0FFEE" "$work/out" || fail "two controllers: no line for the second"
grep -q "cable pull of 200 ms planned 100 ms after a host opens a session" "$work/out" || fail "no planned cable pull"
grep -q "commands act on controller 2: 127.0.0.2, serial 00C0FFEE" "$work/out" || fail "controller 2 not chosen"
grep -q "^cable: pulled, back in" "$work/out" || fail "status of controller 2 does not show the pulled cable"
grep -q "^\[1\] power off for 4000 ms" "$work/out" || fail "power cycle of controller 1 not carried out"
grep -q "^power: off, back in .* faults planned after the next session opens: 1" "$work/out" ||
    fail "status of controller 1 does not show its power cut and its plan"

[ "$failures" = 0 ] && echo "trelk-sim program: all checks passed"
exit "$failures"
