// address_test.cpp - the compile helper's address encoding with highest-
// reference tracking, its decoders with their range checks, and the readers
// of encoded numbers from a logic file.
#include <gtest/gtest.h>

#include "codegen/codegen_fixture.h"

namespace {

using namespace codegen_test;

// Highest-reference slots of the areas these tests use.
constexpr int kSlotM = 2, kSlotS = 4, kSlotR = 22;

struct HelperFixture {
  explicit HelperFixture(bool gen3)
      : helper(SornGetCpuDefinitionForPlcType(gen3 ? 1 : 0)->GetInstructionSet(), gen3 ? 1 : 0) {
    EXPECT_EQ(helper.Initialize(1), 1);
  }
  DWORD Highest(int slot) { return helper.GetHighestReferenceUsedArray()[slot]; }
  EBin_Compile_Helper helper;
};

TEST(AddressEncoding, EdgeValues) {
  {
    HelperFixture f(true);
    _OperandProxy m17 = Bit(MOX_M, 17);
    DWORD a = 0;
    EXPECT_EQ(f.helper.ComputeBitOffsetForPlc(&m17, a, 1), 1);
    EXPECT_EQ(a, 0xA0000u + 16);
    _OperandProxy w = Word(MOX_M, 17, 2);
    EXPECT_EQ(f.helper.ComputeWordOffsetForPlc(&w, a, 1), 1);
    EXPECT_EQ(a, 0xA0000u + 2);
    EXPECT_EQ(f.Highest(kSlotM), 32u);
  }
  {
    HelperFixture f(false);
    _OperandProxy r1 = Word(MOX_R, 1, 2), r100 = Word(MOX_R, 100, 4);
    DWORD a = 0;
    EXPECT_EQ(f.helper.ComputeWordOffsetForPlc(&r1, a, 1), 1);
    EXPECT_EQ(a, 0x10u);
    EXPECT_EQ(f.helper.ComputeWordOffsetForPlc(&r100, a, 1), 1);
    EXPECT_EQ(a, 0xD6u);
    EXPECT_EQ(f.Highest(kSlotR), 101u);
  }
}

TEST(AddressEncoding, SystemBit32IsNeverTracked) {
  for (bool gen3 : {true, false}) {
    HelperFixture f(gen3);
    _OperandProxy s32 = Bit(MOX_S, 32), s31 = Bit(MOX_S, 31);
    DWORD a = 0;
    EXPECT_EQ(f.helper.ComputeBitOffsetForPlc(&s32, a, 1), 1);
    EXPECT_EQ(a, (gen3 ? 0xD0180u : 0xF80u) + 31);
    EXPECT_EQ(f.Highest(kSlotS), 0u);
    EXPECT_EQ(f.helper.ComputeBitOffsetForPlc(&s31, a, 1), 1);
    EXPECT_EQ(f.Highest(kSlotS), 31u);
  }
}

TEST(AddressEncoding, Refusals) {
  HelperFixture f(true);
  DWORD a = 0;
  // A bit of %R: the slot is raised, then the area is refused.
  _OperandProxy r = Bit(MOX_R, 5);
  EXPECT_EQ(f.helper.ComputeBitOffsetForPlc(&r, a, 1), 0);
  EXPECT_EQ(f.Highest(kSlotR), 5u);
  // Reference 0 and a negative reference.
  _OperandProxy zero = Bit(MOX_M, 0), negative = Word(MOX_R, 0x8000);
  EXPECT_EQ(f.helper.ComputeBitOffsetForPlc(&zero, a, 0), 0);
  EXPECT_EQ(f.helper.ComputeWordOffsetForPlc(&negative, a, 0), 0);
  // A function bit string of size 0 names its reference only (the one
  // measure of an operand's reach, as a word operand of size 0).
  _OperandProxy none = Word(MOX_M, 1, 0, PROXY_OP_FUNC_BIT_OR_WORD);
  EXPECT_EQ(f.helper.ComputeBitOffsetFunctionForPlc(&none, a, 1), 1);
  EXPECT_EQ(f.Highest(kSlotM), 1u);
  _OperandProxy eight = Word(MOX_M, 1, 8, PROXY_OP_FUNC_BIT_OR_WORD);
  EXPECT_EQ(f.helper.ComputeBitOffsetFunctionForPlc(&eight, a, 1), 1);
  EXPECT_EQ(f.Highest(kSlotM), 8u);
  // An area without a word address is refused; so is a null operand.
  _OperandProxy wire = Word(MOX_WIRE, 1);
  EXPECT_EQ(f.helper.ComputeWordOffsetForPlc(&wire, a, 1), 0);
  EXPECT_EQ(f.helper.ComputeWordOffsetForPlc(nullptr, a, 1), 0);
}

TEST(AddressEncoding, Constants) {
  for (bool gen3 : {true, false}) {
    HelperFixture f(gen3);
    const DWORD base = gen3 ? 0x100000 : 0x10000;
    _OperandProxy minusOne = Const(-1), zero = Const(0);
    DWORD a = 0;
    EXPECT_EQ(f.helper.ComputeWordOffsetForPlc(&minusOne, a, 1), 1);
    EXPECT_EQ(a, base + 0xFFFF);
    EXPECT_EQ(f.helper.ComputeWordOffsetForPlc(&zero, a, 1), 1);
    EXPECT_EQ(a, base);
  }
}

struct DecodeCase {
  bool gen3;
  bool bit;  // bit address, else word address
  DWORD address;
  int ok;
  MoxMemoryRangeEnum area;
  int reference;
  EProxyOperandType kind;
};

TEST(AddressDecoding, Table) {
  const DecodeCase cases[] = {
      {false, false, 0x8010, 1, MOX_I, 1, PROXY_OP_WORD},
      {false, false, 0x8011, 1, MOX_I, 9, PROXY_OP_WORD},
      {false, false, 0x5410, 1, MOX_AI, 1, PROXY_OP_WORD},
      {false, false, 0x000F, 0, MOX_NONE, -1, PROXY_OP_WORD},   // below %R: 0xFFFF
      {false, false, 0x10005, 1, MOX_CONST, 5, PROXY_OP_INT_CONST},
      {true, false, 0x1FFFF, 0, MOX_AI, -32768, PROXY_OP_WORD},  // %AI32768: out of range
      {true, true, 0xD0080, 1, MOX_SB, 1, PROXY_OP_BOOL},
      {true, true, 0xD007F, 1, MOX_SA, 128, PROXY_OP_BOOL},
      {true, true, 0x7FFFF, 0, MOX_NONE, -1, PROXY_OP_BOOL},
      // Bit addresses from a file are range-checked like word addresses.
      {true, true, 0x80000 + 32766, 1, MOX_I, 32767, PROXY_OP_BOOL},
      {true, true, 0x80000 + 32767, 0, MOX_I, -32768, PROXY_OP_BOOL},
      {true, true, 0x8FFFF, 0, MOX_I, 0, PROXY_OP_BOOL},
      {false, true, 0xFFF, 1, MOX_S, 128, PROXY_OP_BOOL},
  };
  for (const auto& c : cases) {
    HelperFixture f(c.gen3);
    _OperandProxy op = Word(MOX_Q, 3);
    op.value = 0x12340000;
    _OperandProxy* p = &op;
    const int ok = c.bit ? f.helper.DecipherBitOffsetFromPlc(p, c.address)
                         : f.helper.DecipherWordOffsetFromPlc(p, c.address);
    EXPECT_EQ(ok, c.ok) << std::hex << c.address;
    EXPECT_EQ(op.area, c.area) << std::hex << c.address;
    EXPECT_EQ(op.Reference(), c.reference) << std::hex << c.address;
    EXPECT_EQ(op.kind, c.kind) << std::hex << c.address;
    EXPECT_EQ(op.value & 0xFFFF0000, 0x12340000);  // only the low 16 bits are written
  }
}

TEST(AddressDecoding, RoundTripsEveryAreaEdge) {
  struct Edge { MoxMemoryRangeEnum area; int bitCount; bool registers; };
  const Edge edges[] = {{MOX_I, 512, false}, {MOX_Q, 512, false}, {MOX_M, 1024, false},
                        {MOX_T, 256, false}, {MOX_G, 1280, false}, {MOX_SA, 128, false},
                        {MOX_SB, 128, false}, {MOX_SC, 128, false}, {MOX_S, 128, false},
                        {MOX_R, 1000, true}, {MOX_AI, 64, true}, {MOX_AQ, 64, true}};
  for (bool gen3 : {true, false}) {
    HelperFixture f(gen3);
    for (const auto& e : edges) {
      for (int r : {1, e.bitCount - 7}) {
        if (e.registers) r = r == 1 ? 1 : e.bitCount;
        _OperandProxy op = e.registers ? Word(e.area, r, 2) : Bit(e.area, r);
        DWORD a = 0;
        _OperandProxy back{};
        _OperandProxy* p = &back;
        if (!e.registers) {
          ASSERT_EQ(f.helper.ComputeBitOffsetForPlc(&op, a, 0), 1);
          ASSERT_EQ(f.helper.DecipherBitOffsetFromPlc(p, a), 1);
          EXPECT_EQ(back.area, e.area);
          EXPECT_EQ(back.Reference(), r);
        }
        // Word addresses give the first bit of the byte, or the register.
        op.kind = PROXY_OP_WORD;
        ASSERT_EQ(f.helper.ComputeWordOffsetForPlc(&op, a, 0), 1);
        ASSERT_EQ(f.helper.DecipherWordOffsetFromPlc(p, a), 1);
        EXPECT_EQ(back.area, e.area) << gen3 << " " << r;
        EXPECT_EQ(back.Reference(), e.registers ? r : (r - 1) / 8 * 8 + 1) << gen3 << " " << r;
      }
    }
  }
}

TEST(AddressReaders, FromALogicFile) {
  for (bool gen3 : {true, false}) {
    HelperFixture f(gen3);
    const BYTE bytes[] = {0x10, 0x00, 0x02, 0x03, 0x04};
    CMemFile file(bytes, sizeof bytes);
    GFileReaderWriter reader(&file);
    DWORD a = 0;
    EXPECT_EQ(f.helper.GetAddressDwordFromPdt(0x0A, &reader, a), 1);
    EXPECT_EQ(a, 0xA0010u);
    EXPECT_EQ(f.helper.GetBitAddressDwordFromPdt(0x0C, &reader, a), 1);
    EXPECT_EQ(a, gen3 ? 0xC0302u : 0xC02u);
    reader.SetFilePosition(0);
    EXPECT_EQ(f.helper.GetFunctionBinaryDwordFromPdt(0x80, &reader, a), 1);
    EXPECT_EQ(a, gen3 ? 0x80100002u : 0x801000u);
    // A first byte without bit 7 fails without reading.
    DWORD position = 0;
    reader.GetFilePosition(position);
    EXPECT_EQ(f.helper.GetFunctionBinaryDwordFromPdt(0x7F, &reader, a), 0);
    DWORD after = 0;
    reader.GetFilePosition(after);
    EXPECT_EQ(after, position);
    // A read past the end fails and leaves the code at 0xFFFFFFFF.
    reader.SetFilePosition(4);
    EXPECT_EQ(f.helper.GetFunctionBinaryDwordFromPdt(0x80, &reader, a), 0);
    EXPECT_EQ(a, 0xFFFFFFFFu);
    EXPECT_EQ(f.helper.GetAddressDwordFromPdt(0, nullptr, a), 0);
  }
}

}  // namespace

