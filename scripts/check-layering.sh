#!/usr/bin/env bash
# Checks that the library's folders include each other only downwards:
#   api -> orchestration -> commands, status, config -> link -> base -> platform
# (commands, status and config are siblings and do not include each other; the public
# header include/ may be included from anywhere). Prints the folder include graph
# with edge counts, and fails on an edge against that order or on a cycle.
# Operating system headers are included only by the per-OS implementations in
# platform/posix/ and platform/win32/: every other folder of the library, and the
# platform headers they include, name no header with a ".h" (the standard C++
# headers have none; the public C header is exempt). The default context (the one
# global) is named only by the export shims in api/.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=(api orchestration commands status config link base platform)
declare -A rank=([api]=5 [orchestration]=4 [commands]=3 [status]=3 [config]=3 [link]=2 [base]=1 [platform]=0)

declare -A edges=()
for from in "${folders[@]}"; do
    [ -d "$from" ] || continue
    while IFS= read -r to; do
        [ "$to" = "$from" ] && continue
        [ -n "${rank[$to]+set}" ] || continue
        edges["$from $to"]=$(( ${edges["$from $to"]:-0} + 1 ))
    done < <(grep -rhoE '^#include "[a-z_]+/' "$from" --include='*.h' --include='*.cpp' |
             sed -E 's/^#include "([a-z_]+)\/$/\1/')
done

failed=0
report() {
    echo "folder include edges (from -> to: #include lines):"
    for edge in "${!edges[@]}"; do echo "  ${edge/ / -> }: ${edges[$edge]}"; done | sort
}

for edge in "${!edges[@]}"; do
    read -r from to <<<"$edge"
    if [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
        echo "layering: $from includes $to (${edges[$edge]} lines), against the order api > orchestration > commands, status, config > link > base > platform"
        failed=1
    fi
done

# Cycle search over the folder graph (depth first, white/grey/black).
declare -A colour=()
visit() {
    local node=$1
    colour[$node]=grey
    local edge from to
    for edge in "${!edges[@]}"; do
        read -r from to <<<"$edge"
        [ "$from" = "$node" ] || continue
        if [ "${colour[$to]:-white}" = grey ]; then
            echo "layering: include cycle through $from -> $to"
            failed=1
        elif [ "${colour[$to]:-white}" = white ]; then
            visit "$to"
        fi
    done
    colour[$node]=black
}
for folder in "${folders[@]}"; do
    [ "${colour[$folder]:-white}" = white ] && visit "$folder"
done

while IFS= read -r line; do
    echo "layering: OS header outside platform/posix and platform/win32: $line"
    failed=1
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*\.h>' "${folders[@]}" \
             --include='*.h' --include='*.cpp' --exclude-dir=posix --exclude-dir=win32 || true)

# The default context is reached by the export shims only (api/exports*.cpp and the
# shim headers api/export_shim.h, api/export_guard.h, api/context_export.h; it is
# made in base/library.cpp): below them every operation takes the state, the
# notifier and the hand-off it works with. The default context's conveniences for
# tests (State(), Notifications(), a post without a notifier) live in tests/support/.
export_shims='^api/(exports[a-z_]*\.cpp|export_shim\.h|export_guard\.h|context_export\.h):|^base/library\.(h|cpp):'
while IFS= read -r line; do
    echo "layering: the default context reached outside the export shims: $line"
    failed=1
done < <(grep -rnE '\bTheLibrary\b' "${folders[@]}" --include='*.h' --include='*.cpp' | grep -vE "$export_shims" || true)
while IFS= read -r line; do
    echo "layering: a test convenience of the default context in the library (tests/support/ holds them): $line"
    failed=1
done < <(grep -rnE '\b(State|Notifications)\(\)|\bPostNotification\("' "${folders[@]}" --include='*.h' --include='*.cpp' || true)

# The hand-off has one name wherever an operation takes it.
while IFS= read -r line; do
    echo "layering: the hand-off parameter is named handOff: $line"
    failed=1
done < <(grep -rnE 'ExchangeHandOff&[[:space:]]+[A-Za-z_]+' "${folders[@]}" --include='*.h' --include='*.cpp' |
             grep -vE 'ExchangeHandOff&[[:space:]]+(handOff|operator)\b' || true)

total=0
for edge in "${!edges[@]}"; do total=$(( total + edges[$edge] )); done
if [ "$failed" -ne 0 ]; then
    report
    echo "layering: FAILED"
    exit 1
fi
echo "layering: ${#edges[@]} folder edges, $total #include lines, all downwards, no cycle; OS headers only in platform/posix and platform/win32; the default context only in the export shims"
[ "${1:-}" = "--graph" ] && report
exit 0
