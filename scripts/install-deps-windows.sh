#!/usr/bin/env bash
# Installs what the Windows builds need, from Debian only: the mingw-w64 cross
# compilers and wine (32-bit wine through the i386 multiarch when it can be had),
# then builds GoogleTest and pugixml with mingw for both targets into a folder
# outside the tree ($TRELK_WINDOWS_DEPS, default ~/.cache/trelk-windows-deps).
# GoogleTest comes from the sources Debian's googletest package installs under
# /usr/src, pugixml from Debian's source package; CLI11 and nlohmann-json
# (headers only) are Debian's copies. Repeated runs reuse what is built.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
deps=${TRELK_WINDOWS_DEPS:-$HOME/.cache/trelk-windows-deps}
triples=(x86_64-w64-mingw32 i686-w64-mingw32)

sudo=()
[ "$(id -u)" = "0" ] || sudo=(sudo)
apt_get() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"; }
installed() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)" = "install ok installed" ]; }

packages=(
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    wine wine64 googletest libcli11-dev nlohmann-json3-dev dpkg-dev cmake ninja-build
    # The test window under wine: an X server of the test's own, and wine's own
    # replacements of the Windows fonts (without them every face is the Linux one).
    xvfb xauth fonts-wine
    # The release zip (scripts/package-windows.sh): the import library in the
    # Windows compiler's format, and the tests' consumer built in that format by
    # clang in the Windows compiler's driver mode (clang --driver-mode=cl, the
    # clang-cl of Debian's clang-14), linked by lld-link; pip installs the wheels
    # for a Windows platform; osslsigncode signs when a certificate is given.
    zip unzip python3 python3-pip llvm clang lld osslsigncode
)
missing=()
for package in "${packages[@]}"; do installed "$package" || missing+=("$package"); done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# 32-bit programs need the i386 half of wine. Without it the 32-bit build still
# has its export table checked; test-windows.sh says which suites it ran.
if ! installed wine32:i386; then
    echo "Trying wine32 from the i386 multiarch"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${sudo[@]}" dpkg --add-architecture i386
    fi
    if apt_get update -qq && apt_get install -y -qq --no-install-recommends wine32:i386; then
        echo "wine32 installed"
    else
        echo "wine32 could not be installed: the 32-bit tests will not run under wine"
    fi
fi

mkdir -p "$deps/src"

# Debian's pugixml sources, fetched with an apt configuration of our own: one
# deb-src line for the archive the installed libpugixml-dev came from, its own
# lists and cache, so that the machine's apt setup stays untouched.
fetch_pugixml_source() {
    local work=$deps/apt
    local origin uri suite component
    origin=$(apt-cache policy libpugixml-dev | awk '/^ +[0-9]+ (https?|file):/ {print $2, $3; exit}')
    [ -n "$origin" ] || origin=$(apt-cache policy cmake | awk '/^ +[0-9]+ (https?|file):/ {print $2, $3; exit}')
    uri=${origin% *}
    suite=${origin#* }
    component=${suite#*/}
    suite=${suite%%/*}
    rm -rf "$work" && mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$work/parts" "$deps/src"
    echo "deb-src $uri $suite $component" >"$work/sources.list"
    local apt_own=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
        -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
    apt-get "${apt_own[@]}" update -qq
    (cd "$deps/src" && apt-get "${apt_own[@]}" source -qq pugixml)
}

build_with_mingw() {
    local name=$1 sources=$2 triple=$3
    shift 3
    local arch=${triple%%-*}
    cmake -S "$sources" -B "$deps/build/$name-$triple" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchains/windows-$arch.cmake" \
        -DTRELK_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$deps/$triple" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
    cmake --build "$deps/build/$name-$triple" -j "$(nproc)" >/dev/null
    cmake --install "$deps/build/$name-$triple" >/dev/null
}

gtest_version=$(dpkg-query -W -f='${Version}' googletest)
pugixml_version=$(dpkg-query -W -f='${Version}' libpugixml-dev 2>/dev/null || echo source)
for triple in "${triples[@]}"; do
    stamp=$deps/$triple/.built
    wanted="googletest $gtest_version, pugixml $pugixml_version"
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && continue
    echo "Building GoogleTest and pugixml for $triple"
    rm -rf "$deps/$triple" "$deps/build"
    pugixml_source=$(find "$deps/src" -maxdepth 1 -type d -name 'pugixml-*' | head -n 1)
    if [ -z "$pugixml_source" ]; then
        fetch_pugixml_source
        pugixml_source=$(find "$deps/src" -maxdepth 1 -type d -name 'pugixml-*' | head -n 1)
    fi
    build_with_mingw googletest /usr/src/googletest "$triple" -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON
    build_with_mingw pugixml "$pugixml_source" "$triple" -DPUGIXML_BUILD_TESTS=OFF
    echo "$wanted" >"$stamp"
done

# CLI11 and nlohmann-json are headers only and the same for every target: Debian's
# copies serve as they are, placed where the cross builds look for packages.
for triple in "${triples[@]}"; do
    mkdir -p "$deps/$triple/include" "$deps/$triple/share/cmake"
    cp -r /usr/include/CLI /usr/include/nlohmann "$deps/$triple/include/"
    cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$deps/$triple/share/cmake/"
done
