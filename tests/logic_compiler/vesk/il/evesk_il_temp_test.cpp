// Tests of the IL temporary memory of the newer family: the allocator's
// offsets, reuse and high-water mark, and the temporary-memory operators
// within an IL compile (limit, release of what was never allocated, the
// block's temporary size).
#include <gtest/gtest.h>

#include "sorn/sorn_il.h"
#include "vesk/evesk_il_fixture.h"

using namespace vesk_test;

namespace {

// Operand type codes and their byte sizes (instruction-set library).
constexpr unsigned long kWord = 16;   // 2 bytes
constexpr unsigned long kDword = 64;  // 4 bytes
constexpr unsigned long kLong = 256;  // 8 bytes

TEST(EILTempMemoryAllocator, TemporariesStackUpwardAndReuseOnlyAboveTheNewestLiveOne) {
  EILTempMemoryAllocator a;
  EXPECT_EQ(a.Allocate(1, kWord), 0);   // A
  EXPECT_EQ(a.Allocate(2, kDword), 2);  // B
  EXPECT_EQ(a.GetHighWaterMark(), 6);
  EXPECT_TRUE(a.Free(1));
  EXPECT_EQ(a.Allocate(3, kWord), 6) << "A's space lies below the live B";
  EXPECT_EQ(a.GetHighWaterMark(), 8);
  EXPECT_TRUE(a.Free(2));
  EXPECT_TRUE(a.Free(3));
  EXPECT_EQ(a.Allocate(4, kDword), 0) << "everything freed: the base again";
  EXPECT_EQ(a.GetHighWaterMark(), 8) << "the mark never drops";
}

TEST(EILTempMemoryAllocator, OneKeyTwiceFindAndFreeTheNewerFirst) {
  EILTempMemoryAllocator a;
  a.Allocate(7, kWord);
  a.Allocate(7, kLong);
  std::uint16_t offset = 999;
  ASSERT_TRUE(a.Find(7, offset));
  EXPECT_EQ(offset, 2);
  EXPECT_TRUE(a.Free(7));
  ASSERT_TRUE(a.Find(7, offset));
  EXPECT_EQ(offset, 0);
  EXPECT_TRUE(a.Free(7));
  offset = 999;
  EXPECT_FALSE(a.Find(7, offset));
  EXPECT_EQ(offset, 999) << "a failed find leaves the offset alone";
  EXPECT_FALSE(a.Free(7));
}

TEST(EILTempMemoryAllocator, ResetStartsAtTheBaseAndDropsEveryEntry) {
  EILTempMemoryAllocator a;
  a.Allocate(1, kDword);
  a.Reset(10);
  EXPECT_EQ(a.GetHighWaterMark(), 10);
  std::uint16_t offset = 0;
  EXPECT_FALSE(a.Find(1, offset));
  EXPECT_EQ(a.Allocate(2, 1), 10);
  EXPECT_EQ(a.GetHighWaterMark(), 11) << "type code 1 takes one byte";
}

TEST(EILTempMemoryAllocator, OperandSizesByTypeCode) {
  const struct {
    unsigned long type;
    unsigned long bytes;
  } cases[] = {{1, 1}, {2, 1},  {4, 2},   {16, 2},  {32, 2},  {0x20000, 2},
               {8, 4}, {64, 4}, {128, 4}, {256, 8}, {512, 1}, {0x10000, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(SornGetNumberBytesForILOperand(c.type), c.bytes) << "type " << c.type;
}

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
