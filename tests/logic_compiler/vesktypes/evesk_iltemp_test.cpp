// Tests of the IL temporary-memory allocator of the newer family: offsets,
// reuse and high-water mark.
#include "vesktypes/evesk_iltemp.h"

#include <gtest/gtest.h>

#include "sorn/sorn_il.h"

namespace {

// Operand type codes and their byte sizes (instruction-set library).
constexpr unsigned long kWord = 16;   // 2 bytes
constexpr unsigned long kDword = 64;  // 4 bytes
constexpr unsigned long kLong = 256;  // 8 bytes

TEST(EILTempMemoryAllocator, TemporariesStackUpwardAndReuseOnlyAboveTheNewestLiveOne) {
  EILTempMemoryAllocator a;
  // Offsets run on from the last live end: A takes 0 to 1 and B takes 2 to 5, so the mark stands
  // at 6.
  EXPECT_EQ(a.Allocate(1, kWord), 0);   // A
  EXPECT_EQ(a.Allocate(2, kDword), 2);  // B
  EXPECT_EQ(a.GetHighWaterMark(), 6);
  EXPECT_TRUE(a.Free(1));
  // Freeing A leaves a hole of two bytes that would fit this word, yet the offset follows B's end.
  // Reuse depends on what is live above, not on a search for gaps.
  EXPECT_EQ(a.Allocate(3, kWord), 6) << "A's space lies below the live B";
  EXPECT_EQ(a.GetHighWaterMark(), 8);
  EXPECT_TRUE(a.Free(2));
  EXPECT_TRUE(a.Free(3));
  EXPECT_EQ(a.Allocate(4, kDword), 0) << "everything freed: the base again";
  EXPECT_EQ(a.GetHighWaterMark(), 8) << "the mark never drops";
}

TEST(EILTempMemoryAllocator, OneKeyTwiceFindAndFreeTheNewerFirst) {
  EILTempMemoryAllocator a;
  // The two entries get offsets 0 (two bytes) and 2 (eight bytes), so the offset alone tells which
  // of them Find returned.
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
  // The mark falls from 4 to nothing and restarts at the new base, even though no byte has been
  // handed out yet.
  a.Reset(10);
  EXPECT_EQ(a.GetHighWaterMark(), 10);
  std::uint16_t offset = 0;
  EXPECT_FALSE(a.Find(1, offset));
  EXPECT_EQ(a.Allocate(2, 1), 10);
  EXPECT_EQ(a.GetHighWaterMark(), 11) << "type code 1 takes one byte";
}

TEST(EILTempMemoryAllocator, OperandSizesByTypeCode) {
  // The size does not grow with the code: 256 takes eight bytes, while 512 and 0x10000 take one.
  const struct {
    unsigned long type;
    unsigned long bytes;
  } cases[] = {{1, 1}, {2, 1},  {4, 2},   {16, 2},  {32, 2},  {0x20000, 2},
               {8, 4}, {64, 4}, {128, 4}, {256, 8}, {512, 1}, {0x10000, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(SornGetNumberBytesForILOperand(c.type), c.bytes) << "type " << c.type;
}

}  // namespace
