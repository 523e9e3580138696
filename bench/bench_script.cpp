// bench_script.cpp - in-process benchmark of the setup-script compiler
// (bench tooling): PvrcCompile of one generated 12,000-line source and
// PvrcLink of its object, per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "api/exports.h"
#include "bench_common.h"

namespace {

// Drops every message handed to it and returns 1, so no text output of its own adds to the
// measured time.
int Quiet(void*, intptr_t, int, const char*, const char*, int, int, int) { return 1; }

void BM_ScriptCompileLink(benchmark::State& state) {
  const std::string base = bench::WorkDir() + "/script1_000";
  const std::string source = base + ".rul", object = base + ".gb.obs", linked = base + ".gb.pvx";
  // A missing file reads as empty text, so a count of 0 also catches an input that was never
  // generated.
  const long lines = bench::CountLines(bench::ReadAll(source));
  if (lines == 0) {
    state.SkipWithError(("no input " + source).c_str());
    return;
  }
  PvrcCreate(nullptr, nullptr);
  PvrcSetPfn(nullptr, PVRC_PFN_MESSAGE, reinterpret_cast<void*>(&Quiet));
  for (auto _ : state) {
    // Linking runs only after a compile that returned success and left an error count of 0, since
    // it reads the object file just written.
    if (!PvrcCompile(nullptr, source.c_str(), object.c_str(), 0) || PvrcGetErrorCount() != 0 ||
        !PvrcLink(nullptr, object.c_str(), linked.c_str(), 0) || PvrcGetErrorCount() != 0) {
      state.SkipWithError("compile or link failed");
      // Leaves the loop instead of returning, so that PvrcDestroy still runs.
      break;
    }
  }
  PvrcDestroy(nullptr);
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ScriptCompileLink)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
