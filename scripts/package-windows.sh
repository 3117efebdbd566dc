#!/usr/bin/env bash
# The Windows release: builds both Windows targets and writes
# build/dist/TRELKMotionControlAPI-<version>-windows.zip with
#   README.txt (use, and the licences of what is linked in statically)
#   include/TRELKMotionControlAPI.h
#   cmake/ the CMake package (find_package(TRELKMotionControlAPI) with the Windows
#     compiler and with mingw-w64)
#   examples/ app.c of README.txt and a minimal CMake project building it
#   python/ the trelk package as a wheel per architecture, the DLL inside
#   x64/ and x86/, each: TRELKMotionControlAPI.dll (with its version resource) and
#     TRELKMotionControlAPI.dll.debug (its debugging information, DWARF, linked by
#     .gnu_debuglink), TRELKMotionControlAPI.lib (import library for the Windows
#     compiler's linker, made by llvm-dlltool from the module definition; on x86 it
#     maps the decorated __stdcall names to the plain exports),
#     libTRELKMotionControlAPI.dll.a (mingw), TRELKMotionControlAPI.def,
#     trelkctl.exe, trelk-sim.exe, TRELKMotionAPI_Sample.exe (when the build has
#     that program; each with version resource, icon and manifest), trelkConfig.xml.
# With TRELK_SIGN_CERTIFICATE (a PKCS#12 file with the owner's code-signing
# certificate and key; its password in TRELK_SIGN_PASSWORD, a time-stamping server
# in TRELK_SIGN_TIMESTAMP_URL if wanted) every DLL and program is signed by
# osslsigncode before it is packed; without it nothing is signed. TRELK_WINDOWS_DIST
# names another folder for the zip.
#   Trelk.MotionControl.<version>.nupkg, the .NET package with both DLLs as they are in x64/ and x86/
#     (scripts/package-dotnet.sh; it needs the .NET SDK and the ci build's Linux library).
# Prints the zip's path as its last line.
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

scripts/install-deps-windows.sh
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4

version=$(sed -nE 's/^project\(TRELKMotionControlAPI VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package-windows: no project version in CMakeLists.txt" >&2; exit 1; }
dist=${TRELK_WINDOWS_DIST:-$source_dir/build/dist}
zip_file=$dist/TRELKMotionControlAPI-$version-windows.zip
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

SAMPLE=TRELKMotionAPI_Sample
missing=()

# The module definition an import library is made from: on x86 the one the DLL is
# linked with (decorated names), on x64 the export list its linker wrote.
module_definition() {
    case "$1" in
        i686) echo "$source_dir/api/TRELKMotionControlAPI-i686.def" ;;
        x86_64) echo "$source_dir/build/windows-x86_64/TRELKMotionControlAPI.def" ;;
    esac
}

# The test window's file as the build names it (relative to the build folder), if
# it has one: ninja's outputs of that name, the one in a folder first (the bare name
# may be an alias of the target).
sample_output() {
    local outputs
    outputs=$(ninja -C "$1" -t targets all | cut -d: -f1 | grep -E "(^|/)$SAMPLE\.exe\$" || true)
    [ -n "$outputs" ] || return 0
    grep / <<<"$outputs" | head -n 1 || head -n 1 <<<"$outputs"
}

