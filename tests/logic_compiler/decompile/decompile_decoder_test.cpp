// decompile_decoder_test.cpp - the two instruction decoders over byte
// streams: ids, operands, bytes consumed, POP and NOT, peeks, jumps
// through label positions, selector operands, timers and the refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "base/errorreporter_test_access.h"
#include "decompile/decompile_fixture.h"
#include "decompile/ebin_decompiler_faults.h"

namespace {

using decompile_test::Bytes;
using decompile_test::DecoderRig;
using decompile_test::SameOperand;

// The generation-3 bit address of %M17 as the encoder forms it, and a bit
// instruction with that address: high nibble, then the address.
DWORD M17() {
  DecoderRig probe(1, {});
  _OperandProxy op = codegen_test::Bit(MOX_M, 17);
  DWORD a = 0;
  EXPECT_EQ(probe.helper().ComputeBitOffsetForPlc(&op, a, 0), 1);
  return a;
}
Bytes BitInstr(int nibble, DWORD a) {
  return {static_cast<std::uint8_t>((nibble << 4) | ((a >> 16) & 0x0F)),
          static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8)};
}
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Gen3Case {
  const char* name;
  Bytes bytes;
  MoxInstrId id;
  int count;
  DWORD consumed;
};

TEST(Kvtc3Decoder, BasicAndRecordForms) {
  const Gen3Case cases[] = {
      {"nop", {0x00}, 15, 0, 1},
      {"and block", {0x01}, 19, 0, 1},
      {"end mcr", {0x03, 0x34, 0x12}, 28, 1, 3},
      {"mcr", {0x04, 0x02, 0x00}, 27, 1, 3},
      {"label", {0x08, 0x05, 0x07, 0x00, 0x00}, 25, 1, 5},
      {"comment", {0x08, 0x01, 0x09, 0x00, 0x00}, 24, 1, 5},
      {"jump", {0x09, 0xEE, 0xEE, 0x03, 0x00}, 26, 1, 5},
  };
  for (const auto& c : cases) {
    DecoderRig rig(1, c.bytes);
    ASSERT_EQ(rig.begun(), 1) << c.name;
    ASSERT_EQ(rig.Next(), 1) << c.name;
    EXPECT_EQ(rig.proxy()->id, c.id) << c.name;
    EXPECT_EQ(rig.proxy()->operandCount, c.count) << c.name;
    EXPECT_EQ(rig.Position(), c.consumed) << c.name;
    EXPECT_TRUE(rig.AtEnd()) << c.name;
  }
  DecoderRig e(1, {0x03, 0x34, 0x12});
  ASSERT_EQ(e.Next(), 1);
  EXPECT_EQ(e.op(0).area, MOX_CONST);
  EXPECT_EQ(e.op(0).kind, PROXY_OP_INT_CONST);
  EXPECT_EQ(e.op(0).value & 0xFFFF, 0x1234);
  DecoderRig j(1, {0x09, 0xEE, 0xEE, 0x03, 0x00});
  ASSERT_EQ(j.Next(), 1);
  EXPECT_EQ(j.op(0).value & 0xFFFF, 3);
}

TEST(Kvtc3Decoder, HintAndBitInstructions) {
  DecoderRig h(1, {0x08, 0x0A, 0x00, 0x34, 0x12});
  ASSERT_EQ(h.Next(), 1);
  EXPECT_EQ(h.proxy()->id, 55);
  EXPECT_EQ(h.proxy()->operandCount, 2);
  EXPECT_EQ(h.op(0).value & 0xFFFF, 10);
  EXPECT_TRUE(SameOperand(h.op(1), h.WordAt(0x001234)));

  const DWORD a = M17();
  for (auto [nibble, id] : {std::pair<int, int>{0x1, 7}, {0x5, 17}, {0x2, 11}, {0xE, 31}}) {
    DecoderRig b(1, BitInstr(nibble, a));
    ASSERT_EQ(b.Next(), 1) << nibble;
    EXPECT_EQ(b.proxy()->id, id);
    EXPECT_EQ(b.proxy()->operandCount, 1);
    EXPECT_EQ(b.op(0).area, MOX_M);
    EXPECT_EQ(b.op(0).value & 0xFFFF, 17);
    EXPECT_TRUE(SameOperand(b.op(0), b.BitAt(a))) << nibble;
    EXPECT_EQ(b.op(0).kind, PROXY_OP_BOOL);
  }
}

