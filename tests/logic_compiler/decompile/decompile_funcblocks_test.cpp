// decompile_funcblocks_test.cpp - the list inserter's special function
// builders on proxies as the decoders fill them: the exact instruction
// each appends (id, inputs and outputs in order with area, kind, size and
// value), and the roads on which a builder refuses (an internal error with
// its reason, 0, nothing appended).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/ebin_compilehelper_faults.h"
#include "base/errorreporter_test_access.h"
#include "decompile/decompile_fixture.h"
#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/inserter_probe.h"
#include "listcompile/listwalker_fixture.h"

namespace {

using codegen_test::Const;
using codegen_test::Word;
using decompile_test::ProjectDir;
using lw_test::AreaName;
using namespace logic_compiler::decompile;

// Reaches the special builders with a block attached as if a decompile
// were running.
class SpecialProbe : public inserter_probe::InserterProbe {
 public:
  using EBin_DecompileListInserter::CreateArrayMoveByteInstruction;
  using EBin_DecompileListInserter::CreateArrayMoveInstruction;
  using EBin_DecompileListInserter::CreateBitSequencerInstruction;
  using EBin_DecompileListInserter::CreateCommRequestInstruction;
  using EBin_DecompileListInserter::CreateInstruction;
  using EBin_DecompileListInserter::CreateKvtc2LdShiftRegisterBitInstruction;
  using EBin_DecompileListInserter::CreateKvtc3DoIoInstruction;
  using EBin_DecompileListInserter::CreateLdPidInstruction;
  using EBin_DecompileListInserter::CreateLdShiftRegisterBitInstruction;
  using EBin_DecompileListInserter::CreateLdShiftRegisterWordInstruction;
  using EBin_DecompileListInserter::CreateSarnLdDrumInstruction;
  using EBin_DecompileListInserter::CreateSarnLdScaleInstruction;
  using EBin_DecompileListInserter::CreateSearch16Instruction;
  using EBin_DecompileListInserter::CreateSeqEventRecordInstruction;
  using EBin_DecompileListInserter::CreateServiceRequestInstruction;
  using InserterProbe::InserterProbe;
};

using Builder = int (EBin_DecompileListInserter::*)(_InstructionProxy*);

constexpr BYTE kLd = 1, kIl = 2;

// A word address as the generation-3 decoder reads a bit address in a
// function's word slot: the bit's number counted in the word's place.
_OperandProxy MisreadBit(MoxMemoryRangeEnum area, int bit) {
  return Word(area, (bit - 1) * 8 + 1);
}

// "R10/k3/s2": area, reference or constant, kind, size.
std::string Render(const _OperandProxy& p) {
  std::ostringstream s;
  s << AreaName(p.area) << (p.value & 0xFFFF) << "/k" << p.kind << "/s" << p.size;
  return s.str();
}

// The last instruction as "id: inputs -> outputs", flow slots left out.
std::string Shape(EInstruction* i) {
  if (!i) return "none";
  std::ostringstream s;
  s << i->GetInstructionIndex() << ":";
  for (int k = 0; k < i->GetInputOperandCount(); ++k) {
    EOperand* op = i->GetNthInputOperand(k);
    if (op && op->Proxy().area != MOX_NONE) s << " " << Render(op->Proxy());
  }
  s << " ->";
  for (int k = 0; k < i->GetOutputOperandCount(); ++k) {
    EOperand* op = i->GetNthOutputOperand(k);
    if (op && op->Proxy().area != MOX_NONE) s << " " << Render(op->Proxy());
  }
  return s.str();
}

using Special = inserter_probe::InserterFixture<SpecialProbe>;

struct ShapeCase {
  const char* cpu;
  BYTE language;
  Builder build;
  MoxInstrId id;
  std::initializer_list<_OperandProxy> decoded;
  const char* shape;  // what Shape() gives for the appended instruction
};

TEST_F(Special, EachBuilderAppendsItsSourceShape) {
  const ShapeCase cases[] = {
      // Scale: five inputs, the result.
      {"MOX-1L", kLd, &SpecialProbe::CreateSarnLdScaleInstruction, 315,
       {Word(MOX_R, 1), Word(MOX_R, 2), Word(MOX_R, 3), Word(MOX_R, 4), Word(MOX_R, 5),
        Word(MOX_R, 6)},
       "315: R1/k3/s2 R2/k3/s2 R3/k3/s2 R4/k3/s2 R5/k3/s2 -> R6/k3/s2"},
      // Drum: the first two swapped, the misread bits back as bits, the
      // step buffer plain (its length, the step count, sizes it).
      {"MOX-1L", kLd, &SpecialProbe::CreateSarnLdDrumInstruction, 317,
       {Word(MOX_R, 10), Word(MOX_R, 1), Word(MOX_R, 20), Word(MOX_R, 30), Const(12),
        Word(MOX_R, 40), MisreadBit(MOX_Q, 1), MisreadBit(MOX_Q, 2), MisreadBit(MOX_Q, 3),
        Word(MOX_M, 17)},
       "317: R1/k3/s2 R10/k3/s2 R20/k3/s2 R30/k3/s2 #12/k4/s2 -> R40/k3/s2 Q1/k1/s1 Q2/k1/s1 "
       "Q3/k1/s1 M17/k1/s1"},
      // A constant bit output becomes
      // the INT constant with every bit set.
      {"MOX-1L", kLd, &SpecialProbe::CreateSarnLdDrumInstruction, 317,
       {Word(MOX_R, 10), Word(MOX_R, 1), Word(MOX_R, 20), Word(MOX_R, 30), Const(16),
        Word(MOX_R, 40), Const(0), MisreadBit(MOX_Q, 9), Const(3), Word(MOX_M, 17)},
       "317: R1/k3/s2 R10/k3/s2 R20/k3/s2 R30/k3/s2 #16/k4/s2 -> R40/k3/s2 #65535/k4/s1 "
       "Q9/k1/s1 #65535/k4/s1 M17/k1/s1"},
      {"MOX-1L", kLd, &SpecialProbe::CreateSarnLdDrumInstruction, 317,
       {Word(MOX_R, 10), Word(MOX_R, 1), Word(MOX_R, 20), Word(MOX_R, 30), Const(17),
        Word(MOX_R, 40), MisreadBit(MOX_Q, 1), MisreadBit(MOX_Q, 2), MisreadBit(MOX_Q, 3),
        Word(MOX_M, 17)},
       "317: R1/k3/s2 R10/k3/s2 R20/k3/s2 R30/k3/s2 #17/k4/s2 -> R40/k3/s2 Q1/k1/s1 Q2/k1/s1 "
       "Q3/k1/s1 M17/k1/s1"},
      // Sequence-event record: its set gives its block no instance size, so
      // the block stays the word the code names (a size of 0 addresses
      // nothing).
      {"MOX-1L", kLd, &SpecialProbe::CreateSeqEventRecordInstruction, 307, {Word(MOX_R, 10)},
       "307: R10/k3/s2 ->"},
      {"MOX-1L", kLd, &SpecialProbe::CreateServiceRequestInstruction, 306,
       {Const(7), Word(MOX_R, 10)}, "306: #7/k4/s2 R10/k3/s2 ->"},
      {"MOX-1L", kLd, &SpecialProbe::CreateCommRequestInstruction, 308,
       {Word(MOX_R, 1), Word(MOX_R, 2), Word(MOX_R, 3)}, "308: R1/k3/s2 R2/k3/s2 R3/k3/s2 ->"},
      {"MOX-1L", kIl, &SpecialProbe::CreateCommRequestInstruction, 308,
       {Word(MOX_R, 1), Word(MOX_R, 2), Word(MOX_R, 3)}, "308: R1/k3/s2 R2/k3/s2 R3/k3/s2 ->"},
      // PID (a, b, c, d) appends (c, a, b, d), c the 80-byte control block.
      {"MOX-1L", kLd, &SpecialProbe::CreateLdPidInstruction, 300,
       {Word(MOX_R, 1), Word(MOX_R, 2), Word(MOX_R, 100), Word(MOX_R, 3)},
       "300: R100/k3/s80 R1/k3/s2 R2/k3/s2 -> R3/k3/s2"},
      {"KVTC2-R1L", kLd, &SpecialProbe::CreateLdPidInstruction, 300,
       {Word(MOX_R, 1), Word(MOX_R, 2), Word(MOX_R, 100), Word(MOX_R, 3)},
       "300: R100/k3/s80 R1/k3/s2 R2/k3/s2 -> R3/k3/s2"},
      {"MOX-1L", kLd, &SpecialProbe::CreateLdShiftRegisterWordInstruction, 267,
       {Word(MOX_R, 1), Word(MOX_R, 10), Const(10), Word(MOX_R, 20)},
       "267: R1/k3/s2 R10/k3/s2 #10/k4/s2 -> R20/k3/s2"},
      // Generation 2 keeps the bit ranges as decoded.
      {"KVTC2-R1L", kLd, &SpecialProbe::CreateKvtc2LdShiftRegisterBitInstruction, 268,
       {Word(MOX_I, 1), Word(MOX_M, 2), Const(20), Word(MOX_Q, 1)},
       "268: I1/k3/s2 M2/k3/s2 #20/k4/s2 -> Q1/k3/s2"},
      // Generation 3: the ranges in bit areas (bit addresses the decoder
      // read as words) become bit addresses; a word area stays.
      {"MOX-1L", kLd, &SpecialProbe::CreateLdShiftRegisterBitInstruction, 268,
       {MisreadBit(MOX_I, 1), MisreadBit(MOX_M, 17), Const(20), Word(MOX_R, 9)},
       "268: I1/k1/s1 M17/k1/s1 #20/k4/s2 -> R9/k3/s2"},
      // Bit sequencer (a, b, c, d) appends (d, a, b, c), d the 6-byte
      // control block, b plain (its length sizes it).
      {"MOX-1L", kLd, &SpecialProbe::CreateBitSequencerInstruction, 301,
       {Word(MOX_R, 1), Word(MOX_M, 17), Const(20), Word(MOX_R, 100)},
       "301: R100/k3/s6 R1/k3/s2 M17/k1/s1 #20/k4/s2 ->"},
      {"KVTC2-R1L", kLd, &SpecialProbe::CreateBitSequencerInstruction, 301,
       {Word(MOX_R, 1), Const(5), Const(20), Word(MOX_R, 100)},
       "301: R100/k3/s6 R1/k3/s2 #5/k4/s2 #20/k4/s2 ->"},
      // Byte array move: the ranges plain, the length sizes them.
      {"MOX-1L", kLd, &SpecialProbe::CreateArrayMoveByteInstruction, 703,
       {Word(MOX_R, 1), Const(1), Const(2), Const(3), Const(3), Word(MOX_M, 100)},
       "703: R1/k3/s2 #1/k4/s2 #2/k4/s2 #3/k4/s2 #3/k4/s2 -> M100/k1/s1"},
      {"MOX-1L", kLd, &SpecialProbe::CreateArrayMoveByteInstruction, 703,
       {Word(MOX_M, 1), Const(1), Const(2), Const(3), Const(4), Word(MOX_R, 100)},
       "703: M1/k1/s1 #1/k4/s2 #2/k4/s2 #3/k4/s2 #4/k4/s2 -> R100/k3/s2"},
      {"MOX-1L", kLd, &SpecialProbe::CreateArrayMoveInstruction, 700,
       {Word(MOX_R, 1), Const(1), Const(2), Const(3), Const(2), Word(MOX_R, 100)},
       "700: R1/k3/s2 #1/k4/s2 #2/k4/s2 #3/k4/s2 #2/k4/s2 -> R100/k3/s2"},
      // BOOL array move: generation 3 turns ranges in bit areas to bits.
      {"MOX-1L", kLd, &SpecialProbe::CreateArrayMoveInstruction, 704,
       {MisreadBit(MOX_M, 17), Const(1), Const(1), Const(1), Const(20), Word(MOX_R, 1)},
       "704: M17/k1/s1 #1/k4/s2 #1/k4/s2 #1/k4/s2 #20/k4/s2 -> R1/k3/s2"},
      {"KVTC2-R1L", kLd, &SpecialProbe::CreateArrayMoveInstruction, 704,
       {Word(MOX_M, 2), Const(1), Const(1), Const(1), Const(20), Word(MOX_R, 1)},
       "704: M2/k1/s1 #1/k4/s2 #1/k4/s2 #1/k4/s2 #20/k4/s2 -> R1/k3/s2"},
      // An array move of 4-byte elements: the ranges plain too (4 bytes
      // would be one element, the compile sizes them from the length).
      {"MOX-1Y", kLd, &SpecialProbe::CreateArrayMoveInstruction, 906,
       {Word(MOX_R, 1), Const(1), Const(2), Const(3), Const(2), Word(MOX_R, 100)},
       "906: R1/k3/s2 #1/k4/s2 #2/k4/s2 #3/k4/s2 #2/k4/s2 -> R100/k3/s2"},
      {"MOX-1L", kLd, &SpecialProbe::CreateSearch16Instruction, 706,
       {Word(MOX_R, 1), Const(1), Word(MOX_R, 20), Const(4), Word(MOX_R, 10)},
       "706: R1/k3/s2 #1/k4/s2 R20/k3/s2 #4/k4/s2 -> R10/k3/s2"},
      // DO I/O: a bit area's operand 1 becomes a bit 7 further on; a word
      // area's stays as decoded.
      {"MOX-1L", kLd, &SpecialProbe::CreateKvtc3DoIoInstruction, 708,
       {Word(MOX_AI, 1), Word(MOX_I, 1), Word(MOX_R, 1)}, "708: AI1/k3/s2 I8/k1/s1 R1/k3/s2 ->"},
      {"MOX-1L", kLd, &SpecialProbe::CreateKvtc3DoIoInstruction, 708,
       {Word(MOX_AI, 1), Word(MOX_R, 4), Word(MOX_R, 1)}, "708: AI1/k3/s2 R4/k3/s2 R1/k3/s2 ->"},
      {"MOX-1L", kIl, &SpecialProbe::CreateKvtc3DoIoInstruction, 708,
       {Word(MOX_AI, 1), Word(MOX_R, 4), Word(MOX_R, 1)}, "708: AI1/k3/s2 R4/k3/s2 R1/k3/s2 ->"},
  };
  for (const ShapeCase& c : cases) {
    Open(c.cpu, c.language);
    _InstructionProxy* p = Decoded(c.id, c.decoded);
    const std::size_t before = Listed();
    ASSERT_EQ(((*probe_).*(c.build))(p), 1) << c.shape;
    EXPECT_EQ(Listed(), before + 1) << c.shape;
    EXPECT_EQ(Shape(Last()), c.shape);
  }
}

// The dispatchers reach the builders by the definitions' rules.
TEST_F(Special, TheDispatchReachesTheBuilders) {
  Open("MOX-1L");
  ASSERT_EQ(probe_->CreateInstruction(Decoded(
                300, {Word(MOX_R, 1), Word(MOX_R, 2), Word(MOX_R, 100), Word(MOX_R, 3)})),
            1);
  EXPECT_EQ(Shape(Last()), "300: R100/k3/s80 R1/k3/s2 R2/k3/s2 -> R3/k3/s2");
  ASSERT_EQ(probe_->CreateInstruction(Decoded(306, {Const(7), Word(MOX_R, 10)})), 1);
  EXPECT_EQ(Shape(Last()), "306: #7/k4/s2 R10/k3/s2 ->");
  ASSERT_EQ(probe_->CreateInstruction(
                Decoded(708, {Word(MOX_AI, 1), Word(MOX_I, 1), Word(MOX_R, 1)})),
            1);
  EXPECT_EQ(Shape(Last()), "708: AI1/k3/s2 I8/k1/s1 R1/k3/s2 ->");
}

struct RefusalCase {
  const char* what;
  BYTE language;
  Builder build;
  MoxInstrId id;
  std::initializer_list<_OperandProxy> decoded;
  const char* fault;  // the reason the inserter names
};

TEST_F(Special, WrongShapesAndIlBlocksAreRefusedWithNothingAppended) {
  const _OperandProxy r = Word(MOX_R, 1);
  const RefusalCase cases[] = {
      {"service request of 3", kLd, &SpecialProbe::CreateServiceRequestInstruction, 306,
       {r, r, r}, kNotOfShape.text},
      {"comm request of 2", kLd, &SpecialProbe::CreateCommRequestInstruction, 308, {r, r},
       kNotOfShape.text},
      {"PID of 3", kLd, &SpecialProbe::CreateLdPidInstruction, 300, {r, r, r}, kNotOfShape.text},
      {"shift register of 5", kLd, &SpecialProbe::CreateLdShiftRegisterWordInstruction, 267,
       {r, r, r, r, r}, kNotOfShape.text},
      {"generation-2 shift register of 3", kLd,
       &SpecialProbe::CreateKvtc2LdShiftRegisterBitInstruction, 268, {r, r, r}, kNotOfShape.text},
      {"bit shift register of 3", kLd, &SpecialProbe::CreateLdShiftRegisterBitInstruction, 268,
       {r, r, r}, kNotOfShape.text},
      {"bit sequencer of 3", kLd, &SpecialProbe::CreateBitSequencerInstruction, 301, {r, r, r},
       kNotOfShape.text},
      {"bit sequencer in IL", kIl, &SpecialProbe::CreateBitSequencerInstruction, 301,
       {r, r, r, r}, kRuleHasNoBuilder.text},
      {"byte array move of 5", kLd, &SpecialProbe::CreateArrayMoveByteInstruction, 703,
       {r, r, r, r, r}, kNotOfShape.text},
      {"array move of 7", kLd, &SpecialProbe::CreateArrayMoveInstruction, 700,
       {r, r, r, r, r, r, r}, kNotOfShape.text},
      {"search of 4", kLd, &SpecialProbe::CreateSearch16Instruction, 706, {r, r, r, r},
       kNotOfShape.text},
      {"search in IL", kIl, &SpecialProbe::CreateSearch16Instruction, 706, {r, r, r, r, r},
       kRuleHasNoBuilder.text},
      {"DO I/O of 2", kLd, &SpecialProbe::CreateKvtc3DoIoInstruction, 708, {r, r},
       kNotOfShape.text},
      // Whose definition names no IL form (the shift register's does: the
      // service request's does not).
      {"comm request in IL without an IL form", kIl, &SpecialProbe::CreateCommRequestInstruction,
       306, {r, r, r}, kIdNotInSet.text},
  };
  sorn::ConsoleRecorder quiet;
  for (const RefusalCase& c : cases) {
    Open("MOX-1L", c.language);
    _InstructionProxy* p = Decoded(c.id, c.decoded);
    const std::size_t before = Listed();
    EXPECT_EQ(((*probe_).*(c.build))(p), 0) << c.what;
    EXPECT_EQ(Listed(), before) << c.what;
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), c.fault) << c.what;
  }
}

