#!/usr/bin/env bash
# Installs the build into a fresh prefix, then builds and runs a C program against the
# installed tree alone (build_consumer.sh).
# Usage: install_consumer_test.sh BUILD_DIR WORK_DIR C_COMPILER CONSUMER_SOURCE_DIR [EXTRA_C_FLAGS [EMULATOR]]
set -euo pipefail
build_dir=$1 work=$2 cc=$3 consumer=$4 extra_flags=${5:-} emulator=${6:-}

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; echo "FAILED: cmake --install" >&2; exit 1; }
exec "$(dirname "$0")/build_consumer.sh" "$prefix" "$work" "$cc" "$consumer" "$extra_flags" "$emulator"

