// evesk_operand_fixture.h - test fixture of the newer family's operand
// layer: the compiler of evesk_fixture.h with the newer family's
// instruction set, a matrix walker over a rung drawn in the ladder text
// form, and helpers that compile one cell's operand and give the bytes it
// added to the code.
#pragma once

#include <memory>
#include <string>

#include "data/gmatrix.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"
#include "vesk/evesk_fixture.h"

namespace vesk_test {

class OperandFixture : public VeskFixture {
 protected:
  void SetUp() override {
    VeskFixture::SetUp();
    ASSERT_TRUE(sorn::EnsureDatabaseLoaded());
    set_ = SornGetInstructionSetByName("veskinstr");
    ASSERT_NE(set_, nullptr);
    previous_ = SornGetInstructionSet();
    SornSetInstructionSet(set_);
  }

  void TearDown() override {
    if (compiler_) EVesk_CompilerTestAccess(*compiler_).m_matrixWalker = nullptr;
    walker_.reset();
    SornSetInstructionSet(previous_);
    VeskFixture::TearDown();
  }

  // Draws the block's ladder in the text form (data/matrixtext.h), builds
  // the walker over it and initialises the compiler for the block.
  void Draw(const std::string& text) {
    block_->LadderText()->m_text = text.c_str();
    block_->LadderText()->m_pVarDecDoc = &project_->VarDec();
    fill_ = project_->FillPtrs(set_, nullptr);
    if (compiler_) EVesk_CompilerTestAccess(*compiler_).m_matrixWalker = nullptr;
    walker_ = std::make_unique<EBin_CompileMatrixWalker>(&fill_);
    matrix_ = nullptr;
    ASSERT_EQ(walker_->Initialize(block_, matrix_), 1) << text;
    Compiler().Initialize(false);
    State().m_matrixWalker = walker_.get();
    Compiler().SetUpRungWalk();  // boxes compiled on their own reach the walk through it
  }

  template <class T = ELadderElementDeclared>
  T* At(int row, int column) {
    return dynamic_cast<T*>(matrix_->GetAt(row, column));
  }

  // Puts element into the cell (the matrix owns it from then on).
  template <class T>
  T* Put(int row, int column, T* element) {
    delete matrix_->GetAt(row, column);
    matrix_->SetAt(row, column, element);
    return element;
  }

  // The declaration behind a cell (the text form declared it).
  HVariableEntry* EntryOf(int row, int column) {
    return const_cast<HVariableEntry*>(project_->VarDec().GetVariableEntry(
        SornVarIndexGetSignedIndex(At(row, column)->GetDeclIndex())));
  }

  // A declared variable of the block; its reference.
  HVARINDEX Declare(const HVariableEntry& entry) {
    HVARINDEX vi = 0;
    SornVarIndexInit(vi, project_->VarDec().AddVariableEntry(entry), 0);
    return vi;
  }

  // A declared word of a memory area ("%R00005" for MOX_R, 5).
  HVARINDEX DeclareWord(MoxMemoryRangeEnum area, DWORD offset) {
    HVariableEntry e;
    e.m_name = HVariableEntry::AddressText(area, offset, -1);
    e.m_scope = "Blk";
    e.m_area = area;
    e.m_offset = offset;
    e.m_kind = PROXY_OP_WORD;
    return Declare(e);
  }

  // Writes op, compiles the operand of the cell and gives the bytes from
  // op on; result receives processOperand's answer.
  Bytes Operand(int row, int column, std::uint8_t op = 0x1C, bool general = false,
                bool* result = nullptr) {
    const std::size_t before = Code().size();
    Compiler().WriteByteBuffer(&op, 1, false);
    const bool r = Compiler().processOperand(At(row, column), general, row, column);
    if (result) *result = r;
    const Bytes all = Code();
    return Bytes(all.begin() + static_cast<long>(before), all.end());
  }

  // The context of the last error: "block\row\column\0".
  std::string LastContext() const {
    return host_->errors.empty() ? std::string() : host_->errors.back().context;
  }

  HInstructionSet* set_ = nullptr;
  HInstructionSet* previous_ = nullptr;
  tagProxyFillPtrs fill_{};
  std::unique_ptr<EBin_CompileMatrixWalker> walker_;
  GMatrix* matrix_ = nullptr;
};

}  // namespace vesk_test
