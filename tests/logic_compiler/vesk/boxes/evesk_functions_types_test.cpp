// Data types of box operands (EVesk_Compiler::GetDataTypeForElement): the
// type and type name of what is wired to a box, by element kind and by the
// declaration behind it.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vesk/evesk_operand_fixture.h"
#include "sorn/hvariable_ref.h"

namespace vesk_test {
namespace {

class VeskOperandTypes : public OperandFixture {
 protected:
  void SetUp() override {
    OperandFixture::SetUp();
    AddParm("Count", "", 2, 2);
    Draw("* - B:ADD - Q:%Q1\n| I:%R1 S O:%R3\n| I:^1 S\n");
  }

  struct Answer {
    int result;
    int type;
    std::string name;
    bool functionBlock;
  };
  Answer TypeOf(int row, int column) {
    CString name("unchanged");
    VESK_PARAM_TYPE type = static_cast<VESK_PARAM_TYPE>(0x7F);
    bool fb = false;
    const int r = Compiler().GetDataTypeForElement(matrix_->GetAt(row, column), name, type, &fb, row,
                                                   column, true);
    return Answer{r, static_cast<int>(type), name.GetString(), fb};
  }
};

TEST_F(VeskOperandTypes, VariablesByTheirDataTypeCode) {
  HVariableEntry* entry = EntryOf(1, 1);
  struct Case {
    int code;
    int dimensions;
    Answer answer;
  };
  const Case cases[] = {
      {14, 0, {1, VESK_PARAM_WORD, "WORD", false}},
      {13, 0, {1, VESK_PARAM_BYTE_BOOL, "BYTE", false}},
      {13, 1, {1, 0xFF, "unchanged", false}},  // a BYTE array: no type
      {43, 0, {1, VESK_PARAM_STRUCT, "{11111111-2222-3333-4444-555555555555}", false}},
      {18, 0, {0, 0xFF, "unchanged", false}},  // no instance proxy: not determined
  };
  entry->m_enumSubtypeGUID = "{11111111-2222-3333-4444-555555555555}";
  for (const Case& c : cases) {
    entry->m_dataTypeCode = c.code;
    entry->m_dimensionCount = c.dimensions;
    const Answer a = TypeOf(1, 1);
    EXPECT_EQ(a.result, c.answer.result) << c.code;
    EXPECT_EQ(a.type, c.answer.type) << c.code;
    EXPECT_EQ(a.name, c.answer.name) << c.code;
  }
}

TEST_F(VeskOperandTypes, AnInstanceVariableIsItsFunctionBlockType) {
  auto* proxy = tolv::FBInstanceProxy::Create(false, false);
  proxy->typeName = "Motor";
  auto* declaration = tolv::Declaration::Create();
  declaration->SetInstanceProxy(proxy);
  doc_->AddDeclaration("Motor", declaration);
  declaration->Release();
  HVariableEntry* entry = EntryOf(1, 1);
  entry->m_dataTypeCode = 32;
  auto* symbol = tolv::OperandSymbol::Create(entry->GetNameWithLocalScope().GetString());
  host_->AddSymbol(symbol);
  symbol->Release();
  doc_->symbolTypes[entry->GetNameWithLocalScope().GetString()] = "Motor";
  const Answer a = TypeOf(1, 1);
  proxy->Release();
  EXPECT_EQ(a.result, 1);
  EXPECT_EQ(a.type, VESK_PARAM_FB);
  EXPECT_EQ(a.name, "Motor");
  EXPECT_TRUE(a.functionBlock);
}

TEST_F(VeskOperandTypes, AParameterIsTheTypeOfItsTableEntry) {
  const Answer a = TypeOf(2, 1);
  EXPECT_EQ(a.result, 1);
  EXPECT_EQ(a.type, VESK_PARAM_WORD);
  EXPECT_EQ(a.name, "WORD");
  EXPECT_FALSE(a.functionBlock);
}

// The generic copy boxes (EVesk_Compiler::ResolveBinaryCode): the types of
// what is wired to them retype their operands in the library's definition,
// or the box is refused with its error at the cell the rule names.
class VeskGenericCopy : public OperandFixture {
 public:  // the declaring helpers are handed to the case tables
  void SetUp() override {
    OperandFixture::SetUp();
    // The definitions are the library's, shared by every test: kept here
    // and put back after each test.
    for (MoxInstrId id : {739, 740, 770, 771, 772}) saved_[id] = *SornGetInstructionDef(id);
  }
  void TearDown() override {
    for (auto& [id, def] : saved_) *SornGetInstructionDef(id) = def;
    OperandFixture::TearDown();
  }

