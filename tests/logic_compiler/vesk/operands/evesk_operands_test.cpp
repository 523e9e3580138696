// Newer-family compiler: simple operands (selector, offset, mask,
// auxiliary byte, length, reference type), the operand checks and the
// highest-address bookkeeping.
#include "base/ebin_compilehelper.h"
#include "vesk/operands/eqor_compilerhelper.h"
#include "vesk/operands/evesk_operandplace.h"
#include "vesk/evesk_operand_fixture.h"

using namespace vesk_test;

namespace {

class VeskOperands : public OperandFixture {};

TEST_F(VeskOperands, SimpleAndGeneralFormBytes) {
  struct Case {
    const char* cell;
    std::uint8_t op;
    bool general;
    Bytes bytes;
  };
  const Case cases[] = {
      // Bit memory, no bit index: byte offset and mask of the bit.
      {"C:%M9", 0x1C, false, {0x1C, 22, 1, 0, 0, 0, 0x01}},
      {"C:%M10", 0x1C, false, {0x1C, 22, 1, 0, 0, 0, 0x02}},
      // Words become bytes; a contact reads one bit, so a word's first
      // bit carries its mask as in the general form below.
      {"C:%R1", 0x1C, false, {0x1C, 8, 0, 0, 0, 0, 0x01}},
      {"C:%R3", 0x1C, false, {0x1C, 8, 4, 0, 0, 0, 0x01}},
      // A bit of a word: bit 10 of %R2 lies in byte 3.
      {"C:%R2.9", 0x1C, false, {0x1C, 8, 3, 0, 0, 0, 0x02}},
      // Diagnostic contacts: fault on %I (no auxiliary byte), on %AI (the
      // word count stays, auxiliary byte 252).
      {"CF:%I1", 0x1C, false, {0x1C, 110, 0, 0, 0, 0, 0x01}},
      {"CF:%AI2", 0x1C, false, {0x1C, 40, 1, 0, 0, 0, 252}},
      {"CH:%AQ1", 0x1C, false, {0x1C, 42, 0, 0, 0, 0, 1}},
      // General form: the reference type first (8: a BOOL operand); a
      // word operand of type 8 gets auxiliary byte 1.
      {"C:%M9", 0x26, true, {0x26, 8, 22, 1, 0, 0, 0, 0x01}},
      {"C:%R3", 0x26, true, {0x26, 8, 8, 4, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    Draw(std::string("* ") + c.cell + "\n");
    EXPECT_EQ(Operand(0, 1, c.op, c.general), c.bytes) << c.cell;
    for (const auto& e : host_->errors) ADD_FAILURE() << c.cell << ": " << e.code << " " << e.message;
    // Fault and alarm contacts mark the block as using diagnostics.
    const bool diagnostic = c.cell[1] == 'F' || c.cell[1] == 'H';
    EXPECT_EQ(State().m_diagnosticReference, diagnostic) << c.cell;
  }
}

TEST_F(VeskOperands, FirstScanBitOfS) {
  Draw("* C:%S121\n");
  EntryOf(0, 1)->m_name = "FST_EXE";
  EXPECT_EQ(Operand(0, 1), (Bytes{0x1C, 1, 0, 0, 0, 0, 0x01}));
  EXPECT_TRUE(host_->errors.empty());
  // A downloadable block cannot use it, but it is still written.
  coord_.downloadable = true;
  EXPECT_EQ(Operand(0, 1), (Bytes{0x1C, 1, 0, 0, 0, 0, 0x01}));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_12549_NOT_SUPPORTED_IN_DLB}));
}

TEST_F(VeskOperands, BitIndexAndMaskConversion) {
  struct Case {
    MoxMemoryRangeEnum area;
    std::int32_t offset;
    std::int8_t bit;
    std::uint32_t byte;
    std::uint8_t mask;
  };
  const Case cases[] = {
      {MOX_M, 9, 0, 1, 0x01},
      {MOX_M, 16, 0, 1, 0x80},
      {MOX_R, 2, 10, 3, 0x02},
      {MOX_R, 1, 16, 1, 0x80},
      // A bit index on a bit address that is not byte aligned carries into
      // the next byte: bit 6 (0-based 5) + 4 is bit 9, byte 1.
      {MOX_M, 6, 5, 1, 0x02},
      {MOX_M, 8, 2, 1, 0x01},
      {MOX_M, 1, 8, 0, 0x80},
  };
  Draw("* C:%M1\n");
  for (const Case& c : cases) {
    _OperandProxy p{};
    p.area = c.area;
    p.value = c.offset;
    p.bitIndex = c.bit;
    logic_compiler::vesk::OperandPlaceQuery query;
    query.bit = true;
    const logic_compiler::vesk::OperandPlace place = logic_compiler::vesk::ResolveOperandPlace(p, query);
    EXPECT_EQ(place.offset, c.byte) << c.offset << "." << int(c.bit);
    EXPECT_EQ(place.mask, c.mask) << c.offset << "." << int(c.bit);
  }
}

