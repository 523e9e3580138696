// decompile_motion_test.cpp - the list inserter's motion and Modbus TCP
// builders: the ladder forms on proxies as the decoder fills them (order,
// bit conversion, joins, the kept -1 of stop motion, refusals), and the IL
// forms read from code the list walker compiled (hint, load(s), the
// instruction folded into one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decompile_fixture.h"
#include "ebin_compilehelper.h"
#include "ebin_decompiler.h"
#include "listwalker_fixture.h"

// Reaches the motion builders with a block attached as if a decompile were
// running, and with a decoder for the IL forms.
class MotionProbe : public EBin_DecompileListInserter {
 public:
  using EBin_DecompileListInserter::CreateInstruction;
  using EBin_DecompileListInserter::CreateILBlendingInstruction;
  using EBin_DecompileListInserter::CreateILFindHomeInstruction;
  using EBin_DecompileListInserter::CreateILGoHomeInstruction;
  using EBin_DecompileListInserter::CreateILJoggingInstruction;
  using EBin_DecompileListInserter::CreateILModbusTCPRWInstruction;
  using EBin_DecompileListInserter::CreateILStopMotionInstruction;
  using EBin_DecompileListInserter::EBin_DecompileListInserter;
  void Attach(EBlockDoc* block, EControlTextIndexer* texts, BYTE language) {
    m_pBlockDoc = block;
    m_pControlTextIndexer = texts;
    m_pProgramList = block->ListContent()->GetDataList();
    m_byBlockLanguage = language;
    m_ProxySetInfo = {m_pVarDecExpert, m_pIndexList, m_pBlockDoc, m_pInstructionSet};
  }
  void AttachDecoder(EBin_DeCompiler* decoder, _InstructionProxy* lookAhead) {
    m_pDecoder = decoder;
    m_pLookAheadProxy = lookAhead;
  }
  EBin_Compile_Helper* helper() { return m_pHelper; }
};

namespace {

using codegen_test::Bit;
using codegen_test::Const;
using codegen_test::Word;
using decompile_test::ProjectDir;

// "R1", "R3:4", "M1b" (a bit), "#-1", "#-1:4" (joined), "-" (power flow).
std::string Text(const EOperand* op) {
  // A null operand and one with area MOX_NONE both print "-", so the expected strings do not tell
  // the two apart.
  if (!op) return "-";
  const _OperandProxy& p = op->Proxy();
  // Constants leave before the area switch and print their whole signed value: -1 gives "#-1", or
  // "#-1:4" once two words are joined into a 4-byte operand.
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
  // Only the low 16 bits of the value are shown as the number; anything above them does not reach
  // the text.
  s += std::to_string(p.value & 0xFFFF);
  if (p.kind == PROXY_OP_BOOL) s += "b";
  if (p.size == 4) s += ":4";
  return s;
}

// Puts the operand count, order, bit conversion and joins into one string, so a single comparison
// checks them all. An instruction without inputs starts directly with "->".
std::string Operands(EInstruction* i) {
  std::string s;
  for (int n = 0; n < i->GetInputOperandCount(); ++n) s += Text(i->GetNthInputOperand(n)) + " ";
  s += "->";
  for (int n = 0; n < i->GetOutputOperandCount(); ++n) s += " " + Text(i->GetNthOutputOperand(n));
  return s;
}

class MotionBuilders : public ::testing::Test {
 protected:
  // Has to run first in each test, since Decoded needs both the probe and proxy_. The CPU name
  // picks the instruction set, and with it whether a stop motion input counts as optional.
  void Open(const char* cpuName, BYTE language = 1) {
    cpu_ = SornGetCpuDefinition(cpuName);
    ASSERT_NE(cpu_, nullptr);
    probe_ = std::make_unique<MotionProbe>(&dir_.project().VarDec(), &indexes_,
                                           cpu_->GetInstructionSet(), cpu_,
                                           &dir_.project().Folder(), &dir_.project().BlockIndexer());
    probe_->Attach(dir_.block(), &dir_.project().ControlTextIndexer(), language);
    // One proxy serves the whole test; each Decoded call fills it again.
    probe_->helper()->CreateInstructionProxy(proxy_);
  }
  void TearDown() override {
    // The proxy goes back through the helper that made it, while the probe still exists. The check
    // covers a test whose Open stopped at an unknown CPU.
    if (probe_ && proxy_) probe_->helper()->DestroyInstructionProxy(proxy_);
  }
  // Returns the shared proxy_, so the result must be used before the next call. The id is checked
  // with EXPECT because ASSERT cannot be used in a function that returns a value.
  _InstructionProxy* Decoded(MoxInstrId id, const std::vector<_OperandProxy>& operands) {
    EXPECT_EQ(probe_->helper()->SetThisInstructionProxyForThisId(id, proxy_), 1) << id;
    int i = 0;
    for (const auto& op : operands) *proxy_->operands[i++] = op;
    // The count is the number of operands supplied, which lets a test present a list that is too
    // short.
    proxy_->operandCount = i;
    return proxy_;
  }
  // Builders append to the block's list, so the tail is the instruction built last; null when
  // nothing has been built.
  EInstruction* Last() {
    EProgramDataList* l = dir_.list();
    return l->IsEmpty() ? nullptr : static_cast<EInstruction*>(l->GetTail());
  }

