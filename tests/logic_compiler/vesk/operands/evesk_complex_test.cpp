// Newer-family compiler: array elements and structure members in operand
// groups, symbolic fix-ups, and the SIZEOF and ARRAYSIZE inputs.
#include "vesk/evesk_operand_fixture.h"

using namespace vesk_test;

namespace {

class VeskComplex : public OperandFixture {
 protected:
  // A 10-element array of 2-byte elements at %R1, and the element [index]
  // of it on the contact at (0, 1).
  void ArrayElement(HConstant index, std::uint8_t sizeCode = 4) {
    Draw("* C:%R1\n");
    base_.m_declIndex = At(0, 1)->GetDeclIndex();
    base_.m_elementSize = 2;
    base_.m_dimensionCount = 1;
    base_.m_dimension1 = 10;
    element_.m_base = &base_;
    element_.m_index.kind = HOperandData::kConstant;
    element_.m_index.sizeCode = sizeCode;
    element_.m_index.constant = index;
    At(0, 1)->SetDeclIndex(0x100 | kVarIndexExtended);
    At(0, 1)->SetExEntry(&element_);
  }
  // ADD with a symbolic word V (symbol 77 of Prog, which the host places
  // in the symbolic word area at 5 and values 0x1234) at its input (1, 1).
  HVariableEntry* SymbolicAdd() {
    Draw("* - B:ADD - Q:%Q1\n| I:V S O:%R3\n| I:%R2 S\n");
    HVariableEntry* v = EntryOf(1, 1);
    v->m_varKind = kVarKindWord;
    v->m_symbolicId = 77;
    v->m_ownerText = "Prog";
    doc_->symbolPlaces["V"] = {MOX_SYM_80000000, 5, 0};
    doc_->symbolValues[{"Prog", "V"}] = 0x1234;
    return v;
  }
  static HConstant Index(const char* text) {
    HConstant c;
    c.Init(text, 2, 0, 1, nullptr);
    return c;
  }
  void TearDown() override {
    if (matrix_ && At(0, 1)) At(0, 1)->SetExEntry(nullptr);
    OperandFixture::TearDown();
  }
  HVariable base_;
  HVariableIndexArrayRef element_;
};

TEST_F(VeskComplex, ConstantIndexIntoAnArray) {
  ArrayElement(Index("3"));
  const Bytes b = Operand(0, 1);
  // The contact turns general; the group holds element size, last index,
  // the base (general form: type 9, %R1 at byte 0), the index type, the
  // constant and the width.
  const Bytes expected{0x26, 0x0C, 24, 0x83, 2, 0, 0, 0, 9, 0, 0, 0, 9, 8, 0, 0, 0, 0,
                       4,    0x04, 3,  0,    2, 0, 0, 0, 0x0D};
  EXPECT_EQ(b, expected);
  EXPECT_TRUE(host_->errors.empty());
  EXPECT_EQ(target_->FeatureNumbers(), (std::vector<std::uint32_t>{83}));
}

TEST_F(VeskComplex, IndexLimits) {
  struct Case {
    const char* index;
    bool ok;
  };
  for (const Case& c : {Case{"9", true}, {"10", false}, {"-1", false}, {"0", true}}) {
    HConstant index = Index(c.index);
    index.SetSigned(c.index[0] == '-');
    ArrayElement(index);
    host_->errors.clear();
    const Bytes b = Operand(0, 1);
    if (c.ok) {
      EXPECT_GT(b.size(), 2u) << c.index;
      EXPECT_TRUE(host_->errors.empty()) << c.index;
    } else {
      EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_ARRAY_REFERENCE_OUT_OF_RANGE})) << c.index;
      EXPECT_EQ(b.size(), 1u) << c.index << ": nothing of the refused operand is written";
    }
  }
}

