#!/usr/bin/env bash
# One trelkctl session of this build against a trelk-sim program of another build,
# e.g. a big-endian library against the simulator built for this machine: connect
# (discovery, session, configuration download), arm, moves, homing, an output, the
# DAC, data exchanges, disarm, disconnect; then a move beyond the downloaded soft
# limit, stopped at the limit by one controller and refused by another.
# Both sides decode what the other one sent, so every wire field crosses the two
# byte orders. Runs inside a private network namespace
# (tests/support/run_in_private_network.sh).
# Usage: peer_simulator_session_test.sh TRELKCTL TRELK_SIM CONFIG
set -u
trelkctl=$1 simulator=$2 config=$3
work=$(mktemp -d)
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill -KILL "$sim_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
show() { echo "---- $1"; cat "$2"; }

# shellcheck source=../support/wait_helpers.sh
. "$(dirname "$0")/../support/wait_helpers.sh"

# Under emulation the programs start and answer more slowly: waits of up to 20 s.
# Waits until more than COUNT lines of the file match the pattern.
more_lines() { [ "$(grep -cE -- "$2" "$1" 2>/dev/null)" -gt "$3" ]; }
wait_for_more() { eventually 20 more_lines "$@"; }
# Each text must come after the one before it in the file.
expect_in_order() {
    local rest part
    rest=$(<"$1")
    shift
    for part in "$@"; do
        case "$rest" in
            *"$part"*) rest=${rest#*"$part"} ;;
            *) fail "missing, or out of order: \"$part\""; return 1 ;;
        esac
    done
}
# The simulator now running: its process, and its console's input (fd 3) and output.
sim_out=
# Starts a simulator with the options given, its console lines into the file $1.
start_simulator() {
    sim_out=$work/$1
    shift
    rm -f "$work/sim.in"
    mkfifo "$work/sim.in"
    "$simulator" --verbose "$@" <"$work/sim.in" >"$sim_out" 2>>"$work/sim.err" &
    sim_pid=$!
    exec 3>"$work/sim.in"
    wait_for "$sim_out" "serving 127.0.0.1" 20 || { show simulator "$sim_out"; fail "the simulator never served"; exit 1; }
}
# Quits the simulator through its console; it must end cleanly.
stop_simulator() {
    local status
    echo quit >&3
    exec 3>&-
    wait "$sim_pid"
    status=$?
    sim_pid=
    [ "$status" = 0 ] || fail "the simulator ended with $status"
}
# Asks the simulator's console for its state: the lines it answered with, into a file.
simulator_state() {
    local lines shown
    lines=$(wc -l <"$sim_out")
    shown=$(grep -c '^E ' "$sim_out")
    echo status >&3
    wait_for_more "$sim_out" '^E ' "$shown" || fail "the simulator did not show its state"
    tail -n +$((lines + 1)) "$sim_out" >"$work/$1"
}
[ -x "$simulator" ] || { echo "FAIL: no simulator program at $simulator"; exit 1; }

# Z finds its home switch after 200 counts (4 units) of travel.
start_simulator sim.out --home-travel 200

# ---- a session that does everything and ends disarmed and disconnected -----------
cat >"$work/session.txt" <<'EOF'
arm
move X 10 --speed 6000 --accel 2000
move Y -2.5 --relative --speed 6000 --accel 2000
move X -4 --relative --speed 6000 --accel 2000
home Z --position 1 --speed 3000 --accel 2000
out 11 2 on
dac 2.5
watch 0.3
status
disarm
EOF
"$trelkctl" --config "$config" --script "$work/session.txt" >"$work/session.out" 2>"$work/session.err"
status=$?
[ "$status" = 0 ] || fail "session: exit $status"
[ -s "$work/session.err" ] && fail "session: standard error not empty"
expect_in_order "$work/session.out" \
    "TRELK Motion Control API (v1.01) Initialized" "XML Configuration Loaded" \
    "Configuration Downloaded Success" "connected to controller a1b2c3" \
    "> arm" "TRELK Armed" "armed" \
    "> move X 10" "X 10.0000 -> 10.0000  done" \
    "> move Y -2.5 --relative" "Y -2.5000 -> -2.5000  done" \
    "> move X -4 --relative" "X 6.0000 -> 6.0000  done" \
    "> home Z" "home found" \
    "> out 11 2 on" "output 11.2 on" \
    "> dac 2.5" "DAC Output Volts set" \
    "> watch" \
    "> status" "controller a1b2c3: ARMED" \
    "> disarm" "TRELK Disarmed" "disarmed" "TRELK is offline"
# The status table in units of the configuration: X 100, Y 200, Z 50 counts per unit.
expect_in_order "$work/session.out" "> status" "X" "6.0000" "idle" $'\nY' "-2.5000" $'\nZ' "1.0000" "found" \
    $'\n11    0000000000000000      00100000'