TEST_F(VeskOperands, HelperBitIndexQueries) {
  _OperandProxy p{};
  for (int b : {-2, -1, 0, 1, 32, 33}) {
    p.bitIndex = static_cast<std::int8_t>(b);
    EXPECT_EQ(EQorCompilerHelper::IsValidBitIndex(&p), b >= 1 && b <= 32) << b;
    EXPECT_EQ(EQorCompilerHelper::IsValidBitIndexOrPlaceHolder(&p), b >= -1 && b <= 32) << b;
    EXPECT_EQ(EQorCompilerHelper::IsTrueBitReference(&p), b != 0 && b != -1) << b;
  }
  HVariableEntry bitField;
  bitField.m_dataTypeCode = 0;
  p = _OperandProxy{};
  p.area = MOX_SYM_80000000;
  EXPECT_TRUE(EQorCompilerHelper::AdjustProxyForBitFieldBOOL(&p, &bitField));
  EXPECT_EQ(p.bitIndex, -1);
  p.area = MOX_R;
  p.bitIndex = 0;
  EXPECT_FALSE(EQorCompilerHelper::AdjustProxyForBitFieldBOOL(&p, &bitField));
}

TEST_F(VeskOperands, IndirectLengthOfBitSizedOperands) {
  // An indirect operand of a box whose size counts bits: 8 and 16 bits
  // take 2, 17 take 3.
  for (auto [bits, expected] : {std::pair{8u, 2u}, {16u, 2u}, {17u, 3u}}) {
    Draw("* C:@%R1\n");
    HOperandDetails details;
    details.SetDataType(static_cast<EDataType>(2));
    details.SetCanBeIndirect(true);
    details.SetLengthMultiplier(static_cast<int>(bits));
    auto* index = Put(0, 1, new ELadderIndex);
    index->SetDeclIndex(DeclareWord(MOX_R, 1) | kVarIndexIndirect);
    index->Details() = details;
    const Bytes b = Operand(0, 1, 0x26, true);
    ASSERT_EQ(b.size(), 11u) << bits;
    EXPECT_EQ(b[1], 11) << "indirect word reference";
    EXPECT_EQ(Slice(b, 7, 4), (Bytes{static_cast<std::uint8_t>(expected), 0, 0, 0})) << bits;
  }
}

TEST_F(VeskOperands, RefusedOperandsReportAtTheirCellAndWriteNothing) {
  struct Case {
    const char* rung;
    int column;
    long code;
  };
  const Case cases[] = {
      // A transition contact may not take a bit of a word.
      {"* CP:%R1.3\n", 1, TOLV_BIT_REF_ON_TRANSITION_ELEMENT_NOT_ALLOWED},
      // Word operands of bit memory must start on a byte.
      {"* - B:ADD - Q:%Q1\n| I:%M10 S O:%R3\n| I:%R2 S\n", 1, TOLV_MUST_BE_BYTE_ALIGNED},
      // An undeclared symbolic name has no place: the drawing's mistake.
      {"* - B:ADD - Q:%Q1\n| I:Speed S O:%R3\n| I:%R2 S\n", 1, TOLV_INVALID_REFERENCE},
  };
  for (const Case& c : cases) {
    Draw(c.rung);
    host_->errors.clear();
    const int row = c.code == TOLV_BIT_REF_ON_TRANSITION_ELEMENT_NOT_ALLOWED ? 0 : 1;
    const Bytes b = Operand(row, c.column);
    EXPECT_EQ(b, (Bytes{0x1C})) << c.rung;
    ASSERT_FALSE(ErrorCodes().empty()) << c.rung;
    EXPECT_EQ(ErrorCodes().front(), c.code) << c.rung;
  }
  // The word operand at %M9 is aligned.
  Draw("* - B:ADD - Q:%Q1\n| I:%M9 S O:%R3\n| I:%R2 S\n");
  host_->errors.clear();
  EXPECT_EQ(Operand(1, 1), (Bytes{0x1C, 22, 1, 0, 0, 0, 1}));
  EXPECT_TRUE(host_->errors.empty());
  EXPECT_EQ(LastContext(), "");
}

TEST_F(VeskOperands, ErrorLocationIsTheElementsCell) {
  Draw("* . CP:%R1.3\n");
  Operand(0, 2);
  EXPECT_EQ(LastContext(), "Blk\\0\\2\\0");
}