TEST_F(VeskComplex, IndexErrors) {
  ArrayElement(Index("1"), 0xFF);
  Operand(0, 1);
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_12600_VIA_INVALID_INDEX_TYPE}));
  ArrayElement(Index("1"));
  element_.m_index.kind = HOperandData::kVariable;
  element_.m_index.index = kVarIndexModifier;
  host_->errors.clear();
  Operand(0, 1);
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_12606_VIA_INDEX_IS_BITREF}));
  ArrayElement(Index("1"));
  element_.m_dimensionCheck = true;
  base_.m_dimensionCount = 2;
  host_->errors.clear();
  EXPECT_EQ(Operand(0, 1).size(), 1u);
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_12603_VIA_INSUFFICIENT_INDICES}));
}

TEST_F(VeskComplex, VariableIndexIsCompiledInGeneralForm) {
  ArrayElement(Index("1"), 4);
  element_.m_index.kind = HOperandData::kVariable;
  element_.m_index.index = DeclareWord(MOX_R, 5);
  const Bytes b = Operand(0, 1);
  EXPECT_TRUE(host_->errors.empty());
  // After the index type: the index operand %R5 as a general reference.
  ASSERT_GE(b.size(), 28u);
  EXPECT_EQ(Slice(b, 18, 7), (Bytes{4, 9, 8, 8, 0, 0, 0})) << "type 9, %R, byte 8";
}

TEST_F(VeskComplex, BitOfAStructureMember) {
  Draw("* C:%R1\n");
  HVariable base;
  base.m_declIndex = At(0, 1)->GetDeclIndex();
  HStructRef member;
  member.m_base = &base;
  member.m_structureType = "Motor";
  member.m_memberName = "Speed";
  member.m_width = 2;
  doc_->parameterLocations[{"Motor", "Speed"}] = {9, 4, 0};
  doc_->dualSegments[{"Motor", "Speed"}] = {4, 0, 0xFFFFFFFFu, 0};
  HVariableModifier bit;
  bit.bitNumber = 3;
  At(0, 1)->SetDeclIndex(0x100 | kVarIndexExtended | kVarIndexModifier);
  At(0, 1)->SetModifier(bit);
  At(0, 1)->SetExEntry(&member);
  const Bytes b = Operand(0, 1);
  At(0, 1)->SetExEntry(nullptr);
  EXPECT_TRUE(host_->errors.empty());
  // The member group inside a bit group: base, member offset and mask,
  // width; then the bit (3 + 1) and the bit group's width 1.
  const Bytes expected{0x26, 0x0C, 26, 0x80, 0x0C, 17, 0x82, 9, 8, 0, 0, 0, 0, 4, 0,
                       0,    0,    0,  2,    0,    0,  0,    0x0D, 4, 1, 0, 0, 0, 0x0D};
  EXPECT_EQ(b, expected);
}

TEST_F(VeskComplex, TooComplexOperandsLeaveNothing) {
  // Arrays of arrays whose groups (20 bytes each) outgrow the staging
  // buffer.
  Draw("* C:%R1\n");
  HVariable base;
  base.m_declIndex = At(0, 1)->GetDeclIndex();
  base.m_elementSize = 2;
  base.m_dimensionCount = 1;
  base.m_dimension1 = 10;
  std::vector<std::unique_ptr<HVariableIndexArrayRef>> chain;
  HVariable* inner = &base;
  for (int i = 0; i < 13; ++i) {
    auto a = std::make_unique<HVariableIndexArrayRef>();
    a->m_base = inner;
    a->m_declIndex = 0x100 | kVarIndexExtended;
    a->m_elementSize = 2;
    a->m_dimensionCount = 1;
    a->m_dimension1 = 10;
    a->m_index.kind = HOperandData::kConstant;
    a->m_index.sizeCode = 4;
    a->m_index.constant = Index("1");
    inner = a.get();
    chain.push_back(std::move(a));
  }
  At(0, 1)->SetDeclIndex(0x100 | kVarIndexExtended);
  At(0, 1)->SetExEntry(inner);
  bool result = false;
  const Bytes b = Operand(0, 1, 0x1C, false, &result);
  At(0, 1)->SetExEntry(nullptr);
  EXPECT_EQ(b, (Bytes{0x26}));
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_12604_VIA_TOO_COMPLEX}));
}

