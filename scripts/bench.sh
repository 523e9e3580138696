#!/usr/bin/env bash
# make bench: builds optimised with the benchmarks (PLC_BENCH) in
# build-bench, runs the whole-process benchmark of the hosts (bench/run.py:
# inputs of 1x, 10x and 100x from a fixed seed, processor time, lines or
# instructions per second, peak memory per input byte, 100x/1x ratio, the
# peer tools when installed) and then the in-process Google Benchmark
# timings on the same inputs. Not part of the test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
jobs=${JOBS:-2}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLC_TESTS=OFF -DPLC_BENCH=ON > /dev/null
cmake --build "$build" -j"$jobs" > /dev/null
export BENCH_WORK="$build/bench-work"
echo "=== whole process (hosts)"
python3 -u "$root/bench/run.py" "$build" "$BENCH_WORK"
# BENCH_ONLY=largest (or fixed) runs that part of run.py alone.
[ -z "${BENCH_ONLY:-}" ] || exit 0
echo
echo "=== in process (Google Benchmark)"
export PLC_DATA_DIR="$BENCH_WORK/data"   # holds the benchmark CPUs MOX-1B and KVTC2-R1B
for b in bench_script bench_motion bench_logic; do
  "$build/bin/$b" --benchmark_min_time=0.2 2>&1 | grep -v '^\*\*\*WARNING'
done
