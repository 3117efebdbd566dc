#!/usr/bin/env bash
# Runs a Windows program that opens windows: under wine (RUN_UNDER_WINE, which gives
# it a private network namespace with a wineserver of its own) on an X server
# started for this run inside that namespace, so that no window reaches another
# display and no datagram another network.
#   window_test.sh RUN_UNDER_WINE PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runner=$1
shift
if [ "${TRELK_IN_PRIVATE_NETWORK:-}" != "1" ]; then
    exec "$here/../../support/run_in_private_network.sh" "$0" "$runner" "$@"
fi
# 96 dots per inch: the window is laid out at 15 twips to the pixel.
exec xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96 -nolisten tcp" \
    bash -c 'TRELK_WINE_DISPLAY=$DISPLAY exec "$@"' window_test "$runner" "$@"
