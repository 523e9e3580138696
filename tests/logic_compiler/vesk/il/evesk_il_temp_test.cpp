// Tests of the IL temporary memory of the newer family: the
// temporary-memory operators within an IL compile (limit, release of what
// was never allocated, the block's temporary size).
#include <gtest/gtest.h>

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

TEST_F(ILTempTest, ATemporaryMemoryOperatorWithoutAVariableIsReported) {
  auto il = IL();
  il.Op(IL_OP_TEMP_ALLOCATE, kWord);  // no operand
  EXPECT_FALSE(Compiles());
  EXPECT_EQ(ErrorCodes(), std::vector<long>{TOLV_BIN_COMP_EXT_EXCEPT});
}

}  // namespace
