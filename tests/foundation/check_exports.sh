#!/usr/bin/env bash
# Compares the dynamic symbol table of the library with the functions its header declares.
set -euo pipefail
library=$1
header=$2
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
declared=$(grep -oE 'TRELK_CALL (zel[A-Za-z]+)\(' "$header" | sed -E 's/TRELK_CALL (zel[A-Za-z]+)\(/\1/' | sort)
count=$(echo "$exported" | wc -l)
if [ "$exported" != "$declared" ]; then
    echo "exported and declared functions differ:"
    diff <(echo "$declared") <(echo "$exported") || true
    exit 1
fi
if [ "$count" -ne 34 ]; then
    echo "expected 34 exports, found $count"
    exit 1
fi
soname=$(readelf -d "$library" | sed -nE 's/.*Library soname: \[(.*)\]/\1/p')
case "$soname" in
    libTRELKMotionControlAPI.so.[0-9]*) ;;
    *) echo "unexpected SONAME '$soname'"; exit 1 ;;
esac
echo "34 exports, SONAME $soname"
