// Newer-family compiler: element counts of symbolic variables from the
// host's symbol objects, symbol bit sizes, and the bit, byte and mask
// conversions.
#include "vesktypes/evesk_symbolsizes.h"

#include <gtest/gtest.h>

#include "tolv/tolvsymbols.h"

namespace {

using logic_compiler::vesk::SymbolHolder;

using tolv::SymbolType;
using tolv::SymbolVariable;

TEST(SymbolSizes, AScalarCountsOneElement) {
  // The count is taken before anything is created and compared after the inner block, so the
  // holders' destructors have run by then.
  const int live = tolv::LiveReferences();
  {
    auto* v = SymbolVariable::Create();
    SymbolHolder holder(v);
    // This gives back the creation reference. From here the holder keeps v alive, which the second
    // holder below relies on.
    v->Release();
    std::uint32_t e1, e2, l1, l2;
    EXPECT_FALSE(logic_compiler::vesk::QuerySymbolDimensions(holder, e1, e2, l1, l2));
    EXPECT_EQ(e1, 1u);
    EXPECT_EQ(e2, 1u);
    EXPECT_EQ(l1 + l2, 0u);
    SymbolHolder again(v);
    EXPECT_EQ(logic_compiler::vesk::GetSymbolElementCount(again), 1);
  }
  EXPECT_EQ(tolv::LiveReferences(), live) << "every reference given back";
}

TEST(SymbolSizes, AnArrayCountsFromItsLowerBoundsToItsEnds) {
  const int live = tolv::LiveReferences();
  {
    // Lower bounds 1 and 3, ends 5 and 4.
    auto* v = SymbolVariable::Array(nullptr, 1, 5, 3, 4);
    // The count is the product of the ends less the linear start: 5 x 4 = 20 in total, a start of
    // 1 x 4 + 3 = 7, and 20 - 7 = 13 elements.
    SymbolHolder holder(v);
    EXPECT_EQ(logic_compiler::vesk::GetSymbolElementCount(holder), 13);  // (5 - 1) x 4 - 3
    EXPECT_EQ(holder.Get(), static_cast<ITolvSymbolVariable*>(v->ArrayObject()))
        << "the holder now holds the array object";
    // A fresh holder is needed because the count above replaced the variable in the first one with
    // its array object.
    SymbolHolder range(v);
    int total = 0, start = 0;
    EXPECT_TRUE(logic_compiler::vesk::GetSymbolLinearRange(range, total, start));
    EXPECT_EQ(total, 20);
    EXPECT_EQ(start, 7);
    std::uint32_t l1, l2;
    EXPECT_TRUE(logic_compiler::vesk::GetArrayLowerBounds(v, l1, l2));
    EXPECT_EQ(l1, 1u);
    EXPECT_EQ(l2, 3u);
    // Lower bounds are read from the variable only; its array object and a null pointer both
    // report failure.
    EXPECT_FALSE(logic_compiler::vesk::GetArrayLowerBounds(v->ArrayObject(), l1, l2));
    EXPECT_FALSE(logic_compiler::vesk::GetArrayLowerBounds(nullptr, l1, l2));
    v->Release();
  }
  EXPECT_EQ(tolv::LiveReferences(), live);
}

TEST(SymbolSizes, BitSizeOfEachTypeKind) {
  const GUID other = {0x12345678, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
  // Only some kinds use the size: a bit stays 1 despite 99, and a real picks 32 or 64 by isDouble.
  // A string's size counts bytes rounded up to an even number, so 5 becomes 6 bytes, or 48 bits,
  // the same as 6. An unknown kind gives 0.
  const struct {
    GUID kind;
    std::int32_t size, isDouble;
    int bits;
  } cases[] = {
      {kTolvKindBit, 99, 0, 1},          {kTolvKindInteger, 16, 0, 16},
      {kTolvKindSizedInteger, 64, 0, 64}, {kTolvKindReal, 0, 0, 32},
      {kTolvKindReal, 0, 1, 64},          {kTolvKindString, 5, 0, 48},
      {kTolvKindString, 6, 0, 48},        {other, 16, 0, 0},
  };
  const int live = tolv::LiveReferences();
  for (const auto& c : cases) {
    auto* type = SymbolType::Create();
    type->kind = c.kind;
    type->kindSize = c.size;
    type->isDouble = c.isDouble;
    auto* v = SymbolVariable::Create(type);
    // The variable holds its own reference to the type, so the test can drop its own before the
    // type is read through v.
    type->Release();
    EXPECT_EQ(logic_compiler::vesk::GetSymbolBitSize(static_cast<ITolvSymbolVariable*>(v)),
              c.bits);
    v->Release();
  }
  auto* untyped = SymbolVariable::Create();
  EXPECT_EQ(logic_compiler::vesk::GetSymbolBitSize(static_cast<ITolvSymbolVariable*>(untyped)),
            0);
  untyped->Release();
  EXPECT_EQ(logic_compiler::vesk::GetSymbolBitSize(nullptr), 0);
  EXPECT_EQ(tolv::LiveReferences(), live);
}

TEST(SymbolSizes, BitByteAndMaskConversions) {
  std::uint32_t byte = 0;
  std::uint8_t mask = 0;
  // 19 is 2 x 8 + 3, hence byte 2 and mask 1 << 3.
  logic_compiler::vesk::SplitBitOffset(19, byte, mask);
  EXPECT_EQ(byte, 2u);
  EXPECT_EQ(mask, 0x08);
  logic_compiler::vesk::SplitBitOffset(7, byte, mask);
  EXPECT_EQ(byte, 0u);
  EXPECT_EQ(mask, 0x80);
  // An empty mask gives index 0, just as mask 1 does, so the result cannot tell them apart.
  // Several bits in the low byte give -1, but bits above it are ignored: 0x101 counts as 1.
  const struct {
    std::uint32_t mask;
    int index;
  } masks[] = {{0, 0},  {1, 0},  {2, 1},   {4, 2},    {8, 3},     {16, 4},
               {32, 5}, {64, 6}, {128, 7}, {3, -1}, {0x81, -1}, {0x101, 0}};
  for (const auto& m : masks) EXPECT_EQ(logic_compiler::vesk::MaskToBitIndex(m.mask), m.index);
  // Indexes 8 and 9 lie outside a byte and give an empty mask, not a wrapped one.
  for (std::uint32_t n = 0; n < 10; ++n)
    EXPECT_EQ(logic_compiler::vesk::BitIndexToMask(n), n < 8 ? 1u << n : 0u);
  EXPECT_EQ(logic_compiler::vesk::BitsToBytes(9), 2);
  EXPECT_EQ(logic_compiler::vesk::BitsToBytes(8), 1);
  // Rounding goes up for negative counts too: -9 / 8 is -1.125, which becomes -1. Adding 7 and
  // then dividing with truncation would give 0.
  EXPECT_EQ(logic_compiler::vesk::BitsToBytes(-9), -1);
  EXPECT_EQ(logic_compiler::vesk::BitNumberFromByteAndMask(2, 0x08), 19);
}

}  // namespace
