#!/usr/bin/env bash
# The Python binding: installed with pip into a scratch virtual environment
# (offline, with Debian's setuptools), then its pytest suite against trelk-sim
# inside a private network namespace.
#   scripts/test-python.sh [build-dir]     (default build/ci, built beforehand)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/ci}")
python=/usr/bin/python3  # Debian's interpreter: its pytest, matplotlib and setuptools
library=$build/libTRELKMotionControlAPI.so.1
for file in "$library" "$build/sim/trelk-sim" "$build/tools/trelkctl"; do
    [ -e "$file" ] || { echo "test-python.sh: $file is missing; build $build first" >&2; exit 1; }
done

environment=$build/python-env
rm -rf "$environment"
# System site packages: pytest and matplotlib come from Debian, not from an index.
"$python" -m venv --system-site-packages "$environment"
echo "== pip install ./python (offline)"
"$environment/bin/python" -m pip install --quiet --no-index --no-build-isolation --no-deps ./python
# The tests must exercise the installed package, not the source tree.
installed=$(cd / && "$environment/bin/python" -c 'import trelk; print(trelk.__file__)')
case $installed in
    "$environment"/*) ;;
    *) echo "test-python.sh: trelk was imported from $installed, not from the environment" >&2; exit 1 ;;
esac

echo "== pytest (python/tests)"
status=0
tests/support/run_in_private_network.sh env \
    TRELK_LIBRARY="$library" TRELK_SIM="$build/sim/trelk-sim" TRELKCTL="$build/tools/trelkctl" \
    "$environment/bin/python" -m pytest -p no:cacheprovider -q -rfE python/tests || status=$?
if [ "$status" = 5 ]; then
    echo "test-python.sh: pytest collected no tests" >&2
    exit 1
fi
exit "$status"