namespace {

// Every address a decoder accepts encodes back to itself: bit addresses
// exactly, word addresses exactly for bit areas and even register offsets.
TEST(AddressDecoding, EveryAcceptedAddressEncodesBack) {
  struct Space { bool gen3; bool bit; DWORD end; DWORD step; };
  const Space spaces[] = {
      {false, true, 0x1000, 1},      // generation 2: 12-bit bit addresses
      {false, false, 0x10000, 1},    // generation 2: 16-bit word addresses
      {true, true, 0x100000, 3},     // generation 3: 20-bit bit addresses
      {true, false, 0x100000, 3},
  };
  for (const auto& s : spaces) {
    HelperFixture f(s.gen3);
    int accepted = 0;
    for (DWORD a = 0; a < s.end; a += s.step) {
      _OperandProxy op{};
      _OperandProxy* p = &op;
      const int ok = s.bit ? f.helper.DecipherBitOffsetFromPlc(p, a) : f.helper.DecipherWordOffsetFromPlc(p, a);
      if (!ok) continue;
      ++accepted;
      const bool registers = op.area == MOX_R || op.area == MOX_AI || op.area == MOX_AQ;
      DWORD back = 0;
      const int encoded = s.bit ? f.helper.ComputeBitOffsetForPlc(&op, back, 0)
                                : f.helper.ComputeWordOffsetForPlc(&op, back, 0);
      ASSERT_EQ(encoded, 1) << std::hex << a;
      if (registers) {
        ASSERT_EQ(back, a & ~DWORD{1}) << std::hex << a;  // odd offsets fall to the register
      } else {
        ASSERT_EQ(back, a) << std::hex << a;
      }
    }
    EXPECT_GT(accepted, 0);
  }
}

}  // namespace
