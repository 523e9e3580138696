// The one resolver of an operand's place (selector, byte offset, mask,
// general-form byte, refusal) that the ladder's cells and the IL's operands
// both call, against the block file's layout: %R n is word n at byte
// 2(n-1) of selector 8, %M n bit n in byte (n-1)/8 of selector 22 with mask
// 1 << ((n-1) mod 8), a bit b of a word in the word's byte (b-1)/8.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sorn/tolv_errors.h"
#include "vesk/operands/evesk_operandplace.h"
#include "vesk/operands/evesk_operandplace_compound.h"
#include "vesktypes/evesk_slotvalue.h"

namespace operandplace_test {

using logic_compiler::vesk::OperandPlace;
using logic_compiler::vesk::OperandPlaceQuery;
using logic_compiler::vesk::ResolveOperandPlace;

struct Case {
  const char* what;
  MoxMemoryRangeEnum area;
  std::int32_t value;
  std::int8_t bitIndex;
  bool indirect;
  bool bit;  // read as one bit
  long refusal;
  unsigned char selector, form;
  std::uint32_t offset;
  std::uint8_t mask;
  bool maskFollows;
};

TEST(OperandPlace, EachPlaceAsTheLayoutGivesIt) {
  const Case cases[] = {
      {"%R5 word", MOX_R, 5, 0, false, false, 0, 8, 0x09, 8, 0, false},
      {"%R1 word", MOX_R, 1, 0, false, false, 0, 8, 0x09, 0, 0, false},
      {"%R5 read as a bit", MOX_R, 5, 0, false, true, 0, 8, 0x08, 8, 0x01, true},
      {"%R5.1", MOX_R, 5, 1, false, true, 0, 8, 0x08, 8, 0x01, true},
      {"%R5.10", MOX_R, 5, 10, false, true, 0, 8, 0x08, 9, 0x02, true},
      {"%R5.16", MOX_R, 5, 16, false, true, 0, 8, 0x08, 9, 0x80, true},
      {"%R5.32 (a DINT's last)", MOX_R, 5, 32, false, true, 0, 8, 0x08, 11, 0x80, true},
      {"%M10 bit", MOX_M, 10, 0, false, true, 0, 22, 0x08, 1, 0x02, true},
      {"%M1 bit", MOX_M, 1, 0, false, true, 0, 22, 0x08, 0, 0x01, true},
      {"%M17.3", MOX_M, 17, 3, false, true, 0, 22, 0x08, 2, 0x04, true},
      {"%M97 INT", MOX_M, 97, 0, false, false, 0, 22, 0x09, 12, 0, false},
      // A value or a bit of one in bit memory that does not start a byte.
      {"%M100 INT", MOX_M, 100, 0, false, false, TOLV_MUST_BE_BYTE_ALIGNED, 22, 0x09, 12, 0, false},
      {"%M100.3", MOX_M, 100, 3, false, true, TOLV_MUST_BE_BYTE_ALIGNED, 22, 0x08, 12, 0x20, true},
      // A single bit may start anywhere.
      {"%M100 bit", MOX_M, 100, 0, false, true, 0, 22, 0x08, 12, 0x08, true},
      {"@%R5", MOX_R, 5, 0, true, false, 0, 8, 0x0B, 8, 0, false},
      {"@%W5", MOX_W, 5, 0, true, false, 0, 196, 0x0F, 8, 0, false},
      // An indirect operand has no bit form.
      {"@%R5 read as a bit", MOX_R, 5, 0, true, true, TOLV_INDIRECT_NOT_ALLOWED, 8, 0x0B, 8, 0x01,
       true},
      {"@%R5.3", MOX_R, 5, 3, true, false, TOLV_INDIRECT_NOT_ALLOWED, 8, 0x0B, 8, 0, false},
      // A wire's offset is its byte already.
      {"wire 6", MOX_WIRE, 6, 0, false, false, 0, 7, 0x09, 6, 0, false},
      // A BOOL bit field: its fix-up places it, mask 0 until then.
      {"bit field", MOX_SYM_80000000, 77, -1, false, false, 0, 33, 0x08, 77, 0, true},
      // Memory no selector names.
      {"%SYS5", MOX_SYS, 5, 0, false, false, TOLV_INVALID_REFERENCE, 0xFF, 0x09, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    _OperandProxy proxy{};
    proxy.area = c.area;
    proxy.value = c.value;
    proxy.bitIndex = c.bitIndex;
    proxy.indirect = c.indirect ? 1 : 0;
    OperandPlaceQuery query;
    query.bit = c.bit;
    const OperandPlace p = ResolveOperandPlace(proxy, query);
    EXPECT_EQ(p.refusal, c.refusal);
    EXPECT_EQ(p.selector, c.selector);
    if (c.refusal == TOLV_INVALID_REFERENCE) continue;
    EXPECT_EQ(p.form, c.form);
    EXPECT_EQ(p.offset, c.offset);
    EXPECT_EQ(p.mask, c.mask);
    EXPECT_EQ(p.maskFollows, c.maskFollows);
  }
}

// A function block's instance is placed by its memory alone (its bytes on
// both roads: CrossRoadFindings.AnInstanceAtAStructurePinIsItsMemorysReference).
TEST(OperandPlace, TheDeclarationNamesTheFirstScanBit) {
  for (const std::int32_t at : {121, 8}) {
    HVariableEntry first;
    first.m_name = "FST_EXE";
    _OperandProxy s{};
    s.area = MOX_S;
    s.value = at;
    OperandPlaceQuery bit;
    bit.declared = &first;
    bit.bit = true;
    const OperandPlace p = ResolveOperandPlace(s, bit);
    EXPECT_EQ(p.refusal, 0) << at;
    EXPECT_EQ(p.selector, 1) << at;
    EXPECT_TRUE(p.firstScan) << at;
    EXPECT_EQ(p.offset, 0u) << at;
    EXPECT_EQ(p.mask, 0x01) << at;
    EXPECT_EQ(s.value, 1) << at;
  }
  // Another name at %S121 is a plain bit of %S.
  HVariableEntry other;
  other.m_name = "FIRST";
  _OperandProxy s{};
  s.area = MOX_S;
  s.value = 121;
  OperandPlaceQuery bit;
  bit.declared = &other;
  bit.bit = true;
  const OperandPlace p = ResolveOperandPlace(s, bit);
  EXPECT_FALSE(p.firstScan);
  EXPECT_EQ(p.offset, 15u);
  EXPECT_EQ(p.mask, 0x01);
}

TEST(OperandPlace, ADiagnosticSelectorCountsWords) {
  // An alarm contact's %AI5: the caller's selector, the word unchanged.
  _OperandProxy proxy{};
  proxy.area = MOX_AI;
  proxy.value = 5;
  OperandPlaceQuery query;
  query.selector = 40;
  const OperandPlace p = ResolveOperandPlace(proxy, query);
  EXPECT_EQ(p.selector, 40);
  EXPECT_EQ(p.offset, 4u);
}

// The last unit of the highest-used map an operand reaches, by hand:
// %R n counts words, %M n bits; a bit of a value counts from the unit
// that holds the bit; an indirect operand reaches its pointer.
TEST(OperandPlace, AnOperandReachesTheLastUnitOfItsBits) {
  struct Case {
    MoxMemoryRangeEnum area;
    std::int32_t value;
    int bitIndex;  // 1-based; 0 none, -1 a BOOL bit field
    bool indirect;
    std::uint64_t bits;
    std::int64_t last;
  };
  const Case cases[] = {
      {MOX_R, 40, 0, false, 160, 49},     // INT[10] at %R40
      {MOX_R, 40, 0, false, 16, 40},      {MOX_R, 40, 0, false, 17, 41},
      {MOX_R, 40, 0, false, 0, 40},       // no bits: its first unit
      {MOX_M, 17, 0, false, 4, 20},       // BOOL[4] at %M17
      {MOX_M, 17, 0, false, 64, 80},      // an LREAL at %M17
      {MOX_R, 6, 16, false, 1, 6},        // bit 15 of %R6
      {MOX_R, 6, 17, false, 1, 7},        // bit 16 of %R6: %R7
      {MOX_R, 6, 32, false, 1, 7},        // bit 31 of a DINT at %R6
      {MOX_M, 17, 16, false, 1, 32},      // bit 15 of an INT at %M17
      {MOX_W, 3, 0, true, 160, 4},        // a pointer of %W: two words
      {MOX_R, 5, 0, true, 160, 5},
      {MOX_M, 3, -1, false, 1, -1},       // a bit field: its fix-up places it
      {MOX_R, 0, 0, false, 16, -1},       // no place
      {MOX_M, 0x7FFFFFFF, 0, false, 1ull << 33, -1},  // past 32 bits of reference
  };
  for (const Case& c : cases) {
    _OperandProxy proxy{};
    proxy.area = c.area;
    proxy.value = c.value;
    proxy.bitIndex = c.bitIndex;
    proxy.indirect = c.indirect ? 1 : 0;
    SCOPED_TRACE(std::to_string(static_cast<unsigned>(c.area)) + " " + std::to_string(c.value) +
                 " bit " + std::to_string(c.bitIndex) + " bits " + std::to_string(c.bits));
    EXPECT_EQ(logic_compiler::vesk::OperandReachLast(proxy, c.area == MOX_M, c.bits), c.last);
  }
}

// The bits a declaration spans: every element of an array (the entry's
// size its bytes; a BYTE element a word of word memory), a structure's
// words, a BOOL's bit; an elementary single value none of its own.
TEST(OperandPlace, ADeclarationSpansItsElementsOrItsWords) {
  auto entry = [](EProxyOperandType kind, int typeCode, DWORD size, int dims, WORD first,
                  WORD second, int dataTypeCode) {
    HVariableEntry e;
    e.m_kind = kind;
    e.m_typeCode = typeCode;
    e.m_size = size;
    e.m_dimensionCount = dims;
    e.m_dimension1 = first;
    e.m_dimension2 = second;
    e.m_dataTypeCode = dataTypeCode;
    return e;
  };
  using logic_compiler::vesk::DeclaredReachBits;
  EXPECT_EQ(DeclaredReachBits(entry(PROXY_OP_WORD, 3, 20, 1, 10, 0, HDT_ARRAY), false), 160u);
  EXPECT_EQ(DeclaredReachBits(entry(PROXY_OP_WORD, 4, 48, 2, 3, 4, HDT_ARRAY), false), 384u);
  EXPECT_EQ(DeclaredReachBits(entry(PROXY_OP_BOOL, 1, 3, 1, 20, 0, HDT_ARRAY), true), 20u);
  EXPECT_EQ(DeclaredReachBits(entry(PROXY_OP_WORD, 2, 4, 1, 4, 0, HDT_ARRAY), false), 64u);
  EXPECT_EQ(DeclaredReachBits(entry(PROXY_OP_WORD, 2, 4, 1, 4, 0, HDT_ARRAY), true), 32u);
  EXPECT_EQ(DeclaredReachBits(entry(PROXY_OP_WORD, 5, 20, 0, 0, 0, HDT_BY_NAME), false), 320u);
  EXPECT_EQ(DeclaredReachBits(entry(PROXY_OP_WORD, 3, 1, 0, 0, 0, HDT_NONE), false), 0u);
  EXPECT_EQ(DeclaredReachBits(entry(PROXY_OP_BOOL, 1, 1, 0, 0, 0, HDT_BOOL), true), 1u);
}

// The steps of an element both roads write: a constant index is read as
// its index type reads it (an INT or DINT may be negative, a UINT not; a
// value wider than its type is never cut to it), takes 2 bytes (4 for a
// DINT) and lies in 0 to the last index; an array of no elements has no
// index at all.
TEST(CompoundOperandSteps, ConstantIndicesAreReadByTheirIndexType) {
  using namespace logic_compiler::vesk;
  const struct {
    std::uint8_t type;
    std::uint64_t data;
    long long last;
    long refusal;
    long long value;
    int width;
  } cases[] = {
      {IL_INDEX_INT, 3, 9, 0, 3, 2},
      {IL_INDEX_INT, 9, 9, 0, 9, 2},
      {IL_INDEX_INT, 10, 9, TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, 10, 2},
      {IL_INDEX_INT, 0xFFFF, 9, TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, -1, 2},
      {IL_INDEX_UINT, 0xFFFF, 70000, 0, 65535, 2},
      {IL_INDEX_UINT, 0x1FFFF, 70000, TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, 0x1FFFF, 2},  // not cut
      {IL_INDEX_INT, 0x10003, 9, TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, 0x10003, 2},
      {IL_INDEX_DINT, 69999, 69999, 0, 69999, 4},
      {IL_INDEX_DINT, 0xFFFFFFFFu, 69999, TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, -1, 4},
      {IL_INDEX_INT, 0, -1, TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, 0, 2},
      {IL_INDEX_NONE, 0, 9, TOLV_12600_VIA_INVALID_INDEX_TYPE, 0, 0},
      {7, 0, 9, TOLV_12600_VIA_INVALID_INDEX_TYPE, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.data));
    const IndexStep step = ResolveConstantIndex(c.type, c.data, c.last);
    EXPECT_EQ(step.refusal, c.refusal);
    if (c.refusal == TOLV_12600_VIA_INVALID_INDEX_TYPE) continue;
    EXPECT_EQ(step.value, c.value);
    EXPECT_EQ(step.width, c.width);
  }
  // The head of an element's group: BOOL elements count bits; the last
  // index of an array of none is -1 (no constant index lies in it).
  const auto bits = ResolveElementStep(true, 1, 16);
  EXPECT_EQ(bits.group, OperandGroup::kBitArrayElement);
  EXPECT_EQ(bits.lastIndex, 15u);
  const auto none = ResolveElementStep(false, 2, 0);
  EXPECT_EQ(none.group, OperandGroup::kArrayElement);
  EXPECT_EQ(none.last, -1);
  EXPECT_EQ(IndexCountRefusal(2, 1), TOLV_12603_VIA_INSUFFICIENT_INDICES);
  EXPECT_EQ(IndexCountRefusal(1, 2), TOLV_12602_VIA_TOO_MANY_INDICES);
  EXPECT_EQ(IndexCountRefusal(2, 2), 0);
}

}  // namespace operandplace_test
