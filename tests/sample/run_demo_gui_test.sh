#!/usr/bin/env bash
# scripts/run-demo.sh --gui as a user runs it at a terminal: the sample window on a
# display of its own (Xvfb), the simulator's console on the script's standard input.
# What is typed there must reach the simulator while the window is connected: an
# E-stop pressed, then the simulator's state, which shows the window's session.
# Runs inside a private network namespace (tests/support/run_in_private_network.sh),
# where run-demo.sh starts the simulator and the window directly.
# Usage: run_demo_gui_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -uo pipefail
source_dir=$1 build_dir=$2 work=$3

rm -rf "$work"
mkdir -p "$work"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null; done
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- run-demo.sh printed:"; cat "$work/demo.out"; exit 1; }
# shellcheck source=../support/wait_helpers.sh
. "$source_dir/tests/support/wait_helpers.sh"

exec 4>"$work/display"
Xvfb -displayfd 4 -nolisten tcp -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
pids+=($!)
eventually 10 grep -q . "$work/display" || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

# The terminal: a pipe the test types into, kept open for writing all along.
mkfifo "$work/console"
TRELK_DEMO_BUILD=$build_dir setsid "$source_dir/scripts/run-demo.sh" --gui <"$work/console" >"$work/demo.out" 2>&1 &
demo=$!
pids+=("$demo")
exec 3>"$work/console"
wait_for "$work/demo.out" "== sample window" 20 || fail "the demo did not open the window"

# The window connects by itself; typed at the console, the simulator answers.
echo "estop" >&3
wait_for "$work/demo.out" "E-stop pressed" 10 || fail "the simulator did not read 'estop' from the terminal"
connected() {
    echo "status" >&3
    sleep 0.2
    grep -q 'session: 0x[0-9A-F]*[1-9A-F][0-9A-F]* ' "$work/demo.out"
}
eventually 20 connected || fail "the simulator's state never showed the window's session"
grep -q "E-stop: pressed" "$work/demo.out" || fail "the simulator's state does not show the E-stop pressed"
echo "run-demo.sh --gui: the simulator's console reads the terminal while the window is connected"
