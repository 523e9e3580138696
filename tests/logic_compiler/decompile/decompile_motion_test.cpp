// decompile_motion_test.cpp - the list inserter's motion and Modbus TCP
// builders: the ladder forms on proxies as the decoder fills them (order,
// bit conversion, joins, the kept -1 of stop motion, refusals), and the IL
// forms read from code the list walker compiled (hint, load(s), the
// instruction folded into one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ebin_compilehelper.h"
#include "decompile/decompile_fixture.h"
#include "decompile/ebin_decompiler.h"
#include "decompile/inserter_probe.h"
#include "listcompile/listwalker_fixture.h"

// Reaches the motion builders with a block attached as if a decompile were
// running, and with a decoder for the IL forms.
class MotionProbe : public inserter_probe::InserterProbe {
 public:
  using EBin_DecompileListInserter::CreateInstruction;
  using EBin_DecompileListInserter::CreateILBlendingInstruction;
  using EBin_DecompileListInserter::CreateILFindHomeInstruction;
  using EBin_DecompileListInserter::CreateILGoHomeInstruction;
  using EBin_DecompileListInserter::CreateILJoggingInstruction;
  using EBin_DecompileListInserter::CreateILModbusTCPRWInstruction;
  using EBin_DecompileListInserter::CreateILStopMotionInstruction;
  using InserterProbe::InserterProbe;
  // The inserter deletes its decoder: a borrowed one is swapped back for
  // the inserter's own before the rig that owns it goes. Returns the one
  // it replaces.
  EBin_DeCompiler* AttachDecoder(EBin_DeCompiler* decoder) {
    EBin_DeCompiler* previous = m_pDecoder.release();
    m_pDecoder.reset(decoder);
    return previous;
  }
};

namespace {

using codegen_test::Bit;
using codegen_test::Const;
using codegen_test::Word;
using decompile_test::ProjectDir;

// "R1", "R3:4", "R100:40" (a control block), "M1b" (a bit), "#-1", "#-1:4"
// (joined), "-" (power flow).
std::string Text(const EOperand* op) {
  if (!op) return "-";
  const _OperandProxy& p = op->Proxy();
  if (p.area == MOX_CONST) return "#" + std::to_string(p.value) + (p.size == 4 ? ":4" : "");
  std::string s;
  switch (p.area) {
    case MOX_R: s = "R"; break;
    case MOX_M: s = "M"; break;
    case MOX_Q: s = "Q"; break;
    case MOX_I: s = "I"; break;
    case MOX_NONE: return "-";  // a power-flow input
    default: s = "?"; break;
  }
  s += std::to_string(p.value & 0xFFFF);
  if (p.kind == PROXY_OP_BOOL) s += "b";
  else if (p.size != 2) s += ":" + std::to_string(p.size);
  return s;
}

std::string Operands(EInstruction* i) {
  std::string s;
  for (int n = 0; n < i->GetInputOperandCount(); ++n) s += Text(i->GetNthInputOperand(n)) + " ";
  s += "->";
  for (int n = 0; n < i->GetOutputOperandCount(); ++n) s += " " + Text(i->GetNthOutputOperand(n));
  return s;
}

using MotionBuilders = inserter_probe::InserterFixture<MotionProbe>;

_OperandProxy R(int n) { return Word(MOX_R, n); }
_OperandProxy MW(int n) { return Word(MOX_M, n); }  // a word reference into %M
_OperandProxy QW(int n) { return Word(MOX_Q, n); }

struct LadderCase {
  const char* name;
  MoxInstrId id;
  std::vector<_OperandProxy> decoded;
  const char* built;
};

TEST_F(MotionBuilders, LadderFormsComeBackInTheDocumentOrder) {
  Open("MOX-1L");
  const std::vector<LadderCase> cases = {
      {"find home: d7 first, DWORD(d2,d3), REAL(d4,d5), bits converted", 760,
       {R(50), R(1), R(3), R(4), R(5), R(6), MW(1), R(100), QW(1), QW(1), QW(1), QW(1), R(20), QW(1)},
       "R100:40 R50 - R1 R3:4 R5:4 M1b -> Q1b Q1b Q1b Q1b R20 Q1b"},
      {"go home", 761,
       {R(50), R(1), R(2), R(3), R(4), R(5), R(6), R(100), QW(1), QW(1), QW(1), QW(1), R(20), QW(1)},
       "R100:40 R50 - R1:4 R3:4 R5:4 -> Q1b Q1b Q1b Q1b R20 Q1b"},
      {"blending", 762,
       {R(50), R(51), MW(1), R(7), R(100), QW(1), QW(1), QW(1), QW(1), R(20), QW(1)}, "R100:40 R50 - R51 M1b R7 -> Q1b Q1b Q1b Q1b R20 Q1b"},
      {"jogging", 763,
       {R(50), R(1), R(2), R(3), R(4), R(5), R(6), R(100), QW(1), QW(1), QW(1), R(20), QW(1)},
       "R100:40 R50 - - R1:4 R3:4 R5:4 -> Q1b Q1b Q1b R20 Q1b"},
      {"stop motion: -1 on an input that is not optional is joined", 764,
       {R(50), MW(1), Const(-1), Const(-1), R(100), QW(1), QW(1), QW(1), R(20), QW(1)}, "R100:40 R50 - M1b #-1:4 -> Q1b Q1b Q1b R20 Q1b"},
      {"Modbus TCP", 765,
       {R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), R(100), QW(1), QW(1), QW(1), R(20)}, "R100:24 - R1 R2 R3 R4 R5 R6 R7 R8 -> Q1b Q1b Q1b R20"},
      {"a %R operand in a converted position stays a word", 762,
       {R(50), R(51), R(9), R(7), R(100), QW(1), QW(1), QW(1), QW(1), R(20), QW(1)}, "R100:40 R50 - R51 R9 R7 -> Q1b Q1b Q1b Q1b R20 Q1b"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(probe_->CreateInstruction(Decoded(c.id, c.decoded)), 1) << c.name;
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->GetInstructionIndex(), c.id) << c.name;
    EXPECT_EQ(Operands(Last()), c.built) << c.name;
  }
}