  // A declaration "type" whose instance proxy names it; fb: a function-block type.
  void DeclareType(const std::string& type, bool fb) {
    auto* proxy = tolv::FBInstanceProxy::Create(false, false);
    proxy->typeName = type;
    auto* declaration = tolv::Declaration::Create();
    declaration->SetInstanceProxy(proxy);
    declaration->functionBlockAnswer = fb ? 0 : 1;
    doc_->AddDeclaration(type, declaration);
    declaration->Release();
    proxy->Release();
  }
  // The variable of the cell as one of a named structure type.
  void Structure(int row, int column, const std::string& type, bool fb = false) {
    DeclareType(type, fb);
    HVariableEntry* entry = EntryOf(row, column);
    entry->m_dataTypeCode = fb ? 32 : 18;
    const std::string name = entry->GetNameWithLocalScope().GetString();
    auto* symbol = tolv::OperandSymbol::Create(name);
    host_->AddSymbol(symbol);
    symbol->Release();
    doc_->symbolTypes[name] = type;
  }
  void Coded(int row, int column, int code, const char* guid = "", int dimensions = 0) {
    EntryOf(row, column)->m_dataTypeCode = code;
    EntryOf(row, column)->m_enumSubtypeGUID = guid;
    EntryOf(row, column)->m_dimensionCount = dimensions;
  }
  int Resolve(MoxInstrId id, int row, int column) {
    HInstructionDefinition* def = SornGetInstructionDef(id);
    unsigned short code = static_cast<unsigned short>(def->GetBinaryCode());
    const unsigned short before = code;
    const int r = Compiler().ResolveBinaryCode(code, def, row, column);
    EXPECT_EQ(code, before);
    return r;
  }
  // The errors reported, each as "code@row,column".
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& e : host_->errors) {
      std::string where = e.context;  // block\row\column\0
      const std::size_t a = where.find('\\'), b = where.find('\\', a + 1),
                        c = where.find('\\', b + 1);
      out.push_back(std::to_string(e.code) + "@" + where.substr(a + 1, b - a - 1) + "," +
                    where.substr(b + 1, c - b - 1));
    }
    return out;
  }
  static const HOperandDetails& In(MoxInstrId id, int i) {
    return *SornGetInstructionDef(id)->GetInputOperandDetails(i);
  }
  static const HOperandDetails& Out(MoxInstrId id, int i) {
    return *SornGetInstructionDef(id)->GetOutputOperandDetails(i);
  }
  static std::string Error(long code, int row, int column) {
    return std::to_string(code) + "@" + std::to_string(row) + "," + std::to_string(column);
  }

  std::map<MoxInstrId, HInstructionDefinition> saved_;
};

constexpr const char* kGuid = "{11111111-2222-3333-4444-555555555555}";

TEST_F(VeskGenericCopy, TwoOperandsOfOneTypeAreRetypedToIt) {
  // Code 612: input 0 and the first output's destination, structures.
  Draw("* C:%I1 B:MOVE_ANY Q:%Q1\n| I:%R1 S O:%R3\n");
  Structure(1, 1, "Recipe");
  Structure(1, 3, "RECIPE");
  EXPECT_EQ(Resolve(770, 0, 2), 1);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(In(770, 0).GetDataType(), 36);
  EXPECT_EQ(In(770, 0).m_structureTypeName, "Recipe");
  EXPECT_FALSE(In(770, 0).CanBeConstant());
  EXPECT_EQ(Out(770, 0).GetDataType(), 36);
  EXPECT_EQ(Out(770, 0).m_structureTypeName, "RECIPE");

  // Code 613: the two inputs, enumerations of one type: constants allowed.
  Draw("* C:%I1 B:EQ_ANY Q:%Q1\n| I:%R1 S O:%M1\n| I:%R2 S\n");
  Coded(1, 1, 43, kGuid);
  Coded(2, 1, 44, kGuid);
  EXPECT_EQ(Resolve(771, 0, 2), 1);
  for (int i : {0, 1}) {
    EXPECT_EQ(In(771, i).GetDataType(), 39) << i;
    EXPECT_EQ(std::string(In(771, i).GetEnumSubType()), kGuid) << i;
    EXPECT_TRUE(In(771, i).CanBeConstant()) << i;
  }

  // Code 626: the value after the selector is input 1.
  Draw("* C:%I1 B:SEL_ANY Q:%Q1\n| I:%I2 S O:%R3\n| I:%R1 S\n| I:%R2 S\n");
  Structure(2, 1, "Pump");
  Structure(1, 3, "Pump");
  // IN1 untyped (bare memory) is refused: the two values are of one type.
  EXPECT_EQ(Resolve(772, 0, 2), 0);
  Structure(3, 1, "Pump");
  EXPECT_EQ(Resolve(772, 0, 2), 1);
  EXPECT_EQ(In(772, 1).GetDataType(), 36);
  EXPECT_EQ(In(772, 0).GetDataType(), 1) << "the selector keeps its type";
  EXPECT_EQ(Out(772, 0).m_structureTypeName, "Pump");
  EXPECT_EQ(In(772, 2).m_structureTypeName, "Pump");
  // Only the untyped IN1 was refused, at its cell.
  EXPECT_EQ(Errors(), std::vector<std::string>{"13052@3,1"});
}

