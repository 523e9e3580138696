#!/usr/bin/env bash
# Installs what the build needs on a Debian machine, for one purpose:
#   setup.sh run     the build and the hosts (make run)
#   setup.sh test    the above, the test suite and the fuzz targets (make test)
#   setup.sh bench   the above for an optimised build, Google Benchmark,
#                    GNU time and the peer tools the benchmark runs beside
#                    the hosts (make bench)
# Packages already present are left alone, so a second run costs nothing.
set -euo pipefail

purpose=${1:-test}
run=(
  g++ make cmake
  nlohmann-json3-dev             # motionc defaults and program files
  libcurl4-openssl-dev           # script_compiler internet files (headers; loaded at run time)
)
test=(
  libgtest-dev libgmock-dev      # test suite
  libbenchmark-dev               # the benchmarks, built by make test with g++
  python3 openssl                # its tests: a local HTTP(S) server and test certificates
  python3-jsonschema             # the hosts' SARIF logs checked against the SARIF 2.1.0 schema
  clang libclang-rt-dev          # libFuzzer targets run by make test
  chromium                       # the drawings checked in a browser (scripts/browser-test.sh)
)
bench=(
  libbenchmark-dev               # in-process timings
  time                           # GNU time: processor time and peak memory of the hosts
  python3
  nsis                           # makensis: the peer of pvrc (benchmark only)
  linuxcnc-uspace                # rs274: the peer of motionc (benchmark only)
)
case "$purpose" in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  bench) packages=("${run[@]}" "${bench[@]}") ;;
  *) echo "usage: setup.sh run|test|bench" >&2; exit 2 ;;
esac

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
