// decompile_il_hint_test.cpp - the list inserter's IL structure: hint
// records and the expansions behind them, fed to the inserter's main loop
// by a decoder that replays decoded proxies, read back into the IL items
// they stand for (accumulator regions, nested blocks, ENO, XOR and NOT,
// returns, conditional transfers, 32-bit stores), and the shapes and codes
// it refuses without leaving an item behind (CPU MOX-1D holds the IL ids).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/errorreporter_test_access.h"
#include "decompile/decompile_fixture.h"
#include "decompile/ebin_decompilelistinserter_faults.h"

namespace {

using codegen_test::Bit;
using codegen_test::Const;
using codegen_test::Word;
using decompile_test::ProjectDir;

// One decoded instruction as a decoder would deliver it.
struct Decoded {
  MoxInstrId id;
  std::vector<_OperandProxy> ops;
};
using Code = std::vector<Decoded>;

struct FileHolder {
  CMemFile file;
};

// A decoder over a list of decoded proxies: one byte of input per
// instruction, so that reads, peeks and the end test move as over code.
class ReplayDecoder : private FileHolder, public EBin_DeCompiler {
 public:
  ReplayDecoder(EBin_Compile_Helper* helper, Code code)
      : EBin_DeCompiler(helper), code_(std::move(code)) {
    std::vector<BYTE> bytes(code_.size(), 0);
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    begun_ = BeginDecode(&file, 0, 0);
  }
  int DecodeNextInstruction(_InstructionProxy* proxy) override {
    DWORD at = 0;
    if (!m_pReader || !m_pReader->GetFilePosition(at) || at >= code_.size()) return 0;
    const Decoded& d = code_[at];
    if (!m_pHelper->SetThisInstructionProxyForThisId(d.id, proxy)) return 0;
    for (std::size_t i = 0; i < d.ops.size(); ++i) *proxy->operands[i] = d.ops[i];
    proxy->operandCount = static_cast<BYTE>(d.ops.size());
    ClearOperandValueHighWords(proxy);
    return m_pReader->SetFilePosition(at + 1);
  }
  int begun() const { return begun_; }

 private:
  Code code_;
  int begun_ = 0;
};

}  // namespace

class HintProbe : public EBin_DecompileListInserter {
 public:
  using EBin_DecompileListInserter::EBin_DecompileListInserter;
  using EBin_DecompileListInserter::ThisIsLoadAlwaysOn;
  void Attach(EBlockDoc* block, EControlTextIndexer* texts) {
    m_pBlockDoc = block;
    m_pControlTextIndexer = texts;
    m_pProgramList = block->ListContent()->GetDataList();
    m_byBlockLanguage = 2;
    m_nPlcType = 1;
    m_ProxySetInfo = {m_pVarDecExpert.get(), m_pIndexList, m_pBlockDoc, m_pInstructionSet};
  }
  // The main loop of a decompile over the code.
  int Run(const Code& code) {
    auto* replay = new ReplayDecoder(m_pHelper.get(), code);
    m_pDecoder.reset(replay);
    if (!replay->begun()) return -1;
    while (!m_pDecoder->IsAtEndOfCode()) {
      if (!m_pHelper->SetThisInstructionProxyForThisId(0, m_pInstructionProxy) ||
          !m_pDecoder->DecodeNextInstruction(m_pInstructionProxy) ||
          !CreateInstruction(m_pInstructionProxy))
        return 0;
    }
    return 1;
  }
  DWORD boolArea() const { return m_dwBoolAccumArea; }
  WORD boolStart() const { return m_wBoolAccumStart; }
  WORD boolNext() const { return m_wBoolAccumNext; }
  WORD boolNesting() const { return m_wBoolAccumMaxNesting; }
  DWORD intArea() const { return m_dwIntAccumArea; }
  WORD intStart() const { return m_wIntAccumStart; }
  WORD intNesting() const { return m_wIntAccumMaxNesting; }
  EBin_Compile_Helper* helper() { return m_pHelper.get(); }
};

