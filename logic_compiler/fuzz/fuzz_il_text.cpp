// Fuzz target of the IL text form of structured-text blocks: any bytes are
// read into a block or refused with a message; what is read is compiled by
// the newer family's IL compile (in memory, no files), which either
// succeeds or reports.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/builder.h"
#include "lumo/gfile.h"
#include "vesk/evesk_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  data::Project project("/nonexistent-fuzz-folder");
  EBlockDoc* block = project.AddBlock("Fuzz", BLOCK_LD, false);
  std::string err;
  if (!EVesk_Compiler::ReadILListText(std::string(reinterpret_cast<const char*>(data), size),
                                      "fuzz", block, err))
    return 0;
  tagBuildCoordinatorVeskStruct coordinator;
  coordinator.pBlockDoc = block;
  coordinator.pBlockIndexer = &project.BlockIndexer();
  coordinator.blockName = "Fuzz";
  EVesk_Compiler compiler(&coordinator);
  compiler.Initialize(false);
  bool started = false;
  try {
    compiler.CompileILGeneratedTarvikList(block->ListContent()->GetDataList(), block->ControlText(),
                                          started);
  } catch (const GInvalidDataException&) {
    // a failed verification abandons the block: the expected way out
  }
  return 0;
}
