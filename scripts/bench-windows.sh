#!/usr/bin/env bash
# One acknowledged command (the DAC output) against a controller that answers
# after 250 us, each beside the same datagram's raw round trip (plain blocking
# socket), then whole connections with download against a controller that answers
# at once, measured in one run: the Linux library, then the Windows DLLs under
# wine, all against a Linux trelk-sim in one private network namespace.
#   scripts/bench-windows.sh [COUNT]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-500}
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
scripts/install-deps.sh
scripts/install-deps-windows.sh
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs" --target trelk-sim trelk_ack_latency
clients=("$PWD/build/ci/bench/acknowledged/trelk_ack_latency")
for target in x86_64 i686; do
    if [ "$target" = i686 ] && [ "$(dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null || true)" != "install ok installed" ]; then
        echo "(no wine32: the 32-bit DLL is not measured)"
        continue
    fi
    cmake --preset "windows-$target" >/dev/null
    cmake --build --preset "windows-$target" -j "$jobs" --target trelk_ack_latency
    clients+=("$PWD/build/windows-$target/bench/acknowledged/trelk_ack_latency.exe")
done

# shellcheck disable=SC2016
exec tests/support/run_in_private_network.sh bash -c '
    set -euo pipefail
    count=$1 sim=$2 runner=$3 config=$4
    shift 4
    sim_pid=
    trap "[ -z \"\$sim_pid\" ] || { kill \$sim_pid 2>/dev/null; wait \$sim_pid 2>/dev/null; } || true" EXIT
    start_sim() {
        "$sim" --no-input --latency-us "$1" >/dev/null 2>&1 &
        sim_pid=$!
    }
    stop_sim() {
        kill "$sim_pid" 2>/dev/null
        wait "$sim_pid" 2>/dev/null || true
        sim_pid=
    }
    measure() {
        local client
        for client in "${clients[@]}"; do
            case "$client" in
                *.exe) "$runner" "$client" "$@" | grep -E "^windows" ;;
                *) "$client" "$@" | grep -E "^linux" ;;
            esac
        done
    }
    clients=("$@")
    start_sim 250
    echo "controller answering after 250 us; $count acknowledged commands each, beside as many raw round trips:"
    measure "$config" "$count"
    stop_sim
    start_sim 0
    echo "controller answering at once; connections with download (discovery, session, disarm, 17 records):"
    measure --connects "$config" 10
' bench "$count" "$PWD/build/ci/sim/trelk-sim" "$PWD/tests/support/run_under_wine.sh" \
    "$PWD/tests/tools/session_config.xml" "${clients[@]}"