package_target() {
    local target=$1 folder=$2 machine=$3
    local build=$source_dir/build/windows-$target
    local out=$stage/$folder
    local strip=$target-w64-mingw32-strip
    cmake --preset "windows-$target" >/dev/null
    local targets=(TRELKMotionControlAPI trelkctl trelk-sim)
    # The test window is built when the build has it, whatever its target is called.
    local sample
    sample=$(sample_output "$build")
    [ -z "$sample" ] || targets+=("$sample")
    cmake --build --preset "windows-$target" -j "$jobs" --target "${targets[@]}"

    mkdir -p "$out"
    # The debugging information beside the DLL, which names it (.gnu_debuglink).
    "$target-w64-mingw32-objcopy" --only-keep-debug "$build/TRELKMotionControlAPI.dll" \
        "$out/TRELKMotionControlAPI.dll.debug"
    "$strip" --strip-unneeded -o "$out/TRELKMotionControlAPI.dll" "$build/TRELKMotionControlAPI.dll"
    (cd "$out" && "$target-w64-mingw32-objcopy" --add-gnu-debuglink=TRELKMotionControlAPI.dll.debug \
        TRELKMotionControlAPI.dll)
    cp "$build/libTRELKMotionControlAPI.dll.a" "$out/"
    local definition
    definition=$(module_definition "$target")
    cp "$definition" "$out/TRELKMotionControlAPI.def"
    local kill_at=()
    [ "$target" = i686 ] && kill_at=(-k)
    llvm-dlltool -m "$machine" "${kill_at[@]}" -D TRELKMotionControlAPI.dll -d "$definition" \
        -l "$out/TRELKMotionControlAPI.lib"
    "$strip" -o "$out/trelkctl.exe" "$build/tools/trelkctl.exe"
    "$strip" -o "$out/trelk-sim.exe" "$build/sim/trelk-sim.exe"
    if [ -n "$sample" ]; then
        "$strip" -o "$out/$SAMPLE.exe" "$build/$sample"
    else
        missing+=("$folder/$SAMPLE.exe")
    fi
    cp "$source_dir/sample/trelkConfig.xml" "$out/"
    local file
    for file in "$out"/*.dll "$out"/*.exe; do sign "$file"; done
    python3 scripts/windows-zip/python-wheel.py python/trelk python/README.md "$version" "$wheel_tag" \
        "$out/TRELKMotionControlAPI.dll" "$stage/python" >/dev/null
}

# Code signing with the owner's certificate, when one is given.
sign() {
    [ -n "${TRELK_SIGN_CERTIFICATE:-}" ] || return 0
    local timestamp=()
    [ -z "${TRELK_SIGN_TIMESTAMP_URL:-}" ] || timestamp=(-ts "$TRELK_SIGN_TIMESTAMP_URL")
    osslsigncode sign -pkcs12 "$TRELK_SIGN_CERTIFICATE" -pass "${TRELK_SIGN_PASSWORD:-}" -h sha256 \
        -n "TRELK Motion Control API" "${timestamp[@]}" -in "$1" -out "$1.signed" >/dev/null
    mv "$1.signed" "$1"
}
if [ -n "${TRELK_SIGN_CERTIFICATE:-}" ] && ! command -v osslsigncode >/dev/null; then
    echo "package-windows: TRELK_SIGN_CERTIFICATE is set but osslsigncode is not installed" >&2
    exit 1
fi

{
    sed "s/@VERSION@/$version/" scripts/windows-zip/README.txt.in
    echo
    python3 scripts/windows-zip/licence-texts.py /usr/share/doc/gcc-mingw-w64-base/copyright \
        /usr/share/doc/mingw-w64-common/copyright /usr/share/doc/libpugixml-dev/copyright
} | sed 's/$/\r/' >"$stage/README.txt"

mkdir -p "$stage/include" "$stage/cmake" "$stage/examples" "$stage/python"
cp include/TRELKMotionControlAPI.h "$stage/include/"
cp scripts/windows-zip/cmake/TRELKMotionControlAPIConfig.cmake "$stage/cmake/"
sed -e "s/@VERSION@/$version/" -e "s/@MAJOR@/${version%%.*}/" \
    scripts/windows-zip/cmake/TRELKMotionControlAPIConfigVersion.cmake.in \
    >"$stage/cmake/TRELKMotionControlAPIConfigVersion.cmake"
cp scripts/windows-zip/examples/app.c scripts/windows-zip/examples/CMakeLists.txt "$stage/examples/"
wheel_tag=win_amd64 package_target x86_64 x64 i386:x86-64
wheel_tag=win32 package_target i686 x86 i386

# The .NET package carries the DLLs just built (and the ci build's Linux library).
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs" --target TRELKMotionControlAPI
nupkg=$(scripts/package-dotnet.sh --windows-from "$stage" build/ci | tail -n 1)
cp "$nupkg" "$stage/"

mkdir -p "$dist"
rm -f "$zip_file"
(cd "$stage" && zip -q -r -X "$zip_file" README.txt include cmake examples python x64 x86 "$(basename "$nupkg")")
if [ ${#missing[@]} -gt 0 ]; then
    echo "package-windows: not in the zip, as no Windows build has the $SAMPLE target yet: ${missing[*]}" >&2
fi
echo "$zip_file"
