// fuzz_decompile_block.cpp - libFuzzer target of the decompiler's block-file
// reader (logic_compiler, fuzz target): the first byte picks the CPU (PLC
// type 0, 1 or 2, by bit 6 the CPU of the list compiler's sets) and, by its
// top bit, the debug listing; the rest is the
// block file that DeCompileBlock reads. Any bytes must end in a numbered
// error or a list; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "data/builder.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "fuzz_workfolder.h"
#include "lumo/gfile.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

namespace {

// One folder per process for the block file the decompiler reads, removed
// when the fuzzer exits.
const std::string& Folder() { return fuzz::WorkFolder("fuzz_decompile_"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    sorn::SetConsoleSink([](const std::string&, int, int) {});
    return sorn::DatabaseReady();
  }();
  if (!quiet || size < 1) return 0;
  // Bit 6 picks the CPU of the list compiler's instruction sets, whose IL
  // forms the hint readers rebuild.
  const int plcType = data[0] % 3;
  static const char* const kListCpus[] = {"KVTC2-R1L", "MOX-1L", "KVQ-2L"};
  HCpuDefinition* cpu = (data[0] & 0x40) != 0 ? SornGetCpuDefinition(kListCpus[plcType])
                                              : SornGetCpuDefinitionForPlcType(plcType);
  if (!cpu || !cpu->GetInstructionSet()) return 0;

  data::Project project(Folder().c_str());
  EBlockDoc* block = project.AddBlock("FUZZ", 1, true);
  const CString path = project.Folder().GetBinaryName(block);
  if (FILE* f = std::fopen(path.GetString(), "wb")) {
    if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  } else {
    return 0;
  }
  // The listing ("DecompTextFile") goes beside the block file: the text
  // listing, or the copy of an external C image.
  const bool listing = (data[0] & 0x80) != 0;
  sorn::SetDebugIntOverride("DecompTextFile", listing ? 1 : 0);
  CList<int, int> indexes;
  {
    EBin_DecompileListInserter inserter(&project.VarDec(), &indexes, cpu->GetInstructionSet(), cpu,
                                        &project.Folder(), &project.BlockIndexer());
    // Read or refused, both are fine here: the target looks for what the
    // sanitizers catch.
    static_cast<void>(
        inserter.DeCompileBlock(block, path.GetString(), &project.ControlTextIndexer()));
  }
  std::remove(path.GetString());
  if (listing) {
    for (const char* ext : {"Txt", "cex"}) {
      CString other = path;
      if (LumoChangeExt(other, ext)) std::remove(other.GetString());
    }
  }
  return 0;
}
