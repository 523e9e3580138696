// walker_fixture.h - test fixture of the matrix walker: a project in a
// temporary folder (block "Other" at index 0, the ladder block "Blk" at
// index 1), the newer family's instruction set as the current set, and a
// walker built over a rung drawn in the ladder text form.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/ebin_errorreporter.h"
#include "data/builder.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "data/ladderconverter.h"
#include "data/matrixtext.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "mfc/afxres.h"
#include "sorn/hvariable.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"

// The tests' way into the walker's private state: the block header it
// holds (and for which block), how many header files it has read, its rung
// start rows and the rail row its trace found last. The walker names this
// struct its friend.
struct EBin_CompileMatrixWalkerTestAccess {
  static EBlockHeader* CachedBlockHeader(const EBin_CompileMatrixWalker& w) {
    return w.m_pBlockHeader.get();
  }
  static int CachedBlockHeaderIndex(const EBin_CompileMatrixWalker& w) {
    return w.m_nHeaderBlockIndex;
  }
  static int BlockHeaderReads(const EBin_CompileMatrixWalker& w) { return w.m_nHeaderReads; }
  static const CWordArray* RungStartRows(const EBin_CompileMatrixWalker& w) {
    return w.m_pRungStartRows.get();
  }
  static int LastRailRow(const EBin_CompileMatrixWalker& w) { return w.m_nLastRailRow; }
};

namespace walker_test {

using WalkerAccess = EBin_CompileMatrixWalkerTestAccess;

// Connection words of a proxy, in the order left, right, top, bottom.
struct Words {
  unsigned left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Words& o) const {
    return left == o.left && right == o.right && top == o.top && bottom == o.bottom;
  }
};
inline Words WordsOf(const _InstructionProxy* p) {
  return Words{p->connectedLeft, p->connectedRight, p->connectedTop, p->connectedBottom};
}
inline std::ostream& operator<<(std::ostream& os, const Words& w) {
  return os << "{L" << w.left << " R" << w.right << " T" << w.top << " B" << w.bottom << "}";
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A read of a matrix text as the hosts report it: false with the
// refusal's text in error (when given).
inline bool ReadMatrix(const std::string& text, GMatrix& matrix,
                       const data::MatrixTextContext& context, std::string* error) {
  const platform::ReadResult read = data::ReadMatrixText(text, matrix, context);
  if (!read.Ok() && error) *error = data::MatrixTextError(read);
  return read.Ok();
}

class WalkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sorn::EnsureDatabaseLoaded());
    set_ = SornGetInstructionSetByName("veskinstr");
    ASSERT_NE(set_, nullptr);
    previous_ = SornGetInstructionSet();
    SornSetInstructionSet(set_);
    char tmpl[] = "/tmp/walker_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    project_ = std::make_unique<data::Project>(dir_.c_str());
    other_ = project_->AddBlock("Other", BLOCK_LD, false);  // block index 0
    block_ = project_->AddBlock("Blk", BLOCK_LD, false);    // block index 1
    fill_ = project_->FillPtrs(set_, nullptr);
  }

  void TearDown() override {
    walker_.reset();
    ELadderConverter2Matrix::SetFailMode(ELadderConverter2Matrix::kConvert);
    sorn::ClearDebugIntOverrides();
    SornSetInstructionSet(previous_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // A new walker over the rung drawn in text; Initialize's result.
  int Build(const std::string& text) {
    block_->LadderText()->m_text = text.c_str();
    block_->LadderText()->m_pVarDecDoc = &project_->VarDec();
    walker_.reset();
    walker_ = std::make_unique<EBin_CompileMatrixWalker>(&fill_);
    matrix_ = nullptr;
    return walker_->Initialize(block_, matrix_);
  }

  // The proxy of a cell (row within the rung); fails the test when the
  // walker refuses the cell.
  _InstructionProxy* Cell(int rung, int row, int column) {
    _InstructionProxy* proxy = nullptr;
    EXPECT_EQ(walker_->GetInstructionProxyForElement(rung, row, column, proxy), 1)
        << "cell " << rung << "/" << row << "/" << column << " line " << walker_->GetLastInternalErrorLine();
    return proxy;
  }
  // The walker's answer for a cell and the internal-error line it gave.
  int CellResult(int rung, int row, int column) {
    _InstructionProxy* proxy = nullptr;
    return walker_->GetInstructionProxyForElement(rung, row, column, proxy);
  }

  template <class T>
  T* At(int row, int column) {
    return dynamic_cast<T*>(matrix_->GetAt(row, column));
  }

  // The variable index of a declared address ("%R00001").
  int VariableIndex(const char* name) {
    HVariableEntry e;
    e.m_name = name;
    e.m_scope = "Blk";
    return project_->VarDec().FindVariable(e);
  }

  std::string dir_;
  std::unique_ptr<data::Project> project_;
  EBlockDoc* other_ = nullptr;
  EBlockDoc* block_ = nullptr;
  HInstructionSet* set_ = nullptr;
  HInstructionSet* previous_ = nullptr;
  tagProxyFillPtrs fill_{};
  std::unique_ptr<EBin_CompileMatrixWalker> walker_;
  GMatrix* matrix_ = nullptr;
  mfc::MessageRecorder messages_;
};

}  // namespace walker_test
