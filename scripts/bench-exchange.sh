#!/usr/bin/env bash
# The 1 kHz exchange kept by a caller's sleep_for loop, by the library's thread and
# by the library's thread with real-time scheduling, idle and beside two busy
# threads per core, with the cost of a status event: the Linux library, then the
# 64-bit Windows DLL under wine, each against a Linux trelk-sim in one private
# network namespace. Real-time scheduling needs root (or CAP_SYS_NICE and a
# memlock limit); without it variant (c) says "refused".
#   scripts/bench-exchange.sh [SECONDS]   (30 by default: 6 variants each, per platform)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
jobs=${TRELK_JOBS:-$(nproc)}
[ "$jobs" -le 8 ] || jobs=8
scripts/install-deps.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs" --target trelk-sim trelk_exchange_period
clients=("$PWD/build/ci/bench/exchange/trelk_exchange_period")
if [ "${TRELK_BENCH_WINDOWS:-1}" = 1 ]; then
    scripts/install-deps-windows.sh
    cmake --preset windows-x86_64 >/dev/null
    cmake --build --preset windows-x86_64 -j "$jobs" --target trelk_exchange_period
    clients+=("$PWD/build/windows-x86_64/bench/exchange/trelk_exchange_period.exe")
fi

# shellcheck disable=SC2016
exec tests/support/run_in_private_network.sh bash -c '
    set -euo pipefail
    seconds=$1 sim=$2 runner=$3 config=$4
    shift 4
    "$sim" --no-input >/dev/null 2>&1 &
    sim_pid=$!
    trap "kill $sim_pid 2>/dev/null; wait $sim_pid 2>/dev/null || true" EXIT
    for client in "$@"; do
        case "$client" in
            *.exe) "$runner" "$client" "$config" "$seconds" | grep -E "^windows" ;;
            *) "$client" "$config" "$seconds" ;;
        esac
    done
' bench "$seconds" "$PWD/build/ci/sim/trelk-sim" "$PWD/tests/support/run_under_wine.sh" \
    "$PWD/tests/tools/session_config.xml" "${clients[@]}"
