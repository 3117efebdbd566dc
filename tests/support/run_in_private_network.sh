#!/usr/bin/env bash
# Runs a command in a private network namespace with only loopback up, so that
# nothing a test sends can leave this machine.
set -euo pipefail
if [ "${TRELK_IN_PRIVATE_NETWORK:-}" = "1" ]; then
    exec "$@"
fi
# The machine's own namespace, for checks made inside (tests/support/run_under_wine.sh).
export TRELK_MACHINE_NETNS=${TRELK_MACHINE_NETNS:-$(readlink /proc/self/ns/net)}
if [ "$(id -u)" = "0" ]; then
    flags=(-n)
else
    flags=(-r -n)
fi
exec unshare "${flags[@]}" env TRELK_IN_PRIVATE_NETWORK=1 bash -c 'ip link set lo up && exec "$@"' inner "$@"