namespace {

constexpr MoxInstrId kLD = 7, kLDN = 8, kOR = 9, kAND = 11, kANDN = 12, kST = 13, kANDBLK = 19,
                     kORBLK = 20, kPOP = 22, kJMP = 26, kCALL = 29, kLBL = 25, kHINT = 55,
                     kMOVE_WORD = 233;

// Boolean region at %M1000 (ENO there, accumulators above), integer
// region at %R9000, nesting 4 each.
const _OperandProxy kEno = Bit(MOX_M, 1000);
const _OperandProxy kT1 = Bit(MOX_M, 1001);
const _OperandProxy kT2 = Bit(MOX_M, 1002);
const _OperandProxy kOn = Bit(MOX_S, 7);

Decoded Hint(int code, _OperandProxy value) { return {kHINT, {Const(code), value}}; }
Decoded Hint(int code, int value) { return Hint(code, Const(value)); }
Code Regions(WORD boolStart = 1000, WORD intStart = 9000) {
  return {Hint(10, Word(MOX_M, boolStart)), Hint(12, 4), Hint(11, Word(MOX_R, intStart)),
          Hint(12, 4)};
}
Code With(Code head, const Code& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class IlHints : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.list()->RemoveAllItems();
    cpu_ = SornGetCpuDefinition(cpuName_);
    ASSERT_NE(cpu_, nullptr);
    probe_ = std::make_unique<HintProbe>(&dir_.project().VarDec(), &indexes_,
                                         cpu_->GetInstructionSet(), cpu_, &dir_.project().Folder(),
                                         &dir_.project().BlockIndexer());
    probe_->Attach(dir_.block(), &dir_.project().ControlTextIndexer());
  }
  std::vector<ETarvikObject*> Items() {
    std::vector<ETarvikObject*> out;
    EProgramDataList* l = dir_.list();
    for (POSITION pos = l->GetHeadPosition(); pos;)
      out.push_back(static_cast<ETarvikObject*>(l->GetNext(pos)));
    return out;
  }
  int Run(const Code& code) {
    sorn::ConsoleRecorder quiet;
    return probe_->Run(code);
  }

  ProjectDir dir_;
  CList<int, int> indexes_;
  const char* cpuName_ = "MOX-1D";
  HCpuDefinition* cpu_ = nullptr;
  std::unique_ptr<HintProbe> probe_;
};

TEST_F(IlHints, AccumulatorRegionsAreReadAndHandedToTheDeclarations) {
  ASSERT_EQ(Run(Regions(1001, 9001)), 1);
  EXPECT_EQ(probe_->boolArea(), static_cast<DWORD>(MOX_M));
  EXPECT_EQ(probe_->boolStart(), 1001);
  EXPECT_EQ(probe_->boolNext(), 1002);  // the accumulators start above ENO
  EXPECT_EQ(probe_->boolNesting(), 4);
  EXPECT_EQ(probe_->intArea(), static_cast<DWORD>(MOX_R));
  EXPECT_EQ(probe_->intStart(), 9001);
  EXPECT_EQ(probe_->intNesting(), 4);
  _AccumulatorProxy record{};
  ASSERT_EQ(dir_.project().VarDec().GetAccumulatorProxy(record, ACCUM_TYPE_0), 1);
  EXPECT_EQ(record.boolArea, MOX_M);
  EXPECT_EQ(record.boolStart, 1001);
  EXPECT_EQ(record.boolMaxNesting, 4);
  EXPECT_EQ(record.intArea, MOX_R);
  EXPECT_EQ(record.intStart, 9001);
  EXPECT_EQ(record.intMaxNesting, 4);
  EXPECT_TRUE(Items().empty());
}

// What one expansion behind the regions becomes: the built item's id (0:
// nothing built, -1: an IL hint item) and, where it has one, its operand.
struct Built {
  const char* name;
  Code code;
  int id;
  int minorOrOperand;  // IL hint minor, or the value of operand 0 (-1: none)
  bool output = false;
};

