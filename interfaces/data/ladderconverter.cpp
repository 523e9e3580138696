// Document model "data" (platform stand-in): the ladder text to matrix
// converter of the host.
#include "data/ladderconverter.h"

#include <stdexcept>

#include "data/gmatrix.h"
#include "data/ladder.h"
#include "data/matrixtext.h"
#include "sorn/instructionset.h"

namespace {
ELadderConverter2Matrix::FailMode g_failMode = ELadderConverter2Matrix::kConvert;
}  // namespace

void ELadderConverter2Matrix::SetFailMode(FailMode mode) { g_failMode = mode; }
ELadderConverter2Matrix::FailMode ELadderConverter2Matrix::GetFailMode() { return g_failMode; }

int ELadderConverter2Matrix::DoConversion() {
  if (g_failMode == kThrow) throw std::runtime_error("ladder conversion failed");
  if (g_failMode == kReturnZero) {
    return Refuse("conversion switched off");
  }
  GMatrix* matrix = block_ ? block_->GetMatrix() : nullptr;
  if (!matrix) {
    return Refuse("the block has no matrix");
  }
  // A block without ladder content has no matrix at all.
  if (!block_->LadderText()->m_hasLadder) {
    block_->SetMatrix(nullptr);
    return Refuse("the block has no ladder");
  }
  data::MatrixTextContext context;
  context.set = SornGetInstructionSet();
  context.vars = block_->LadderText()->m_pVarDecDoc;
  context.scope = block_->GetName();
  context.memberChain = block_->LadderText()->m_memberChain;
  // The compile holds a function block's instance to its rule.
  context.chainsAtInstances = true;
  const CString& text = block_->LadderText()->m_text;  // may hold a zero byte: read whole, in place
  if (const platform::ReadResult read = data::ReadMatrixText(
          std::string_view(text.GetString(), static_cast<std::size_t>(text.GetLength())), *matrix,
          context);
      !read.Ok()) {
    read_ = read;
    return 0;
  }
  // Every element the reader makes is connectable (data/ladder.h): the
  // cells of column 1 are read in place, row by row.
  if (matrix->GetCols() > 1)
    for (int r = 0; r < matrix->GetRows(); ++r) {
      auto* cell = static_cast<ELadderElementConnectable*>(matrix->Row(r)[1].get());
      if (cell && cell->IsLeftEnabled()) cell->SetFlags(cell->GetFlags() | kLadderFlagRailFed);
    }
  return 1;
}
