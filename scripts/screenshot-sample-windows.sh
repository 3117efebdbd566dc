#!/usr/bin/env bash
# Saves a picture of the Windows test program's window (the Win32 one, under wine)
# in the same scene as scripts/screenshot-sample.sh shows the Qt one: connected to a
# simulated controller, armed, X moved to 25.4, a few inputs and one output on:
# docs/sample-windows.png (or the path given). The window runs on an X server of
# its own inside a private network namespace with a wineserver of its own.
#   scripts/screenshot-sample-windows.sh [build-dir] [picture]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/windows-x86_64}"
picture="$(realpath -m "${2:-docs/sample-windows.png}")"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake --preset windows-x86_64 >/dev/null
fi
cmake --build "$build" --target trelk_sample_win32_screenshot TRELKMotionAPI_Sample
mkdir -p "$(dirname "$picture")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tests/sample/win32/window_test.sh "$PWD/tests/support/run_under_wine.sh" \
    "$build/tests/sample/win32/trelk_sample_win32_screenshot.exe" "Z:${work//\//\\}\\window.bmp"

# The driver writes a 24-bit BMP (rows from the top); PNG it with Python's own zlib.
python3 - "$work/window.bmp" "$picture" <<'PYTHON'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
offset, = struct.unpack_from("<I", data, 10)
width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
assert bits == 24, "a 24-bit picture"
top_down = height < 0
height = abs(height)
stride = (width * 3 + 3) & ~3
rows = []
for y in range(height):
    start = offset + (y if top_down else height - 1 - y) * stride
    row = data[start:start + width * 3]
    rows.append(b"\0" + bytes(row[i + j] for i in range(0, len(row), 3) for j in (2, 1, 0)))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PYTHON
echo "saved $picture"