  // The probe is given pointers to dir_ and indexes_, so they are declared before it and destroyed
  // after it.
  ProjectDir dir_;
  CList<int, int> indexes_;
  HCpuDefinition* cpu_ = nullptr;
  std::unique_ptr<MotionProbe> probe_;
  _InstructionProxy* proxy_ = nullptr;
};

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
  // In find home the decoded list has 14 operands. R100, the eighth, moves to the front, R3 with
  // R4 becomes R3:4, R5 with R6 becomes R5:4, and the word reference MW(1) becomes the bit M1b.
  // The "-" inputs have no decoded operand behind them.
  const std::vector<LadderCase> cases = {
      {"find home: d7 first, DWORD(d2,d3), REAL(d4,d5), bits converted", 760,
       {R(50), R(1), R(3), R(4), R(5), R(6), MW(1), R(100), QW(1), QW(1), QW(1), QW(1), R(20), QW(1)},
       "R100 R50 - R1 R3:4 R5:4 M1b -> Q1b Q1b Q1b Q1b R20 Q1b"},
      {"go home", 761,
       {R(50), R(1), R(2), R(3), R(4), R(5), R(6), R(100), QW(1), QW(1), QW(1), QW(1), R(20), QW(1)},
       "R100 R50 - R1:4 R3:4 R5:4 -> Q1b Q1b Q1b Q1b R20 Q1b"},
      {"blending", 762,
       {R(50), R(51), MW(1), R(7), R(100), QW(1), QW(1), QW(1), QW(1), R(20), QW(1)}, "R100 R50 - R51 M1b R7 -> Q1b Q1b Q1b Q1b R20 Q1b"},
      {"jogging", 763,
       {R(50), R(1), R(2), R(3), R(4), R(5), R(6), R(100), QW(1), QW(1), QW(1), R(20), QW(1)},
       "R100 R50 - - R1:4 R3:4 R5:4 -> Q1b Q1b Q1b R20 Q1b"},
      {"stop motion: -1 on an input that is not optional is joined", 764,
       {R(50), MW(1), Const(-1), Const(-1), R(100), QW(1), QW(1), QW(1), R(20), QW(1)}, "R100 R50 - M1b #-1:4 -> Q1b Q1b Q1b R20 Q1b"},
      {"Modbus TCP", 765,
       {R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), R(100), QW(1), QW(1), QW(1), R(20)}, "R100 - R1 R2 R3 R4 R5 R6 R7 R8 -> Q1b Q1b Q1b R20"},
      {"a %R operand in a converted position stays a word", 762,
       {R(50), R(51), R(9), R(7), R(100), QW(1), QW(1), QW(1), QW(1), R(20), QW(1)}, "R100 R50 - R51 R9 R7 -> Q1b Q1b Q1b Q1b R20 Q1b"},
  };
  // The list is not emptied between cases, so each case looks only at the tail.
  for (const auto& c : cases) {
    ASSERT_EQ(probe_->CreateInstruction(Decoded(c.id, c.decoded)), 1) << c.name;
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->GetInstructionIndex(), c.id) << c.name;
    EXPECT_EQ(Operands(Last()), c.built) << c.name;
  }
}

// The same operands that give "#-1:4" on the MOX-1L give a single-word "#-1" here, and the second
// -1 does not appear as an operand of its own.
TEST_F(MotionBuilders, StopMotionKeepsMinusOneOnAnOptionalInput) {
  Open("MOX-1M");
  ASSERT_EQ(probe_->CreateInstruction(Decoded(
                764, {R(50), MW(1), Const(-1), Const(-1), R(100), QW(1), QW(1), QW(1), R(20),
                      QW(1)})),
            1);
  EXPECT_EQ(Operands(Last()), "R100 R50 - M1b #-1 -> Q1b Q1b Q1b R20 Q1b");
  // Any other constant is joined with the next word.
  ASSERT_EQ(probe_->CreateInstruction(Decoded(
                764, {R(50), MW(1), Const(-2), Const(-1), R(100), QW(1), QW(1), QW(1), R(20),
                      QW(1)})),
            1);
  // With the low word first, -2 and -1 are 0xFFFE and 0xFFFF, joined 0xFFFFFFFE, which is again -2
  // but 4 bytes wide.
  EXPECT_EQ(Operands(Last()), "R100 R50 - M1b #-2:4 -> Q1b Q1b Q1b R20 Q1b");
}

// Find home lacks its last output, while go home has its full 14 operands, so there only the pair
// R1 and R9 can cause the refusal.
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
  // A refusal must also leave the list untouched, so a builder that appended before failing would
  // be caught here.
  EXPECT_TRUE(dir_.Instructions().empty());
}

}  // namespace
