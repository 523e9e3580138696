#!/usr/bin/env bash
# Installs what the build, the hosts and the tests need on a Debian machine.
# Packages already present are left alone, so a second run costs nothing.
set -euo pipefail

packages=(
  g++ make cmake
  libgtest-dev libgmock-dev      # test suite
  nlohmann-json3-dev             # motionc defaults and program files
  libcurl4-openssl-dev           # script_compiler internet files
  python3 openssl                # its tests: a local HTTP(S) server and test certificates
  libbenchmark-dev               # make bench
  clang libclang-rt-dev          # libFuzzer targets run by make test
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
