#!/usr/bin/env bash
# Compares the dynamic symbol table of the library with the functions its header declares.
set -euo pipefail
library=$1
header=$2
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
declared=$(grep -oE 'TRELK_CALL (zel[A-Za-z0-9]+)\(' "$header" | sed -E 's/TRELK_CALL (zel[A-Za-z0-9]+)\(/\1/' | sort)
count=$(echo "$exported" | wc -l)
if [ "$exported" != "$declared" ]; then
    echo "exported and declared functions differ:"
    diff <(echo "$declared") <(echo "$exported") || true
    exit 1
fi
# The functions on the default context, a zelx... twin of each on a caller's
# context, and the four without a twin (the two that make and end contexts, the
# default context's handle, the connect by address); how many, the header says (the comparison above).
plain=$(grep -vE '^zelx' <<<"$exported" || true)
twins=$(grep -E '^zelx' <<<"$exported" | grep -vE '^zelxAPI(ContextCreate|ContextDestroy|DefaultContext|ConnectTo)$' || true)
plain_count=$(grep -c . <<<"$plain" || true)
if [ "$plain_count" -eq 0 ]; then
    echo "no exports on the default context found"
    exit 1
fi
if [ "$(sed -E 's/^zelx/zel/' <<<"$twins")" != "$plain" ]; then
    echo "the zelx twins and the exports differ (< exports, > twins):"
    diff <(echo "$plain") <(sed -E 's/^zelx/zel/' <<<"$twins") || true
    exit 1
fi
for function in zelxAPIContextCreate zelxAPIContextDestroy zelxAPIDefaultContext zelxAPIConnectTo; do
    grep -qx "$function" <<<"$exported" || { echo "$function is not exported"; exit 1; }
done
if [ "$count" -ne $(( 2 * plain_count + 4 )) ]; then
    echo "expected $(( 2 * plain_count + 4 )) exports, found $count"
    exit 1
fi
soname=$(readelf -d "$library" | sed -nE 's/.*Library soname: \[(.*)\]/\1/p')
case "$soname" in
    libTRELKMotionControlAPI.so.[0-9]*) ;;
    *) echo "unexpected SONAME '$soname'"; exit 1 ;;
esac
echo "$count exports ($plain_count, their $plain_count context twins, context create and destroy, the default context, connect by address), SONAME $soname"