// POP, NOT, ST %..: the NOT is decoded with either header (the encoders
// write a NOT there only for the block's own NOT, so the store stores the
// negated flow), and so it is before every other bit instruction.
TEST(Kvtc3Decoder, NotBehindPopIsDecodedWithEitherHeader) {
  for (const bool shortHeader : {true, false})
    for (int nibble : {0x4, 0x5, 0x6, 0xC, 0xD, 0xE, 0x2}) {
      SCOPED_TRACE(nibble);
      DecoderRig rig(1, Cat({0x06, 0x05}, BitInstr(static_cast<std::uint8_t>(nibble), M17())),
                     shortHeader);
      for (int id : {22, 21}) {
        ASSERT_EQ(rig.Next(), 1);
        EXPECT_EQ(rig.proxy()->id, id);
      }
      ASSERT_EQ(rig.Next(), 1);
      EXPECT_TRUE(rig.AtEnd());
    }
}

TEST(Kvtc3Decoder, PeekDoesNotConsume) {
  DecoderRig rig(1, Cat(BitInstr(0x1, M17()), {0x00}));
  ASSERT_EQ(rig.Peek(), 1);
  EXPECT_EQ(rig.proxy()->id, 7);
  EXPECT_EQ(rig.Position(), 0u);
  ASSERT_EQ(rig.Next(), 1);
  EXPECT_EQ(rig.proxy()->id, 7);
  ASSERT_EQ(rig.Next(), 1);
  EXPECT_EQ(rig.proxy()->id, 15);
}

TEST(Kvtc3Decoder, TimersByCodeAndType) {
  // Code of family 38 (0x80010011), type of id 34 (0x0012): id 37.
  const Bytes timer = {0x80, 0x01, 0x00, 0x11, 0x12, 0x00, 0x00, 0x00,
                       0x05, 0x00, 0x00, 0x06, 0x00, 0x00, 0x05};
  DecoderRig rig(1, timer);
  ASSERT_EQ(rig.Next(), 1);
  EXPECT_EQ(rig.proxy()->id, 37);
  EXPECT_EQ(rig.proxy()->operandCount, 3);
  EXPECT_TRUE(rig.AtEnd());

  Bytes mismatch = timer;
  mismatch[14] = 0x07;  // operand 2 differs from operand 0
  sorn::ConsoleRecorder quiet;
  DecoderRig bad(1, mismatch);
  EXPECT_EQ(bad.Next(), 0);
  Bytes unknownType = timer;
  unknownType[4] = 0x44;
  DecoderRig bad2(1, unknownType);
  EXPECT_EQ(bad2.Next(), 0);
}

TEST(Kvtc3Decoder, Refusals) {
  sorn::ConsoleRecorder console;
  // A byte no record begins with: error 8271 naming it and its place.
  for (Bytes b : {Bytes{0x07}, Bytes{0x0A}, Bytes{0x0F}}) {
    console.clear();
    DecoderRig rig(1, b);
    EXPECT_EQ(rig.Next(), 0) << int{b[0]};
    ASSERT_EQ(console.lines().size(), 1u);
    char first[8];
    std::snprintf(first, sizeof first, "0x%02X", b[0]);
    EXPECT_EQ(console.lines().front().text,
              std::string("The file is not a recognised block file: the instruction at offset "
                          "0x0 (code offset 0x0) begins with ") +
                  first + ", as no instruction does.");
  }
  for (Bytes b : {Bytes{0x70, 0, 0}, Bytes{0xF3, 0, 0}}) {
    console.clear();
    DecoderRig rig(1, b);
    EXPECT_EQ(rig.Next(), 0);
    ASSERT_FALSE(console.lines().empty());
    EXPECT_EQ(console.lines().front().code, 8277);
  }
  // Cut off by the end of the file: error 8271, never a read past it.
  for (Bytes b : {Bytes{0x15, 0x10}, Bytes{0x08, 0x05, 0x07}, Bytes{0x09, 0, 0, 3},
                  Bytes{0x80, 0x02, 0x00}, Bytes{0x80, 0x02, 0x00, 0x01, 0x00, 0x00}}) {
    console.clear();
    DecoderRig rig(1, b);
    EXPECT_EQ(rig.Next(), 0);
    ASSERT_FALSE(console.lines().empty());
    EXPECT_EQ(console.lines().front().code, 8271);
  }
  DecoderRig empty(1, {});
  EXPECT_TRUE(empty.AtEnd());
}

