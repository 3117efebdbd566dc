#!/usr/bin/env bash
# The Debian packages: made with CPack from the build, installed with dpkg into a
# scratch root (nothing of this system changes), checked, then the C consumer
# built against the installed tree alone and the installed trelkctl run.
#   scripts/test-packages.sh [build-dir]     (default build/ci, built beforehand)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/ci}")
work=$build/package-test
root=$work/root
fail() { echo "test-packages.sh: FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
echo "== cpack (DEB)"
(cd "$build" && cpack -G DEB -B "$work/packages" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
runtime=$(ls "$work"/packages/libtrelkmotioncontrolapi1_*.deb)
development=$(ls "$work"/packages/libtrelkmotioncontrolapi-dev_*.deb)

depends=$(dpkg-deb -f "$runtime" Depends)
case $depends in *libpugixml1v5*) ;; *) fail "runtime package depends on '$depends', not on pugixml" ;; esac
[ "$(dpkg-deb -f "$development" Depends)" = "libtrelkmotioncontrolapi1 (= 1.1.0)" ] ||
    fail "development package depends on '$(dpkg-deb -f "$development" Depends)'"

echo "== dpkg --root (scratch root)"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/etc"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The packages' scripts run outside the root; their ldconfig is pointed at the root's cache.
mkdir -p "$work/tools"
cat >"$work/tools/ldconfig" <<'STUB'
#!/bin/sh
[ -n "$DPKG_ROOT" ] || { echo "ldconfig stub: no DPKG_ROOT" >&2; exit 1; }
echo "ldconfig $*" >>"$DPKG_ROOT/ldconfig.log"
exec /sbin/ldconfig -r "$DPKG_ROOT"
STUB
chmod +x "$work/tools/ldconfig"
# Dependencies such as libc6 are this system's, not installed in the scratch root.
PATH=$work/tools:$PATH dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null \
    -i "$runtime" "$development" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
for package in libtrelkmotioncontrolapi1 libtrelkmotioncontrolapi-dev; do
    [ "$(dpkg --root="$root" -s "$package" | sed -n 's/^Status: //p')" = "install ok installed" ] ||
        fail "$package is not installed"
done
grep -q . "$root/ldconfig.log" || fail "the runtime package's postinst did not run ldconfig"
[ -f "$root/etc/ld.so.cache" ] || fail "ldconfig made no loader cache in the root"

for file in usr/lib/libTRELKMotionControlAPI.so.1 usr/bin/trelkctl usr/bin/trelk-sim \
    usr/share/TRELKMotionControlAPI/trelkConfig.xml usr/share/man/man1/trelkctl.1 usr/share/man/man1/trelk-sim.1 \
    usr/include/TRELKMotionControlAPI.h usr/lib/cmake/TRELKMotionControlAPI/TRELKMotionControlAPIConfig.cmake \
    usr/lib/pkgconfig/TRELKMotionControlAPI.pc usr/lib/libTRELKMotionControlAPI.so; do
    [ -e "$root/$file" ] || fail "$file is not installed"
done
# The runtime package alone carries no development files.
dpkg-deb -c "$runtime" | grep -q -e '\.h$' -e '\.pc$' -e 'cmake/' -e 'libTRELKMotionControlAPI.so$' &&
    fail "runtime package carries development files"

echo "== installed programs"
version=$("$root/usr/bin/trelkctl" --version) || fail "installed trelkctl does not run"
[ "$version" = "trelkctl 1.1.0, TRELKMotionControlAPI 1.01" ] || fail "installed trelkctl printed '$version'"
loaded=$(ldd "$root/usr/bin/trelkctl" | awk '/libTRELKMotionControlAPI/ { print $3 }')
[ "$(realpath "$loaded")" = "$(realpath "$root/usr/lib/libTRELKMotionControlAPI.so.1")" ] ||
    fail "installed trelkctl loads '$loaded', not the installed library"
MANWIDTH=80 man -l "$root/usr/share/man/man1/trelkctl.1" 2>&1 | grep -q "trelkctl - drive a TRELK motion controller" ||
    fail "trelkctl.1 does not render"

echo "== C consumer against the installed tree"
mkdir -p "$work/consumer"
tests/install/build_consumer.sh "$root/usr" "$work/consumer" "${CC:-gcc}" tests/install/consumer

echo "== dpkg --purge"
PATH=$work/tools:$PATH dpkg --root="$root" --force-script-chrootless --force-depends --log=/dev/null \
    --purge libtrelkmotioncontrolapi-dev libtrelkmotioncontrolapi1 >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log"; fail "dpkg --purge"; }
left=$(find "$root/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "files left after the purge: $left"
echo "packages: $(basename "$runtime") $(basename "$development") install, build a consumer and purge"
