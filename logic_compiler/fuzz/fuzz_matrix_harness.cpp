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
#include "fuzz_matrix_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  if (!set) return 0;
  fuzz::MatrixInserterRig rig(set);
  EBin_DecompileMatrixInserter& inserter = rig.inserter;
  _InstructionProxy* proxy = rig.proxy;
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