// States no input brings about, reached through the decoder's members:
// each is named by its reason.
TEST(Decoders, InternalFailuresNameTheirReason) {
  namespace faults = logic_compiler::decoder_faults;
  {
    DecoderRig rig(1, {0x01});
    CMemFile other;
    EXPECT_EQ(rig.decoder().BeginDecode(&other, 0, 0), 0);
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kAlreadyBound.text);
    EXPECT_EQ(rig.decoder().SetReadPosition(2), 0);
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kPositionOutsideInput.text);
    EXPECT_EQ(rig.decoder().PeekNextInstruction(nullptr), 0);
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kNoProxy.text);
  }
  HCpuDefinition* cpu = SornGetCpuDefinitionForPlcType(1);
  ASSERT_NE(cpu, nullptr);
  EBin_Compile_Helper helper(cpu->GetInstructionSet(), 1);
  ASSERT_EQ(helper.Initialize(1), 1);
  EBin_ErrorReporter reporter;  // a fresh run: no fault yet
  EBin_DeCompiler unbound(&helper);
  DWORD at = 0;
  EXPECT_EQ(unbound.GetReadPosition(at), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kNotBound.text);
  EXPECT_EQ(unbound.BeginDecode(nullptr, 0, 0), 0);
  EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), faults::kNoInput.text);
}

TEST(Kvtc2Decoder, BasicForms) {
  struct Case {
    Bytes bytes;
    MoxInstrId id;
    int value;  // operand 0, or -1 for none
    DWORD consumed;
  };
  const Case cases[] = {
      {{0x04, 0xF3, 0x05, 0x00}, 331, 5, 4},
      {{0x04, 0x00, 0x05, 0x00}, 331, 5, 4},
      {{0x03, 0xF2, 0x07, 0x00}, 344, 7, 4},
      {{0x03, 0xF4, 0x07, 0x00}, 332, 7, 4},
      {{0x72, 0x00, 0x00, 0xF6, 0x03, 0x00}, 26, 3, 6},
      {{0x71, 0xFE, 0xFF}, 333, 0xFFFE, 3},
      {{0xF1, 0x02, 0x00}, 24, 2, 3},
      {{0xF5, 0x04, 0x00}, 25, 4, 3},
      {{0x06}, 22, -1, 1},
  };
  for (const auto& c : cases) {
    DecoderRig rig(0, c.bytes);
    ASSERT_EQ(rig.Next(), 1) << c.id;
    EXPECT_EQ(rig.proxy()->id, c.id);
    if (c.value >= 0) {
      EXPECT_EQ(rig.op(0).value & 0xFFFF, c.value) << c.id;
    }
    EXPECT_EQ(rig.Position(), c.consumed) << c.id;
  }
  sorn::ConsoleRecorder quiet;
  for (Bytes b :
       {Bytes{0x04, 0x01, 0, 0}, Bytes{0x03, 0x01, 0, 0}, Bytes{0x72, 0x00, 0x00, 0xF5, 0x03, 0x00},
        Bytes{0x73}, Bytes{0xF0}, Bytes{0x07}, Bytes{0xF7, 0x0A, 0x00, 0xF6, 0x12, 0x34}}) {
    DecoderRig rig(0, b);
    EXPECT_EQ(rig.Next(), 0) << int{b[0]};
  }
}