TEST_F(VeskOperands, IndirectReferencesByArea) {
  struct Case {
    const char* area;
    std::int32_t dataType;
    long code;  // 0 none
    bool warning;
  };
  const Case cases[] = {
      {"%M", 0, TOLV_INVALID_INDIRECT_REFERENCE, false},
      {"%R", 0, 0, false},
      {"%W", 0, 0, true},
      {"%W", 18, 0, false},
  };
  for (const Case& c : cases) {
    Draw(std::string("* - B:ADD - Q:%Q1\n| I:@") + c.area + "9 S O:%R3\n| I:%R2 S\n");
    EntryOf(1, 1)->m_dataTypeCode = c.dataType;
    // ADD's inputs may be indirect here.
    auto* segment = At<ELadderFunctionSegment>(1, 2);
    HOperandDetails details = *segment->GetInputOperandDetails();
    details.SetCanBeIndirect(true);
    segment->SetOperandDetails(&details, nullptr);
    host_->errors.clear();
    const Bytes b = Operand(1, 1);
    if (c.code) {
      EXPECT_EQ(ErrorCodes(), (std::vector<long>{c.code})) << c.area;
      EXPECT_EQ(b.size(), 1u);
    } else {
      EXPECT_EQ(host_->errors.size(), c.warning ? 1u : 0u) << c.area;
      if (c.warning) {
        EXPECT_EQ(host_->errors[0].code, TOLV_WRN_NON_DWORD_INDIRECT_IN_W);
      }
      EXPECT_GT(b.size(), 6u) << c.area;
    }
    segment->SetOperandDetails(nullptr, nullptr);
  }
}

TEST_F(VeskOperands, LocalMemoryInTheMainBlockIsRefused) {
  Draw("* - B:ADD - Q:%Q1\n| I:%L1 S O:%R3\n| I:%R2 S\n");
  State().m_isMainBlock = true;
  EXPECT_EQ(Operand(1, 1), (Bytes{0x1C}));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_INVALID_REFERENCE}));
  State().m_isMainBlock = false;
  host_->errors.clear();
  EXPECT_EQ(Operand(1, 1), (Bytes{0x1C, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(host_->errors.empty());
}

TEST_F(VeskOperands, HighestAddressesAreRecorded) {
  Draw("* - B:ADD - Q:%Q1\n| I:%R7 S O:%R3\n| I:%M17 S\n");
  Operand(1, 1);
  Operand(2, 1);
  const DWORD* table = State().m_helper->GetHighestReferenceUsedArray();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[EBin_Compile_Helper::HighestReferenceSlot(MOX_R)], 7u)
      << "a word of two bytes ends at its own word";
  EXPECT_EQ(table[EBin_Compile_Helper::HighestReferenceSlot(MOX_M)], 32u)
      << "16 bits from %M17";
  EXPECT_EQ(table[EBin_Compile_Helper::HighestReferenceSlot(MOX_SYM_40000000)], 0u)
      << "only a function-block instance records the instance segment";
}

TEST_F(VeskOperands, ParameterReferenceTurnsTheContactIntoGeneralForm) {
  SetSubType(1);
  AddParm("IN1", "OUT1", 2, 2);
  Draw("* C:%M1\n");
  ASSERT_FALSE(State().m_inputs.empty());
  const tagVeskPitEntry& in = State().m_inputs[0];
  auto* contact = At(0, 1);
  HVARINDEX vi = 0;
  SornVarIndexInitForPSB(vi, static_cast<std::int16_t>(in.position | (1 << 8)), 0);
  contact->SetDeclIndex(vi);
  const Bytes b = Operand(0, 1);
  ASSERT_FALSE(b.empty());
  EXPECT_EQ(b[0], 0x26) << "0x1C became 0x26";
  EXPECT_EQ(Slice(b, 1, 3), (Bytes{8, 2, 0})) << "reference type, 2, parameter index";
  EXPECT_TRUE(host_->errors.empty());
  // In a downloadable block every parameter reference is refused.
  coord_.downloadable = true;
  EXPECT_EQ(Operand(0, 1), (Bytes{0x1C}));
  EXPECT_EQ(ErrorCodes().back(), TOLV_INVALID_ASSOCIATED_VARIALBE);
}

TEST_F(VeskOperands, DeepDeclarationChainsAreRefused) {
  Draw("* C:%R1\n");
  HStructRef self;
  self.m_base = &self;
  self.m_declIndex = kVarIndexExtended;
  self.m_structureType = "S";
  self.m_memberName = "m";
  At(0, 1)->SetDeclIndex(kVarIndexExtended);
  At(0, 1)->SetExEntry(&self);
  bool result = true;
  EXPECT_EQ(Operand(0, 1, 0x26, true, &result), (Bytes{0x26}));
  EXPECT_FALSE(result);
  EXPECT_EQ(ErrorCodes().front(), TOLV_12604_VIA_TOO_COMPLEX);
  At(0, 1)->SetExEntry(nullptr);
}

}  // namespace
