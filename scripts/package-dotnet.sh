#!/usr/bin/env bash
# The .NET package: writes build/dist/Trelk.MotionControl.<version>.nupkg with
#   lib/netstandard2.0/Trelk.MotionControl.dll (and its XML documentation)
#   runtimes/linux-x64/native/libTRELKMotionControlAPI.so      from BUILD (default build/ci)
#   runtimes/linux-arm64/native/, runtimes/linux-arm/native/    from build/aarch64, build/armhf where built
#   runtimes/win-x64/native/, runtimes/win-x86/native/          from build/windows-x86_64, build/windows-i686
#     where built (with --windows both are required); with --windows-from DIR, DIR/x64/ and DIR/x86/
#     TRELKMotionControlAPI.dll as they are (the release zip's: stripping again would stamp a new time)
#   build/ and buildTransitive/Trelk.MotionControl.targets, README.md, LICENSE.txt
# Restores from the registry: run it outside the private network namespaces.
# Prints the package's path as its last line.
# --this-machine-only: linux-x64 alone (the test command's .NET stage packs while the cross
# and Windows builds may still be writing their libraries).
#   scripts/package-dotnet.sh [--windows | --windows-from DIR | --this-machine-only] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/dotnet-required.sh
windows=no windows_from= others=yes
case ${1:-} in
    --this-machine-only) others=no; shift ;;
    --windows) windows=yes; shift ;;
    --windows-from) windows=yes; windows_from=$(realpath "$2"); shift 2 ;;
esac
build=$(realpath "${1:-build/ci}")

version=$(sed -nE 's/^project\(TRELKMotionControlAPI VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package-dotnet: no project version in CMakeLists.txt" >&2; exit 1; }
dist=$PWD/build/dist
stage=$PWD/build/dotnet/package
rm -rf "$stage"
mkdir -p "$stage" "$dist"

# Each native library under its runtime's name, stripped: .NET looks for the unversioned name.
native=()
add_native() { # property, library file, strip program, file name in the package
    [ -e "$2" ] || return 1
    mkdir -p "$stage/$1"
    "$3" --strip-unneeded -o "$stage/$1/$4" "$2"
    native+=("-p:$1=$stage/$1")
}
add_native TrelkNativeLinuxX64 "$build/libTRELKMotionControlAPI.so.1" strip libTRELKMotionControlAPI.so \
    || { echo "package-dotnet: $build/libTRELKMotionControlAPI.so.1 is missing; build $build first" >&2; exit 1; }
[ "$others" = yes ] && add_native TrelkNativeLinuxArm64 build/aarch64/libTRELKMotionControlAPI.so.1 aarch64-linux-gnu-strip \
    libTRELKMotionControlAPI.so || true
[ "$others" = yes ] && add_native TrelkNativeLinuxArm build/armhf/libTRELKMotionControlAPI.so.1 arm-linux-gnueabihf-strip \
    libTRELKMotionControlAPI.so || true
windows_found=0
if [ "$others" = no ]; then
    :
elif [ -n "$windows_from" ]; then
    for entry in TrelkNativeWinX64:x64 TrelkNativeWinX86:x86; do
        [ -e "$windows_from/${entry#*:}/TRELKMotionControlAPI.dll" ] || continue
        native+=("-p:${entry%%:*}=$windows_from/${entry#*:}")
        windows_found=$((windows_found + 1))
    done
else
    add_native TrelkNativeWinX64 build/windows-x86_64/TRELKMotionControlAPI.dll x86_64-w64-mingw32-strip \
        TRELKMotionControlAPI.dll && windows_found=$((windows_found + 1))
    add_native TrelkNativeWinX86 build/windows-i686/TRELKMotionControlAPI.dll i686-w64-mingw32-strip \
        TRELKMotionControlAPI.dll && windows_found=$((windows_found + 1))
fi
if [ "$windows" = yes ] && [ "$windows_found" != 2 ]; then
    echo "package-dotnet: --windows needs both Windows DLLs (build/windows-x86_64 and build/windows-i686 built," \
        "or DIR/x64 and DIR/x86 of --windows-from)" >&2
    exit 1
fi

# The licence, and those of what the Windows DLLs and the cross builds link in statically.
{
    echo "Trelk.MotionControl and the TRELK Motion Control API: all rights reserved by the copyright holders."
    if [ "$windows_found" != 0 ]; then
        echo
        python3 scripts/windows-zip/licence-texts.py /usr/share/doc/gcc-mingw-w64-base/copyright \
            /usr/share/doc/mingw-w64-common/copyright /usr/share/doc/libpugixml-dev/copyright
    fi
} >"$stage/LICENSE.txt"

rm -f "$dist/Trelk.MotionControl.$version.nupkg"
dotnet pack dotnet/Trelk.MotionControl -c Release -o "$dist" --nologo -v quiet \
    "-p:Version=$version" "-p:TrelkLicenseFile=$stage/LICENSE.txt" "${native[@]}" >&2
package=$dist/Trelk.MotionControl.$version.nupkg
[ -f "$package" ] || { echo "package-dotnet: dotnet pack wrote no $package" >&2; exit 1; }
echo "$package"