TEST_F(MotionBuilders, StopMotionKeepsMinusOneOnAnOptionalInput) {
  Open("MOX-1M");
  ASSERT_EQ(probe_->CreateInstruction(Decoded(
                764, {R(50), MW(1), Const(-1), Const(-1), R(100), QW(1), QW(1), QW(1), R(20),
                      QW(1)})),
            1);
  EXPECT_EQ(Operands(Last()), "R100:40 R50 - M1b #-1:4 -> Q1b Q1b Q1b R20 Q1b");
  // Any other constant is joined with the next word.
  ASSERT_EQ(probe_->CreateInstruction(Decoded(
                764, {R(50), MW(1), Const(-2), Const(-1), R(100), QW(1), QW(1), QW(1), R(20),
                      QW(1)})),
            1);
  EXPECT_EQ(Operands(Last()), "R100:40 R50 - M1b #-2:4 -> Q1b Q1b Q1b R20 Q1b");
}

TEST_F(MotionBuilders, LadderFormsRefuseTheWrongShape) {
  Open("MOX-1L");
  sorn::ConsoleRecorder quiet;
  // Thirteen operands for find home.
  EXPECT_EQ(probe_->CreateInstruction(Decoded(
                760, {R(50), R(1), R(3), R(4), R(5), R(6), MW(1), R(100), QW(1), QW(1), QW(1),
                      QW(1), R(20)})),
            0);
  // A join of words that are not neighbours.
  EXPECT_EQ(probe_->CreateInstruction(Decoded(
                761, {R(50), R(1), R(9), R(3), R(4), R(5), R(6), R(100), QW(1), QW(1), QW(1),
                      QW(1), R(20), QW(1)})),
            0);
  EXPECT_TRUE(dir_.Instructions().empty());
}

// ---- IL forms ------------------------------------------------------------

EOperand LI(int n) { return data::Bit(MOX_I, n); }
EOperand LQ(int n) { return data::Bit(MOX_Q, n); }
EOperand LM(int n) { return data::Bit(MOX_M, n); }
EOperand LR(int n, unsigned size = 2) { return data::Word(MOX_R, n, size); }

