#!/usr/bin/env bash
# ThreadSanitizer stage: the library's two paths driven from two threads. Builds only
# the link and context tests and the two-path benchmark of the tsan preset, then
# runs, inside a private network namespace, the tests in which a command waits for
# its answer on one thread while the data exchange runs on another (and drops the
# link under it: link timeout, session mismatch, firmware refusal), two contexts
# driving two controllers from two threads at once, calls racing a context's
# destroy, the events (their queue and thread, callbacks calling back in, unregistering
# and destroying while they run), the typed error and the library's own exchange
# thread, and one run of the benchmark (a 1 kHz exchange thread beside a thread of
# unanswered moves). The first report of a data race or a lock-order inversion
# fails the stage. The benchmark's times mean nothing under the sanitizer; only its
# threads matter here.
#   scripts/test-tsan.sh
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${TRELK_JOBS:-$(nproc)}
echo "== build (tsan preset: link tests, context tests, two-path benchmark)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target trelk_link_tests trelk_context_tests trelk_context_handle_tests \
    trelk_two_paths_bench trelk_event_tests trelk_event_unit_tests

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
run=(tests/support/run_in_private_network.sh)
echo "== tests (tsan): a command waiting while the exchange runs and drops the link"
"${run[@]}" build/tsan/tests/link/trelk_link_tests \
    --gtest_filter='TwoThreads.*:LinkDroppedWhileACommandWaits.*:LinkStatistics.*'
echo "== tests (tsan): two contexts, two controllers, two threads"
"${run[@]}" build/tsan/tests/link/trelk_context_tests
echo "== tests (tsan): calls on both paths racing a context's destroy"
build/tsan/tests/foundation/trelk_context_handle_tests --gtest_filter='ContextHandles.CallsRacing*'
echo "== tests (tsan): events, their thread and callbacks, the typed error, the library's exchange thread"
build/tsan/tests/events/trelk_event_unit_tests
"${run[@]}" build/tsan/tests/events/trelk_event_tests
echo "== benchmark (tsan): 1 kHz exchange thread beside unanswered moves"
"${run[@]}" build/tsan/bench/link/trelk_two_paths_bench
echo "== tsan: no report"