TEST_F(IlHints, EachExpansionBecomesItsOneIlItem) {
  const _OperandProxy x = Bit(MOX_I, 5);
  const Built table[] = {
      {"nested block, the last boolean minor kept", {Hint(0, 5)}, -1, 5},
      {"XOR 62 (ANDN second, AND sixth)",
       {Hint(8, 62), {kST, {kT1}}, {kANDN, {x}}, {kST, {kT2}}, {kPOP, {}}, {kLDN, {kT1}},
        {kAND, {x}}, {kOR, {kT2}}},
       62, 5},
      {"XOR 63 (AND second, ANDN sixth)",
       {Hint(8, 63), {kST, {kT1}}, {kAND, {x}}, {kST, {kT2}}, {kPOP, {}}, {kLDN, {kT1}},
        {kANDN, {x}}, {kOR, {kT2}}},
       63, 5},
      {"XOR block 64",
       {Hint(26, 64), {kST, {kT1}}, {kPOP, {}}, {kST, {kT2}}, {kANDN, {kT1}}, {kLDN, {kT2}},
        {kAND, {kT1}}, {kORBLK, {}}},
       64, -1},
      {"XOR block 157",
       {Hint(26, 157), {kST, {kT1}}, {kPOP, {}}, {kST, {kT2}}, {kAND, {kT1}}, {kLDN, {kT2}},
        {kANDN, {kT1}}, {kORBLK, {}}},
       157, -1},
      {"NOT block 155 closed by ANDBLK",
       {Hint(25, 155), {kST, {kT1}}, {kPOP, {}}, {kLDN, {kT1}}, {kANDBLK, {}}}, 155, -1},
      {"NOT block 156 closed by ORBLK",
       {Hint(25, 156), {kST, {kT1}}, {kPOP, {}}, {kLDN, {kT1}}, {kORBLK, {}}}, 156, -1},
      {"NOT (offsets in the region not compared)",
       {Hint(9, 173), {kST, {Bit(MOX_M, 1003)}}, {kPOP, {}}, {kLDN, {Bit(MOX_M, 1002)}}}, 173,
       -1},
      {"IL load of ENO", {Hint(20, 0), {kLD, {kEno}}}, 65, -1},
      {"store of ENO swallowed", {Hint(24, 0), {kST, {kEno}}}, 0, -1},
      {"load of ENO for a boolean accumulator swallowed", {Hint(33, 0), {kLD, {kEno}}}, 0, -1},
      {"dropped instruction (code 30)", {Hint(30, 5), {kLBL, {Const(5)}}}, 0, -1},
      {"return", {Hint(22, 176), {kLD, {kOn}}, {kJMP, {Const(0)}}}, 176, -1},
      {"conditional return", {Hint(29, 177), {kST, {kT1}}, {kLD, {kT1}}, {kJMP, {Const(0)}}},
       177, -1},
      {"negated conditional return",
       {Hint(29, 178), {kST, {kT1}}, {kLDN, {kT1}}, {kJMP, {Const(0)}}}, 178, -1},
      {"conditional jump keeps its label",
       {Hint(21, 174), {kST, {kT1}}, {kLD, {kT1}}, {kJMP, {Const(3)}}}, 174, 3},
      {"conditional jump: the ENO load behind it is dropped",
       {Hint(21, 175), {kST, {kT1}}, {kLDN, {kT1}}, {kJMP, {Const(3)}}, Hint(20, 0),
        {kLD, {kEno}}},
       175, 3},
      {"conditional call", {Hint(23, 179), {kST, {kT1}}, {kLD, {kT1}}, {kCALL, {Const(4)}}}, 179,
       4},
      {"IL store of a DINT",
       {Hint(18, 206), {kLD, {kOn}},
        {kMOVE_WORD, {Word(MOX_R, 9000), Const(2, PROXY_OP_BIN_CONST_2BYTE), Word(MOX_R, 40)}}},
       206, 40, true},
      {"IL store of a REAL",
       {Hint(19, 207), {kLD, {kOn}},
        {kMOVE_WORD, {Word(MOX_R, 9000), Const(2, PROXY_OP_BIN_CONST_2BYTE), Word(MOX_R, 40)}}},
       207, 40, true},
  };
  for (const Built& row : table) {
    SCOPED_TRACE(row.name);
    SetUp();
    ASSERT_EQ(Run(With(Regions(), row.code)), 1);
    const std::vector<ETarvikObject*> items = Items();
    if (row.id == 0) {
      EXPECT_TRUE(items.empty());
      continue;
    }
    ASSERT_EQ(items.size(), 1u);
    if (row.id == -1) {
      ASSERT_EQ(items[0]->GetClassType(), TARVIK_IL_HINT);
      auto* hint = static_cast<EILHint*>(items[0]);
      EXPECT_EQ(hint->GetMajor(), 0);
      EXPECT_EQ(hint->GetMinor(), row.minorOrOperand);
      continue;
    }
    ASSERT_EQ(items[0]->GetClassType(), TARVIK_INSTRUCTION);
    auto* instruction = static_cast<EInstruction*>(items[0]);
    EXPECT_EQ(instruction->GetInstructionIndex(), row.id);
    const int operands = instruction->GetInputOperandCount() + instruction->GetOutputOperandCount();
    if (row.minorOrOperand < 0) {
      EXPECT_EQ(operands, 0);
      continue;
    }
    ASSERT_EQ(operands, 1);
    _OperandProxy op{};
    _OperandProxy* p = &op;
    ASSERT_EQ(row.output ? instruction->FillinNthOutputOperandProxy(0, nullptr, p)
                         : instruction->FillinNthInputOperandProxy(0, nullptr, p),
              1);
    EXPECT_EQ(op.value & 0xFFFF, row.minorOrOperand);
  }
}

