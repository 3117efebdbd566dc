#!/usr/bin/env bash
# Draws the demo's moves: trelkctl traces X, Y, Z and A while it runs the session
# of scripts/run-demo.sh against trelk-sim (inside a private network namespace),
# then trelk.plot draws the trace: docs/trace.png (or the path given). X, Y and Z
# are steppers and follow their profiles exactly; A is a servo axis, whose
# following error the third panel shows.
#   scripts/plot-demo.sh [build-dir] [picture]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
picture="$(realpath -m "${2:-docs/trace.png}")"
trace="$build/demo-trace.csv"

if [ "${TRELK_IN_PRIVATE_NETWORK:-}" = "1" ]; then
    "$build/sim/trelk-sim" --no-input >/dev/null &
    simulator=$!
    status=0
    "$build/tools/trelkctl" --config sample/trelkConfig.xml \
        trace --axes X,Y,Z,A --csv "$trace" \
        arm \
        move X 60 --speed 3000 --accel 500 \
        move Y 40 --speed 3000 --accel 500 \
        move A 90 --speed 5400 --accel 500 \
        home Z --speed 600 --accel 500 \
        disarm >"$build/demo-trace.log" || status=$?
    kill -INT "$simulator"
    wait "$simulator" || true
    [ "$status" = 0 ] || { cat "$build/demo-trace.log"; exit "$status"; }
    exit 0
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset ci >/dev/null
fi
cmake --build "$build" --target trelkctl trelk-sim
tests/support/run_in_private_network.sh "$0" "$build" "$picture"
mkdir -p "$(dirname "$picture")"
PYTHONPATH=python /usr/bin/python3 -m trelk.plot "$trace" -o "$picture" \
    --title "Demo session: move X 60, move Y 40 (3000 units/min), move A 90 (servo), home Z"
