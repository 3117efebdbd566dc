#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with, when missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libpugixml-dev libcli11-dev qt6-base-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libfuzzer-14-dev libclang-rt-14-dev
    iproute2 util-linux xvfb xauth locales fonts-dejavu-core
)
# The Python binding and its tests, the plot, the dissector test, man pages, JSON output, packages.
packages+=(
    python3 python3-venv python3-pip python3-setuptools python3-wheel python3-pytest python3-matplotlib
    tshark help2man nlohmann-json3-dev dpkg-dev lintian
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" = "0" ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# tshark's wireshark-common asks whether ordinary users may capture; the tests capture as root.
echo "wireshark-common wireshark-common/install-setuid boolean false" | "${sudo[@]}" debconf-set-selections
apt=(apt-get -o DPkg::Lock::Timeout=900)
"${sudo[@]}" "${apt[@]}" update -qq
"${sudo[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
