// bench_motion.cpp - in-process benchmark of the motion-program roads
// (bench tooling): the largest valid program (254 blocks of a realistic mix
// of words, bench/gen.py motion-valid) checked (Pruefen), checked and
// compiled (CompileToCControl), its program object written as the program
// file, and the program file read and turned back into text; and the check
// of the generated programs of 1,000, 10,000 and 100,000 blocks (every
// block after the 254th an error) as they are (plain blocks, the check's
// short road) and with their blanks doubled (every line the long way).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "ccompiletotext.h"
#include "ccompiler.h"
#include "axlion/axlionjson.h"
#include "bench_common.h"

namespace {

// The shipped defaults; null with `error` the refusal's message.
std::shared_ptr<axlion::CControlDefaults> ShippedDefaults(std::string& error) {
  const std::string path = std::string(PLC_SOURCE_DIR) + "/examples/motion_compiler/defaults.json";
  const auto read = axlion::json::ParseDefaults(bench::ReadAll(path));
  if (!read) error = read.Refused().Message(path);
  return read.Value();
}

// The largest valid program, its defaults and the program object compiled
// from it; false (the benchmark skipped) when an input is missing.
struct Valid {
  std::string text;
  std::shared_ptr<axlion::CControlDefaults> defaults;
  std::shared_ptr<axlion::CControlProgram> program;
  std::string file;  // the program file
};

bool LoadValid(benchmark::State& state, Valid& v) {
  const std::string path = bench::WorkDir() + "/motion_valid.txt";
  v.text = bench::ReadAll(path);
  std::string error;
  v.defaults = ShippedDefaults(error);
  if (v.text.empty() || !v.defaults) {
    state.SkipWithError(("no input " + path + " " + error).c_str());
    return false;
  }
  motion_compiler::CCompiler compiler;
  v.program = std::make_shared<axlion::CControlProgram>();
  compiler.mObjControlDefaults(v.defaults);
  compiler.mObjControlProgram(v.program);
  compiler.Text(v.text);
  if (compiler.CompileToCControl() != 0) {
    state.SkipWithError((path + " is not a valid program").c_str());
    return false;
  }
  v.file = axlion::json::WriteProgram(*v.program);
  return true;
}

void ValidCheck(benchmark::State& state, bool compile) {
  Valid v;
  if (!LoadValid(state, v)) return;
  for (auto _ : state) {
    motion_compiler::CCompiler compiler;
    auto program = std::make_shared<axlion::CControlProgram>();
    compiler.mObjControlDefaults(v.defaults);
    compiler.mObjControlProgram(program);
    compiler.Text(v.text);
    benchmark::DoNotOptimize(compile ? compiler.CompileToCControl() : compiler.Pruefen());
  }
  state.counters["blocks"] = static_cast<double>(v.program->Count());
}

void BM_MotionValidCheck(benchmark::State& state) { ValidCheck(state, false); }
BENCHMARK(BM_MotionValidCheck)->Unit(benchmark::kMicrosecond);

void BM_MotionValidCompile(benchmark::State& state) { ValidCheck(state, true); }
BENCHMARK(BM_MotionValidCompile)->Unit(benchmark::kMicrosecond);

void BM_MotionValidWriteFile(benchmark::State& state) {
  Valid v;
  if (!LoadValid(state, v)) return;
  for (auto _ : state) benchmark::DoNotOptimize(axlion::json::WriteProgram(*v.program));
  state.counters["bytes"] = static_cast<double>(v.file.size());
}
BENCHMARK(BM_MotionValidWriteFile)->Unit(benchmark::kMicrosecond);

void BM_MotionValidToText(benchmark::State& state) {
  Valid v;
  if (!LoadValid(state, v)) return;
  for (auto _ : state) {
    const auto read = axlion::json::ParseProgram(v.file);
    motion_compiler::CCompileToText toText;
    toText.ControlProgram(read.Value());
    toText.ObjIniFile(v.defaults);
    toText.Text(std::string());
    toText.CompileToText();
    benchmark::DoNotOptimize(toText.Text().AsString().size());
  }
}
BENCHMARK(BM_MotionValidToText)->Unit(benchmark::kMicrosecond);

// Checks the generated program of state.range(0) thousand blocks; with
// `longWay`, every blank of it doubled first, so that no line is a plain
// block and every line goes through the tokenizer, word parser and builder.
void Check(benchmark::State& state, bool longWay) {
  const std::string path = bench::WorkDir() + "/motion" + std::to_string(state.range(0)) + ".txt";
  std::string text = bench::ReadAll(path);
  std::string error;
  auto defaults = ShippedDefaults(error);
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