TEST_F(VeskComplex, SymbolicFixups) {
  HVariableEntry* v = SymbolicAdd();
  const Bytes b = Operand(1, 1);
  EXPECT_EQ(b, (Bytes{0x1C, 33, 0x34, 0x12, 0, 0}));
  ASSERT_EQ(State().m_fixups.Fixups().size(), 1u);
  const auto& f = State().m_fixups.Fixups()[0];
  EXPECT_EQ(f.symbolId, 77u);
  EXPECT_EQ(f.position, State().m_byteCount - 4 + 1) << "the file position of the offset field";
  EXPECT_EQ(f.bit, 0xFF);
  // A true bit reference registers the bit's own symbol name.
  _OperandProxy p{};
  p.bitIndex = 20;
  Compiler().AddEntryToFixupTable(v, &p, 9, true, false, nullptr);
  EXPECT_EQ(doc_->symbolRequests.back().second, "V~X19.X[03]");
  EXPECT_EQ(State().m_fixups.Fixups().back().bit, 19);
  EXPECT_EQ(State().m_fixups.Fixups().back().flags, 1u);
  // While output is discarded nothing is registered.
  State().m_discardOutput = true;
  Compiler().AddEntryToFixupTable(v, &p, 9, true, false, nullptr);
  State().m_discardOutput = false;
  EXPECT_EQ(State().m_fixups.Fixups().size(), 2u);
}

// What the host answers for a symbolic operand (its place and its value)
// is asked once a block: a later operand of the same block reads the
// kept answer, the next block asks again.
TEST_F(VeskComplex, SymbolicAnswersAreKeptForOneBlock) {
  SymbolicAdd();
  EXPECT_EQ(Operand(1, 1), (Bytes{0x1C, 33, 0x34, 0x12, 0, 0}));
  doc_->symbolValues[{"Prog", "V"}] = 0x5678;
  EXPECT_EQ(Operand(1, 1), (Bytes{0x1C, 33, 0x34, 0x12, 0, 0})) << "the block's kept answer";
  Compiler().Initialize(false);
  EXPECT_EQ(Operand(1, 1), (Bytes{0x1C, 33, 0x78, 0x56, 0, 0})) << "the next block asks again";
}

class VeskSizeInputs : public OperandFixture {
 protected:
  Bytes Run(bool sizeOf, MoxInstrId id, bool* result = nullptr) {
    const std::size_t before = Code().size();
    host_->errors.clear();
    const bool r = sizeOf ? Compiler().processSIZEOFInputOperand(At(1, 1), true, 1, 1, nullptr, nullptr)
                          : Compiler().processARRAYSIZEInputOperand(id, At(1, 1), true, 1, 1, nullptr,
                                                                   nullptr);
    if (result) *result = r;
    const Bytes all = Code();
    return Bytes(all.begin() + static_cast<long>(before), all.end());
  }
  static Bytes Value(std::uint32_t v) {
    return Bytes{0x05, static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24), 0x04, 1, 0};
  }
};

TEST_F(VeskSizeInputs, ArraySizes) {
  Draw("* - B:ADD - Q:%Q1\n| I:%R1 S O:%R3\n| I:%R2 S\n");
  HVariableEntry* e = EntryOf(1, 1);
  struct Case {
    int count;
    WORD d1, d2;
    MoxInstrId id;
    std::uint32_t value;
  };
  const Case cases[] = {{2, 3, 4, 737, 12}, {2, 3, 4, 741, 3}, {2, 3, 4, 742, 4},
                        {1, 3, 0, 742, 0},  {0, 0, 0, 737, 1}, {0, 0, 0, 741, 0},
                        {0, 0, 0, 742, 0}};
  for (const Case& c : cases) {
    e->m_dimensionCount = c.count;
    e->m_dimension1 = c.d1;
    e->m_dimension2 = c.d2;
    EXPECT_EQ(Run(false, c.id), Value(c.value)) << c.id << " " << c.count;
  }
}

