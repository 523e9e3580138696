// bench_logic.cpp - in-process benchmark of the older family's list
// compiler (bench tooling): EBin_CompileListWalker::CompileBlock on the
// generated ladder blocks of 1,000, 10,000 and 100,000 instructions, for
// a generation-3 and a generation-2 CPU of the benchmark's data files; and
// the decompiler on the block files bench/run.py compiled from them
// (EBin_DecompileListInserter::DeCompileBlock, then the text form written
// in pieces to a sink that drops them, as logicc decompile does).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_common.h"
#include "blocktext.h"
#include "data/builder.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "listcompile/ebin_compilelistwalker.h"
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


void BM_LogicDecompile(benchmark::State& state, int generation, const char* cpuName) {
  const std::string dir = bench::WorkDir() + "/logic" + std::to_string(generation) + "_" +
                          std::to_string(state.range(0));
  const std::string file = dir + "/BENCH.pdt";
  HCpuDefinition* cpu = sorn::EnsureDatabaseLoaded() ? SornGetCpuDefinition(cpuName) : nullptr;
  if (!cpu || !cpu->GetInstructionSet()) {
    state.SkipWithError("no benchmark CPU: run through scripts/bench.sh (PLC_DATA_DIR)");
    return;
  }
  const long instructions = 1000 * state.range(0);
  sorn::SetConsoleSink([](const std::string&, int, int) {});
  std::size_t bytes = 0;
  std::unique_ptr<data::Project> project;  // torn down outside the timing
  HInstructionSet* set = cpu->GetInstructionSet();
  for (auto _ : state) {
    state.PauseTiming();
    project = std::make_unique<data::Project>(dir.c_str());
    EBlockDoc* block = project->AddBlock("BENCH", BLOCK_LD, true);
    CList<int, int> indexes;
    std::string error;
    state.ResumeTiming();
    int ok = 0;
    {
      EBin_DecompileListInserter inserter(&project->VarDec(), &indexes, set, cpu,
                                          &project->Folder(), &project->BlockIndexer());
      ok = inserter.DeCompileBlock(block, file.c_str(), &project->ControlTextIndexer());
    }
    bytes = 0;
    if (!ok || !blocktext::Write(
                   *block, set, &project->VarDec(),
                   [&bytes](std::string_view piece) {
                     bytes += piece.size();
                     return true;
                   },
                   error)) {
      state.SkipWithError("decompile failed (run bench/run.py first for the block files)");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * instructions);
  state.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK_CAPTURE(BM_LogicDecompile, gen3, 3, "MOX-1B")
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogicDecompile, gen2, 2, "KVTC2-R1B")
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
