#!/usr/bin/env bash
# Runs each host of BIN_DIR from a folder holding files named like the
# libraries a host loads (not libraries: a loader that searched the working
# folder would fail on them, or run their code), and checks that each host's
# run path holds only absolute or $ORIGIN entries, never an empty one (the
# loader reads an empty entry as the working folder).
# Usage: runpath-test.sh BIN_DIR
set -euo pipefail
bin=$(cd "${1:?usage: runpath-test.sh BIN_DIR}" && pwd)
away=$(mktemp -d)
trap 'rm -rf "$away"' EXIT
for lib in libstdc++.so.6 libgcc_s.so.1 libc.so.6 libm.so.6 libdl.so.2 \
           libscript_compiler.so libasan.so.8 libubsan.so.1; do
  echo "not a library" > "$away/$lib"
done
status=0
ran=0
for host in logicc pvrc motionc; do
  [ -x "$bin/$host" ] || continue
  ran=$((ran + 1))
  # The dynamic section's run paths, if any (a static host has none).
  paths=$(LC_ALL=C readelf -d "$bin/$host" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p')
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    IFS=: read -r -a entries <<< "$line:"
    if [[ "$line" == :* || "$line" == *: || "$line" == *::* ]]; then
      echo "runpath: $host: run path '$line' has an empty entry (the working folder)"
      status=1
    fi
    for e in "${entries[@]}"; do
      case "$e" in
        ''|/*|'$ORIGIN'|'$ORIGIN/'*) ;;  # an empty entry is told above
        *) echo "runpath: $host: run path '$line' has a relative entry '$e'"; status=1 ;;
      esac
    done
  done <<< "$paths"
  if ! out=$(cd "$away" && "$bin/$host" --version 2>&1); then
    echo "runpath: $host --version failed in a folder holding library names:"
    echo "$out"
    status=1
  elif grep -q "error while loading" <<< "$out"; then
    echo "runpath: $host loaded a file of the working folder: $out"
    status=1
  fi
done
[ "$ran" -gt 0 ] || { echo "runpath: no host in $bin"; exit 1; }
[ "$status" -eq 0 ] && echo "runpath: $ran hosts run from a folder holding library names"
exit $status