// The DINT store sets size 4 itself; the REAL store keeps the decoded size,
// and the tail sizes the output by the definition (REAL: 4).
TEST_F(IlHints, BothIlStoresWriteAFourByteDestination) {
  for (int code : {18, 19}) {
    SetUp();
    const MoxInstrId id = code == 18 ? 206 : 207;
    ASSERT_EQ(Run(With(Regions(), {Hint(code, id), {kLD, {kOn}},
                                   {kMOVE_WORD,
                                    {Word(MOX_R, 9000), Const(2, PROXY_OP_BIN_CONST_2BYTE),
                                     Word(MOX_R, 40, 2)}}})),
              1);
    auto* instruction = static_cast<EInstruction*>(Items().at(0));
    _OperandProxy op{};
    _OperandProxy* p = &op;
    ASSERT_EQ(instruction->FillinNthOutputOperandProxy(0, nullptr, p), 1);
    EXPECT_EQ(op.area, MOX_R);
    EXPECT_EQ(op.size, 4u) << code;
  }
}

// Hint records and expansions the inserter refuses: the decompile stops
// and the reader leaves no item in the list. Code the compiler does not
// write (damage: the decode loop refuses the file with 8271) is no internal
// failure of the inserter; only a proxy no decoder makes names one.
struct Refused {
  const char* name;
  Code code;
  const char* fault = nullptr;
};

