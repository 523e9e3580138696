// Newer-family compiler: the block format free of the compiler object:
// the widths of data types, the parameter types converted to the table's,
// the segment selectors of the memory areas and which areas count bits.
#include "vesktypes/evesk_blockformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "base/ebin_datatypes.h"
#include "vesktypes/evesk_hostmodel.h"

namespace {

using logic_compiler::vesk::convertOperandTypeToVeskType;
using logic_compiler::vesk::convertParamTypeToVeskType;
using logic_compiler::vesk::decodePsbRefElemSize;
using logic_compiler::vesk::getBitLength;
using logic_compiler::vesk::getParamTypeInBytes;
using logic_compiler::vesk::getSegSelector;
using logic_compiler::vesk::IsBitMemoryArea;

// The bytes of one value of a data type, a word where it has no width of
// its own (the block format's table of element widths).
int getByteLength(EDataType type) { return logic_compiler::datatypes::ElementBytes(type, 2); }

TEST(BlockFormat, TypeWidths) {
  struct Width {
    int type, bytes, bits;
  } widths[] = {{1, 2, 1},  {2, 1, 1},   {3, 1, 8},   {6, 4, 32},
                {7, 4, 32}, {28, 4, 32}, {37, 8, 64}, {13, 2, 16}};
  for (const auto& w : widths) {
    EXPECT_EQ(getByteLength(static_cast<EDataType>(w.type)), w.bytes) << w.type;
    EXPECT_EQ(getBitLength(static_cast<EDataType>(w.type)), w.bits) << w.type;
  }
  // Every other code is a word: 2 bytes, 16 bits.
  for (int type = -1; type <= 45; ++type) {
    if (std::any_of(std::begin(widths), std::end(widths),
                    [&](const Width& w) { return w.type == type && w.type != 13; }))
      continue;
    EXPECT_EQ(getByteLength(static_cast<EDataType>(type)), 2) << type;
    EXPECT_EQ(getBitLength(static_cast<EDataType>(type)), 16) << type;
  }
}

TEST(BlockFormat, TypeConversions) {
  const int paramToVesk[] = {0, 0, 2, 2, 1, 5, 3, 4, 7, 6, 9, 8, 130, 0, 0};
  for (int t = 0; t < 15; ++t)
    EXPECT_EQ(convertParamTypeToVeskType(static_cast<unsigned char>(t)), paramToVesk[t]) << t;
  struct Case {
    short dataType;
    int vesk;
  } cases[] = {{34, 2}, {39, 130}, {5, 0},  {27, 0}, {2, 0},  {3, 1}, {6, 5},
               {7, 3},  {13, 4},   {28, 7}, {31, 6}, {36, 9}, {37, 8}};
  for (const auto& c : cases)
    EXPECT_EQ(convertOperandTypeToVeskType(c.dataType), c.vesk) << c.dataType;
}

TEST(BlockFormat, SegmentSelectorsAndBitAreas) {
  struct Case {
    std::uint32_t area;
    int selector;
    bool bit;
  } cases[] = {{0x1, 16, true},          {0x4, 10, false},      {0x20, 8, false},
               {0x40, 56, true},         {0x2000, 43, false},   {0x200000, 188, true},
               {0x400000, 0, false},     {0x1000000, 7, false}, {0x8000000, 196, false},
               {0x80000000u, 33, false}, {0x4000, 0xFF, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(getSegSelector(static_cast<MoxMemoryRangeEnum>(c.area)), c.selector) << c.area;
    EXPECT_EQ(IsBitMemoryArea(static_cast<MoxMemoryRangeEnum>(c.area)), c.bit) << c.area;
  }
}

TEST(BlockFormat, ParameterElementSizesAndRanges) {
  struct Case {
    int type;
    short element;
    std::uint32_t count;
    short elementOut;
    unsigned char size;
    bool inRange;
  };
  const Case cases[] = {
      {3, 5, 3, 3, 4, true},  // a 4-byte element 5 is element 3
      {3, 5, 2, 3, 4, false},
      {8, 9, 3, 3, 8, true},
      {2, 4, 4, 4, 2, true},
      {2, 5, 4, 5, 2, false},
      {0, 16, 16, 16, 0, true},
      {130, 1, 1, 1, 2, true},
      {9, 1, 1, 1, 255, true},
      {2, -1, 4, -1, 2, false},  // negative elements are out of range
  };
  for (const Case& c : cases) {
    short element = c.element;
    unsigned char size = 0;
    EXPECT_EQ(decodePsbRefElemSize(element, size, c.type, c.count), c.inRange)
        << c.type << "/" << c.element;
    EXPECT_EQ(element, c.elementOut) << c.type << "/" << c.element;
    EXPECT_EQ(size, c.size) << c.type;
  }
  unsigned char size = 77;
  EXPECT_FALSE(getParamTypeInBytes(10, size));
  EXPECT_EQ(size, 77) << "an unknown type leaves the size";
}

}  // namespace
