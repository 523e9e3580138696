// Data types of box operands (EVesk_Compiler::GetDataTypeForElement): the
// type and type name of what is wired to a box, by element kind and by the
// declaration behind it.
#include <string>

#include "evesk_operand_fixture.h"

namespace vesk_test {
namespace {

// Cells are addressed by row and column of the drawn rungs: (1, 1) is the contact on %R1, and (2,
// 1) the one on ^1.
class VeskOperandTypes : public OperandFixture {
 protected:
  void SetUp() override {
    OperandFixture::SetUp();
    // This first table entry is what ^1 refers to; its type code 2 is what the parameter test
    // expects back as WORD.
    AddParm("Count", "", 2, 2);
    Draw("* - B:ADD - Q:%Q1\n| I:%R1 S O:%R3\n| I:^1 S\n");
  }

  struct Answer {
    int result;
    int type;
    std::string name;
    bool functionBlock;
  };
  // Name and type start from marker values, so a result shows what the call wrote: an expected
  // 0xFF means 0x7F was overwritten, while "unchanged" means the name was left alone.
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
  // Result and type are separate answers: the BYTE array gives 1 with type 0xFF, code 18 gives 0
  // with the same 0xFF.
  const Case cases[] = {
      {14, 0, {1, VESK_PARAM_WORD, "WORD", false}},
      {13, 0, {1, VESK_PARAM_BYTE_BOOL, "BYTE", false}},
      {13, 1, {1, 0xFF, "unchanged", false}},  // a BYTE array: no type
      {43, 0, {1, VESK_PARAM_STRUCT, "{11111111-2222-3333-4444-555555555555}", false}},
      {18, 0, {0, 0xFF, "unchanged", false}},  // no instance proxy: not determined
  };
  entry->m_enumSubtypeGUID = "{11111111-2222-3333-4444-555555555555}";
  // All cases reuse one entry, so both code and dimension count are set each time; otherwise the
  // array case's 1 would carry over into code 43.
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
  // The key must equal the symbol's name, and the value the name the declaration was added under,
  // to link variable to proxy.
  doc_->symbolTypes[entry->GetNameWithLocalScope().GetString()] = "Motor";
  const Answer a = TypeOf(1, 1);
  // Released before the checks, as TearDown compares the live reference count with its baseline.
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

}  // namespace
}  // namespace vesk_test
