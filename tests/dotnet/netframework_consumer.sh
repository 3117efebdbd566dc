#!/usr/bin/env bash
# A .NET Framework 4.6.2 program built against the .NET package as it is in the release
# zip: the package's build targets must copy both Windows DLLs beside it, as x64\ and x86\,
# byte for byte the zip's (such a project does not read the package's runtimes/ folder).
# It is only built: no .NET Framework runtime here, and wine has none.
#   tests/dotnet/netframework_consumer.sh UNPACKED_ZIP_DIR VERSION
set -euo pipefail
unpacked=$1 version=$2
source "$(dirname "$0")/../../scripts/dotnet-required.sh"
consumer=$unpacked/netframework-consumer
mkdir -p "$consumer/source"
cp "$unpacked/Trelk.MotionControl.$version.nupkg" "$consumer/source/"
cat >"$consumer/NetFrameworkConsumer.csproj" <<PROJECT
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <OutputType>Exe</OutputType>
    <TargetFramework>net462</TargetFramework>
    <LangVersion>latest</LangVersion>
  </PropertyGroup>
  <ItemGroup>
    <PackageReference Include="Trelk.MotionControl" Version="$version" />
  </ItemGroup>
</Project>
PROJECT
cat >"$consumer/Program.cs" <<'PROGRAM'
static class Program
{
    static void Main(string[] args)
    {
        using (var controller = new Trelk.MotionControl.Controller(args[0])) controller.Arm();
    }
}
PROGRAM
# The zip's folder as a source beside the configured ones (the reference assemblies come from the registry).
cat >"$consumer/NuGet.config" <<CONFIG
<?xml version="1.0" encoding="utf-8"?>
<configuration>
  <packageSources>
    <add key="release-zip" value="$consumer/source" />
  </packageSources>
</configuration>
CONFIG
# A package of the same version restored before would be taken from the cache instead.
global=$(dotnet nuget locals global-packages --list | sed 's/^global-packages: //')
rm -rf "$global/trelk.motioncontrol/$version"
dotnet build "$consumer" --nologo -v quiet -clp:ErrorsOnly -o "$consumer/bin" >/dev/null
status=0
for folder in x64 x86; do
    if ! cmp -s "$consumer/bin/$folder/TRELKMotionControlAPI.dll" "$unpacked/$folder/TRELKMotionControlAPI.dll"; then
        echo "netframework_consumer: bin/$folder/TRELKMotionControlAPI.dll is not the zip's $folder DLL" >&2
        status=1
    fi
done
[ -s "$consumer/bin/Trelk.MotionControl.dll" ] || { echo "netframework_consumer: no Trelk.MotionControl.dll" >&2; status=1; }
# The package's build targets put the DLLs only into x64\ and x86\, none beside the program.
[ ! -e "$consumer/bin/TRELKMotionControlAPI.dll" ] || { echo "netframework_consumer: a DLL beside the program" >&2; status=1; }
[ "$status" = 0 ] && echo "a .NET Framework 4.6.2 program built against the package has x64\\ and x86\\ with the zip's DLLs"
exit "$status"
