#!/usr/bin/env bash
# Builds the libFuzzer targets (<lib>/fuzz/*.cpp) with clang under ASan and
# UBSan and runs each one briefly. Seeds come from <lib>/fuzz/corpus/<target>/
# when present; the working corpus lives in the build directory. A crash, a
# leak or a sanitizer report fails the run and leaves the input in
# <build>/fuzz/artifacts/. Usage: fuzz.sh [BUILD_DIR] (FUZZ_SECONDS, JOBS).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-10}
jobs=${JOBS:-$(nproc)}

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPLC_SANITIZE=ON -DPLC_FUZZ=ON -DPLC_TESTS=OFF > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j"$jobs" --target fuzz_all > "$build.build.log" 2>&1 ||
  { tail -50 "$build.build.log"; exit 1; }

mkdir -p "$build/fuzz/artifacts"
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  for d in "$top"/*/fuzz/corpus/"$name"; do [ -d "$d" ] && seeds+=("$d"); done
  log="$build/fuzz/$name.log"
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$build/fuzz/artifacts/$name-" "$corpus" "${seeds[@]}" > "$log" 2>&1; then
    echo "fuzz: $name: $(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1 || echo done)"
  else
    echo "fuzz: $name: FAILED"
    tail -40 "$log"
    status=1
  fi
done
exit $status
