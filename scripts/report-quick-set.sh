#!/usr/bin/env bash
# Reports the tests of the quick set (those not labelled slow) that took a second or
# more in the last ctest run of a build: each should be labelled slow where it is
# defined ("// slow:" above it), or made quicker. A report, never a failure: a busy
# machine makes any test slow, and how long one takes here says little about the
# test, so the figures come with the machine's load at the end of the run.
#   scripts/report-quick-set.sh [build-dir]     (default build/ci)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
log=$build/Testing/Temporary/LastTest.log
[ -f "$log" ] || { echo "quick set: no test run in $build to report on"; exit 0; }
# "N/M Testing: name" ... "Test time =   1.23 sec"
times=$(awk '/^[0-9]+\/[0-9]+ Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); name = $0 }
             /^Test time = / { if (name != "") printf "%s\t%s\n", $4, name; name = "" }' "$log")
ran=$(grep -c . <<<"$times" || true)
# Listing the labels writes a log of its own over the run's, read above.
slow=$(cd "$build" && ctest -N -L slow | sed -nE 's/^ *Test +#[0-9]+: (.*)$/\1/p')
over=$(awk -F'\t' 'NR == FNR { slow[$0] = 1; next } $1 >= 1.0 && !($2 in slow)' <(printf '%s\n' "$slow") <(printf '%s\n' "$times") | sort -rn || true)
load=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)
if [ -z "$over" ]; then
    echo "quick set: each of its tests took under a second ($ran tests ran; load average $load, $(nproc) cores)"
else
    echo "quick set: tests not labelled slow that took a second or more ($ran tests ran; load average $load, $(nproc) cores):"
    awk -F'\t' '{ printf "  %6.2f s  %s\n", $1, $2 }' <<<"$over"
fi
