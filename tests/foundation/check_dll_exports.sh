#!/usr/bin/env bash
# Compares the export table of the DLL with the functions its header declares,
# checks the name the DLL gives itself, and that it needs only DLLs that are part
# of Windows (the C and C++ run-time are linked into it). The import library that
# callers link must offer the same functions: on 32-bit it is made from the .def
# file, and a function missing there is still exported by the DLL but cannot be linked.
# A 32-bit DLL also exports each function by its decorated name ("zelCmdArm@4"), the
# name an import library made from the .def file without dlltool's -k imports: those
# must be exactly the .def's names.
#   check_dll_exports.sh OBJDUMP NM DLL IMPORT_LIBRARY HEADER [DEF]
set -euo pipefail
objdump=$1
nm=$2
library=$3
import_library=$4
header=$5
definition=${6:-}
dump=$("$objdump" -p "$library")
# "[Ordinal/Name Pointer] Table" rows: "	[   0] zelAPIConnect"
table=$(sed -nE '/\[Ordinal\/Name Pointer\] Table/,/^$/ s/^\s*\[\s*[0-9]+\] (.+)$/\1/p' <<<"$dump" | sort)
exported=$(grep -v '@' <<<"$table" || true)
decorated=$(grep '@' <<<"$table" || true)
declared=$(grep -oE 'TRELK_CALL (zel[A-Za-z0-9]+)\(' "$header" | sed -E 's/TRELK_CALL (zel[A-Za-z0-9]+)\(/\1/' | sort)
status=0
if [ -n "$definition" ]; then
    # The first word of each line after EXPORTS: "zelCmdArm@4".
    listed=$(sed -e '1,/^EXPORTS/d' -e 's/;.*//' "$definition" | awk 'NF {print $1}' | sort)
    if [ "$decorated" != "$listed" ]; then
        echo "decorated exports and the .def differ (< the .def, > exported):"
        diff <(echo "$listed") <(echo "$decorated") || true
        status=1
    fi
elif [ -n "$decorated" ]; then
    echo "decorated exports where none belong: $(echo $decorated)"
    status=1
fi
if [ "$exported" != "$declared" ]; then
    echo "exported and declared functions differ (< declared, > exported):"
    diff <(echo "$declared") <(echo "$exported") || true
    status=1
fi
# "I __imp_zelAPIConnect" (64-bit), "I __imp__zelAPIConnect@12" (32-bit __stdcall)
linkable=$("$nm" "$import_library" | sed -nE 's/^[0-9a-f]+ I __imp__?(zel[A-Za-z0-9]+)(@[0-9]+)?$/\1/p' | sort -u)
if [ "$linkable" != "$declared" ]; then
    echo "the import library and the header differ (< declared, > in the import library):"
    diff <(echo "$declared") <(echo "$linkable") || true
    status=1
fi
# How many there are is the Linux check's to hold; here the header is the list, so
# a new function needs only its line in the 32-bit .def file. A header read as
# empty must not pass as equal to an empty table.
count=$(grep -c . <<<"$exported" || true)
[ -n "$declared" ] || { echo "no functions found declared in $header"; status=1; }
name=$(sed -nE 's/^Name\s+[0-9a-f]+\s+(.+)$/\1/p' <<<"$dump" | head -n 1)
[ "$name" = "TRELKMotionControlAPI.dll" ] || { echo "the DLL calls itself '$name'"; status=1; }
imports=$(sed -nE 's/^\s*DLL Name: (.+)$/\1/p' <<<"$dump" | sort -fu)
for dll in $imports; do
    case "${dll,,}" in
        kernel32.dll | user32.dll | advapi32.dll | ws2_32.dll | iphlpapi.dll | bcrypt.dll | winmm.dll | msvcrt.dll) ;;
        *) echo "needs $dll, which is not part of Windows"; status=1 ;;
    esac
done
summary="$count exports"
[ -z "$decorated" ] || summary="$summary (and $(grep -c . <<<"$decorated") decorated names)"
[ "$status" -eq 0 ] && echo "$summary, as many in the import library, named $name, needs only: $(echo $imports)"
exit "$status"
