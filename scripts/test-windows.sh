#!/usr/bin/env bash
# The Windows stage of the test command: the DLL built with mingw-w64 for 64-bit
# and 32-bit callers, each with its whole test suite under wine (every test in a
# private network namespace with a wineserver of its own), its export table and
# the DLLs it needs checked, and the end-to-end sessions of trelkctl.exe and of a
# caller binding the DLL by name against the Linux trelk-sim. Without wine32 the
# 32-bit build runs its export-table check only. Run after the Linux ci build,
# whose trelk-sim it uses (built here if missing).
#   scripts/test-windows.sh                 both targets, then the release zip
#   scripts/test-windows.sh x86_64|i686|zip  only those (the test command runs the two
#                                           targets side by side, the zip after both)
set -euo pipefail
cd "$(dirname "$0")/.."

stage_start=$SECONDS
scripts/install-deps-windows.sh
echo "(Windows dependencies: $((SECONDS - stage_start)) s)"

jobs=${TRELK_JOBS:-$(nproc)}
[ "$jobs" -le 8 ] || jobs=8
linux_sim=$PWD/build/ci/sim/trelk-sim
if [ ! -x "$linux_sim" ]; then
    cmake --preset ci >/dev/null
    cmake --build --preset ci -j "$jobs" --target trelk-sim
fi

# Wine itself fails now and then in a way no Windows program sees: its launcher
# cannot start the program ("Application could not be started"), or a process finds
# no network adapter for its whole life. So a test that fails under wine runs once
# more in a new prefix; one that fails twice fails the stage. Every test that needed
# the second run is named: a fault of the DLL that shows only sometimes no longer
# fails this stage, but it stands in the log (and the Linux stages run once).
run_suite_under_wine() {
    local preset=$1 log status=0
    log=$(mktemp)
    ctest --preset "$preset" -j "$jobs" --repeat until-pass:2 2>&1 | tee "$log" || status=$?
    local first_failures
    first_failures=$(grep -oE 'Test +#[0-9]+: [^ ]+ \.+\*\*\*(Failed|Timeout|Exception)' "$log" \
        | sed -E 's/^Test +#[0-9]+: ([^ ]+) .*/\1/' | sort -u || true)
    rm -f "$log"
    if [ -n "$first_failures" ]; then
        echo "== $preset: failed on a first run under wine (each was run once more):"
        echo "$first_failures" | sed 's/^/   /'
    fi
    return "$status"
}

wine32_installed() { [ "$(dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null || true)" = "install ok installed" ]; }

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(x86_64 i686 zip)
for target in "${targets[@]}"; do
    case $target in
        x86_64 | i686) ;;
        zip) continue ;;
        *) echo "test-windows.sh: '$target' is not x86_64, i686 or zip" >&2; exit 64 ;;
    esac
    preset=windows-$target
    started=$SECONDS
    echo "== build ($preset preset)"
    cmake --preset "$preset" -DTRELK_LINUX_SIM="$linux_sim" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    built=$SECONDS
    if [ "$target" = i686 ] && ! wine32_installed; then
        echo "== $preset: wine32 is not installed; only the export table is checked"
        ctest --preset "$preset" -R '^trelk_export_table$'
    else
        echo "== tests ($preset preset, under wine)"
        run_suite_under_wine "$preset"
    fi
    echo "($preset: build $((built - started)) s, tests $((SECONDS - built)) s)"
done
# The release zip, unpacked: contents, consumers, a session of its programs.
for target in "${targets[@]}"; do
    if [ "$target" = zip ]; then scripts/test-windows-zip.sh; fi
done
echo "(Windows stage: $((SECONDS - stage_start)) s)"