TEST_F(Special, NoProxyOrNoDefinitionIsRefused) {
  Open("MOX-1L");
  sorn::ConsoleRecorder quiet;
  const Builder all[] = {
      &SpecialProbe::CreateSarnLdScaleInstruction,
      &SpecialProbe::CreateSarnLdDrumInstruction,
      &SpecialProbe::CreateSeqEventRecordInstruction,
      &SpecialProbe::CreateServiceRequestInstruction,
      &SpecialProbe::CreateLdPidInstruction,
      &SpecialProbe::CreateCommRequestInstruction,
      &SpecialProbe::CreateKvtc2LdShiftRegisterBitInstruction,
      &SpecialProbe::CreateLdShiftRegisterBitInstruction,
      &SpecialProbe::CreateLdShiftRegisterWordInstruction,
      &SpecialProbe::CreateBitSequencerInstruction,
      &SpecialProbe::CreateArrayMoveByteInstruction,
      &SpecialProbe::CreateArrayMoveInstruction,
      &SpecialProbe::CreateSearch16Instruction,
      &SpecialProbe::CreateKvtc3DoIoInstruction,
  };
  for (Builder b : all) {
    EXPECT_EQ(((*probe_).*b)(nullptr), 0);
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), kNoProxy.text);
  }
  // Without a definition the tail cannot place operands: refused by the
  // builders that test it and by the tail for the others.
  const _OperandProxy r = Word(MOX_R, 1);
  for (const Builder& b : all) {
    _InstructionProxy* p = Decoded(700, {r, r, r, r, r, r, r, r, r, r});
    p->definition = nullptr;
    EXPECT_EQ(((*probe_).*b)(p), 0);
    // The drum reads its outputs back as bits before it asks for the
    // definition: the compile helper names the word it cannot read so.
    const bool drum = b == &SpecialProbe::CreateSarnLdDrumInstruction;
    EXPECT_STREQ(ErrorReporterTestAccess::LastFault(),
                 drum ? logic_compiler::compile_helper::kAddressNotConverted.text : kNoProxy.text)
        << (&b - all);
  }
  EXPECT_EQ(Listed(), 0u);
}

}  // namespace
