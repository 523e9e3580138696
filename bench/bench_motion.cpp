// bench_motion.cpp - in-process benchmark of the motion-program check
// (bench tooling): CCompiler::Pruefen on the generated programs of 1,000,
// 10,000 and 100,000 blocks with the shipped controller defaults, as they
// are (plain blocks, the check's short road) and with their blanks doubled
// (every line the long way).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "axlion/AxlionJson.h"
#include "bench_common.h"
#include "CCompiler.h"

namespace {

// Checks the generated program of state.range(0) thousand blocks; with
// `longWay`, every blank of it doubled first, so that no line is a plain
// block and every line goes through the tokenizer, word parser and builder.
void Check(benchmark::State& state, bool longWay) {
  const std::string path = bench::WorkDir() + "/motion" + std::to_string(state.range(0)) + ".txt";
  std::string text = bench::ReadAll(path);
  const std::string defaultsPath = std::string(PLC_SOURCE_DIR) + "/examples/motion_compiler/defaults.json";
  std::string error;
  auto defaults = axlion::json::ParseDefaults(bench::ReadAll(defaultsPath), defaultsPath, error);
  if (text.empty() || !defaults) {
    state.SkipWithError(("no input " + path + " " + error).c_str());
    return;
  }
  if (longWay) {
    std::string doubled;
    for (char c : text) {
      doubled += c;
      if (c == ' ') doubled += ' ';
    }
    text.swap(doubled);
  }
  for (auto _ : state) {
    motion_compiler::CCompiler compiler;
    auto program = std::make_shared<axlion::CControlProgram>();
    compiler.mObjControlDefaults(defaults);
    compiler.mObjControlProgram(program);
    compiler.Text(text);
    benchmark::DoNotOptimize(compiler.Pruefen());
  }
  const long lines = bench::CountLines(text);
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_MotionCheck(benchmark::State& state) { Check(state, false); }
BENCHMARK(BM_MotionCheck)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_MotionCheckLongWay(benchmark::State& state) { Check(state, true); }
BENCHMARK(BM_MotionCheckLongWay)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
