// logic_compiler fuzz target: any text as a block of the logicc host's text
// form. It is read or refused with a message; what is read writes back to a
// text that reads again; and what is read for compiling compiles to a block
// file or is refused, on a generation-3 and a generation-2 CPU, as it stands
// and converted from LD to IL (compile type 3). Never a
// crash, a read past a buffer or a leak. Layer: fuzz target (host sources).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_workfolder.h"
#include "text/blocktext.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "sorn/sorn.h"

namespace {

// The folder of the block files.
const std::string& WorkFolder() { return fuzz::WorkFolder("fuzz_blocktext."); }

void Compile(const std::string& text, const char* cpuName, ECompileType type) {
  HCpuDefinition* cpu = SornGetCpuDefinition(cpuName);
  if (!cpu || !cpu->GetInstructionSet()) std::abort();
  HInstructionSet* set = cpu->GetInstructionSet();
  data::Project project(WorkFolder().c_str());
  EBlockDoc* block = nullptr;
  if (!blocktext::Read(text, set, project, block, true).Ok()) return;
  _AccumulatorProxy regions{};
  if (type == COMPILE_TYPE_LD_TO_IL && !project.VarDec().GetAccumulatorProxy(regions, ACCUM_TYPE_0)) {
    // The regions logicc gives a block without them.
    regions = {4, MOX_M, 1001, 4, MOX_R, 9001};
    project.VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_0);
    regions.boolStart = 1101;
    regions.boolMaxNesting = 8;
    project.VarDec().SetAccumulatorProxy(regions, ACCUM_TYPE_1);
  }
  tagProxyFillPtrs fill = project.FillPtrs(set, block);
  EBin_CompileListWalker walker(&fill, cpu, type, 1);
  BYTE checksumByte = 0;
  WORD checksumWord = 0;
  if (walker.CompileBlock(block, "fuzz.blk")) walker.GetCheckSums(checksumByte, checksumWord);
  // Each input names its own block: the folder keeps no file from one run to the next.
  std::error_code ec;
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(WorkFolder(), ec))
    written.push_back(entry.path());
  for (const auto& path : written) std::filesystem::remove(path, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    sorn::SetConsoleSink([](const std::string&, int, int) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  HCpuDefinition* cpu = SornGetCpuDefinition("MOX-1L");
  if (!cpu) std::abort();
  HInstructionSet* set = cpu->GetInstructionSet();
  {
    data::Project project(WorkFolder().c_str());
    EBlockDoc* block = nullptr;
    const logic_compiler::ReadResult read = blocktext::Read(text, set, project, block);
    std::string out, error;
    if (read.Ok() && blocktext::Write(*block, set, &project.VarDec(), out, error)) {
      data::Project again(WorkFolder().c_str());
      EBlockDoc* second = nullptr;
      if (!blocktext::Read(out, set, again, second).Ok()) std::abort();
    }
    // A refusal of a text carries its number and the line it stands on (a
    // text too large for any line aside), and adds no block.
    if (!read.Ok() && (read.number == 0 || block ||
                       (read.line == 0 && text.size() <= blocktext::kMaxTextBytes)))
      std::abort();
  }
  Compile(text, "MOX-1L", COMPILE_TYPE_NORMAL);
  Compile(text, "KVTC2-R1L", COMPILE_TYPE_NORMAL);
  Compile(text, "MOX-1L", COMPILE_TYPE_LD_TO_IL);
  Compile(text, "KVTC2-R1L", COMPILE_TYPE_LD_TO_IL);
  Compile(text, "MOX-1C", COMPILE_TYPE_LD_TO_IL);
  return 0;
}
