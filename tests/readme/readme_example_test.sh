#!/usr/bin/env bash
# The README's C example as a user follows it: the build installed into a fresh
# prefix, the example cut out of README.md and compiled against the installed tree
# with pkg-config (-std=c11 and -std=c99, warnings as errors), the example
# configuration copied beside it, and run against the installed trelk-sim: once to
# its end, once with the simulator killed mid-move, when it must fail within the
# link timeout instead of waiting forever. Also: the installed trelkctl finds the
# installed example configuration when none is given. Runs inside a private network
# namespace (tests/support/run_in_private_network.sh). In a cross build the
# programs, the example's among them, start through the target's emulator.
# Usage: readme_example_test.sh BUILD_DIR WORK_DIR C_COMPILER README [EXTRA_C_FLAGS [EMULATOR]]
set -uo pipefail
build_dir=$1 work=$2 cc=$3 readme=$4 extra_flags=${5:-}
read -ra emulator <<<"${6:-}"

rm -rf "$work"
mkdir -p "$work/run" "$work/elsewhere"
prefix=$work/prefix
pids=()
cleanup() { for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=../support/wait_helpers.sh
. "$(dirname "$0")/../support/wait_helpers.sh"
start_simulator() {
    "${emulator[@]}" "$prefix/bin/trelk-sim" --no-input --verbose >"$1" 2>&1 &
    simulator=$!
    pids+=("$simulator")
    wait_for "$1" "trelk-sim: serving" || fail "trelk-sim did not start: $(cat "$1")"
}

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
libdir=$(dirname "$(find "$prefix" -name TRELKMotionControlAPI.pc -print -quit)")/..
libdir=$(cd "$libdir" && pwd)
export PKG_CONFIG_PATH=$libdir/pkgconfig LD_LIBRARY_PATH=$libdir

# The first C block of the README is the example.
awk '/^```c$/ { inside = 1; next } /^```$/ && inside { exit } inside' "$readme" >"$work/run/app.c"
grep -q "int main" "$work/run/app.c" || { echo "FAIL: no C example in $readme"; exit 1; }
for standard in c11 c99; do
    # shellcheck disable=SC2046,SC2086  # pkg-config's flags are words
    "$cc" -std=$standard -Wall -Wextra -Werror $extra_flags "$work/run/app.c" -o "$work/run/app-$standard" \
        $(pkg-config --cflags --libs TRELKMotionControlAPI) || fail "the example does not compile with -std=$standard"
done
app=$work/run/app-c11
[ -x "$app" ] || exit 1
cp "$prefix/share/TRELKMotionControlAPI/trelkConfig.xml" "$work/run/"

# To its end.
start_simulator "$work/sim1.out"
(cd "$work/run" && "${emulator[@]}" "$app" >"$work/app1.out" 2>"$work/app1.err")
status=$?
[ "$status" = 0 ] || fail "the example exited $status: $(cat "$work/app1.err")"
grep -qx "X at 25.000" "$work/app1.out" || fail "the example did not report X at 25: $(cat "$work/app1.out")"
kill -INT "$simulator"
wait_exit "$simulator" 100 >/dev/null

# The controller gone mid-move: the link timeout (2 s) ends the wait with a failure.
start_simulator "$work/sim2.out"
(cd "$work/run" && exec "${emulator[@]}" "$app" >"$work/app2.out" 2>"$work/app2.err") &
example=$!
pids+=("$example")
wait_for "$work/sim2.out" "move X" || fail "the example sent no move: $(cat "$work/app2.err")"
kill -KILL "$simulator"
wait_exit "$example" 35  # the link timeout and a little
status=$?
if [ "$status" = 124 ]; then
    fail "the example still runs 3.5 s after the controller went away"
elif [ "$status" = 0 ]; then
    fail "the example exited 0 without its controller"
fi
grep -qF "zelCmdDataExchange failed with result 1" "$work/app2.err" ||
    fail "no failure message naming RESULT_OFFLINE: $(cat "$work/app2.err")"
grep -qF "ERROR: Connection has timed out." "$work/app2.err" || fail "the timeout notification was not printed"

# The installed trelkctl, run where there is no configuration, never takes the
# installed example on its own: it stops, names it and sends nothing.
(cd "$work/elsewhere" && "${emulator[@]}" "$prefix/bin/trelkctl" status >"$work/ctl.out" 2>"$work/ctl.err")
status=$?
[ "$status" != 0 ] || fail "installed trelkctl without a configuration exited 0"
grep -qF "no configuration: there is no trelkConfig.xml in the current directory" "$work/ctl.err" ||
    fail "installed trelkctl did not say it has no configuration: $(cat "$work/ctl.err")"
grep -qF -- "--config $prefix/share/TRELKMotionControlAPI/trelkConfig.xml" "$work/ctl.err" ||
    fail "installed trelkctl did not name the installed example: $(cat "$work/ctl.err")"
grep -qF "XML Configuration Loaded" "$work/ctl.out" && fail "installed trelkctl loaded a configuration"
# Named, the example drives the simulator.
start_simulator "$work/sim3.out"
(cd "$work/elsewhere" && "${emulator[@]}" "$prefix/bin/trelkctl" --config "$prefix/share/TRELKMotionControlAPI/trelkConfig.xml" \
    status >"$work/ctl.out" 2>"$work/ctl.err")
status=$?
[ "$status" = 0 ] || fail "installed trelkctl exited $status: $(cat "$work/ctl.err")"
grep -qF "XML Configuration Loaded ($prefix/share/TRELKMotionControlAPI/trelkConfig.xml)" "$work/ctl.out" ||
    fail "installed trelkctl did not load the installed example configuration: $(head -3 "$work/ctl.out")"
kill -INT "$simulator"
wait_exit "$simulator" 100 >/dev/null

[ "$failures" = 0 ] && echo "README example: all checks passed"
exit "$failures"
