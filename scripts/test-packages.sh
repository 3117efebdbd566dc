#!/usr/bin/env bash
# The Debian packages: made with CPack from the build, checked against Debian's
# policy (each package's contents, its dependencies against the libraries its files
# need, then lintian, whose errors fail the check), installed with dpkg into a
# scratch root (nothing of this system changes), the installed programs and the
# Python binding run, the C consumer built against the installed tree alone, and
# purged. A cross build's packages are for its target's architecture; its programs
# run through the target's emulator.
#   scripts/test-packages.sh [build-dir]     (default build/ci, built beforehand)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/ci}")
work=$build/package-test
root=$work/root
fail() { echo "test-packages.sh: FAILED: $*" >&2; exit 1; }
[ -f "$build/debian/build.env" ] || fail "$build/debian/build.env is missing: configure $build first"
libdir='' c_compiler='' emulator=''
# shellcheck source=/dev/null
. "$build/debian/build.env"
read -ra emulator <<<"$emulator"
version=1.1.0
debian_version=$version-1

rm -rf "$work"
mkdir -p "$work"
echo "== cpack (DEB)"
(cd "$build" && cpack -G DEB -B "$work/packages" >"$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }

# Debian's name of the architecture the library was built for, from its ELF header.
library_file=$build/libTRELKMotionControlAPI.so.$version
machine=$(readelf -h "$library_file" | sed -n 's/^ *Machine: *//p')
case $machine in
    *X86-64*) architecture=amd64 ;;
    AArch64) architecture=arm64 ;;
    ARM) readelf -h "$library_file" | grep -q 'hard-float' && architecture=armhf || architecture=armel ;;
    *S/390*) architecture=s390x ;;
    *) fail "no Debian architecture known for the machine '$machine'" ;;
esac
package_file() { # NAME ARCHITECTURE
    local file=$work/packages/${1}_${debian_version}_$2.deb
    [ -f "$file" ] || fail "no package $(basename "$file") (made: $(cd "$work/packages" && echo *.deb))"
    echo "$file"
}
runtime=$(package_file libtrelkmotioncontrolapi1 "$architecture")
tools=$(package_file trelk-tools "$architecture")
development=$(package_file libtrelkmotioncontrolapi-dev "$architecture")
python=$(package_file python3-trelk all)
packages=("$runtime" "$tools" "$development" "$python")

echo "== architecture ($architecture) and contents"
for package in "$runtime" "$tools" "$development"; do
    field=$(dpkg-deb -I "$package" | sed -n 's/^ Architecture: //p')
    [ "$field" = "$architecture" ] || fail "$(basename "$package"): Architecture '$field', expected $architecture"
done
[ "$(dpkg-deb -f "$python" Architecture)" = all ] || fail "python3-trelk is not for every architecture"
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./|/|'; }
expect_in() { # PACKAGE PATH...
    local package=$1 listing
    shift
    listing=$(contents "$package")
    for path in "$@"; do
        grep -qxF "$path" <<<"$listing" || fail "$(basename "$package") does not hold $path"
    done
}
expect_in "$runtime" "/usr/$libdir/libTRELKMotionControlAPI.so.1" "/usr/$libdir/libTRELKMotionControlAPI.so.$version"
expect_in "$tools" /usr/bin/trelkctl /usr/bin/trelk-sim /usr/share/man/man1/trelkctl.1.gz /usr/share/man/man1/trelk-sim.1.gz \
    /usr/share/TRELKMotionControlAPI/trelkConfig.xml "/usr/$libdir/wireshark/plugins/trelk.lua"
expect_in "$development" /usr/include/TRELKMotionControlAPI.h "/usr/$libdir/libTRELKMotionControlAPI.so" \
    "/usr/$libdir/pkgconfig/TRELKMotionControlAPI.pc" "/usr/$libdir/cmake/TRELKMotionControlAPI/TRELKMotionControlAPIConfig.cmake"
expect_in "$python" /usr/lib/python3/dist-packages/trelk/__init__.py /usr/lib/python3/dist-packages/trelk/controller.py
for package in "${packages[@]}"; do
    name=$(dpkg-deb -f "$package" Package)
    expect_in "$package" "/usr/share/doc/$name/copyright" "/usr/share/doc/$name/changelog.Debian.gz"
