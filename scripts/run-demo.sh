#!/usr/bin/env bash
# The main job: installs what is missing, builds, then drives the simulated
# controller through one session with trelkctl, inside a private network
# namespace so that nothing reaches a real network: the configuration loaded and
# downloaded, the drives armed, X and Y moved, the servo axis A turned, Z homed,
# the status shown, disarmed.
#
#   scripts/run-demo.sh          the session on the command line
#   scripts/run-demo.sh --gui    the sample window against the simulator instead
#                                (needs a display; closing the window ends it); the
#                                simulator's console stays on the terminal
set -euo pipefail
cd "$(dirname "$0")/.."

build=${TRELK_DEMO_BUILD:-build/default}  # another build's programs (the tests use ci's)
simulator=$build/sim/trelk-sim
client=$build/tools/trelkctl
sample=$build/TRELKMotionAPI_Sample
configuration=sample/trelkConfig.xml

gui=0
for argument in "$@"; do
    case $argument in
        --gui) gui=1 ;;
        -h | --help)
            sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
            exit 0
            ;;
        *)
            echo "run-demo.sh: unknown argument '$argument' (see --help)" >&2
            exit 64
            ;;
    esac
done
if [ "$gui" = 1 ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "run-demo.sh: --gui needs a display (DISPLAY or WAYLAND_DISPLAY); showing the command-line session" >&2
    gui=0
fi

# ---- Inside the private network: simulator, session, simulator stopped -------
if [ "${TRELK_IN_PRIVATE_NETWORK:-}" = "1" ]; then
    simulator_pid=
    stop_simulator() {
        [ -n "$simulator_pid" ] || return 0
        # Ctrl-C, as a user would stop it; then wait for exactly that process.
        kill -INT "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
        simulator_pid=
    }
    trap stop_simulator EXIT

    if [ "$gui" = 1 ]; then
        # The terminal stays the simulator's console (a command started with & would
        # read nothing), so that faults can be rehearsed while the window shows them.
        "$simulator" --address 127.0.0.1 <&0 &
    else
        "$simulator" --address 127.0.0.1 --no-input &
    fi
    simulator_pid=$!
    echo "== simulated controller serving 127.0.0.1 (pid $simulator_pid)"

    status=0
    if [ "$gui" = 1 ]; then
        echo "== sample window; close it (or press Ctrl-C) to end"
        echo "== the simulator's console reads this terminal ('help' lists its commands):"
        echo "   estop, estop off, cable-pull 3000, power-cycle 500, limit X low on, ..."
        "$sample" </dev/null || status=$?
    else
        echo "== trelkctl session"
        "$client" --config "$configuration" \
            arm \
            move X 60 --speed 3000 --accel 500 \
            move Y 40 --speed 3000 --accel 500 \
            move A 90 --speed 5400 --accel 500 \
            home Z --speed 600 --accel 500 \
            status \
            disarm || status=$?
    fi
    stop_simulator
    echo "== simulated controller stopped"
    exit "$status"
fi

# ---- Outside: dependencies, build, then the same script in a private network ----
scripts/install-deps.sh
echo "== configure (preset default)"
cmake --preset default >/dev/null
targets=(trelkctl trelk-sim)
[ "$gui" = 1 ] && targets+=(TRELKMotionAPI_Sample)
echo "== build: ${targets[*]}"
cmake --build --preset default -j "$(nproc)" --target "${targets[@]}"

[ "$gui" = 1 ] && forwarded=(--gui) || forwarded=()
exec tests/support/run_in_private_network.sh "$0" "${forwarded[@]}"
