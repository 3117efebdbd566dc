#!/usr/bin/env bash
# Checks an installed tree and builds and runs a C program against it alone, once
# through the CMake package and once through pkg-config. A cross compiler's program
# runs through the target's emulator (EMULATOR: its command line).
# Usage: build_consumer.sh PREFIX WORK_DIR C_COMPILER CONSUMER_SOURCE_DIR [EXTRA_C_FLAGS [EMULATOR]]
set -euo pipefail
prefix=$1 work=$2 cc=$3 consumer=$4 extra_flags=${5:-}
read -ra emulator <<<"${6:-}"

fail() { echo "FAILED: $*" >&2; exit 1; }

libdir=$(dirname "$(find "$prefix" -name TRELKMotionControlAPI.pc -print -quit)")/..
libdir=$(cd "$libdir" && pwd)
[ -f "$prefix/include/TRELKMotionControlAPI.h" ] || fail "header not installed"
# The manual pages, made at build time: trelkctl's carries every command's page.
# Compressed, as Debian's policy asks.
zgrep -q '^\.SH COMMANDS' "$prefix/share/man/man1/trelkctl.1.gz" || fail "trelkctl.1.gz not installed or without its commands"
zgrep -q '^\.SH "CONSOLE COMMANDS"' "$prefix/share/man/man1/trelk-sim.1.gz" || fail "trelk-sim.1.gz not installed"
# Programs load the library by its SONAME; only builds use the unversioned name.
soname=$(readelf -d "$libdir/libTRELKMotionControlAPI.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libTRELKMotionControlAPI.so.1" ] || fail "SONAME is '$soname'"
[ -L "$libdir/libTRELKMotionControlAPI.so" ] || fail "libTRELKMotionControlAPI.so is not a link"
[ -L "$libdir/$soname" ] || fail "$soname is not a link"

expect_version() {
    local program=$1 output
    output=$("${emulator[@]}" "$program") || fail "$program exited with $?"
    [ "$output" = "1.01" ] || fail "$program printed '$output', expected 1.01"
    echo "$program: $output"
}

# CMake package.
cmake -S "$consumer" -B "$work/cmake-build" -G Ninja -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON \
    -DCMAKE_C_FLAGS="-std=c99 -Wall -Wextra -Wpedantic -Werror $extra_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$extra_flags" >"$work/cmake-configure.log" ||
    { cat "$work/cmake-configure.log"; fail "consumer configure (find_package)"; }
grep -q "$prefix" "$work/cmake-build/CMakeCache.txt" || fail "the package was not found in the install prefix"
cmake --build "$work/cmake-build" >"$work/cmake-build.log" || { cat "$work/cmake-build.log"; fail "consumer build (CMake)"; }
expect_version "$work/cmake-build/consumer"

# pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
flags=$(pkg-config --cflags --libs TRELKMotionControlAPI) || fail "pkg-config does not know TRELKMotionControlAPI"
[ "$(pkg-config --modversion TRELKMotionControlAPI)" = "1.1.0" ] || fail "pkg-config version"
# shellcheck disable=SC2086  # the flags are words
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $extra_flags "$consumer/version.c" -o "$work/pkg-config-consumer" \
    $flags -Wl,-rpath,"$libdir" || fail "consumer build (pkg-config)"
expect_version "$work/pkg-config-consumer"