// Every generation-2 byte sequence no instruction is written as is a file
// this compiler did not write: error 8271, never an internal error. Each
// case has bytes enough behind it that nothing is cut off.
TEST(Kvtc2Decoder, UndecodableBytesAreAnUnrecognisedFile) {
  std::vector<Bytes> cases;
  for (int b = 0x07; b <= 0x0F; ++b) cases.push_back({static_cast<std::uint8_t>(b)});
  for (int b = 0x73; b <= 0x7F; ++b) cases.push_back({static_cast<std::uint8_t>(b)});
  for (int b : {0xF0, 0xF3, 0xF4, 0xF6, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF})
    cases.push_back({static_cast<std::uint8_t>(b)});
  for (int second = 0x01; second <= 0xFF; ++second) {
    const auto s = static_cast<std::uint8_t>(second);
    if (second != 0xF2 && second != 0xF4) cases.push_back({0x03, s});
    if (second != 0xF3) cases.push_back({0x04, s});
  }
  cases.push_back({0x70, 0x00, 0x00});                    // label position 0
  cases.push_back({0x72, 0x00, 0x00, 0xF5, 0x03, 0x00});  // no label record
  cases.push_back({0xF7, 0x0A, 0x00, 0xF6, 0x12, 0x34});  // no second hint lead
  cases.push_back({0x80, 0xFF, 0xFF});                    // no function of this code
  sorn::ConsoleRecorder console;
  for (Bytes b : cases) {
    b.resize(b.size() + 16, 0);
    console.clear();
    DecoderRig rig(0, b);
    EXPECT_EQ(rig.Next(), 0) << int{b[0]} << " " << int{b[1]};
    ASSERT_EQ(console.lines().size(), 1u) << int{b[0]} << " " << int{b[1]};
    EXPECT_EQ(console.lines().front().code, 8271) << int{b[0]} << " " << int{b[1]};
  }
  // A selector of no selector form.
  for (int s = 0x03; s <= 0xFF; ++s) {
    if ((s & 0x0F) == 1 || (s & 0x0F) == 2) continue;
    console.clear();
    DecoderRig bad(0, {static_cast<std::uint8_t>(s), 0x01, 0x00, 0, 0});
    _OperandProxy* p = &bad.op(0);
    EXPECT_EQ(static_cast<EBin2_DeCompiler&>(bad.decoder()).ReadSelectorOperand(p), 0) << s;
    ASSERT_EQ(console.lines().size(), 1u) << s;
    EXPECT_EQ(console.lines().front().code, 8271) << s;
  }
}

TEST(Kvtc2Decoder, HintBitsAndLabelPositionJump) {
  DecoderRig h(0, {0xF7, 0x0A, 0x00, 0xF7, 0x12, 0x34});
  ASSERT_EQ(h.Next(), 1);
  EXPECT_EQ(h.proxy()->id, 55);
  EXPECT_EQ(h.op(0).value & 0xFFFF, 10);
  EXPECT_TRUE(SameOperand(h.op(1), h.WordAt(0x1234)));

  DecoderRig b(0, {0x25, 0x10});
  ASSERT_EQ(b.Next(), 1);
  EXPECT_EQ(b.proxy()->id, 11);
  EXPECT_TRUE(SameOperand(b.op(0), b.BitAt(0x510)));

  // 0x70 0x10 0x10 with the 24-byte header: the label number is the word at
  // (0x1010 - 4096) + 24 + 2 = 42.
  Bytes file(64, 0);
  file[42] = 0x09;
  file[50] = 0x70;
  file[51] = 0x10;
  file[52] = 0x10;
  file[53] = 0x00;
  DecoderRig j(0, file, true, 50);
  ASSERT_EQ(j.Next(), 1);
  EXPECT_EQ(j.proxy()->id, 333);
  EXPECT_EQ(j.op(0).value & 0xFFFF, 9);
  EXPECT_EQ(j.Position(), 53u);
  ASSERT_EQ(j.Next(), 1);
  EXPECT_EQ(j.proxy()->id, 15);
  // A label position outside the file: 8271.
  sorn::ConsoleRecorder console;
  file[52] = 0x70;
  DecoderRig far(0, file, true, 50);
  EXPECT_EQ(far.Next(), 0);
  ASSERT_FALSE(console.lines().empty());
  EXPECT_EQ(console.lines().front().code, 8271);
}

