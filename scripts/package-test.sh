#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds a user's program
# against the installed tree alone (tests/package: find_package
# (PlcCompilers) with the headers of PREFIX/include and the package of
# PREFIX/lib/cmake), with the compiler of the build, then runs it on the
# shipped examples.
# Usage: package-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: package-test.sh BUILD_DIR}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
unset PLC_DATA_DIR
cmake --install "$build" --prefix "$prefix" > /dev/null
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
cmake -S "$top/tests/package" -B "$work/build" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$(cache CMAKE_C_COMPILER)" -DCMAKE_CXX_COMPILER="$(cache CMAKE_CXX_COMPILER)" \
  -DCMAKE_BUILD_TYPE=Debug > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
mkdir "$work/out"
cp "$top/examples/logic_compiler/vesk/conveyor.txt" "$top/examples/logic_compiler/vesk/conveyor.lad" "$work/"
"$work/build/package_user" "$prefix/lib" "$work/out" "$work/conveyor.txt"
pdt=$(find "$work/out" -name "*.pdt")
[ -n "$pdt" ] || { echo "package: the logic compiler wrote no block file"; exit 1; }
echo "package: a program built against the installed tree ran the three libraries"
