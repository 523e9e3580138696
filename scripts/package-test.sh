#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds a user's program
# against the installed tree alone (tests/package: find_package
# (PlcCompilers) with the headers of PREFIX/include and the package of
# PREFIX/lib/cmake), with the compiler of the build, then runs it on the
# shipped examples.
# Before that, every installed header is compiled standing alone.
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
# Every installed header compiles standing alone, with only the include
# folders of its library and of the stand-ins (a user includes any one of
# them first); a few at a time.
export PLC_ALONE_CXX=$(cache CMAKE_CXX_COMPILER) PLC_ALONE_INC="$prefix/include/plc_compilers"
export PLC_ALONE_CURL=$(cache CURL_INCLUDE_DIR) PLC_ALONE_WORK="$work"
alone() {  # alone LIBRARY HEADER: silent when it compiles
  local src
  src=$(mktemp "$PLC_ALONE_WORK/alone.XXXXXX.cpp")
  echo "#include \"$2\"" > "$src"
  if ! "$PLC_ALONE_CXX" -std=c++20 -fsyntax-only -I"$PLC_ALONE_INC/$1" -I"$PLC_ALONE_INC/interfaces" \
       ${PLC_ALONE_CURL:+-I"$PLC_ALONE_CURL"} "$src" > "$src.log" 2>&1; then
    echo "package: the installed header $1/$2 does not compile standing alone:"
    head -5 "$src.log"
  fi
}
export -f alone
alone_out=$(for lib in interfaces logic_compiler script_compiler motion_compiler; do
  [ -d "$PLC_ALONE_INC/$lib" ] || continue
  (cd "$PLC_ALONE_INC/$lib" && find . -name '*.h' | sed "s|^\./|$lib |" | LC_ALL=C sort)
done | xargs -P 4 -L 1 bash -c 'alone "$0" "$1"')
[ -z "$alone_out" ] || { echo "$alone_out"; exit 1; }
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