# What the controller took from the datagrams, in its own counts.
simulator_state state.txt
expect_in_order "$work/state.txt" "armed: no  session: 0x00000000" "DAC: 2.50 V" "outputs: 0x00000004"
grep -qE '^X +600 +no ' "$work/state.txt" || fail "X is not at 600 counts"
grep -qE '^Y +-500 +no ' "$work/state.txt" || fail "Y is not at -500 counts"
grep -qE '^Z +50 +no +found ' "$work/state.txt" || fail "Z is not homed at 50 counts"
# The download arrived whole and was acknowledged, then the session opened and closed.
# Positions travel in units; the controller scales them by the downloaded counts per unit.
session_id=$(sed -nE 's/.*session open (0x[0-9A-F]{8}), cycle 10 ms.*/\1/p' "$work/sim.out" | head -n 1)
[ -n "$session_id" ] || fail "no session was opened with a cycle of 10 ms"
expect_in_order "$work/sim.out" "discovery request  -> device information" "session open $session_id" \
    "disarm  -> acknowledged" \
    "axis configuration X  -> acknowledged" "servo filter configuration X  -> acknowledged" \
    "axis configuration E  -> acknowledged" "servo filter configuration E  -> acknowledged" \
    "I/O configuration  -> acknowledged" "arm, session $session_id, parameter 7  -> acknowledged" \
    "move X absolute 10 at 100/s, 2000/s^2, id 1  -> acknowledged" \
    "move Y relative -2.5 at 100/s, 2000/s^2, id 2  -> acknowledged" \
    "move X relative -4 at 100/s, 2000/s^2, id 3  -> acknowledged" \
    "homing Z, mode 20, home at 1, 50/s, 2000/s^2  -> acknowledged" \
    "status request, outputs 0x00000004" "DAC 2.500 V  -> acknowledged" "disarm  -> acknowledged" "session close"

# ---- a move beyond X's downloaded soft limit (1000 units) --------------------------
# This controller runs it up to the limit and stops there, showing the soft limit flag;
# trelkctl says where and why the move ended short and fails (10), running nothing after it.
"$trelkctl" --config "$config" arm move X 1000.5 --speed 60000 --accel 20000 status \
    >"$work/clamped.out" 2>"$work/clamped.err"
status=$?
[ "$status" = 10 ] || fail "soft limit, stopped there: exit $status, expected 10"
grep -qF "X stopped at 1000.0000, short of its target 1000.5000: it stopped at the soft limit 1000.0000" \
    "$work/clamped.err" || fail "soft limit, stopped there: where and why the move ended short is not said"
grep -qF "axis  position" "$work/clamped.out" && fail "soft limit, stopped there: a command after the failure ran"
simulator_state clamped-state.txt
grep -qE '^X +100000 +no ' "$work/clamped-state.txt" || fail "soft limit: X did not stop at 100000 counts"
grep -qF "status flags: 0x01000000" "$work/clamped-state.txt" || fail "soft limit: X's soft limit flag is not set"
stop_simulator

# A controller that refuses such a move: error 102, decoded from the refusal.
start_simulator refusing.out --refuse-beyond-soft-limits
"$trelkctl" --config "$config" arm move X 1000.5 --speed 6000 status >"$work/refused.out" 2>"$work/refused.err"
status=$?
[ "$status" = 4 ] || fail "soft limit, refused: exit $status, expected 4"
grep -qF "(controller error 102: the move's target lies beyond a soft limit) [RESULT_CONTROLLER_ERROR (4)]" \
    "$work/refused.err" || fail "soft limit, refused: the controller's error 102 is not reported"
grep -qF "move X absolute 1000.5 at 100/s, 100/s^2, id 1  -> refused: error 102 (soft limit)" "$sim_out" ||
    fail "soft limit, refused: the controller did not refuse the move"
simulator_state refused-state.txt
grep -qE '^X +0 +no ' "$work/refused-state.txt" || fail "soft limit, refused: X moved"
grep -qF "armed: no  session: 0x00000000" "$work/refused-state.txt" ||
    fail "soft limit, refused: not disarmed and disconnected"
stop_simulator
[ -s "$work/sim.err" ] && { show "simulator errors" "$work/sim.err"; fail "the simulator reported errors"; }

if [ "$failures" != 0 ]; then
    show "trelkctl session" "$work/session.out"
    show "trelkctl session errors" "$work/session.err"
    for run in clamped refused; do
        show "trelkctl soft limit, $run" "$work/$run.out"
        show "trelkctl soft limit, $run, errors" "$work/$run.err"
    done
    show "simulator" "$work/sim.out"
    show "simulator refusing beyond soft limits" "$work/refusing.out"
    exit 1
fi
echo "peer simulator session: all checks passed"