TEST_F(VeskGenericCopy, BitsAndStructuresConvertOnlyToATypeTheLibraryKnows) {
  doc_->knownTypes = {"Recipe"};
  // 740: a WORD (or BYTE) source into a known structure.
  Draw("* C:%I1 B:MOVE_FLAT Q:%Q1\n| I:%R1 S O:%R3\n| I:#4 S O:%R5\n");
  Coded(1, 1, 14);
  Structure(1, 3, "Recipe");
  EXPECT_EQ(Resolve(740, 0, 2), 1);
  EXPECT_EQ(In(740, 0).GetDataType(), 34);
  EXPECT_EQ(Out(740, 0).GetDataType(), 36);
  EXPECT_EQ(Out(740, 0).m_structureTypeName, "Recipe");
  Coded(1, 1, 13);
  EXPECT_EQ(Resolve(740, 0, 2), 1);
  EXPECT_EQ(In(740, 0).GetDataType(), 3);
  // Not known to the library: refused at the box's first output.
  doc_->knownTypes.clear();
  EXPECT_EQ(Resolve(740, 0, 2), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{Error(TOLV_MISSING_OR_INVALID_OPERAND, 0, 3)});

  // 739: a known structure into a WORD.
  host_->errors.clear();
  doc_->knownTypes = {"Recipe"};
  Draw("* C:%I1 B:TO_BITS Q:%Q1\n| I:%R1 S O:%R3\n");
  Structure(1, 1, "Recipe");
  Coded(1, 3, 31);
  EXPECT_EQ(Resolve(739, 0, 2), 1);
  EXPECT_EQ(In(739, 0).GetDataType(), 36);
  EXPECT_EQ(In(739, 0).m_structureTypeName, "Recipe");
  EXPECT_EQ(Out(739, 0).GetDataType(), 34);
  EXPECT_EQ(Out(739, 0).m_structureTypeName, "");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(VeskGenericCopy, OnlyTheWordConstantZeroFillsAStructure) {
  Draw("* C:%I1 B:MOVE_ANY Q:%Q1\n| I:#0,2f1 S O:%R3\n");
  Structure(1, 3, "Recipe");
  EXPECT_EQ(Resolve(770, 0, 2), 1);
  EXPECT_EQ(In(770, 0).GetDataType(), 34);
  EXPECT_TRUE(In(770, 0).CanBeConstant());
  EXPECT_EQ(In(770, 0).GetConstantCheck(), 0);
  EXPECT_EQ(Out(770, 0).m_structureTypeName, "Recipe");

  Draw("* C:%I1 B:MOVE_ANY Q:%Q1\n| I:#5,2f1 S O:%R3\n");
  Structure(1, 3, "Recipe");
  EXPECT_EQ(Resolve(770, 0, 2), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{Error(TOLV_12547_INPUT_NOT_EQUAL_TO_ZERO, 1, 1)});
}

TEST_F(VeskGenericCopy, WrongOrMissingOperandsAreRefusedAtTheirCell) {
  struct Case {
    const char* what;
    const char* text;
    MoxInstrId id;
    std::function<void(VeskGenericCopy&)> declare;
    std::string error;
  };
  const Case cases[] = {
      {"a function-block instance to copy from", "* C:%I1 B:MOVE_ANY Q:%Q1\n| I:%R1 S O:%R3\n",
       770, [](VeskGenericCopy& t) { t.Structure(1, 1, "Timer", true); },
       Error(TOLV_MISSING_OR_INVALID_OPERAND, 1, 1)},
      {"a function-block instance to copy to", "* C:%I1 B:MOVE_ANY Q:%Q1\n| I:%R1 S O:%R3\n",
       770,
       [](VeskGenericCopy& t) {
         t.Structure(1, 1, "Recipe");
         t.Structure(1, 3, "Timer", true);
       },
       Error(TOLV_MISSING_OR_INVALID_OPERAND, 1, 3)},
      {"two structure types", "* C:%I1 B:MOVE_ANY Q:%Q1\n| I:%R1 S O:%R3\n", 770,
       [](VeskGenericCopy& t) {
         t.Structure(1, 1, "Recipe");
         t.Structure(1, 3, "Pump");
       },
       Error(TOLV_MISSING_OR_INVALID_OPERAND, 1, 1)},
      {"a destination without a type", "* C:%I1 B:MOVE_ANY Q:%Q1\n| I:%R1 S O:%R3\n", 770,
       [](VeskGenericCopy& t) { t.Structure(1, 1, "Recipe"); },
       Error(TOLV_MISSING_OR_INVALID_OPERAND, 1, 3)},
      {"a BYTE array to copy from", "* C:%I1 B:MOVE_ANY Q:%Q1\n| I:%R1 S O:%R3\n", 770,
       [](VeskGenericCopy& t) {
         t.Coded(1, 1, 13, "", 1);
         t.Structure(1, 3, "Recipe");
       },
       Error(TOLV_MISSING_OR_INVALID_OPERAND, 1, 1)},
      {"nothing to copy from", "* C:%I1 B:MOVE_ANY Q:%Q1\n| . S O:%R3\n", 770,
       [](VeskGenericCopy&) {}, Error(TOLV_MISSING_INPUT_OPERAND, 1, 1)},
      {"nothing to copy to", "* C:%I1 B:MOVE_ANY Q:%Q1\n| I:%R1 S\n", 770,
       [](VeskGenericCopy& t) { t.Structure(1, 1, "Recipe"); },
       Error(TOLV_MISSING_OR_INVALID_OPERAND, 1, 3)},
      {"no second value to compare", "* C:%I1 B:EQ_ANY Q:%Q1\n| I:%R1 S O:%M1\n| . S\n", 771,
       [](VeskGenericCopy& t) { t.Structure(1, 1, "Recipe"); },
       Error(TOLV_MISSING_INPUT_OPERAND, 2, 1)},
      {"a structure into bits", "* C:%I1 B:MOVE_FLAT Q:%Q1\n| I:%R1 S O:%R3\n| I:#4 S O:%R5\n",
       740,
       [](VeskGenericCopy& t) {
         t.Structure(1, 1, "Recipe");
         t.Structure(1, 3, "Recipe");
       },
       Error(TOLV_MISSING_OR_INVALID_OPERAND, 0, 3)},
  };
  for (const Case& c : cases) {
    host_->errors.clear();
    Draw(c.text);
    // The text form reuses the declarations of earlier drawings: start
    // each case from plain variables.
    doc_->symbolTypes.clear();
    for (auto [row, column] : {std::pair{1, 1}, std::pair{1, 3}, std::pair{2, 1}})
      if (At(row, column) && EntryOf(row, column)) Coded(row, column, HVariableEntry().m_dataTypeCode);
    c.declare(*this);
    EXPECT_EQ(Resolve(c.id, 0, 2), 0) << c.what;
    EXPECT_EQ(Errors(), std::vector<std::string>{c.error}) << c.what;
  }
  // Without the document's type library the box stops without a report.
  host_->errors.clear();
  doc_->offerTypeLibrary = false;
  Draw("* C:%I1 B:MOVE_ANY Q:%Q1\n| . S O:%R3\n");
  EXPECT_EQ(Resolve(770, 0, 2), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  // Any other code passes untouched.
  EXPECT_EQ(Resolve(750, 0, 2), 1);
}

// A member of a structured parameter: the structure's declaration names
// the member's type; an enumeration member by its enumeration.
TEST_F(VeskGenericCopy, AParameterStructureMemberIsTypedByItsStructure) {
  auto* declaration = tolv::Declaration::Create();
  declaration->memberTypes[{1, 4}] = "Recipe";
  declaration->memberTypes[{1, 5}] = kGuid;
  declaration->memberEnumNames[{1, 5}] = "Colour";
  declaration->memberTypes[{1, 6}] = "WORD";
  doc_->AddDeclaration("Tank", declaration);
  declaration->Release();
  DeclareType("Recipe", true);
  HParamStructRef reference;
  reference.m_list.resize(2);
  reference.m_list.back().structureType = "Tank";
  reference.m_list.back().kind = 1;
  struct Case {
    std::uint16_t member;
    int result, type;
    std::string name;
    bool fb;
  } cases[] = {
      {4, 1, VESK_PARAM_FB, "Recipe", true},
      {5, 1, VESK_PARAM_STRUCT, "Colour", false},
      {6, 1, VESK_PARAM_WORD, "WORD", false},
      {7, 0, 0x7F, "unchanged", false},
  };
  for (const Case& c : cases) {
    reference.m_list.back().id = c.member;
    CString name("unchanged");
    VESK_PARAM_TYPE type = static_cast<VESK_PARAM_TYPE>(0x7F);
    bool fb = false;
    EXPECT_EQ(Compiler().GetDataTypeForExtendedElement(&reference, type, name, &fb), c.result)
        << c.member;
    EXPECT_EQ(static_cast<int>(type), c.type) << c.member;
    EXPECT_EQ(std::string(name.GetString()), c.name) << c.member;
    EXPECT_EQ(fb, c.fb) << c.member;
  }
  reference.m_list.back().structureType = "Unknown";
  CString name;
  VESK_PARAM_TYPE type{};
  EXPECT_EQ(Compiler().GetDataTypeForExtendedElement(&reference, type, name, nullptr), 0);
  HVariable plain;
  EXPECT_EQ(Compiler().GetDataTypeForExtendedElement(&plain, type, name, nullptr), 0);
}

// The access rules for a member of a function-block instance named by a
// symbolic operand (instance.member), checked with every box operand.
class VeskMemberAccess : public VeskGenericCopy {
 public:
  void SetUp() override {
    VeskGenericCopy::SetUp();
    Draw("* C:%I1 B:ADD Q:%Q1\n| I:Speed S O:Level\n");
    owner_ = Instance("Blk.Inst", "Motor");
    outer_ = Instance("Blk.Line", "Line");
  }
  void TearDown() override {
    sorn::ClearPrivateMembers();
    VeskGenericCopy::TearDown();
  }
  // A symbol of the host whose instance proxy is of type (borrowed).
  tolv::FBInstanceProxy* Instance(const std::string& symbol, const std::string& type) {
    auto* proxy = tolv::FBInstanceProxy::Create(false, false);
    proxy->typeName = type;
    auto* declaration = tolv::Declaration::Create();
    declaration->SetInstanceProxy(proxy);
    doc_->AddDeclaration(type, declaration);
    declaration->Release();
    proxy->Release();
    auto* s = tolv::OperandSymbol::Create(symbol);
    host_->AddSymbol(s);
    s->Release();
    doc_->symbolTypes[symbol] = type;
    return proxy;
  }
  // Checks the operand of (1, 1) named name as an input or output of box id.
  std::vector<long> Check(const std::string& name, bool isInput, MoxInstrId id = 750,
                          const HOperandDetails* details = nullptr,
                          MoxMemoryRangeEnum area = static_cast<MoxMemoryRangeEnum>(0x80000000u)) {
    host_->errors.clear();
    HVariableEntry* entry = EntryOf(1, 1);
    entry->m_name = name.c_str();
    entry->m_localScope = "Blk";
    EXPECT_TRUE(Compiler().performSpecialOperandChecks(At(1, 1), At(0, 2), id, isInput, 0, 1, 1,
                                                       area, 1, details));
    return ErrorCodes();
  }
  tolv::FBInstanceProxy* owner_ = nullptr;
  tolv::FBInstanceProxy* outer_ = nullptr;
};

using Codes = std::vector<long>;

TEST_F(VeskMemberAccess, APrivateMemberIsReadOnlyWhereTheHostOpensIt) {
  sorn::SetPrivateMember("Motor", "Speed", true);
  EXPECT_EQ(Check("Inst.Speed", true), Codes{TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS});
  EXPECT_EQ(Check("Inst.Speed[2]~1", true), Codes{TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS})
      << "the member is named without its subscript and suffix";
  owner_->members[{0, 0}].privateAccess = true;
  EXPECT_EQ(Check("Inst.Speed", true), Codes{TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS})
      << "no instance of the type uses the member";
  doc_->instanceCounts[{"Motor", "Speed"}] = 1;
  EXPECT_EQ(Check("Inst.Speed", true), Codes{});
  State().m_strictPrivateAccess = 1;
  EXPECT_EQ(Check("Inst.Speed", true), Codes{TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS});
  // Not a member of an instance: nothing to check.
  EXPECT_EQ(Check("Speed", true), Codes{});
  EXPECT_EQ(Check("Pump.Speed", true), Codes{}) << "no such symbol";
  EXPECT_EQ(Check("Inst.Speed", true, 750, nullptr, MOX_R), Codes{}) << "not symbolic";
}

TEST_F(VeskMemberAccess, APublicMemberOnAByValueInputOfACallGoesByTheCheckLevel) {
  HOperandDetails byValue;
  byValue.SetInvalidRegion(0x100);
  const struct {
    int level;
    MoxInstrId id;
    const HOperandDetails* details;
    Codes codes;
  } cases[] = {
      {2, 598, &byValue, {TOLV_PUBLIC_MEMBER_ON_BYVAL_INPUT}},
      {1, 598, &byValue, {TOLV_12571_WRN_PUB_MBR_ON_BYVAL_INPUT}},
      {0, 598, &byValue, {}},
      {2, 750, &byValue, {}},
      {2, 598, nullptr, {}},
  };
  for (const auto& c : cases) {
    State().m_instanceAccessLevel = c.level;
    EXPECT_EQ(Check("Inst.Speed", true, c.id, c.details), c.codes) << c.level << " " << c.id;
  }
  // A member of an instance of the sealed kind is not checked.
  State().m_instanceAccessLevel = 2;
  owner_->typeKinds = {kTolvSealedInstanceType};
  EXPECT_EQ(Check("Inst.Speed", true, 598, &byValue), Codes{});
}

TEST_F(VeskMemberAccess, AnOutputWritesAMemberOnlyWhereTheInstanceAllowsIt) {
  const struct {
    int level;
    Codes codes;
  } levels[] = {{2, {TOLV_UDFB_INSTANCE_ON_OUTPUT}},
                {1, {TOLV_12562_WRN_FB_INSTANCE_ON_OUTPUT}},
                {0, {}}};
  for (const auto& l : levels) {
    State().m_instanceAccessLevel = l.level;
    EXPECT_EQ(Check("Inst.Speed", false), l.codes) << l.level;
  }
  // Open to this block: a private-access answer and two instances using it.
  State().m_instanceAccessLevel = 2;
  owner_->members[{0, 0}].privateAccess = true;
  doc_->instanceCounts[{"Motor", "Speed"}] = 2;
  EXPECT_EQ(Check("Inst.Speed", false), Codes{});
  doc_->instanceCounts[{"Motor", "Speed"}] = 1;
  EXPECT_EQ(Check("Inst.Speed", false), Codes{TOLV_UDFB_INSTANCE_ON_OUTPUT});

  // An instance with a member map of its own (or of the sealed kind):
  // only the members it names are refused, at every level.
  owner_->instanceAnswer = 1;
  EXPECT_EQ(Check("Inst.Speed", false), Codes{});
  owner_->memberAnswers["Speed"] = 1;
  State().m_instanceAccessLevel = 0;
  EXPECT_EQ(Check("Inst.Speed", false), Codes{TOLV_UDFB_INSTANCE_ON_OUTPUT});
  // The sealed kind is asked of the outer instance of a nested name.
  owner_->instanceAnswer = 0;
  Instance("Blk.Line.Inst", "Drive")->memberAnswers["Speed"] = 1;
  EXPECT_EQ(Check("Line.Inst.Speed", false), Codes{}) << "level 0, not sealed";
  outer_->typeKinds = {kTolvSealedInstanceType};
  EXPECT_EQ(Check("Line.Inst.Speed", false), Codes{TOLV_UDFB_INSTANCE_ON_OUTPUT});
}

}  // namespace
}  // namespace vesk_test
