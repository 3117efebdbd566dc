#!/usr/bin/env bash
# The Wireshark dissector (tools/wireshark/trelk.lua) against a real session: a
# capture on loopback inside a private network namespace while trelkctl drives
# trelk-sim, decoded by tshark with the dissector, every datagram type checked
# field by field (tests/wireshark/check_capture.py).
#   scripts/test-dissector.sh [build-dir]     (default build/ci, built beforehand)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/ci}")
work=$build/dissector-test
simulator=$build/sim/trelk-sim
client=$build/tools/trelkctl
configuration=sample/trelkConfig.xml

if [ "${TRELK_IN_PRIVATE_NETWORK:-}" != "1" ]; then
    for program in "$simulator" "$client"; do
        [ -x "$program" ] || { echo "test-dissector.sh: $program is missing; build $build first" >&2; exit 1; }
    done
    for tool in tshark dumpcap; do
        command -v "$tool" >/dev/null || { echo "test-dissector.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
    done
    rm -rf "$work"
    mkdir -p "$work"
    exec tests/support/run_in_private_network.sh "$0" "$build"
fi

# ---- inside the private network ---------------------------------------------------
capture=$work/session.pcapng
capture_pid= simulator_pid=
stop() {
    [ -z "$simulator_pid" ] || { kill -INT "$simulator_pid" 2>/dev/null || true; wait "$simulator_pid" 2>/dev/null || true; }
    [ -z "$capture_pid" ] || { kill -INT "$capture_pid" 2>/dev/null || true; wait "$capture_pid" 2>/dev/null || true; }
    simulator_pid= capture_pid=
}
trap stop EXIT

wait_for() {  # wait_for DESCRIPTION COMMAND...: up to 10 s for the command to succeed
    local what=$1; shift
    for _ in $(seq 1000); do "$@" && return 0; sleep 0.01; done
    echo "test-dissector.sh: timed out waiting for $what" >&2
    return 1
}

echo "== capturing on lo"
dumpcap -q -i lo -f udp -w "$capture" 2>"$work/dumpcap.log" &
capture_pid=$!
# The interface block is written once the interface is open and capturing.
wait_for "the capture to start" test -s "$capture"

mkfifo "$work/simulator-input"
"$simulator" --verbose <"$work/simulator-input" >"$work/simulator.log" 2>&1 &
simulator_pid=$!
exec 3>"$work/simulator-input"
wait_for "trelk-sim to serve" grep -q serving "$work/simulator.log"
echo "input 3 on" >&3

echo "== session: every command"
"$client" --config "$configuration" \
    arm \
    move X 60 --speed 3000 --accel 500 \
    move Y 40 --speed 600 --accel 500 --no-wait \
    cancel Y \
    cancel X --alternative \
    home Z --speed 600 --accel 500 \
    home A --position 1.5 \
    out 11 2 on \
    dac 2.5 \
    clear-position Y \
    clear-encoder 3 \
    status \
    disarm >"$work/session.log" 2>&1 || { cat "$work/session.log"; exit 1; }

echo "== session: a refused command"
status=0
"$client" --config "$configuration" dac -1 >"$work/refusal.log" 2>&1 || status=$?
[ "$status" = 4 ] || { cat "$work/refusal.log"; echo "test-dissector.sh: dac -1 exited $status, expected 4" >&2; exit 1; }

# trelk-sim never refuses the host's firmware; a controller that does answers so.
/usr/bin/python3 tests/wireshark/send_firmware_refusal.py 127.0.0.2 127.0.0.1

echo "quit" >&3
exec 3>&-
wait "$simulator_pid" || true
simulator_pid=
# The capture has everything once it holds that last datagram.
last_datagram() { [ -n "$(tshark -r "$capture" -Y "ip.src == 127.0.0.2" 2>/dev/null)" ]; }
wait_for "the capture to hold the last datagram" last_datagram
stop

echo "== decoding with tshark"
/usr/bin/python3 tests/wireshark/check_capture.py "$capture" tools/wireshark/trelk.lua
