#!/usr/bin/env bash
# Installs what the Linux cross builds need, for each target triple named (default:
# the three of the presets):
#   s390x-linux-gnu      preset "bigendian", 64-bit IBM Z, big-endian
#   aarch64-linux-gnu    preset "aarch64", 64-bit ARM
#   arm-linux-gnueabihf  preset "armhf", 32-bit ARM with hardware floating point
# On this machine Debian's cross compiler g++-<triple> and qemu-user; then the
# target's own libraries in a tree of their own outside the sources
# ($TRELK_CROSS_DEPS/<triple>/root, default ~/.cache/trelk-cross-deps/<triple>/root,
# where the toolchain files look; kept between runs and between clones):
#   - GoogleTest and GoogleMock, built from the sources Debian's googletest package
#     installs in /usr/src/googletest;
#   - pugixml, built from Debian's source package (Debian has no cross package of
#     it), fetched through the machine's own Debian archive with package lists of
#     our own, so that the machine's apt setup stays as it is;
#   - CLI11 and nlohmann-json (headers only, the same for every architecture),
#     unpacked from Debian's packages.
# Each part is rebuilt only when its Debian version or the cross compiler changed.
#   scripts/install-deps-cross.sh [TRIPLE...]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
[ $# -gt 0 ] && triples=("$@") || triples=(s390x-linux-gnu aarch64-linux-gnu arm-linux-gnueabihf)
cache=${TRELK_CROSS_DEPS:-$HOME/.cache/trelk-cross-deps}
jobs=${TRELK_JOBS:-$(nproc)}
for triple in "${triples[@]}"; do
    [ -f "$source_dir/cmake/toolchains/$triple.cmake" ] ||
        { echo "install-deps-cross.sh: no toolchain file for the target '$triple'" >&2; exit 64; }
done

sudo=()
[ "$(id -u)" = "0" ] || sudo=(sudo)
apt_get() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"; }

# ---- this machine ---------------------------------------------------------------
# Debian names each cross compiler package after its triple.
host_packages=(qemu-user googletest dpkg-dev cmake ninja-build)
for triple in "${triples[@]}"; do host_packages+=("g++-$triple"); done
missing=()
for package in "${host_packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ---- helpers, for the target in $triple, its folder $deps and tree $root ------------
# True when the part was built for this version with this compiler.
up_to_date() { [ "$(cat "$deps/$1.stamp" 2>/dev/null)" = "$2 g++ $compiler" ]; }
mark_done() { echo "$2 g++ $compiler" >"$deps/$1.stamp"; }

cross_build() {
    local name=$1 source=$2
    shift 2
    rm -rf "$deps/$name-build"
    cmake -S "$source" -B "$deps/$name-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/$triple.cmake" -DTRELK_TARGET_ROOT="$root" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX="$root/usr" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF "$@" >"$deps/$name-configure.log" ||
        { cat "$deps/$name-configure.log"; exit 1; }
    cmake --build "$deps/$name-build" -j "$jobs" >"$deps/$name-build.log" || { cat "$deps/$name-build.log"; exit 1; }
    cmake --install "$deps/$name-build" >"$deps/$name-install.log"
}

# The version the machine's archive has for libpugixml-dev, from its source package.
pugixml_source_version() {
    apt-cache show --no-all-versions libpugixml-dev | awk '
        /^Version: / { version = $2 }
        /^Source: .*\(/ { gsub(/[()]/, "", $3); source = $3 }
        END { print source != "" ? source : version }'
}
# Package lists of our own whose deb-src entries mirror the machine's Debian archive entries.
apt_dir=$cache/apt
own_apt=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
         -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User="$(id -un)")
write_source_lists() {
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >>"$apt_dir/sources.list"
    fi
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        # Only stanzas of the Debian archive itself: other archives may serve no sources.
        grep -v '^[[:space:]]*#' "$file" |
            awk -v RS= -v ORS='\n\n' '/debian-archive-keyring/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
                >"$apt_dir/sources.list.d/$(basename "$file")"
    done
    grep -rqsE '^(deb-src|Types: deb-src)' "$apt_dir/sources.list" "$apt_dir/sources.list.d" ||
        { echo "no Debian archive in /etc/apt to fetch source packages from" >&2; exit 1; }
}
# Debian's pugixml sources of that version, unpacked once for every target.
pugixml_source() {
    local version=$1 unpacked=$cache/pugixml-source/$1
    if [ ! -f "$unpacked.done" ]; then
        write_source_lists
        apt-get "${own_apt[@]}" update -qq
        rm -rf "$unpacked"
        mkdir -p "$unpacked"
        (cd "$unpacked" && apt-get "${own_apt[@]}" source -qq "pugixml=$version" >/dev/null)
        touch "$unpacked.done"
    fi
    find "$unpacked" -mindepth 1 -maxdepth 1 -type d -name 'pugixml-*' -print -quit
}

# ---- each target ------------------------------------------------------------------
for triple in "${triples[@]}"; do
    deps=$cache/$triple
    root=$deps/root
    mkdir -p "$root"
    compiler=$("$triple-g++" -dumpfullversion)

    googletest_version=$(dpkg-query -W -f='${Version}' googletest)
    if ! up_to_date googletest "$googletest_version"; then
        echo "Building GoogleTest $googletest_version for $triple"
        cross_build googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
        mark_done googletest "$googletest_version"
    fi

    pugixml_version=$(pugixml_source_version)
    if ! up_to_date pugixml "$pugixml_version"; then
        echo "Building pugixml $pugixml_version for $triple from Debian's source package"
        source=$(pugixml_source "$pugixml_version")
        [ -n "$source" ] || { echo "apt-get source pugixml=$pugixml_version unpacked nothing" >&2; exit 1; }
        cross_build pugixml "$source" -DPUGIXML_BUILD_TESTS=OFF
        mark_done pugixml "$pugixml_version"
    fi

    # Headers only, the same for every architecture.
    for package in libcli11-dev nlohmann-json3-dev; do
        version=$(apt-cache show --no-all-versions "$package" | sed -n 's/^Version: //p')
        up_to_date "$package" "$version" && continue
        echo "Unpacking $package $version for $triple"
        rm -rf "$deps/$package-package"
        mkdir -p "$deps/$package-package"
        (cd "$deps/$package-package" && apt-get -o APT::Sandbox::User="$(id -un)" download -qq "$package=$version")
        dpkg-deb -x "$deps/$package-package/"*.deb "$root"
        mark_done "$package" "$version"
    done
    echo "$triple libraries in $root"
done
