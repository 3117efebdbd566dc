#!/usr/bin/env bash
# The Windows release zip as a user gets it (scripts/package-windows.sh makes it),
# unpacked into a scratch folder: what each folder holds, the DLL's version
# resource, callers built against the zip alone (with mingw against the .dll.a; in
# the Windows compiler's object format by clang, linked by lld-link against the
# .lib), run under wine, and a session of the zip's own trelk-sim.exe and
# trelkctl.exe under wine. Every Windows program runs in a private network
# namespace with a wineserver of its own. Without wine32 the x86 programs are
# built and checked but not run.
#   scripts/test-windows-zip.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
runner=$source_dir/tests/support/run_under_wine.sh
started=$SECONDS

zip_file=$(scripts/package-windows.sh | tail -n 1)
version=$(sed -nE 's/^project\(TRELKMotionControlAPI VERSION ([0-9]+)\.([0-9]+)\.([0-9]+).*/\1.\2.\3/p' CMakeLists.txt)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip_file" -d "$scratch"
echo "== $zip_file unpacked into a scratch folder"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
wine32_installed() { [ "$(dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null || true)" = "install ok installed" ]; }
has_sample_target() { ninja -C "build/windows-$1" -t targets all 2>/dev/null | cut -d: -f1 | grep -qE '(^|/)TRELKMotionAPI_Sample\.exe$'; }

cmp -s include/TRELKMotionControlAPI.h "$scratch/include/TRELKMotionControlAPI.h" ||
    fail "include/TRELKMotionControlAPI.h is not the project's header"

# Version resource: "1, 1, 0, 0" for 1.1.0, as windres writes it back.
version_commas="${version//./, }, 0"
check_version_resource() {
    local dll=$1 triple=$2 resource
    resource=$("$triple-windres" -J coff -O rc -i "$dll" 2>&1) || { fail "$dll: no resources ($resource)"; return; }
    local expected
    for expected in "FILEVERSION $version_commas" "PRODUCTVERSION $version_commas" \
        '"ProductName", "TRELK Motion Control API"' "\"FileVersion\", \"$version\"" \
        "\"ProductVersion\", \"$version\"" '"FileDescription", "Host library' \
        '"OriginalFilename", "TRELKMotionControlAPI.dll"'; do
        grep -qF -- "$expected" <<<"$resource" || fail "$dll: the version resource lacks $expected"
    done
}

# The consumer in the Windows compiler's format: no C run-time, kernel32 from mingw.
build_msvc_consumer() {
    local folder=$1 target=$2 triple=$3
    local safeseh=()
    [ "$target" = i686 ] && safeseh=(/safeseh:no)  # mingw's kernel32 import library has no safe handler table
    clang --target="$target-pc-windows-msvc" -ffreestanding -O1 -Wall -Wextra -Werror -I "$scratch/include" \
        -c tests/windows_zip/consumer.c -o "$scratch/consumer-$target.obj" &&
        lld-link /nologo /entry:ConsumerEntry /subsystem:console /nodefaultlib "${safeseh[@]}" \
            "/out:$folder/consumer-msvc.exe" "$scratch/consumer-$target.obj" "$folder/TRELKMotionControlAPI.lib" \
            "/usr/$triple/lib/libkernel32.a"
}

build_mingw_consumer() {
    local folder=$1 triple=$2
    "$triple-gcc" -O1 -Wall -Wextra -Werror -I "$scratch/include" tests/windows_zip/consumer.c \
        -L "$folder" -lTRELKMotionControlAPI -o "$folder/consumer-mingw.exe"
}

echo "== the .NET package beside the native files"
nupkg=$scratch/Trelk.MotionControl.$version.nupkg
[ -s "$nupkg" ] || fail "Trelk.MotionControl.$version.nupkg is missing"
for entry in x64:win-x64 x86:win-x86; do
    unzip -p "$nupkg" "runtimes/${entry#*:}/native/TRELKMotionControlAPI.dll" >"$scratch/nupkg-${entry%%:*}.dll" ||
        fail "the .NET package lacks runtimes/${entry#*:}/native/TRELKMotionControlAPI.dll"
    cmp -s "$scratch/nupkg-${entry%%:*}.dll" "$scratch/${entry%%:*}/TRELKMotionControlAPI.dll" ||
        fail "the .NET package's ${entry#*:} DLL is not the zip's ${entry%%:*} DLL"
done
for file in build/Trelk.MotionControl.targets lib/netstandard2.0/Trelk.MotionControl.dll \
    runtimes/linux-x64/native/libTRELKMotionControlAPI.so; do
    unzip -Z1 "$nupkg" | grep -qx "$file" || fail "the .NET package lacks $file"
done
tests/dotnet/netframework_consumer.sh "$scratch" "$version" || fail "the .NET package's build targets"

for entry in x64:x86_64 x86:i686; do
    folder=$scratch/${entry%%:*} target=${entry#*:}
    name=${entry%%:*} triple=$target-w64-mingw32
    echo "== $name: contents, version resource, consumers"
    for file in TRELKMotionControlAPI.dll TRELKMotionControlAPI.lib libTRELKMotionControlAPI.dll.a \
        TRELKMotionControlAPI.def trelkctl.exe trelk-sim.exe trelkConfig.xml README.txt; do
        [ -s "$folder/$file" ] || fail "$name/$file is missing"
    done
    if [ -f "$folder/TRELKMotionAPI_Sample.exe" ]; then
        echo "$name/TRELKMotionAPI_Sample.exe is in the zip"
    elif has_sample_target "$target"; then
        fail "$name/TRELKMotionAPI_Sample.exe is missing though the build has the program"
    else
        echo "(no $name/TRELKMotionAPI_Sample.exe: the Windows build has no such program yet)"
    fi
    for topic in GetProcAddress __stdcall CallingConvention.StdCall "Declare Function" TRELK_LIBRARY \
        "Trelk.MotionControl.$version.nupkg" \
        "GCC RUNTIME LIBRARY EXCEPTION" winpthreads "Kapoulkine" "mingw-w64 project"; do
        grep -qF -- "$topic" "$folder/README.txt" || fail "$name/README.txt does not mention $topic"
    done
    check_version_resource "$folder/TRELKMotionControlAPI.dll" "$triple"
    build_msvc_consumer "$folder" "$target" "$triple" || fail "$name: the consumer does not link against the .lib"
    build_mingw_consumer "$folder" "$triple" || fail "$name: the consumer does not link against the .dll.a"
done

run_x86=1
wine32_installed || { run_x86=0; echo "== wine32 is not installed: the x86 programs are not run"; }
for name in x64 x86; do
    [ "$name" = x64 ] || [ "$run_x86" = 1 ] || continue
    folder=$scratch/$name
    for consumer in consumer-msvc.exe consumer-mingw.exe; do
        [ -f "$folder/$consumer" ] || continue
        echo "== $name/$consumer under wine"
        "$runner" "$folder/$consumer" || fail "$name/$consumer exited with $?"
    done
    tests/support/run_in_private_network.sh tests/windows_zip/session.sh "$folder" "$runner" ||
        fail "$name: the session of the zip's programs failed"
done

echo "(Windows zip: $((SECONDS - started)) s)"
if [ "$failures" -gt 0 ]; then
    echo "Windows zip: $failures check(s) failed"
    exit 1
fi
echo "Windows zip: every check passed"