// The code of an IL block holding one instruction, compiled by the list
// walker for MOX-1L.
lw_test::Bytes CompiledIlCode(MoxInstrId id, const std::vector<EOperand>& in,
                              const std::vector<EOperand>& out) {
  lw_test::Harness h("MOX-1L");
  EBlockDoc* b = h.Block("B", 2);
  data::ListBuilder l(b);
  l.Instruction(id, in, out);
  lw_test::Result r = h.Compile(b);
  EXPECT_EQ(r.ok, 1);
  // The block header's first field after the preamble gives the code start.
  constexpr std::size_t kPreamble = 24;
  if (r.pdt.size() < kPreamble + 6) return {};
  const std::size_t start = kPreamble + (r.pdt[kPreamble + 4] | (r.pdt[kPreamble + 5] << 8));
  return lw_test::Bytes(r.pdt.begin() + static_cast<std::ptrdiff_t>(start), r.pdt.end());
}

// A decoder over code, with the helper a decompile of MOX-1L sets up.
class IlRig {
 public:
  explicit IlRig(const lw_test::Bytes& code) {
    HCpuDefinition* cpu = SornGetCpuDefinition("MOX-1L");
    helper_ = std::make_unique<EBin_Compile_Helper>(cpu->GetInstructionSet(), true);
    EXPECT_EQ(helper_->Initialize(1), 1);
    helper_->SetKvtcFileType(1);
    helper_->SetSoftwareHeaderSize(0);
    if (!code.empty()) file_.Write(code.data(), static_cast<UINT>(code.size()));
    decoder_ = std::make_unique<EBin_DeCompiler>(helper_.get());
    EXPECT_EQ(decoder_->BeginDecode(&file_, 0, 0), 1);
    helper_->CreateInstructionProxy(proxy_);
  }
  ~IlRig() { helper_->DestroyInstructionProxy(proxy_); }
  // Decodes up to the hint of code; null when there is none.
  _InstructionProxy* ToHint(int code) {
    constexpr MoxInstrId kIdHint = 55;
    while (decoder_->DecodeNextInstruction(proxy_))
      if (proxy_->id == kIdHint && proxy_->operands[0]->value == code) return proxy_;
    return nullptr;
  }
  EBin_DeCompiler* decoder() { return decoder_.get(); }

 private:
  CMemFile file_;
  std::unique_ptr<EBin_Compile_Helper> helper_;
  std::unique_ptr<EBin_DeCompiler> decoder_;
  _InstructionProxy* proxy_ = nullptr;
};

// The rig's decoder lent to the probe for one scope.
struct Borrow {
  Borrow(MotionProbe& probe, EBin_DeCompiler* decoder)
      : p(probe), own(probe.AttachDecoder(decoder)) {}
  ~Borrow() { p.AttachDecoder(own); }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
  MotionProbe& p;
  EBin_DeCompiler* own;
};

using IlBuilder = int (MotionProbe::*)(_InstructionProxy*);

struct IlCase {
  const char* name;
  MoxInstrId id;
  int hint;
  IlBuilder builder;
  std::vector<EOperand> in, out;
  const char* built;
};

