// logic_compiler fuzz target: any text as a ladder matrix in the readable
// text form. The reader refuses it with a message or builds a matrix whose
// text reads back to the same text; a walker over that matrix turns every
// cell into a proxy (or refuses it) and traces, types and counts from every
// cell without leaving the matrix or looping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/builder.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "data/matrixtext.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "mfc/afxres.h"
#include "sorn/instructionset.h"
#include "fuzz_matrix_rig.h"

namespace {
// Matrices the walker part visits: every cell, each trace from it; larger
// ones are only read and written (the walker's queries walk a column, so a
// visit of all cells grows with the square of the rows).
constexpr int kMaxWalkedRows = 128;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  if (!set) return 0;
  SornSetInstructionSet(set);
  const std::string text(reinterpret_cast<const char*>(data), size);
  data::Project project("/nonexistent");
  project.AddBlock("Other", BLOCK_LD, false);
  EBlockDoc* block = project.AddBlock("FUZZ", BLOCK_LD, false);

  GMatrix matrix;
  data::MatrixTextContext context{set, &project.VarDec(), "FUZZ"};
  if (const platform::ReadResult read = data::ReadMatrixText(text, matrix, context); !read.Ok()) {
    if (read.number == 0 || matrix.GetRows() != 0) std::abort();
    return 0;
  }
  const std::string written = data::WriteMatrixText(matrix, &project.VarDec());
  GMatrix again;
  if (!data::ReadMatrixText(written, again, context).Ok()) std::abort();
  if (data::WriteMatrixText(again, &project.VarDec()) != written) std::abort();
  if (matrix.GetRows() > kMaxWalkedRows) return 0;

  block->LadderText()->m_text = written.c_str();
  block->LadderText()->m_pVarDecDoc = &project.VarDec();
  tagProxyFillPtrs fill = project.FillPtrs(set, nullptr);
  EBin_CompileMatrixWalker walker(&fill);
  GMatrix* bound = nullptr;
  if (!walker.Initialize(block, bound)) return 0;  // no rung at all
  int rungs = 0, rows = 0, columns = 0;
  if (!walker.GetMatrixSizes(rungs, rows, columns)) std::abort();
  for (int rung = 0; rung < rungs; ++rung) {
    const int first = walker.GetBeginningRowForRung(rung);
    const int count = walker.GetNumberOfRowsForRung(rung);
    if (first < 0 || count < 1 || first + count > rows) std::abort();
    for (int row = 0; row < count; ++row)
      for (int column = 0; column <= columns; ++column) {
        _InstructionProxy* proxy = nullptr;
        if (walker.GetInstructionProxyForElement(rung, row, column, proxy) &&
            (proxy->operandCount < 0 || proxy->operandCount > kMaxProxyOperands))
          std::abort();
      }
    int r = 0, c = 0, d = logic_compiler::kDirRight;
    if (walker.InitTraceForRung(rung, r, c)) {
      while (walker.TraceToNextElement(r, c, d)) {
        if (r < 0 || r >= rows || c < 1 || c >= columns) std::abort();
        if (!walker.FindLeftRailConnection(r, c)) break;
        d = logic_compiler::kDirRight;
      }
    }
  }
  walker.InitTraceForRung(0, rows, columns);
  walker.FindLeftRailConnection(rows, columns);
  for (int row = 0; row < matrix.GetRows(); ++row)
    for (int column = 1; column < matrix.GetCols(); ++column) {
      for (int direction : {1, 2, 4, 8}) {
        int r = row, c = column, d = direction;
        if (walker.TraceToNextElement(r, c, d) && (r < 0 || r >= matrix.GetRows() || c < 1 || c >= matrix.GetCols()))
          std::abort();
        walker.HaveWeBeenDownThisPath(direction, row, column);
        int closeRow = -1, closeColumn = -1, sides = 0;
        d = direction;
        std::vector<WalkerPoint> pending;
        walker.GetBranchType(row, column, d, closeRow, closeColumn, sides, pending);
      }
      int r = row;
      bool also = false, isShort = false;
      walker.IsBranchEndAlsoBranchOrShort(r, column, &also, &isShort);
    }
  return 0;
}
