#!/usr/bin/env bash
# Installs a build into a temporary prefix and runs the installed hosts on
# the shipped examples from another folder, without PLC_DATA_DIR: each
# host finds its library and data files relative to its own location.
# Usage: install-test.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: install-test.sh BUILD_DIR}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
prefix=$(mktemp -d)
away=$(mktemp -d)
trap 'rm -rf "$prefix" "$away"' EXIT
unset PLC_DATA_DIR
cmake --install "$build" --prefix "$prefix" > /dev/null
for host in logicc pvrc motionc; do
  test -x "$prefix/bin/$host" || { echo "install: bin/$host missing"; exit 1; }
done
# The installed logic library takes parsed input: it exports the reader of
# block descriptions and the compile of a described block, and neither the
# command line of vesk-pdt (logicc's own) nor a header of the host.
lib=$(find "$prefix" -name 'liblogic_compiler.so*' -type f | head -1)
exported=$(nm -D -C --defined-only "$lib")
for entry in logic_compiler::vesk::ReadBlockDescription logic_compiler::vesk::CompileDescribedBlock; do
  grep -q "$entry(" <<< "$exported" || { echo "install: the logic library does not export $entry"; exit 1; }
done
if grep -q "VeskCommand" <<< "$exported"; then echo "install: the logic library exports a command line"; exit 1; fi
if [ -e "$prefix/include/plc_compilers/logic_compiler/host" ]; then
  echo "install: a header of the logicc host is installed"; exit 1
fi
# The installed hosts load nothing from the working folder either.
bash "$top/scripts/runpath-test.sh" "$prefix/bin"
cd "$away"
# The installed logicc reads the installed database, not the build's.
read -r first < <("$prefix/bin/logicc" cpus)
case "$first" in
  "# $prefix/"*) ;;
  *) echo "install: logicc reads $first, not the installed database"; exit 1 ;;