TEST_F(MotionBuilders, IlFormsFoldTheLoadsIntoTheInstruction) {
  Open("MOX-1L", 2);
  const std::vector<EOperand> six = {LQ(1), LQ(2), LQ(3), LQ(4), LR(20), LQ(5)};
  const std::vector<EOperand> five = {LQ(1), LQ(2), LQ(3), LR(20), LQ(5)};
  const std::vector<IlCase> cases = {
      {"find home: E at input 2, DWORD(d4,d5)", 725, 35, &MotionProbe::CreateILFindHomeInstruction,
       {LR(100, 40), LR(50), LI(1), LR(1), LR(3, 4), LR(5, 4), LM(1)}, six, "R100:40 R50 I1b R1 R3:4 R5:4 M1b -> Q1b Q2b Q3b Q4b R20 Q5b"},
      {"go home", 726, 36, &MotionProbe::CreateILGoHomeInstruction,
       {LR(100, 40), LR(50), LI(1), LR(1, 4), LR(3, 4), LR(5, 4)}, six, "R100:40 R50 I1b R1:4 R3:4 R5:4 -> Q1b Q2b Q3b Q4b R20 Q5b"},
      {"blending", 727, 37, &MotionProbe::CreateILBlendingInstruction,
       {LR(100, 40), LR(50), LI(1), LR(51), LM(9), LR(7)}, six, "R100:40 R50 I1b R51 M9b R7 -> Q1b Q2b Q3b Q4b R20 Q5b"},
      {"jogging: two loads, inputs 2 and 3", 728, 38, &MotionProbe::CreateILJoggingInstruction,
       {LR(100, 40), LR(50), LI(1), LI(2), LR(1, 4), LR(3, 4), LR(5, 4)}, five, "R100:40 R50 I1b I2b R1:4 R3:4 R5:4 -> Q1b Q2b Q3b R20 Q5b"},
      {"stop motion", 730, 39, &MotionProbe::CreateILStopMotionInstruction,
       {LR(100, 40), LR(50), LI(1), LM(2), LR(1, 4)}, five, "R100:40 R50 I1b M2b R1:4 -> Q1b Q2b Q3b R20 Q5b"},
      {"Modbus TCP: E at input 1", 744, 40, &MotionProbe::CreateILModbusTCPRWInstruction,
       {LR(100, 24), LI(1), LR(1), LR(2), LR(3), LR(4), LR(5), LR(6), LR(7), LR(8)},
       {LQ(1), LQ(2), LQ(3), LR(20)}, "R100:24 I1b R1 R2 R3 R4 R5 R6 R7 R8 -> Q1b Q2b Q3b R20"},
  };
  for (const auto& c : cases) {
    IlRig rig(CompiledIlCode(c.id, c.in, c.out));
    Borrow borrow(*probe_, rig.decoder());
    _InstructionProxy* hint = rig.ToHint(c.hint);
    ASSERT_NE(hint, nullptr) << c.name;
    ASSERT_EQ((probe_.get()->*c.builder)(hint), 1) << c.name;
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->GetInstructionIndex(), c.id) << c.name;
    EXPECT_EQ(Operands(Last()), c.built) << c.name;
  }
}

TEST_F(MotionBuilders, IlFormsRefuseAWrongHintOrSequence) {
  Open("MOX-1L", 2);
  sorn::ConsoleRecorder quiet;
  const std::vector<EOperand> in = {LR(100, 40), LR(50), LI(1), LR(1), LR(3, 4), LR(5, 4), LM(1)};
  const std::vector<EOperand> out = {LQ(1), LQ(2), LQ(3), LQ(4), LR(20), LQ(5)};
  {
    // The hint of find home read by the go home builder: its value is 725.
    IlRig rig(CompiledIlCode(725, in, out));
    Borrow borrow(*probe_, rig.decoder());
    _InstructionProxy* hint = rig.ToHint(35);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(probe_->CreateILGoHomeInstruction(hint), 0);
  }
  {
    // Jogging's builder on find home's code: the second read is no load.
    IlRig rig(CompiledIlCode(725, in, out));
    Borrow borrow(*probe_, rig.decoder());
    _InstructionProxy* hint = rig.ToHint(35);
    ASSERT_NE(hint, nullptr);
    hint->operands[1]->value = 728;
    EXPECT_EQ(probe_->CreateILJoggingInstruction(hint), 0);
  }
  {
    // A hint naming find home, followed by go home's load and instruction.
    IlRig rig(CompiledIlCode(726, {LR(100, 40), LR(50), LI(1), LR(1, 4), LR(3, 4), LR(5, 4)}, out));
    Borrow borrow(*probe_, rig.decoder());
    _InstructionProxy* hint = rig.ToHint(36);
    ASSERT_NE(hint, nullptr);
    hint->operands[1]->value = 725;
    EXPECT_EQ(probe_->CreateILFindHomeInstruction(hint), 0);
  }
  EXPECT_TRUE(dir_.Instructions().empty());
}

}  // namespace
