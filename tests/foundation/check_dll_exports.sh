#!/usr/bin/env bash
# Compares the export table of the DLL with the functions its header declares,
# checks the name the DLL gives itself, and that it needs only DLLs that are part
# of Windows (the C and C++ run-time are linked into it).
#   check_dll_exports.sh OBJDUMP DLL HEADER
set -euo pipefail
objdump=$1
library=$2
header=$3
dump=$("$objdump" -p "$library")
# "[Ordinal/Name Pointer] Table" rows: "	[   0] zelAPIConnect"
exported=$(sed -nE '/\[Ordinal\/Name Pointer\] Table/,/^$/ s/^\s*\[\s*[0-9]+\] (.+)$/\1/p' <<<"$dump" | sort)
declared=$(grep -oE 'TRELK_CALL (zel[A-Za-z]+)\(' "$header" | sed -E 's/TRELK_CALL (zel[A-Za-z]+)\(/\1/' | sort)
status=0
if [ "$exported" != "$declared" ]; then
    echo "exported and declared functions differ (< declared, > exported):"
    diff <(echo "$declared") <(echo "$exported") || true
    status=1
fi
count=$(grep -c . <<<"$exported" || true)
[ "$count" -eq 33 ] || { echo "expected 33 exports, found $count"; status=1; }
name=$(sed -nE 's/^Name\s+[0-9a-f]+\s+(.+)$/\1/p' <<<"$dump" | head -n 1)
[ "$name" = "TRELKMotionControlAPI.dll" ] || { echo "the DLL calls itself '$name'"; status=1; }
imports=$(sed -nE 's/^\s*DLL Name: (.+)$/\1/p' <<<"$dump" | sort -fu)
for dll in $imports; do
    case "${dll,,}" in
        kernel32.dll | user32.dll | advapi32.dll | ws2_32.dll | iphlpapi.dll | bcrypt.dll | winmm.dll | msvcrt.dll) ;;
        *) echo "needs $dll, which is not part of Windows"; status=1 ;;
    esac
done
[ "$status" -eq 0 ] && echo "$count exports, named $name, needs only: $(echo $imports)"
exit "$status"
