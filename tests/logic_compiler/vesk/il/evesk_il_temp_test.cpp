// Tests of the IL temporary memory of the newer family: the
// temporary-memory operators within an IL compile (limit, release of what
// was never allocated, the block's temporary size).
#include <gtest/gtest.h>

#include <algorithm>

#include "sorn/sorn_il.h"
#include "vesk/evesk_il_fixture.h"

using namespace vesk_test;

namespace {

// Operand type codes and their byte sizes (instruction-set library).
constexpr unsigned long kWord = 16;   // 2 bytes
constexpr unsigned long kDword = 64;  // 4 bytes
constexpr unsigned long kLong = 256;  // 8 bytes

using ILTempTest = ILFixture;

TEST_F(ILTempTest, TemporariesSetTheBlocksTemporarySizeAndWriteNoCode) {
  auto il = IL();
  il.Allocate(1, kDword);
  il.Allocate(2, kLong);
  il.Release(2, kLong);
  il.Release(1, kDword);
  il.Allocate(3, kWord);
  ASSERT_TRUE(Compiles()) << ::testing::PrintToString(ErrorCodes());
  EXPECT_TRUE(Body().empty());
  EXPECT_EQ(State().m_dataFlowHighWater, 12);
  EXPECT_TRUE(Exists(Base() + ".pdt"));
}

TEST_F(ILTempTest, AnEmptyListLeavesTheMarkAtItsBase) {
  Compiler().Initialize(false);
  State().m_dataFlowHighWater = 10;
  bool started = false;
  EXPECT_TRUE(Compiler().CompileILGeneratedTarvikList(block_->ListContent()->GetDataList(),
                                                      block_->ControlText(), started));
  EXPECT_TRUE(started);
  EXPECT_EQ(State().m_dataFlowHighWater, 10);
}

TEST_F(ILTempTest, AnAllocationMayStartAt1024ButNotAbove) {
  auto il = IL();
  il.Allocate(1, kLong);  // at 1024: accepted
  il.Allocate(2, kWord);  // at 1032: refused
  il.Allocate(3, kWord);  // not reached
  Compiler().Initialize(false);
  State().m_dataFlowHighWater = 1024;
  bool started = false;
  EXPECT_FALSE(Compiler().CompileILGeneratedTarvikList(block_->ListContent()->GetDataList(),
                                                       block_->ControlText(), started));
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_TEMP_MEMORY_LIMIT_EXCEEDED});
  EXPECT_EQ(State().m_dataFlowHighWater, 1034) << "the refused temporary stays counted";
}

TEST_F(ILTempTest, ReleasingWhatWasNeverAllocatedStopsTheCompileWithAReport) {
  IL().Release(5, kWord);
  EXPECT_FALSE(Compiles());
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_BIN_COMP_EXT_EXCEPT});
  EXPECT_FALSE(Exists(Base() + ".pdt"));
}

// A temporary is read and written in the type it was allocated with: an
// operator of another elementary type, or one that moves more bytes than
// the temporary holds (a type code of no elementary type: 0x20000 moves
// two), is refused at the operand (13032), whatever list a host hands
// over. Every allocation type against every operator type; an accepted
// load is the temporary's reference (selector 7, its byte offset 0).
TEST_F(ILTempTest, ATemporaryIsReadOnlyInTheTypeItWasAllocatedWith) {
  struct Type {
    unsigned long code;
    int bytes;
    bool elementary;
  };
  const Type types[] = {{1, 1, true},   {2, 1, true},        {4, 2, true},  {8, 4, true},
                        {16, 2, true},  {32, 2, true},       {64, 4, true}, {128, 4, true},
                        {256, 8, true}, {0x20000, 2, false}, {0, 1, false}};
  int accepted = 0;
  for (const Type& held : types) {
    for (const Type& used : types) {
      SCOPED_TRACE(std::to_string(held.code) + " read as " + std::to_string(used.code));
      block_->ListContent()->GetDataList()->RemoveAllItems();
      host_->errors.clear();
      auto il = IL();
      il.Allocate(1, held.code);
      il.Op(IL_OP_LD, used.code, data::ILTemp(1, used.code));
      const bool sameKind = held.code == used.code || !held.elementary || !used.elementary;
      if (!sameKind || used.bytes > held.bytes) {
        EXPECT_FALSE(Compiles());
        EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_FORMAL_PARM_TYPE_MISMATCH});
        continue;
      }
      ASSERT_TRUE(Compiles()) << ::testing::PrintToString(ErrorCodes());
      ++accepted;
      const Bytes body = Body();
      EXPECT_EQ(Bytes(body.begin(), body.begin() + std::min<std::size_t>(body.size(), 6)),
                (Bytes{0x40, 0x07, 0, 0, 0, 0}));
    }
  }
  // The same types (9); a 2-byte code of no type in 7 temporaries of two
  // bytes or more, one of one byte in all 9; the elementary types of at
  // most two bytes in a 2-byte one (5) and of one in a 1-byte one (2); and
  // the three pairs of codes of no type that fit.
  EXPECT_EQ(accepted, 9 + 7 + 9 + 5 + 2 + 3);
}

TEST_F(ILTempTest, ATemporaryMemoryOperatorWithoutAVariableIsReported) {
  auto il = IL();
  il.Op(IL_OP_TEMP_ALLOCATE, kWord);  // no operand
  EXPECT_FALSE(Compiles());
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_BIN_COMP_EXT_EXCEPT});
}

}  // namespace