esac
# Its image (read without parsing) is installed beside it.
db=${first#"# "}
test -f "${db%.txt}.bin" || { echo "install: no database image beside $db"; exit 1; }
"$prefix/bin/logicc" --version
"$prefix/bin/logicc" compile --cpu MOX-1L -o "$away/out" "$top/examples/logic_compiler/ld_rungs.blk" 2>&1 |
  tee "$away/compile.log"
if grep -q "language file" "$away/compile.log"; then exit 1; fi
# motionc reads the shipped controller defaults installed beside the data
# files when no --defaults is given: the same as the example's.
"$prefix/bin/motionc" check "$top/examples/motion_compiler/pick_place.txt" > "$away/shipped.txt"
"$prefix/bin/motionc" check --defaults "$top/examples/motion_compiler/defaults.json" \
  "$top/examples/motion_compiler/pick_place.txt" > "$away/given.txt"
cmp -s "$away/shipped.txt" "$away/given.txt" ||
  { echo "install: motionc without --defaults differs from the example's defaults"; exit 1; }
# pvrc carries its library's code; installed, it reads the library's message
# module from the library folder (else its texts are the library's own).
echo 'x y' > "$away/bad.nsi"
if "$prefix/bin/pvrc" compile "$away/bad.nsi" 2> "$away/pvrc.log"; then
  echo "install: pvrc compiled a bad script"; exit 1
fi
grep -q "error 8017: typedef (struct) name expected" "$away/pvrc.log" ||
  { echo "install: pvrc did not read its message module:"; cat "$away/pvrc.log"; exit 1; }
# An internet input whose host name the resolver looks up (it loads the
# internet library, whose resolver runs on the C library the program started
# with: a static pvrc would hand it a second one, which crashed). The name
# stays on this machine: the machine's own name, when the hosts file lists
# it and the name service asks that file first (never a name server), and a
# port that nobody listens on. A refused connection: 8522, exit 2, no file.
headers=$(LC_ALL=C readelf -lW "$prefix/bin/pvrc")
if ! grep -q 'Requesting program interpreter' <<< "$headers"; then
  echo "install: pvrc is a static program: the internet library it loads needs a shared C library"
  exit 1
fi
own=$(cat /proc/sys/kernel/hostname 2>/dev/null || hostname)
files_first=$(awk '$1 == "hosts:" { print $2 }' /etc/nsswitch.conf 2>/dev/null || true)
if [ -n "$own" ] && [ "${files_first:-files}" = files ] &&
   awk -v n="$own" '!/^[[:space:]]*#/ { for (i = 2; i <= NF; i++) if ($i == n) found = 1 }
                    END { exit !found }' /etc/hosts; then
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  status=0
  # No proxy from the environment: the request stays on this machine.
  env -u http_proxy -u https_proxy -u HTTPS_PROXY \
    "$prefix/bin/pvrc" link -o "$away/net.pvx" "http://$own:$port/a.obs" 2> "$away/net.log" || status=$?
  if [ "$status" -ne 2 ] || ! grep -q "error 8522: could not connect to the server" "$away/net.log" ||
     [ -e "$away/net.pvx" ]; then
    echo "install: pvrc link from http://$own:$port/ gave exit $status:"
    cat "$away/net.log"
    exit 1
  fi
  echo "install: a looked-up name with a closed port gives 8522"
else
  echo "install: the hosts file does not list this machine's name '$own': no looked-up name tried"
fi
bash "$top/scripts/run-examples.sh" "$prefix" > "$away/examples.log" 2>&1 || {
  cat "$away/examples.log"
  exit 1
}
echo "install: the installed hosts ran every example"

# Each host through a symbolic link, and the whole tree moved to another
# folder (then through a link as well), finds its data beside the file it
# is (never the build's, never another tree's) and prints in the locale's
# language, or in English when it has none.
hosts_find_their_data() {  # hosts_find_their_data BIN_FOLDER TREE_FOLDER WHAT
  local bin=$1 tree=$2 what=$3 first
  read -r first < <("$bin/logicc" cpus)
  case "$first" in
    "# $tree/"*) ;;
    *) echo "install: $what: logicc reads $first, not its own tree's database"; exit 1 ;;
  esac
  "$bin/logicc" compile --cpu MOX-1L -o "$away/out-$what" "$top/examples/logic_compiler/ld_rungs.blk" \
    > "$away/link.log" 2>&1 || { echo "install: $what: logicc compile failed"; cat "$away/link.log"; exit 1; }
  if grep -q "language file" "$away/link.log"; then echo "install: $what: logicc lost its language file"; exit 1; fi
  "$bin/motionc" check "$top/examples/motion_compiler/pick_place.txt" > "$away/linked.txt" ||
    { echo "install: $what: motionc found no shipped defaults"; exit 1; }
  cmp -s "$away/linked.txt" "$away/given.txt" || { echo "install: $what: motionc read other defaults"; exit 1; }
  for lang in C en_US.UTF-8 de_DE.UTF-8; do
    if LANG=$lang LC_ALL= "$bin/pvrc" compile "$away/bad.nsi" 2> "$away/pvrc.log"; then
      echo "install: $what: pvrc compiled a bad script"; exit 1
    fi
    grep -q "error 8017: typedef (struct) name expected" "$away/pvrc.log" ||
      { echo "install: $what: pvrc under LANG=$lang did not print English:"; cat "$away/pvrc.log"; exit 1; }
  done
}
mkdir "$away/links"
for host in logicc pvrc motionc; do ln -s "$prefix/bin/$host" "$away/links/$host"; done
hosts_find_their_data "$away/links" "$prefix" "through a link"
moved=$(mktemp -d)
trap 'rm -rf "$prefix" "$away" "$moved"' EXIT
mv "$prefix" "$moved/tree"
hosts_find_their_data "$moved/tree/bin" "$moved/tree" "moved"
for host in logicc pvrc motionc; do ln -sf "$moved/tree/bin/$host" "$away/links/$host"; done
hosts_find_their_data "$away/links" "$moved/tree" "moved, through a link"
echo "install: the hosts find their data through a link and from a moved tree"