TEST_F(VeskSizeInputs, SizeOfVariablesAndParameters) {
  Draw("* - B:ADD - Q:%Q1\n| I:%R1 S O:%R3\n| I:%R2 S\n");
  // A 16-bit variable the target knows.
  auto* symbol = tolv::OperandSymbol::Create("%R00001");
  host_->AddSymbol(symbol);
  EXPECT_EQ(Run(true, 736), Value(16));
  // A whole array is refused.
  symbol->isArray = true;
  symbol->end1 = 4;
  bool result = true;
  EXPECT_TRUE(Run(true, 736, &result).empty());
  EXPECT_FALSE(result);
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_INVALID_REFERENCE}));
  symbol->Release();
  // A variable the target cannot size is refused, not taken as 1.
  host_->ReleaseSymbols();
  EXPECT_TRUE(Run(true, 736, &result).empty());
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_INVALID_ASSOCIATED_VARIALBE}));
}

TEST_F(VeskSizeInputs, SizeOfParameterReferences) {
  SetSubType(1);
  AddParm("IN1", "OUT1", 5, 0, 10);  // four-byte elements
  AddParm("S1", "", 12, 0, 1);       // a structure by GUID
  block_->GetHeader()->GetProperties(PROP_PARMS);
  Draw("* - B:ADD - Q:%Q1\n| I:%R1 S O:%R3\n| I:%R2 S\n");
  ASSERT_EQ(State().m_inputs.size(), 2u);
  auto reference = [&](int id, bool address) {
    HVARINDEX vi = 0;
    SornVarIndexInitForUDFB(vi, 0, id | (address ? 8192 : 0), 1, 0);
    At(1, 1)->SetDeclIndex(vi);
  };
  reference(State().m_inputs[0].index, false);
  EXPECT_EQ(Run(true, 736), Value(32));
  reference(State().m_inputs[0].index, true);
  EXPECT_EQ(Run(true, 736), Value(320));
  reference(State().m_inputs[1].index, false);
  EXPECT_EQ(Run(true, 736), Value(16)) << "a structure by GUID: 2 bytes";
  // ARRAYSIZE of a reference that cannot be decoded is refused.
  reference(60, false);
  bool result = true;
  EXPECT_TRUE(Run(false, 737, &result).empty());
  EXPECT_FALSE(result);
  EXPECT_EQ(ErrorCodes(), (std::vector<long>{TOLV_INVALID_ASSOCIATED_VARIALBE}));
}

TEST_F(VeskSizeInputs, ConstantInputsCompileTheConstant) {
  Draw("* - B:ADD - Q:%Q1\n| I:#5 S O:%R3\n| I:%R2 S\n");
  HOperandDetails in = *At<ELadderFunctionSegment>(1, 2)->GetInputOperandDetails();
  in.SetConstantRules(true, false);
  At<ELadderFunctionSegment>(1, 2)->SetOperandDetails(&in, nullptr);
  MoxMemoryRangeEnum area = MOX_NONE;
  const std::size_t before = Code().size();
  EXPECT_TRUE(Compiler().processSIZEOFInputOperand(At(1, 1), true, 1, 1, &area, nullptr));
  EXPECT_EQ(area, MOX_CONST);
  EXPECT_EQ(Slice(Code(), before, 3), (Bytes{0x04, 5, 0}));
  At<ELadderFunctionSegment>(1, 2)->SetOperandDetails(nullptr, nullptr);
}

}  // namespace
