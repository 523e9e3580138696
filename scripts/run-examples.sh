#!/usr/bin/env bash
# Runs every host on the shipped examples. Each examples/<library>/run.sh
# takes the build directory (with bin/ and lib/) as its first argument.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
status=0
for script in "$top"/examples/*/run.sh; do
  [ -e "$script" ] || continue
  name=$(basename "$(dirname "$script")")
  echo "=== $name"
  if ! (cd "$(dirname "$script")" && bash ./run.sh "$build"); then
    echo "=== $name: FAILED"
    status=1
  fi
done
if [ -d "$build/drawings" ]; then
  echo "=== drawings: open $build/drawings/ladder/*/index.html (ladder diagrams) and"
  echo "    $build/drawings/motion/*.svg (motion paths) in a browser"
fi
exit $status
