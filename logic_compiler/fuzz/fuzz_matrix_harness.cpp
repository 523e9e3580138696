// logic_compiler fuzz target: any bytes as the matrix test harness's text.
// The reader places what it can or refuses the text with its number at its
// line, never failing; it never reads past a line, a field or the operand
// records, and the matrix stays in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/builder.h"
#include "data/gmatrix.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "mfc/afxres.h"
#include "sorn/instructionset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    mfc::SetMessageSink([](const std::string&, const std::string&, UINT) { return IDOK; });
    return true;
  }();
  (void)quiet;
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  if (!set) return 0;
  data::Project project("/nonexistent");
  EBlockDoc* block = project.AddBlock("FUZZ", BLOCK_LD, false);
  CList<int, int> indexes;
  EBin_DecompileMatrixInserter inserter(&project.VarDec(), &indexes, set, &project.Folder(),
                                        &project.BlockIndexer());
  if (!inserter.Initialize(block, &project.ControlTextIndexer())) std::abort();
  _InstructionProxy* proxy = nullptr;
  if (!inserter.GetInstructionProxyForFilling(proxy)) std::abort();
  const logic_compiler::ReadResult read =
      inserter.CramInText(reinterpret_cast<const char*>(data), size, proxy);
  // A refusal of the text names its line; no text makes the reader or the
  // placement fail.
  if (read.Internal()) std::abort();
  if (read.refused && read.line < 1) std::abort();
  const GMatrix* matrix = inserter.GetMatrix();
  if (!matrix || matrix->GetCols() != logic_compiler::kMatrixColumns ||
      matrix->GetRows() > logic_compiler::kMaxMatrixRows)
    std::abort();
  if (proxy->operandCount < 0 || proxy->operandCount > kMaxProxyOperands) std::abort();
  return 0;
}
