// bench_logic.cpp - in-process benchmark of the older family's list
// compiler (bench tooling): EBin_CompileListWalker::CompileBlock on the
// generated ladder blocks of 1,000, 10,000 and 100,000 instructions, for
// a generation-3 and a generation-2 CPU of the benchmark's data files, as
// compiled (compile type 0) and converted to IL (compile type 3, the
// generation-2 inputs in blocks of at most 5,000 instructions); and the
// decompiler on the block files bench/run.py compiled from the ladder and
// the IL blocks (EBin_DecompileListInserter::DeCompileBlock, then the text
// form written in pieces to a sink that drops them, as logicc decompile
// does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_common.h"
#include "text/blocktext.h"
#include "data/builder.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

// The folder of one generated input: KIND (logic, ld2il, il), generation,
// scale.
std::string InputDir(const char* kind, int generation, long scale) {
  return bench::WorkDir() + "/" + kind + std::to_string(generation) + "_" + std::to_string(scale);
}

// The block texts of an input folder: bench.blk, or the blocks b001.blk,
// b002.blk, ... of an input in several blocks.
std::vector<std::string> InputBlocks(const std::string& dir) {
  std::vector<std::string> files;
  if (std::filesystem::exists(dir + "/bench.blk")) return {dir + "/bench.blk"};
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 8 && name[0] == 'b' && name.ends_with(".blk") && name != "back.blk")
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void BM_LogicCompile(benchmark::State& state, const char* kind, int generation,
                     const char* cpuName, int compileType) {
  const std::string dir = InputDir(kind, generation, state.range(0));
  const std::vector<std::string> files = InputBlocks(dir);
  HCpuDefinition* cpu = sorn::DatabaseReady() ? SornGetCpuDefinition(cpuName) : nullptr;
  if (!cpu || !cpu->GetInstructionSet()) {
    state.SkipWithError("no benchmark CPU: run through scripts/bench.sh (PLC_DATA_DIR)");
    return;
  }
  if (files.empty()) {
    state.SkipWithError("no input blocks (run bench/run.py first)");
    return;
  }
  const long instructions = 1000 * state.range(0);
  sorn::SetConsoleSink([](const std::string&, int, int) {});
  for (auto _ : state) {
    for (const std::string& file : files) {
      state.PauseTiming();
      data::Project project(dir.c_str());
      HInstructionSet* set = cpu->GetInstructionSet();
      EBlockDoc* block = nullptr;
      std::ifstream in(file, std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (const logic_compiler::ReadResult read = blocktext::Read(text, set, project, block);
          !read.Ok()) {
        state.SkipWithError(blocktext::Message(read, file).c_str());
        return;
      }
      tagProxyFillPtrs fill = project.FillPtrs(set, block);
      state.ResumeTiming();
      EBin_CompileListWalker walker(&fill, cpu, static_cast<ECompileType>(compileType), 1);
      BYTE sumByte = 0;
      WORD sumWord = 0;
      if (!walker.CompileBlock(block, file.c_str()) || !walker.GetCheckSums(sumByte, sumWord)) {
        state.SkipWithError("compile failed");
        return;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * instructions);
}
BENCHMARK_CAPTURE(BM_LogicCompile, gen3, "logic", 3, "MOX-1B", 0)
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogicCompile, gen2, "logic", 2, "KVTC2-R1B", 0)
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogicCompile, ld2il_gen3, "ld2il", 3, "MOX-1B", 3)
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogicCompile, ld2il_gen2, "ld2il", 2, "KVTC2-R1B", 3)
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);


void BM_LogicDecompile(benchmark::State& state, const char* kind, int generation,
                       const char* cpuName) {
  const std::string dir = InputDir(kind, generation, state.range(0));
  const std::string file = dir + "/BENCH.pdt";
  HCpuDefinition* cpu = sorn::DatabaseReady() ? SornGetCpuDefinition(cpuName) : nullptr;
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
    bool ok = false;
    {
      EBin_DecompileListInserter inserter(&project->VarDec(), &indexes, set, cpu,
                                          &project->Folder(), &project->BlockIndexer());
      ok = inserter.DeCompileBlock(block, file.c_str(), &project->ControlTextIndexer()).Ok();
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
BENCHMARK_CAPTURE(BM_LogicDecompile, gen3, "logic", 3, "MOX-1B")
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogicDecompile, gen2, "logic", 2, "KVTC2-R1B")
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogicDecompile, il_gen3, "il", 3, "MOX-1B")
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LogicDecompile, il_gen2, "il", 2, "KVTC2-R1B")
    ->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
