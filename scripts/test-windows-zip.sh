#!/usr/bin/env bash
# The Windows release zip as a user gets it (scripts/package-windows.sh makes it),
# unpacked into a scratch folder: what each folder holds, the resources of the DLL
# and the programs (version, company, copyright; icon and manifest), the debugging
# information, the Python wheels, callers built against the zip alone (with mingw
# against the .dll.a; in the Windows compiler's object format by clang-cl under each
# default calling convention /Gd /Gz /Gr /Gv, linked by lld-link against the .lib,
# the .dll.a and an import library made from the .def), README.txt's app.c built
# by the zip's CMake project and by README.txt's mingw recipe, run under wine, and
# a session of the zip's own trelk-sim.exe, trelkctl.exe and app.exe under wine. Every Windows program runs in a private network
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
for file in README.txt cmake/TRELKMotionControlAPIConfig.cmake cmake/TRELKMotionControlAPIConfigVersion.cmake \
    examples/app.c examples/CMakeLists.txt "python/trelk-$version-py3-none-win_amd64.whl" \
    "python/trelk-$version-py3-none-win32.whl"; do
    [ -s "$scratch/$file" ] || fail "$file is missing"
done
# examples/app.c is README.md's app.c with the Windows sleep: the same Fail and main.
readme_app() { sed -n '/^```c$/,/^```$/p' README.md | sed -n '/^\/\* app\.c:/,/^```$/p'; }
for part in '/^static int Fail/,/^}/p' '/^int main(void) {/,/^}/p'; do
    diff <(readme_app | sed -n "$part") <(sed -n "$part" "$scratch/examples/app.c") >/dev/null ||
        fail "examples/app.c and README.md's app.c differ in $part"
done
# README.txt once, at the top.
readmes=$(cd "$scratch" && find . -iname README.txt | sort | tr '\n' ' ')
[ "$readmes" = "./README.txt " ] || fail "README.txt should be at the top only, found: $readmes"

# Resources: "1, 1, 0, 0" for 1.1.0, as windres writes it back; a program's icon
# and manifest (the manifest's text stands in the dump as its bytes' characters).
version_commas="${version//./, }, 0"
check_resources() {
    local file=$1 triple=$2 description=$3 resource
    resource=$("$triple-windres" -J coff -O rc -i "$file" 2>&1) || { fail "$file: no resources ($resource)"; return; }
    local expected
    for expected in "FILEVERSION $version_commas" "PRODUCTVERSION $version_commas" \
        '"ProductName", "TRELK Motion Control API"' "\"FileVersion\", \"$version\"" \
        "\"ProductVersion\", \"$version\"" "\"FileDescription\", \"$description" \
        "\"OriginalFilename\", \"$(basename "$file")\"" '"CompanyName", "TRELK Motion Control API developers"' \
        '"LegalCopyright", "Copyright (C) 2026 TRELK Motion Control API developers'; do
        grep -qF -- "$expected" <<<"$resource" || fail "$file: the version resource lacks $expected"
    done
    [[ "$file" == *.exe ]] || return 0
    grep -qF '1 14 /* RT_GROUP_ICON */' <<<"$resource" || fail "$file: no icon"
    local manifest
    manifest=$(tr -d '\n' <<<"$resource" | tr -s ' ')
    for expected in Microsoft.Windows.Common-Controls '6.0.0.0' '<dpiAware' 'asInvoker'; do
        grep -qF -- "$expected" <<<"$manifest" || fail "$file: the manifest lacks $expected"
    done
}

# The consumer in the Windows compiler's format (no C run-time, kernel32 from
# mingw), compiled by clang-cl under each default calling convention a project may
# set, linked against each import library a Windows developer may use: the .lib,
# the .dll.a (lld-link reads it too) and one made from the .def the usual way
# (llvm-dlltool without -k).
build_msvc_consumers() {
    local folder=$1 target=$2 triple=$3 machine=$4
    local safeseh=()
    [ "$target" = i686 ] && safeseh=(/safeseh:no)  # mingw's kernel32 import library has no safe handler table
    llvm-dlltool -m "$machine" -D TRELKMotionControlAPI.dll -d "$folder/TRELKMotionControlAPI.def" \
        -l "$scratch/$target-from-def.lib" || { fail "$folder/TRELKMotionControlAPI.def: llvm-dlltool refuses it"; return; }
    local convention library
    for convention in Gd Gz Gr Gv; do
        clang --driver-mode=cl --target="$target-pc-windows-msvc" "/$convention" /O1 /GS- /W4 /WX /clang:-ffreestanding \
            /I "$scratch/include" /c "/Fo$scratch/consumer-$target-$convention.obj" -- tests/windows_zip/consumer.c ||
            { fail "$target: the consumer does not compile with /$convention"; continue; }
        for library in lib:"$folder/TRELKMotionControlAPI.lib" dll.a:"$folder/libTRELKMotionControlAPI.dll.a" \
            def:"$scratch/$target-from-def.lib"; do
            lld-link /nologo /entry:ConsumerEntry /subsystem:console /nodefaultlib "${safeseh[@]}" \
                "/out:$folder/consumer-msvc-$convention-${library%%:*}.exe" "$scratch/consumer-$target-$convention.obj" \
                "${library#*:}" "/usr/$triple/lib/libkernel32.a" ||
                fail "$target: the /$convention consumer does not link against the ${library%%:*} import library"
        done
    done
}