done
# The package named after the SONAME holds the library alone; nothing is in two packages.
contents "$runtime" | grep -v -e '/$' -e "^/usr/$libdir/libTRELKMotionControlAPI\.so\.1" -e '^/usr/share/doc/' &&
    fail "libtrelkmotioncontrolapi1 holds more than the library"
duplicates=$(for package in "${packages[@]}"; do contents "$package" | grep -v '/$'; done | sort | uniq -d)
[ -z "$duplicates" ] || fail "files in more than one package: $duplicates"
# Where Wireshark looks for Lua plugins of every user (its own folder list, for this
# machine's architecture; a cross build's packages use their target's folder).
lua_folder=$(tshark -G folders 2>/dev/null | sed -n 's/^Global Lua Plugins:[[:space:]]*//p')
[ -n "$lua_folder" ] || fail "tshark names no folder of global Lua plugins"
host_libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)
[ "${lua_folder/\/usr\/$host_libdir\//\/usr\/$libdir\/}" = "/usr/$libdir/wireshark/plugins" ] ||
    fail "the dissector goes to /usr/$libdir/wireshark/plugins, Wireshark loads Lua plugins from $lua_folder"

echo "== dependencies"
depends_of() { dpkg-deb -f "$1" Depends; }
# The Debian package of this machine's copy of a library (by the path dpkg knows:
# /lib and /usr/lib are one folder on a merged system, dpkg knows one of them).
debian_package_of() {
    local copy path
    copy=$(/sbin/ldconfig -p | awk -v name="$1" '$1 == name && /x86-64/ { print $NF; exit }')
    [ -n "$copy" ] || fail "$1: no copy on this machine to find its Debian package"
    for path in "$copy" "${copy#/usr}" "/usr${copy#/usr}" "$(realpath "$copy")"; do
        dpkg -S "$path" 2>/dev/null | sed -n '1s/:.*//p' | grep . && return 0
    done
    fail "$1 ($copy) belongs to no Debian package"
}
[ "$(dpkg-deb -f "$development" Depends)" = "libtrelkmotioncontrolapi1 (= $debian_version)" ] ||
    fail "development package depends on '$(depends_of "$development")'"
case $(depends_of "$python") in *python3*libtrelkmotioncontrolapi1*) ;; *) fail "python3-trelk depends on '$(depends_of "$python")'" ;; esac
# Every library a program or the library needs comes from a package it depends on:
# the Debian package of this machine's copy of that library (the same package name
# on every architecture), or the library package itself.
for package in "$runtime" "$tools"; do
    unpacked=$work/unpacked/$(dpkg-deb -f "$package" Package)
    mkdir -p "$unpacked"
    dpkg-deb -x "$package" "$unpacked"
    depends=$(depends_of "$package")
    while read -r needed; do
        case $needed in
            libTRELKMotionControlAPI.so.1) provider=libtrelkmotioncontrolapi1 ;;
            ld-linux* | ld64.so.*) provider=libc6 ;; # the target's loader
            *) provider=$(debian_package_of "$needed") ;;
        esac
        sed -E 's/ *\([^)]*\)//g; s/ *[,|] */\n/g' <<<"$depends" | grep -qxF "$provider" ||
            fail "$(basename "$package") needs $needed ($provider) but depends on '$depends'"
    done < <(find "$unpacked" -type f \( -path '*/bin/*' -o -name '*.so*' \) -exec readelf -d {} + |
        sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u)
done
# No search path in the programs (the library lies where the loader looks).
for program in "$work/unpacked/trelk-tools/usr/bin/"*; do
    ! readelf -d "$program" | grep -E '\((RUNPATH|RPATH)\)' >/dev/null || fail "$(basename "$program") carries a search path"
done

echo "== lintian"
# Errors fail the check; the warnings left are printed (README, Installing, says why each stays).
lintian_status=0
lintian --fail-on error --tag-display-limit 0 "${packages[@]}" >"$work/lintian.log" 2>&1 || lintian_status=$?
cat "$work/lintian.log"
[ "$lintian_status" = 0 ] || fail "lintian found errors (exit $lintian_status)"

