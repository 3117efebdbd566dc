#!/usr/bin/env bash
# Runs a Windows program under wine in a private network namespace with only
# loopback up. Wine opens its sockets in the network namespace of its wineserver,
# so every run gets a wineserver of its own, started inside the namespace for a
# WINEPREFIX of its own (a copy of a prepared prefix), and ended when the program
# ends. Refuses to run while any wineserver runs in the machine's own namespace:
# a wine program could reach that server and, through it, the real network.
#   run_under_wine.sh PROGRAM.exe [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The machine's own namespace, as seen before entering the private one.
machine_namespace=${TRELK_MACHINE_NETNS:-$(readlink /proc/self/ns/net)}
[ "${TRELK_IN_PRIVATE_NETWORK:-}" = "1" ] && [ -z "${TRELK_MACHINE_NETNS:-}" ] && machine_namespace=unknown

# The network namespace of a running process; "gone" once it has exited. A
# process that is exiting has given its namespaces up before it is reaped, so an
# unreadable namespace is looked at again for a moment before it counts.
namespace_of() {
    local pid=$1 try state
    for try in 1 2 3 4 5 6 7 8 9 10; do
        state=$(sed -E 's/.*\) (.).*/\1/' "/proc/$pid/stat" 2>/dev/null || echo X)
        case "$state" in Z | X) echo gone; return ;; esac
        readlink "/proc/$pid/ns/net" 2>/dev/null && return
        sleep 0.1
    done
    echo unreadable
}

refuse_foreign_wineservers() {
    local pid namespace
    for pid in $(pgrep '^wineserver' || true); do
        namespace=$(namespace_of "$pid")
        if [ "$namespace" = "$machine_namespace" ] || [ "$namespace" = unreadable ]; then
            echo "refusing to run under wine: wineserver (pid $pid) runs outside a private network namespace" >&2
            exit 2
        fi
    done
}

refuse_foreign_wineservers
# Wine would start a Linux program or script as it is, and its exit status would be
# lost on the way: only Windows programs ("MZ") run here.
if [ "$(head -c 2 "$1" 2>/dev/null)" != MZ ]; then
    echo "refusing to run under wine: $1 is not a Windows program" >&2
    exit 2
fi
if [ "${TRELK_IN_PRIVATE_NETWORK:-}" != "1" ]; then
    export TRELK_MACHINE_NETNS=$machine_namespace
    exec "$here/run_in_private_network.sh" "$0" "$@"
fi
# The whole list is read (no grep -q): a grep that left early would end ip by a
# broken pipe, and under pipefail the refusal would not be taken.
if ip -o link show up | grep -v ': lo:' >/dev/null; then
    echo "refusing to run under wine: an interface other than loopback is up" >&2
    exit 2
fi

export WINEDEBUG=${WINEDEBUG:--all}
# No mono or gecko installers when a prefix is made; no windows either.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
# A window under test draws on the X server started for that test, and only there.
[ -z "${TRELK_WINE_DISPLAY:-}" ] || export DISPLAY=$TRELK_WINE_DISPLAY

# The prepared prefix: made once (per wine version), then copied for every run,
# which costs a fraction of the 20 s a new prefix takes.
cache=${TRELK_WINDOWS_DEPS:-$HOME/.cache/trelk-windows-deps}
template=$cache/wineprefix-$(wine --version 2>/dev/null | tr -c 'A-Za-z0-9.\n-' _)
if [ ! -f "$template/.ready" ]; then
    mkdir -p "$cache"
    exec 9>"$cache/wineprefix.lock"
    flock 9
    if [ ! -f "$template/.ready" ]; then
        rm -rf "$template.new"
        WINEPREFIX=$template.new WINEARCH=win64 wineboot --init >/dev/null 2>&1 || true
        WINEPREFIX=$template.new wineserver --wait || true
        [ -f "$template.new/system.reg" ] || { echo "cannot prepare a wine prefix" >&2; exit 2; }
        rm -rf "$template"
        mv "$template.new" "$template"
        touch "$template/.ready"
    fi
    flock -u 9
    exec 9>&-
fi

prefix=$(mktemp -d "${TMPDIR:-/tmp}/trelk-wine.XXXXXX")
cleanup() {
    WINEPREFIX=$prefix wineserver --kill 2>/dev/null || true
    rm -rf "$prefix"
}
trap cleanup EXIT
# The system files are shared as hard links (nothing writes into them); the
# registry files, which the server rewrites, are copies.
cp -al "$template/drive_c" "$template/dosdevices" "$prefix/"
cp "$template"/*.reg "$template/.update-timestamp" "$prefix/"
export WINEPREFIX=$prefix
# The server of this prefix starts here, inside the namespace, before the program.
wineserver -p0
status=0
wine "$@" || status=$?
exit "$status"
