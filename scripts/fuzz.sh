#!/usr/bin/env bash
# Builds the libFuzzer targets (<lib>/fuzz/*.cpp) with clang under ASan and
# UBSan and runs each one for FUZZ_SECONDS, JOBS targets at a time. Seeds
# come from <lib>/fuzz/corpus/<target>/ (the corpus the test suite replays);
# the working corpus lives in the build directory. A crash, a leak or a
# sanitizer report fails the run and leaves the input in
# <build>/fuzz/artifacts/, to be kept as a named case (README).
# Usage: fuzz.sh [BUILD_DIR] (FUZZ_SECONDS, JOBS). A BUILD_DIR already
# configured with the fuzz targets (make test's tree, which builds them with
# the tests) is used as it is; any other is configured for the targets alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build-fuzz}
seconds=${FUZZ_SECONDS:-10}
jobs=${JOBS:-$(nproc)}

if ! grep -qs '^PLC_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DPLC_SANITIZE=ON -DPLC_FUZZ=ON -DPLC_TESTS=OFF > "$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
fi
cmake --build "$build" -j"$jobs" --target fuzz_all > "$build.build.log" 2>&1 ||
  { tail -50 "$build.build.log"; exit 1; }

mkdir -p "$build/fuzz/artifacts"
# Runs one target; its verdict goes to <target>.verdict, its output to
# <target>.log. Each target has its own corpus, log and artifact names, so
# the targets run side by side.
run_target() {
  local target=$1 name corpus log d
  name=$(basename "$target")
  corpus="$build/fuzz/corpus/$name"
  log="$build/fuzz/$name.log"
  mkdir -p "$corpus"
  local seeds=()
  for d in "$top"/*/fuzz/corpus/"$name"; do [ -d "$d" ] && seeds+=("$d"); done
  if ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$build/fuzz/artifacts/$name-" "$corpus" "${seeds[@]}" > "$log" 2>&1; then
    echo "fuzz: $name: $(grep -Eo 'Done [0-9]+ runs' "$log" | tail -1 || echo done)" > "$build/fuzz/$name.verdict"
  else
    { echo "fuzz: $name: FAILED"; tail -40 "$log"
      echo "fuzz: $name: keep the input as <lib>/fuzz/pending/$name/<kind>-<what>, once mended as <lib>/fuzz/corpus/$name/regress/<kind>-<what>"
    } > "$build/fuzz/$name.verdict"
  fi
}

targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] && targets+=("$target")
done
rm -f "$build"/fuzz/*.verdict
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait
status=0
for target in "${targets[@]}"; do
  verdict="$build/fuzz/$(basename "$target").verdict"
  if [ -f "$verdict" ]; then cat "$verdict"; else echo "fuzz: $(basename "$target"): no verdict"; status=1; fi
  grep -q ': FAILED$' "$verdict" 2>/dev/null && status=1
done
exit $status