TEST_F(IlHints, RefusedCodesAndShapesLeaveNothingBehind) {
  const _OperandProxy x = Bit(MOX_I, 5);
  const Refused table[] = {
      {"code 1", {Hint(1, 0)}},
      {"code 7", {Hint(7, 0)}},
      {"code 11 alone", {Hint(11, Word(MOX_R, 9000))}},
      {"code 12 alone", {Hint(12, 4)}},
      {"code 16", {Hint(16, 0)}},
      {"code 34", {Hint(34, 0)}},
      {"code 41", {Hint(41, 0)}},
      {"code -1", {Hint(-1, 0)}},
      {"IL timer cut short", {Hint(13, 147), {kLD, {x}}}},
      {"IL timer under the id of its function", {Hint(13, 100)}},
      {"code 30 in front of anything but a label", {Hint(30, 5), {kLD, {x}}}},
      {"IL timer whose function is another",
       {Hint(13, 147), {kLD, {x}}, {102, {Word(MOX_R, 30), Word(MOX_R, 33), Word(MOX_R, 30)}}}},
      {"IL timer without its Boolean input",
       {Hint(13, 147), {100, {Word(MOX_R, 30), Word(MOX_R, 33), Word(MOX_R, 30)}}}},
      {"hint with three operands", {{kHINT, {Const(0), Const(0), Const(0)}}},
       logic_compiler::decompile::kNotOfShape.text},
      {"hint value that is an address", {Hint(13, Word(MOX_R, 147))}},
      {"XOR value outside 62, 63", {Hint(8, 61)}},
      {"XOR whose OR is not of the second store",
       {Hint(8, 62), {kST, {kT1}}, {kANDN, {x}}, {kST, {kT2}}, {kPOP, {}}, {kLDN, {kT1}},
        {kAND, {x}}, {kOR, {kT1}}}},
      {"XOR 62 with 63's order",
       {Hint(8, 62), {kST, {kT1}}, {kAND, {x}}, {kST, {kT2}}, {kPOP, {}}, {kLDN, {kT1}},
        {kANDN, {x}}, {kOR, {kT2}}}},
      {"XOR cut short", {Hint(8, 62), {kST, {kT1}}, {kANDN, {x}}}},
      {"NOT block 155 closed by ORBLK",
       {Hint(25, 155), {kST, {kT1}}, {kPOP, {}}, {kLDN, {kT1}}, {kORBLK, {}}}},
      {"NOT block 156 closed by ANDBLK",
       {Hint(25, 156), {kST, {kT1}}, {kPOP, {}}, {kLDN, {kT1}}, {kANDBLK, {}}}},
      {"NOT outside the boolean region",
       {Hint(9, 173), {kST, {Bit(MOX_R, 1001)}}, {kPOP, {}}, {kLDN, {kT1}}}},
      {"ENO store one offset above ENO", {Hint(24, 0), {kST, {kT1}}}},
      {"ENO load of another area", {Hint(20, 0), {kLD, {Bit(MOX_R, 1000)}}}},
      {"ENO load that is a store", {Hint(33, 0), {kST, {kEno}}}},
      {"return without the always-on load", {Hint(22, 176), {kLD, {x}}, {kJMP, {Const(0)}}}},
      {"conditional jump on another bit",
       {Hint(21, 174), {kST, {kT1}}, {kLD, {kT2}}, {kJMP, {Const(3)}}}},
      {"conditional call whose transfer is a jump",
       {Hint(23, 179), {kST, {kT1}}, {kLD, {kT1}}, {kJMP, {Const(4)}}}},
      {"DINT store without the always-on load",
       {Hint(18, 206),
        {kMOVE_WORD, {Word(MOX_R, 9000), Const(2, PROXY_OP_BIN_CONST_2BYTE), Word(MOX_R, 40)}}}},
      {"DINT store copying one word",
       {Hint(18, 206), {kLD, {kOn}},
        {kMOVE_WORD, {Word(MOX_R, 9000), Const(1, PROXY_OP_BIN_CONST_2BYTE), Word(MOX_R, 40)}}}},
      {"DINT store under the REAL store's id", {Hint(18, 207)}},
      // The compile writes the minors 0 to 15 only (6 to 15 over a loaded
      // integer).
      {"nested block, a minor beyond the known kinds", {Hint(0, 17)}},
      {"nested integer block over no loaded integer", {Hint(0, 6)}},
  };
  for (const Refused& row : table) {
    SCOPED_TRACE(row.name);
    SetUp();
    EXPECT_EQ(Run(With(Regions(), row.code)), 0);
    EXPECT_TRUE(Items().empty());
    if (row.fault)
      EXPECT_STREQ(ErrorReporterTestAccess::LastFault(), row.fault);
    else
      EXPECT_EQ(ErrorReporterTestAccess::LastFault(), nullptr);
  }
}