# README.txt's app.c through the zip's CMake project (find_package), with mingw.
build_example_project() {
    local target=$1 out=$scratch/example-$1
    cmake -S "$scratch/examples" -B "$out" -G Ninja -DCMAKE_SYSTEM_NAME=Windows \
        -DCMAKE_C_COMPILER="$target-w64-mingw32-gcc" -DCMAKE_RC_COMPILER="$target-w64-mingw32-windres" \
        -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_PREFIX_PATH="$scratch" >"$out.log" 2>&1 &&
        cmake --build "$out" >>"$out.log" 2>&1 || { cat "$out.log"; return 1; }
    for file in app.exe TRELKMotionControlAPI.dll trelkConfig.xml; do
        [ -s "$out/$file" ] || { echo "$out/$file is missing"; return 1; }
    done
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
    unzip -Z1 "$nupkg" | grep -x "$file" >/dev/null || fail "the .NET package lacks $file"
done
tests/dotnet/netframework_consumer.sh "$scratch" "$version" || fail "the .NET package's build targets"

# A wheel that pip takes for its Windows platform, with the folder's DLL inside the
# package, where the package looks for it first.
check_wheel() {
    local name=$1 folder=$2 tag wheel installed=$scratch/wheel-$1
    case $name in x64) tag=win_amd64 ;; *) tag=win32 ;; esac
    wheel=$scratch/python/trelk-$version-py3-none-$tag.whl
    python3 -m pip install -q --no-index --no-deps --only-binary=:all: --platform "$tag" --target "$installed" \
        "$wheel" || { fail "$name: pip does not install $(basename "$wheel")"; return; }
    cmp -s "$folder/TRELKMotionControlAPI.dll" "$installed/trelk/TRELKMotionControlAPI.dll" ||
        fail "$name: the wheel does not carry the folder's DLL in the package"
    (cd "$installed" && python3 -c '
import sys, trelk.library as library
found = library.candidate_paths(environment={}, platform="win32")
first = found[0]
assert first[0] == "beside the package" and first[1].endswith("TRELKMotionControlAPI.dll"), found
import os; assert os.path.isfile(first[1]), first
') || fail "$name: the installed package does not look for the DLL beside itself first"
}

