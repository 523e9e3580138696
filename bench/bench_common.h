// bench_common.h - helpers of the in-process benchmarks (bench tooling):
// the inputs are the files bench/run.py generated into BENCH_WORK.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace bench {

// The folder of the generated inputs (BENCH_WORK, set by scripts/bench.sh).
inline std::string WorkDir() {
  const char* w = std::getenv("BENCH_WORK");
  return w ? w : "build-bench/bench-work";
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline long CountLines(const std::string& text) {
  long n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace bench
