// Round trip through the shared ladder classes: instruction proxies placed
// by the matrix inserter, the matrix written in the text form and read back
// by the host's converter, and the walker giving back the placed proxies.
#include "data/ladderconverter.h"
#include "data/matrixtext.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "matrix/matrix_fixture.h"

namespace matrix_test {
namespace {

struct Placed {
  int rung, row, column;
  MoxInstrId id;
  std::vector<_OperandProxy> operands;
  Wires wires;
};

class WalkerRoundTrip : public MatrixTest {
 protected:
  void Place(const Placed& p) {
    Fill(p.id, {}, p.wires);
    for (std::size_t i = 0; i < p.operands.size(); ++i) *proxy_->operands[i] = p.operands[i];
    proxy_->operandCount = static_cast<int>(p.operands.size());
    ASSERT_EQ(inserter_->SetElementFromInstructionProxy(p.rung, p.row, p.column, proxy_, nullptr), 1) << p.id;
  }
};

TEST_F(WalkerRoundTrip, WalkerGivesBackThePlacedProxies) {
  const std::vector<Placed> placed = {
      {0, 0, 1, 1, {Var(MOX_I, 1)}, {true, true}},
      {0, 0, 2, 351, {}, {true, true}},
      {0, 0, 3, 2, {Var(MOX_M, 4)}, {true, true, false, true}},
      {0, 0, 4, 3, {Out(MOX_Q, 1, PROXY_OP_BOOL, 1)}, {true, false}},
      {0, 1, 1, 1, {Var(MOX_I, 2)}, {true, true}},
      {0, 1, 2, 351, {}, {true, true}},
      {0, 1, 3, 351, {}, {true, false, true, false}},
      {1, 0, 1, 351, {}, {true, true}},
      {1, 0, 2, 200, {Var(MOX_R, 1, PROXY_OP_WORD, 2), Var(MOX_R, 2, PROXY_OP_WORD, 2), Out(MOX_R, 3)},
       {true, true}},
      {1, 0, 3, 17, {Out(MOX_M, 9, PROXY_OP_BOOL, 1)}, {true, false}},
  };
  for (const Placed& p : placed) Place(p);

  // The matrix in the text form becomes the block's ladder; the walker's
  // converter reads it into the block's matrix again.
  const std::string text = data::WriteMatrixText(*matrix_, &project_.VarDec());
  block_->LadderText()->m_text = text.c_str();
  block_->LadderText()->m_pVarDecDoc = &project_.VarDec();
  HInstructionSet* previous = SornGetInstructionSet();
  SornSetInstructionSet(set_);
  tagProxyFillPtrs fill = project_.FillPtrs(set_, nullptr);
  EBin_CompileMatrixWalker walker(&fill);
  GMatrix* matrix = nullptr;
  ASSERT_EQ(walker.Initialize(block_, matrix), 1) << text;
  // The converter only adds the rail marks of column 1.
  int railFed = 0;
  for (int r = 0; r < matrix->GetRows(); ++r)
    if (ELadderElement* e = matrix->GetAt(r, 1); e && e->GetFlags() == kLadderFlagRailFed) {
      ++railFed;
      e->SetFlags(0);
    }
  EXPECT_EQ(railFed, 3);  // the two contacts and the wire before the box
  EXPECT_EQ(data::WriteMatrixText(*matrix, &project_.VarDec()), text);

  for (const Placed& p : placed) {
    SCOPED_TRACE(testing::Message() << "placed " << p.id << " at " << p.rung << "/" << p.row << "/" << p.column);
    _InstructionProxy* got = nullptr;
    ASSERT_EQ(walker.GetInstructionProxyForElement(p.rung, p.row, p.column, got), 1);
    EXPECT_EQ(got->id, p.id);
    EXPECT_EQ(got->operandCount, static_cast<int>(p.operands.size()));
    EXPECT_EQ(got->connectedLeft != 0, p.wires.left);
    EXPECT_EQ(got->connectedRight != 0, p.wires.right);
    EXPECT_EQ(got->connectedTop != 0, p.wires.top);
    EXPECT_EQ(got->connectedBottom != 0, p.wires.bottom);
    for (std::size_t i = 0; i < p.operands.size(); ++i) {
      const _OperandProxy& want = p.operands[i];
      const _OperandProxy& op = *got->operands[i];
      EXPECT_EQ(op.area, want.area) << i;
      EXPECT_EQ(op.Reference(), want.Reference()) << i;
      EXPECT_EQ(op.kind, want.kind) << i;
      EXPECT_EQ(op.size, want.size) << i;
      EXPECT_EQ(op.output, want.output) << i;
    }
  }
  SornSetInstructionSet(previous);
}

}  // namespace
}  // namespace matrix_test
