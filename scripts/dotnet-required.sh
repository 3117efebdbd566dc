# Sourced by the .NET scripts: fails, naming what to install, where the .NET SDK is missing.
if ! command -v dotnet >/dev/null 2>&1 || ! dotnet --list-sdks 2>/dev/null | grep -q .; then
    echo "$(basename "$0"): the .NET SDK is missing: install the .NET SDK 10.0 or later (the 'dotnet' command on PATH;" \
        "Debian: the dotnet-sdk-10.0 package from Microsoft's package repository), then run this again" >&2
    exit 1
fi
export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