// The IL timer: instance, the Boolean input of the load before the
// function, preset; the instance sized by the definition.
TEST_F(IlHints, IlTimerTakesItsInputFromTheLoadBeforeIt) {
  ASSERT_EQ(Run(With(Regions(), {Hint(13, 147), {kLD, {Bit(MOX_I, 2)}},
                                 {100, {Word(MOX_R, 30), Word(MOX_R, 33), Word(MOX_R, 30)}}})),
            1);
  ASSERT_EQ(Items().size(), 1u);
  auto* instruction = static_cast<EInstruction*>(Items()[0]);
  EXPECT_EQ(instruction->GetInstructionIndex(), 147);
  ASSERT_EQ(instruction->GetInputOperandCount(), 3);
  const _OperandProxy expected[] = {Word(MOX_R, 30, 6), Bit(MOX_I, 2), Word(MOX_R, 33)};
  for (int i = 0; i < 3; ++i) {
    _OperandProxy op{};
    _OperandProxy* p = &op;
    ASSERT_EQ(instruction->FillinNthInputOperandProxy(i, nullptr, p), 1);
    EXPECT_EQ(op.area, expected[i].area) << i;
    EXPECT_EQ(op.kind, expected[i].kind) << i;
    EXPECT_EQ(op.value & 0xFFFF, expected[i].value) << i;
    if (i == 0) {
      EXPECT_EQ(op.size, 6u);
    }
  }
}

// In a set without the IL load of ENO the compiler writes it only on its
// own: the load is passed over, as the next compile writes it again.
TEST_F(IlHints, LoadOfEnoIsNoItemWhereTheSetHasNone) {
  cpuName_ = "MOX-1L";
  SetUp();
  ASSERT_EQ(Run(With(Regions(), {Hint(20, 0), {kLD, {kEno}}})), 1);
  EXPECT_TRUE(Items().empty());
  SetUp();
  EXPECT_EQ(Run(With(Regions(), {Hint(20, 0), {kLD, {kT1}}})), 0);
}

TEST_F(IlHints, RegionRecordsOutOfOrderAreRefused) {
  const Code table[] = {
      {Hint(10, Word(MOX_M, 1000)), Hint(11, Word(MOX_R, 9000))},
      {Hint(10, Word(MOX_M, 1000)), Hint(12, 4), Hint(12, 4)},
      {Hint(10, Word(MOX_M, 1000)), Hint(12, 4), Hint(11, Word(MOX_R, 9000)),
       Hint(11, Word(MOX_R, 9000))},
      {Hint(10, Word(MOX_M, 1000))},
  };
  for (const Code& code : table) {
    SetUp();
    EXPECT_EQ(Run(code), 0);
    _AccumulatorProxy record{};
    EXPECT_EQ(dir_.project().VarDec().GetAccumulatorProxy(record, ACCUM_TYPE_0), 0);
  }
}

TEST_F(IlHints, AlwaysOnTest) {
  struct Row {
    Decoded d;
    int expected;
  };
  const Row table[] = {
      {{kLD, {kOn}}, 1},
      {{kLDN, {kOn}}, 0},
      {{kLD, {Bit(MOX_S, 8)}}, 0},
      {{kLD, {Bit(MOX_M, 7)}}, 0},
      {{kLD, {kOn, kOn}}, 0},
  };
  _InstructionProxy* proxy = nullptr;
  probe_->helper()->CreateInstructionProxy(proxy);
  for (const Row& row : table) {
    ASSERT_EQ(probe_->helper()->SetThisInstructionProxyForThisId(row.d.id, proxy), 1);
    for (std::size_t i = 0; i < row.d.ops.size(); ++i) *proxy->operands[i] = row.d.ops[i];
    proxy->operandCount = static_cast<BYTE>(row.d.ops.size());
    EXPECT_EQ(probe_->ThisIsLoadAlwaysOn(proxy), row.expected);
  }
  probe_->helper()->DestroyInstructionProxy(proxy);
  sorn::ConsoleRecorder quiet;
  EXPECT_EQ(probe_->ThisIsLoadAlwaysOn(nullptr), 0);
}

}  // namespace