# Debian's way to renew the loader's cache for a library.
dpkg-deb --ctrl-tarfile "$runtime" | tar -xOf - ./triggers 2>/dev/null | grep -qx 'activate-noawait ldconfig' ||
    fail "the runtime package has no ldconfig trigger"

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
# Dependencies such as libc6 are this system's, not installed in the scratch root; a
# cross build's packages are for another architecture than this system's.
dpkg=(dpkg --root="$root" --force-script-chrootless --force-depends --force-architecture --log=/dev/null)
PATH=$work/tools:$PATH "${dpkg[@]}" -i "${packages[@]}" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
names=(libtrelkmotioncontrolapi1 trelk-tools libtrelkmotioncontrolapi-dev python3-trelk)
for package in "${names[@]}"; do
    [ "$(dpkg --root="$root" -s "$package" | sed -n 's/^Status: //p')" = "install ok installed" ] ||
        fail "$package is not installed"
done
grep -q . "$root/ldconfig.log" || fail "the runtime package's postinst did not run ldconfig"
[ -f "$root/etc/ld.so.cache" ] || fail "ldconfig made no loader cache in the root"

echo "== installed programs"
installed_lib=$root/usr/$libdir
if [ ${#emulator[@]} -eq 0 ]; then
    run_installed() { "$@"; }
    export LD_LIBRARY_PATH=$installed_lib
    loaded=$(ldd "$root/usr/bin/trelkctl" | awk '/libTRELKMotionControlAPI/ { print $3 }')
    [ "$(realpath "$loaded")" = "$(realpath "$installed_lib/libTRELKMotionControlAPI.so.1")" ] ||
        fail "installed trelkctl loads '$loaded', not the installed library"
else
    run_installed() { "${emulator[@]}" -E LD_LIBRARY_PATH="$installed_lib" "$@"; }
fi
printed=$(run_installed "$root/usr/bin/trelkctl" --version) || fail "installed trelkctl does not run"
[ "$printed" = "trelkctl $version, TRELKMotionControlAPI 1.01" ] || fail "installed trelkctl printed '$printed'"
MANWIDTH=80 man -l "$root/usr/share/man/man1/trelkctl.1.gz" 2>&1 | grep "trelkctl - drive a TRELK motion controller" >/dev/null ||
    fail "trelkctl.1.gz does not render"
# Wireshark loads every Lua file of a plugin folder: the installed folder stands in
# for a user's own (tshark's folder of every user is this machine's /usr).
mkdir -p "$work/home/.local/lib/wireshark"
ln -s "$root/usr/$libdir/wireshark/plugins" "$work/home/.local/lib/wireshark/plugins"
HOME=$work/home tshark -G protocols 2>/dev/null | grep -P '^TRELK Motion Controller Protocol\tTRELK\ttrelk$' >/dev/null ||
    fail "tshark does not load the dissector from the installed plugin folder"
if [ ${#emulator[@]} -eq 0 ]; then
    # The binding as Debian's python3 finds it, loading the library by its SONAME.
    printed=$(cd / && PYTHONPATH=$root/usr/lib/python3/dist-packages python3 -c \
        'import trelk; print(trelk.__file__, trelk.Api().version())') || fail "the installed binding does not load"
    [ "$printed" = "$root/usr/lib/python3/dist-packages/trelk/__init__.py 1.01" ] ||
        fail "the installed binding printed '$printed'"
fi

echo "== C consumer against the installed tree"
mkdir -p "$work/consumer"
tests/install/build_consumer.sh "$root/usr" "$work/consumer" "${CC:-$c_compiler}" tests/install/consumer "" \
    "${emulator[*]:+${emulator[*]} -E LD_LIBRARY_PATH=$installed_lib}"

echo "== dpkg --purge"
PATH=$work/tools:$PATH "${dpkg[@]}" --purge "${names[@]}" >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log"; fail "dpkg --purge"; }
left=$(find "$root/usr" -type f 2>/dev/null || true)
[ -z "$left" ] || fail "files left after the purge: $left"
echo "packages ($architecture): $(cd "$work/packages" && echo *.deb) checked, installed, used and purged"
