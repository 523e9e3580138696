// matrix_fixture.h - test fixture of the matrix inserter: a project with one
// ladder block, an initialised inserter over the newer family's instruction
// set, its fill proxy, and helpers that fill the proxy and place it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "base/ebin_errorreporter.h"
#include "base/proxy_operand.h"
#include "data/builder.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "mfc/afxres.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"
#include "sorn/sorn_ladder.h"

// The tests' way into the inserter's private state: the last matrix row
// its placements reached. The inserter names this struct its friend.
struct EBin_DecompileMatrixInserterTestAccess {
  static int LastRow(const EBin_DecompileMatrixInserter& i) { return i.m_nLastRow; }
};

namespace matrix_test {

using proxy_test::Const;

// The defaults describe a single bit, as a contact needs. A register operand has to pass its kind
// and size, usually PROXY_OP_WORD and 2.
inline _OperandProxy Var(MoxMemoryRangeEnum area, int reference,
                         EProxyOperandType kind = PROXY_OP_BOOL, std::uint32_t size = 1) {
  return proxy_test::Operand(area, reference, kind, size);
}

// Unlike Var, this defaults to a word of 2 bytes, so coils must ask for PROXY_OP_BOOL and 1. The
// output flag decides on which side of a box the operand is accepted.
inline _OperandProxy Out(MoxMemoryRangeEnum area, int reference,
                         EProxyOperandType kind = PROXY_OP_WORD, std::uint32_t size = 2) {
  _OperandProxy op = Var(area, reference, kind, size);
  op.output = 1;
  return op;
}

// Only the area is set and the rest stays zero, which suits the areas that stand for no real
// address, such as MOX_MISSING and MOX_WIRE.
inline _OperandProxy Area(MoxMemoryRangeEnum area) {
  _OperandProxy op{};
  op.area = area;
  return op;
}

// Connection words of a placement.
struct Wires {
  // Tests fill this by position, so the order of the fields matters: {true, true} means left and
  // right.
  bool left = false, right = false, top = false, bottom = false;
};

// Each test gets a fresh project, block and inserter, but the placements within a test share one
// proxy and one matrix, both obtained from the inserter.
class MatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_ = SornGetInstructionSetByName("veskinstr");
    ASSERT_NE(set_, nullptr);
    block_ = project_.AddBlock("PROG1", BLOCK_LD, false);
    inserter_ = std::make_unique<EBin_DecompileMatrixInserter>(
        &project_.VarDec(), &indexes_, set_, &project_.Folder(), &project_.BlockIndexer());
    // Initialize has to succeed before the proxy and the matrix are fetched. A fatal failure in
    // SetUp keeps the test body from running with null pointers.
    ASSERT_EQ(inserter_->Initialize(block_, &project_.ControlTextIndexer()), 1);
    ASSERT_EQ(inserter_->GetInstructionProxyForFilling(proxy_), 1);
    matrix_ = inserter_->GetMatrix();
    ASSERT_NE(matrix_, nullptr);
  }
  void TearDown() override {
    // The inserter goes first, while the project it was built on still exists. The overrides and
    // map objects are global, so they are cleared to keep them out of the next test.
    inserter_.reset();
    sorn::ClearDebugIntOverrides();
    sorn::ClearBlockMapObjects();
  }

  // Fills the proxy with id, operands and wires.
  void Fill(MoxInstrId id, std::initializer_list<_OperandProxy> operands = {}, Wires w = {}) {
    ASSERT_EQ(inserter_->GetHelper()->SetThisInstructionProxyForThisId(id, proxy_), 1) << id;
    int n = 0;
    for (const auto& op : operands) *proxy_->operands[n++] = op;
    // The proxy is reused, so slots beyond the given operands are reset; otherwise a placement
    // could see operands of the one before. The list may hold at most kMaxProxyOperands entries.
    for (int i = n; i < kMaxProxyOperands; ++i) *proxy_->operands[i] = _OperandProxy{};
    proxy_->operandCount = n;
    proxy_->connectedLeft = w.left;
    proxy_->connectedRight = w.right;
    proxy_->connectedTop = w.top;
    proxy_->connectedBottom = w.bottom;
  }
  // Returns the inserter's result, 1 for accepted and 0 for refused. The row counts from the start
  // of the rung.
  int Place(int rung, int row, int column, MoxInstrId id,
            std::initializer_list<_OperandProxy> operands = {}, Wires w = {},
            void* paramInfo = nullptr) {
    Fill(id, operands, w);
    return inserter_->SetElementFromInstructionProxy(rung, row, column, proxy_, paramInfo);
  }
  // A contact on %I reference.
  int Contact(int rung, int row, int column, int reference = 1, Wires w = {true, true}) {
    return Place(rung, row, column, 1, {Var(MOX_I, reference)}, w);
  }
  template <class T>
  T* At(int row, int column) {
    // Null means either an empty cell or an element of another type. To prove a cell empty, ask
    // matrix_->GetAt instead.
    return dynamic_cast<T*>(matrix_->GetAt(row, column));
  }
  std::vector<UINT> StartRows() const {
    std::vector<UINT> rows;
    for (int i = 0; i < inserter_->GetRungStartRows()->GetSize(); ++i)
      rows.push_back(inserter_->GetRungStartRows()->GetAt(i));
    return rows;
  }
  const HVariableEntry* VariableOf(const ELadderElementDeclared* e) {
    return project_.VarDec().GetVariableEntry(SornVarIndexGetSignedIndex(e->GetDeclIndex()));
  }

  // Members are destroyed in reverse order, so the project and the index list must stay declared
  // before the inserter that holds their addresses.
  data::Project project_{::testing::TempDir().c_str()};
  CList<int, int> indexes_;
  HInstructionSet* set_ = nullptr;
  EBlockDoc* block_ = nullptr;
  std::unique_ptr<EBin_DecompileMatrixInserter> inserter_;
  _InstructionProxy* proxy_ = nullptr;
  GMatrix* matrix_ = nullptr;
  mfc::MessageRecorder messages_;
};

}  // namespace matrix_test
