#!/usr/bin/env bash
# Saves a picture of the test program's window, connected to a simulated
# controller, armed, with X moved to 25.4 and a few inputs and one output on:
# docs/sample.png (or the path given). The window runs under Xvfb inside a
# private network namespace, so the library's discovery broadcast stays there.
#   scripts/screenshot-sample.sh [build-dir] [picture]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
picture="$(realpath -m "${2:-docs/sample.png}")"
driver="$build/tests/sample/trelk_sample_screenshot"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset ci >/dev/null
fi
cmake --build "$build" --target trelk_sample_screenshot TRELKMotionAPI_Sample
mkdir -p "$(dirname "$picture")"

# Xvfb at 96 dpi: the window is laid out at 15 twips to the pixel.
tests/support/run_in_private_network.sh \
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" \
    env QT_QPA_PLATFORM=xcb "$driver" "$picture"
echo "saved $picture"
