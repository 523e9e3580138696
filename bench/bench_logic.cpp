// bench_logic.cpp - in-process benchmark of the older family's list
// compiler (bench tooling): EBin_CompileListWalker::CompileBlock on the
// generated ladder blocks of 1,000, 10,000 and 100,000 instructions, for
// a generation-3 and a generation-2 CPU of the benchmark's data files.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_common.h"
#include "blocktext.h"
#include "data/builder.h"
#include "ebin_compilelistwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

void BM_LogicCompile(benchmark::State& state, int generation, const char* cpuName) {
  const std::string dir = bench::WorkDir() + "/logic" + std::to_string(generation) + "_" +
                          std::to_string(state.range(0));
  const std::string file = dir + "/bench.blk";
  HCpuDefinition* cpu = sorn::EnsureDatabaseLoaded() ? SornGetCpuDefinition(cpuName) : nullptr;
  if (!cpu || !cpu->GetInstructionSet()) {
    state.SkipWithError("no benchmark CPU: run through scripts/bench.sh (PLC_DATA_DIR)");
    return;
  }
  const long instructions = 1000 * state.range(0);
  sorn::SetConsoleSink([](const std::string&, int, int) {});
  for (auto _ : state) {
    state.PauseTiming();
    data::Project project(dir.c_str());
    HInstructionSet* set = cpu->GetInstructionSet();
    EBlockDoc* block = nullptr;
    std::string error;
    if (!blocktext::ReadFile(file, set, project, block, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    tagProxyFillPtrs fill = project.FillPtrs(set, block);
    state.ResumeTiming();
    EBin_CompileListWalker walker(&fill, cpu, static_cast<ECompileType>(0), 1);
    BYTE sumByte = 0;
    WORD sumWord = 0;
    if (!walker.CompileBlock(block, file.c_str()) || !walker.GetCheckSums(sumByte, sumWord)) {
      state.SkipWithError("compile failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * instructions);
}
BENCHMARK_CAPTURE(BM_LogicCompile, gen3, 3, "MOX-1B")
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogicCompile, gen2, 2, "KVTC2-R1B")
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