for entry in x64:x86_64:i386:x86-64 x86:i686:i386; do
    folder=$scratch/${entry%%:*} rest=${entry#*:}
    target=${rest%%:*} machine=${rest#*:}
    name=${entry%%:*} triple=$target-w64-mingw32
    echo "== $name: contents, version resource, consumers"
    for file in TRELKMotionControlAPI.dll TRELKMotionControlAPI.dll.debug TRELKMotionControlAPI.lib \
        libTRELKMotionControlAPI.dll.a TRELKMotionControlAPI.def trelkctl.exe trelk-sim.exe trelkConfig.xml; do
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
        "Declare PtrSafe Function" "VB.NET: Long is 64 bits" PtrToStringAnsi "8 internal error" timeEndPeriod \
        zelAPILoadXMLConfigUTF8 "/Gd, /Gz, /Gr, /Gv" find_package \
        "Trelk.MotionControl.$version.nupkg" \
        "GCC RUNTIME LIBRARY EXCEPTION" winpthreads "Kapoulkine" "mingw-w64 project"; do
        grep -qF -- "$topic" "$scratch/README.txt" || fail "README.txt does not mention $topic"
    done
    check_resources "$folder/TRELKMotionControlAPI.dll" "$triple" "Host library"
    check_resources "$folder/trelkctl.exe" "$triple" "Command-line client"
    check_resources "$folder/trelk-sim.exe" "$triple" "Simulated"
    [ ! -f "$folder/TRELKMotionAPI_Sample.exe" ] || check_resources "$folder/TRELKMotionAPI_Sample.exe" "$triple" "Test window"
    # The debugging information: DWARF in the .debug file, which the DLL names.
    "$triple-objdump" -h "$folder/TRELKMotionControlAPI.dll.debug" | grep '\.debug_info' >/dev/null ||
        fail "$name/TRELKMotionControlAPI.dll.debug holds no debugging information"
    "$triple-objdump" -s -j .gnu_debuglink "$folder/TRELKMotionControlAPI.dll" 2>/dev/null |
        grep -q 'TRELKMotionControlAPI.dll' || fail "$name/TRELKMotionControlAPI.dll does not name its .debug file"
    build_msvc_consumers "$folder" "$target" "$triple" "$machine"
    build_mingw_consumer "$folder" "$triple" || fail "$name: the consumer does not link against the .dll.a"
    # README.txt's mingw recipe, word for word, from the top of the zip.
    recipe=$(grep -E "^ +$triple-gcc .*examples/app\.c" "$scratch/README.txt" | tr -d '\r' | sed -E 's/^ +//')
    if [ -z "$recipe" ]; then
        fail "README.txt has no $triple-gcc recipe for examples/app.c"
    elif ! (cd "$scratch" && eval "$recipe -Wall -Wextra -Werror") || [ ! -s "$folder/app.exe" ]; then
        fail "$name: README.txt's recipe ($recipe) does not build $name/app.exe"
    fi
    build_example_project "$target" || fail "$name: the examples' CMake project does not build"
    check_wheel "$name" "$folder"
done

run_x86=1
wine32_installed || { run_x86=0; echo "== wine32 is not installed: the x86 programs are not run"; }
for name in x64 x86; do
    [ "$name" = x64 ] || [ "$run_x86" = 1 ] || continue
    folder=$scratch/$name
    # Every consumer in one wine session: each its own process, each one's end told.
    consumers=("$folder"/consumer-*.exe)
    echo "== $name: ${#consumers[@]} consumers under wine"
    triple=x86_64-w64-mingw32
    [ "$name" = x64 ] || triple=i686-w64-mingw32
    if "$triple-gcc" -O1 -Wall -Wextra -Werror tests/windows_zip/run_each.c -o "$scratch/run_each-$name.exe"; then
        "$runner" "$scratch/run_each-$name.exe" "${consumers[@]/#$scratch/Z:$scratch}" || fail "$name: a consumer failed"
    else
        fail "tests/windows_zip/run_each.c does not build"
    fi
    app=
    target=x86_64
    [ "$name" = x64 ] || target=i686
    [ ! -f "$scratch/example-$target/app.exe" ] || app=$scratch/example-$target/app.exe
    tests/support/run_in_private_network.sh tests/windows_zip/session.sh "$folder" "$runner" "$app" ||
        fail "$name: the session of the zip's programs failed"
done

# Signing when given a certificate: a throwaway self-signed one here, the zip
# written elsewhere; every DLL and program of it carries a signature by it.
echo "== the zip signed with a given certificate"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=TRELK test signer" \
    -keyout "$scratch/signer.key" -out "$scratch/signer.crt" 2>/dev/null &&
    openssl pkcs12 -export -passout pass:test -inkey "$scratch/signer.key" -in "$scratch/signer.crt" \
        -out "$scratch/signer.p12" || fail "openssl cannot make a test certificate"
signed_zip=$(TRELK_SIGN_CERTIFICATE="$scratch/signer.p12" TRELK_SIGN_PASSWORD=test TRELK_WINDOWS_DIST="$scratch/signed" \
    scripts/package-windows.sh | tail -n 1) || fail "package-windows.sh does not sign"
mkdir -p "$scratch/signed/unpacked"
unzip -q "$signed_zip" -d "$scratch/signed/unpacked"
for file in "$scratch"/signed/unpacked/x*/*.dll "$scratch"/signed/unpacked/x*/*.exe; do
    osslsigncode verify -CAfile "$scratch/signer.crt" -in "$file" 2>&1 | grep -q "Signature verification: ok" ||
        fail "$(basename "$(dirname "$file")")/$(basename "$file") carries no signature of the given certificate"
done
osslsigncode verify -in "$scratch/x64/TRELKMotionControlAPI.dll" 2>&1 | grep -q "Signature verification: ok" &&
    fail "the zip made without a certificate is signed"

echo "(Windows zip: $((SECONDS - started)) s)"
if [ "$failures" -gt 0 ]; then
    echo "Windows zip: $failures check(s) failed"
    exit 1
fi
echo "Windows zip: every check passed"
