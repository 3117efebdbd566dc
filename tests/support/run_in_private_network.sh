#!/usr/bin/env bash
# Runs a command in a private network namespace with only loopback up, so that
# nothing a test sends can leave this machine. It gets a mount namespace of its
# own too, with an empty /run/lock: the library's claims of controllers there
# (keyed by serial number) are this run's alone, so that tests running side by
# side, each with a simulated controller of the same serial number, do not see
# each other's as another program's.
set -euo pipefail
if [ "${TRELK_IN_PRIVATE_NETWORK:-}" = "1" ]; then
    exec "$@"
fi
# The machine's own namespace, for checks made inside (tests/support/run_under_wine.sh).
export TRELK_MACHINE_NETNS=${TRELK_MACHINE_NETNS:-$(readlink /proc/self/ns/net)}
if [ "$(id -u)" = "0" ]; then
    flags=(-n -m)
else
    flags=(-r -n -m)
fi
exec unshare "${flags[@]}" env TRELK_IN_PRIVATE_NETWORK=1 bash -c '
    ip link set lo up
    if [ -d /run/lock ]; then mount -t tmpfs -o mode=1777 trelk-locks /run/lock; fi
    exec "$@"' inner "$@"
