#!/usr/bin/env bash
# The .NET package: its projects restored (outside any private network namespace: the
# registry must be reachable) and built, the nupkg packed and its file list checked, a
# fresh consumer project restored from the nupkg's folder alone; then, inside a private
# network namespace, the xunit suite against the real library and trelk-sim (the C# and
# VB.NET examples among it) and the consumer's session against trelk-sim.
#   scripts/test-dotnet.sh [build-dir]     (default build/ci, built beforehand)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/dotnet-required.sh
build=$(realpath "${1:-build/ci}")
for file in "$build/libTRELKMotionControlAPI.so.1" "$build/sim/trelk-sim"; do
    [ -e "$file" ] || { echo "test-dotnet.sh: $file is missing; build $build first" >&2; exit 1; }
done
out=$PWD/build/dotnet
projects=(dotnet/Trelk.MotionControl.Tests dotnet/Trelk.MotionControl.Tests.Exit dotnet/examples/CSharpSession dotnet/examples/VbSession)

echo "== restore and build"
for project in "${projects[@]}"; do
    dotnet restore "$project" --nologo -v quiet
    dotnet build "$project" --no-restore --nologo -v quiet -clp:ErrorsOnly
done

echo "== pack"
package=$(scripts/package-dotnet.sh --this-machine-only "$build" | tail -n 1)
version=$(basename "$package" .nupkg)
version=${version#Trelk.MotionControl.}
listing=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$package")
expected=(
    lib/netstandard2.0/Trelk.MotionControl.dll lib/netstandard2.0/Trelk.MotionControl.xml
    build/Trelk.MotionControl.targets buildTransitive/Trelk.MotionControl.targets
    runtimes/linux-x64/native/libTRELKMotionControlAPI.so README.md LICENSE.txt
)
for file in "${expected[@]}"; do
    grep -qx "$file" <<<"$listing" || { echo "test-dotnet.sh: $package lacks $file" >&2; echo "$listing" >&2; exit 1; }
done
# Nothing beyond the layout: the assembly, its documentation, the targets, this machine's library
# (the release zip's package, with the Windows DLLs, is checked by scripts/test-windows-zip.sh).
unexpected=$(grep -vE '^(_rels/.*|package/.*|\[Content_Types\]\.xml|Trelk\.MotionControl\.nuspec|README\.md|LICENSE\.txt|lib/netstandard2\.0/Trelk\.MotionControl\.(dll|xml)|build(Transitive)?/Trelk\.MotionControl\.targets|runtimes/linux-x64/native/libTRELKMotionControlAPI\.so)$' <<<"$listing" || true)
[ -z "$unexpected" ] || { echo "test-dotnet.sh: unexpected files in $package: $unexpected" >&2; exit 1; }
echo "$package: $(wc -l <<<"$listing") files, the layout as expected"

echo "== a consumer project restored from the package's folder alone"
consumer=$out/consumer
rm -rf "$consumer"
mkdir -p "$consumer"
cp dotnet/consumer/Program.cs "$consumer/"
sed "s/@VERSION@/$version/" dotnet/consumer/Consumer.csproj.in >"$consumer/Consumer.csproj"
cat >"$consumer/NuGet.config" <<CONFIG
<?xml version="1.0" encoding="utf-8"?>
<configuration>
  <packageSources>
    <clear />
    <add key="local" value="$(dirname "$package")" />
  </packageSources>
  <config>
    <add key="globalPackagesFolder" value="$consumer/packages" />
  </config>
</configuration>
CONFIG
# A directory of its own outside the repository: none of dotnet/'s build settings apply.
dotnet restore "$consumer" --nologo -v quiet
dotnet build "$consumer" --no-restore --nologo -v quiet -clp:ErrorsOnly -o "$consumer/bin"

echo "== xunit suite and the consumer's session (private network namespace)"
bin=$out/bin
tests/support/run_in_private_network.sh env \
    TRELK_SOURCE="$PWD" TRELK_LIBRARY="$build/libTRELKMotionControlAPI.so.1" TRELK_SIM="$build/sim/trelk-sim" \
    TRELK_EXAMPLE_CSHARP="$bin/CSharpSession/Debug/net10.0/CSharpSession.dll" \
    TRELK_EXAMPLE_VB="$bin/VbSession/Debug/net10.0/VbSession.dll" \
    TRELK_EXIT_PROGRAM="$bin/Trelk.MotionControl.Tests.Exit/Debug/net10.0/Trelk.MotionControl.Tests.Exit.dll" \
    dotnet test dotnet/Trelk.MotionControl.Tests --no-restore --no-build --nologo
# The consumer loads the library from the package (no TRELK_LIBRARY), against a simulator of its own.
tests/support/run_in_private_network.sh bash -c '
    "$1" --no-input >"$2/sim.log" 2>&1 &
    sim=$!
    trap "kill $sim 2>/dev/null; wait $sim 2>/dev/null || true" EXIT
    env -u TRELK_LIBRARY dotnet "$2/bin/Consumer.dll" "$3"' \
    consumer "$build/sim/trelk-sim" "$consumer" "$PWD/sample/trelkConfig.xml" | tee "$consumer/output.txt"
grep -qx "loaded $consumer/bin/runtimes/linux-x64/native/libTRELKMotionControlAPI.so" "$consumer/output.txt" \
    || { echo "test-dotnet.sh: the consumer did not load the package's own library" >&2; exit 1; }
grep -qx "X 12.5000" "$consumer/output.txt" || { echo "test-dotnet.sh: the consumer's move did not arrive" >&2; exit 1; }
echo "test-dotnet.sh: the package works as a user receives it"