TEST(Kvtc2Decoder, FunctionsWithFillerAndSelectors) {
  // CALL (rule 5) and MCR (rule 56): code, one word operand, one filler
  // byte: seven bytes.
  DecoderRig call(0, {0x80, 0x00, 0x1D, 0x01, 0x05, 0x00, 0x00});
  ASSERT_EQ(call.Next(), 1);
  EXPECT_EQ(call.proxy()->id, 29);
  EXPECT_EQ(call.op(0).value & 0xFFFF, 5);
  EXPECT_EQ(call.Position(), 7u);
  DecoderRig mcr(0, {0x80, 0x01, 0x00, 0x01, 0x02, 0x00, 0x00});
  ASSERT_EQ(mcr.Next(), 1);
  EXPECT_EQ(mcr.proxy()->id, 27);
  EXPECT_EQ(mcr.proxy()->operandCount, 1);
  EXPECT_EQ(mcr.Position(), 7u);
  EXPECT_TRUE(mcr.AtEnd());
  // ADD (rule 29): three word operands and a filler: ten bytes.
  DecoderRig probe(0, {});
  _OperandProxy r1 = codegen_test::Word(MOX_R, 1);
  DWORD a = 0;
  ASSERT_EQ(probe.helper().ComputeWordOffsetForPlc(&r1, a, 0), 1);
  const auto hi = static_cast<std::uint8_t>(a >> 16), lo = static_cast<std::uint8_t>(a),
             mid = static_cast<std::uint8_t>(a >> 8);
  DecoderRig add(0, {0x80, 0x02, 0x01, hi, lo, mid, hi, lo, mid, 0x01, 0x03, 0x00, 0xAA});
  ASSERT_EQ(add.Next(), 1);
  EXPECT_EQ(add.proxy()->id, 200);
  EXPECT_EQ(add.proxy()->operandCount, 3);
  EXPECT_EQ(add.Position(), 13u);
  EXPECT_EQ(add.op(0).area, MOX_R);
  EXPECT_EQ(add.op(2).area, MOX_CONST);
  EXPECT_EQ(add.op(2).value & 0xFFFF, 3);

  // Selector 0x32: over a word of a bit area a bit three further on; over
  // a word area a word address without the three.
  for (auto [area, kind, offset] :
       {std::tuple<MoxMemoryRangeEnum, EProxyOperandType, int>{MOX_M, PROXY_OP_BOOL, 20},
        {MOX_R, PROXY_OP_WORD, 17}}) {
    DecoderRig probe(0, {});
    _OperandProxy source = codegen_test::Word(area, 17);
    DWORD a = 0;
    ASSERT_EQ(probe.helper().ComputeWordOffsetForPlc(&source, a, 0), 1);
    DecoderRig sel(0, {0x32, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8)});
    _OperandProxy* p = &sel.op(0);
    ASSERT_EQ(static_cast<EBin2_DeCompiler&>(sel.decoder()).ReadSelectorOperand(p), 1);
    EXPECT_EQ(p->area, area);
    EXPECT_EQ(p->kind, kind);
    EXPECT_EQ(p->value & 0xFFFF, offset);
  }
  sorn::ConsoleRecorder quiet;
  DecoderRig bad(0, {0x33, 0x01, 0x00});
  _OperandProxy* p = &bad.op(0);
  EXPECT_EQ(static_cast<EBin2_DeCompiler&>(bad.decoder()).ReadSelectorOperand(p), 0);
}

}  // namespace

// The one-byte label record of id 344 (0xF2), which the generation-2
// encoder writes when the label's code has no second byte.
TEST(DecoderGen2Extra, OneByteLabelRecordOfId344) {
  decompile_test::DecoderRig rig(0, {0xF2, 0x03, 0x00});
  ASSERT_EQ(rig.begun(), 1);
  ASSERT_EQ(rig.Next(), 1);
  EXPECT_EQ(rig.proxy()->id, 344);
  EXPECT_EQ(rig.proxy()->operandCount, 1);
  EXPECT_EQ(rig.op(0).area, MOX_CONST);
  EXPECT_EQ(rig.op(0).value & 0xFFFF, 3);
  EXPECT_TRUE(rig.AtEnd());
}
