// Matrix inserter: function boxes, data-initialisation heads, constants and
// parameterised calls with their data cells and variables.
#include <cstring>
#include <vector>

#include "matrix/matrix_fixture.h"

namespace matrix_test {
namespace {

// The numbers after "in" and "out" are data types. A test passes operands in this same order,
// inputs before outputs, so kAdd takes two inputs in slots 0 and 1 and its output in slot 2.
constexpr MoxInstrId kAdd = 200;      // in 13,13 out 13
// The instance comes in slot 0, ahead of the listed inputs, and belongs to the head instead of a
// data cell.
constexpr MoxInstrId kTimerFb = 110;  // instance, in 12,13 out 13
constexpr MoxInstrId kMoveN = 203;    // in 13 and a length, out 13
constexpr MoxInstrId kDivMod = 204;   // in 13,13 out 13,13, outputs one row lower
constexpr MoxInstrId kAddReal = 205;  // in 28,28 out 28
constexpr MoxInstrId kAscii = 561;    // length, buffer, out 13
constexpr MoxInstrId kBadInit = 570;  // a buffer, but no record type
constexpr MoxInstrId kCall = 527;     // number, 3 inputs, 3 outputs
constexpr MoxInstrId kBadCall = 529;  // number, 2 inputs, 1 output

// A parameter information block with records by number.
struct ParamInfo {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(logic_compiler::kParamInfoBytes, 0);
  void Set(int r, std::int32_t typeCode, std::int16_t value) {
    // Records are 12 bytes long and follow a 16-byte start, with the type code in the first 4
    // bytes and the value in the next 2. Record 1 thus begins at 28 with its value at 32, and
    // record 13 begins at 172. The record number is not checked, so it must stay within
    // kParamInfoBytes.
    unsigned char* p = bytes.data() + 16 + 12 * r;
    std::memcpy(p, &typeCode, 4);
    std::memcpy(p + 4, &value, 2);
  }
  void* data() { return bytes.data(); }
};

TEST_F(MatrixTest, BoxGeometry) {
  // Operands sit from the row below the head, inputs one column to the left and outputs one to the
  // right. With the head at (4, 3), the inputs take (5, 2) and (6, 2), the output takes (5, 4) and
  // the body runs down column 3.
  ASSERT_EQ(Place(0, 4, 3, kAdd,
                  {Var(MOX_R, 1, PROXY_OP_WORD, 2), Var(MOX_R, 2, PROXY_OP_WORD, 2), Out(MOX_R, 3)},
                  {true, true}),
            1);
  auto* head = At<ELadderFunctionHead>(4, 3);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetInstructionIndex(), kAdd);
  EXPECT_TRUE(head->IsLeftConnected() && head->IsRightConnected());
  EXPECT_NE(At<ELadderDataInput>(5, 2), nullptr);
  EXPECT_NE(At<ELadderDataInput>(6, 2), nullptr);
  EXPECT_NE(At<ELadderDataOutput>(5, 4), nullptr);
  EXPECT_EQ(matrix_->GetAt(6, 4), nullptr);
  auto* seg = At<ELadderFunctionSegment>(5, 3);
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->GetParent(), head);
  EXPECT_TRUE(seg->IsLeftConnected() && seg->IsRightConnected());
  EXPECT_TRUE(At<ELadderDataInput>(5, 2)->IsRightConnected());
  EXPECT_TRUE(At<ELadderDataOutput>(5, 4)->IsLeftConnected());
  EXPECT_EQ(VariableOf(At<ELadderDataOutput>(5, 4))->m_name, "%R00003");
  EXPECT_GE(matrix_->GetRows(), 8);
  // Two input rows below a head at row 4 make row 6 the lowest the box needs. The check is a lower
  // bound, so the inserter may reserve more.
  EXPECT_GE(EBin_DecompileMatrixInserterTestAccess::LastRow(*inserter_), 6);
}

TEST_F(MatrixTest, OutputsOneRowLower) {
  // The outputs of this instruction start two rows below the head instead of one, at rows 6 and 7.
  // The inputs end at row 6, so it is the second output that makes the body reach row 7.
  ASSERT_EQ(Place(0, 4, 3, kDivMod,
                  {Var(MOX_R, 1, PROXY_OP_WORD, 2), Var(MOX_R, 2, PROXY_OP_WORD, 2), Out(MOX_R, 3),
                   Out(MOX_R, 4)}),
            1);
  EXPECT_EQ(matrix_->GetAt(5, 4), nullptr);
  EXPECT_NE(At<ELadderDataOutput>(6, 4), nullptr);
  EXPECT_NE(At<ELadderDataOutput>(7, 4), nullptr);
  EXPECT_NE(At<ELadderFunctionSegment>(7, 3), nullptr);
}

TEST_F(MatrixTest, BoxAtColumnOneWiresAndMissingOperands) {
  // A missing operand still uses up its slot and its row, which keeps the second input at row 2.
  // In column 1 the inputs land in column 0, and the head's left side is enabled without being
  // connected, as for a contact at the rail.
  ASSERT_EQ(Place(0, 0, 1, kAdd,
                  {Area(MOX_MISSING), Var(MOX_R, 2, PROXY_OP_WORD, 2), Area(MOX_WIRE)}, {true}),
            1);
  auto* head = At<ELadderFunctionHead>(0, 1);
  ASSERT_NE(head, nullptr);
  EXPECT_TRUE(head->IsLeftEnabled());
  EXPECT_FALSE(head->IsLeftConnected());
  EXPECT_EQ(matrix_->GetAt(1, 0), nullptr);  // the missing input keeps its row empty
  EXPECT_NE(At<ELadderDataInput>(2, 0), nullptr);
  EXPECT_EQ(matrix_->GetAt(1, 2), nullptr);  // the output by wire: no cell,
  EXPECT_TRUE(At<ELadderFunctionSegment>(1, 1)->IsRightConnected());  // the body is wired
}

TEST_F(MatrixTest, FewerOperandsStopEarly) {
  // Running out of operands is not an error for a box: the head and the first input are made, the
  // call returns 1, and the cells of the other operands stay empty.
  ASSERT_EQ(Place(0, 0, 2, kAdd, {Var(MOX_R, 1, PROXY_OP_WORD, 2)}), 1);
  EXPECT_NE(At<ELadderDataInput>(1, 1), nullptr);
  EXPECT_EQ(matrix_->GetAt(2, 1), nullptr);
  EXPECT_EQ(matrix_->GetAt(1, 3), nullptr);
}

TEST_F(MatrixTest, InstanceBindsTheHead) {
  ASSERT_EQ(
      Place(0, 0, 2, kTimerFb, {Var(MOX_R, 10, PROXY_OP_WORD, 6), Const(100), Out(MOX_R, 20)}), 1);
  auto* head = At<ELadderFunctionHead>(0, 2);
  ASSERT_NE(head, nullptr);
  EXPECT_TRUE(head->RequiresInstance());
  // The register names the head's own variable, so the first data cell, at (1, 1), already holds
  // operand 1, the constant 100.
  EXPECT_EQ(VariableOf(head)->m_name, "%R00010");
  auto* input = At<ELadderDataInput>(1, 1);
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(input->IsConstant());
  EXPECT_EQ(input->GetConstant()->GetData(), 100u);
  // An instance needs a variable to bind to, so a constant in slot 0 is refused.
  EXPECT_EQ(Place(1, 0, 2, kTimerFb, {Const(1), Const(100), Out(MOX_R, 20)}), 0);
}

TEST_F(MatrixTest, LengthConstantIsPrintedUnsigned) {
  // The length goes to the head and not to a data cell. Its 32 bits are printed as an unsigned
  // number, so -1 reads 4294967295, which is 2^32 - 1.
  ASSERT_EQ(Place(0, 0, 2, kMoveN, {Var(MOX_R, 1, PROXY_OP_WORD, 2), Const(-1), Out(MOX_R, 3)}), 1);
  auto* head = At<ELadderFunctionHead>(0, 2);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->GetLengthConstant(), nullptr);
  EXPECT_EQ(head->GetLengthConstant()->GetText(), "4294967295");
  EXPECT_TRUE(head->RequiresArrayLength());
}

TEST_F(MatrixTest, ConstantInputsByKind) {
  _OperandProxy real = Const(0, PROXY_OP_REAL_CONST, 4);
  const float f = -2.5f;
  // The operand carries the bit pattern of the float, so the bytes are copied; an assignment would
  // convert the number instead.
  std::memcpy(&real.value, &f, 4);
  ASSERT_EQ(Place(0, 0, 2, kAddReal, {real, Const(-3), Out(MOX_R, 3, PROXY_OP_WORD, 4)}), 1);
  const ELadderConstant* r = At<ELadderDataInput>(1, 1)->GetConstant();
  EXPECT_EQ(r->GetSize(), 4);
  EXPECT_EQ(r->GetFormat(), kConstFormatReal);
  EXPECT_TRUE(r->IsSigned());
  const ELadderConstant* i = At<ELadderDataInput>(2, 1)->GetConstant();
  EXPECT_EQ(i->GetSize(), 2);
  // The integer keeps its own size of 2 bytes although the input's data type is real, so -3 is cut
  // to 16 bits: 0x10000 - 3 = 0xFFFD.
  EXPECT_EQ(i->GetData(), 0xFFFDu);
  EXPECT_TRUE(i->IsSigned());  // data type 28 is not one of the unsigned types
}

// Three ways to misplace an operand: a constant as output, an output operand as input, and an
// input of area MOX_NONE. The last differs from MOX_MISSING, which is accepted and leaves the cell
// empty.
TEST_F(MatrixTest, OperandsOnTheWrongSideFail) {
  EXPECT_EQ(Place(0, 0, 2, kAdd, {Var(MOX_R, 1, PROXY_OP_WORD, 2), Const(1), Const(2)}), 0);
  EXPECT_EQ(Place(1, 0, 2, kAdd, {Out(MOX_R, 1), Const(1), Out(MOX_R, 2)}), 0);
  EXPECT_EQ(Place(2, 0, 2, kAdd, {Area(MOX_NONE), Const(1), Out(MOX_R, 2)}), 0);
}

TEST_F(MatrixTest, BoxOutputsMustFitTheMatrix) {
  // The output would need column 20 + 1 = 21, which the matrix does not have. The head's cell must
  // stay empty too, so a box that does not fit leaves no part behind.
  EXPECT_EQ(Place(0, 0, 20, kAdd, {Const(1), Const(2), Out(MOX_R, 2)}), 0);
  EXPECT_EQ(matrix_->GetAt(0, 20), nullptr);
}

// The record stays the caller's: the head holds a copy, and the caller's
// record (here on the stack, which a delete of it would trip under the
// sanitizers) is left as it was.
TEST_F(MatrixTest, AsciiRecordTakesTheLengthInput) {
  // The record starts with length 1 so that the 20 given in slot 0 can be told apart: the length
  // operand overrides the record's length in the copy, while the text is taken over as it is.
  _HDATAINITASCII record;
  record.length = 1;
  record.text = "HELLO";
  _OperandProxy buffer = Const(0, PROXY_OP_INTERNAL_BUFFER, 2);
  buffer.buffer = &record;
  ASSERT_EQ(Place(0, 0, 2, kAscii, {Const(20), buffer, Out(MOX_R, 5)}), 1);
  auto* head = At<ELadderDataInitFunctionHead>(0, 2);
  ASSERT_NE(head, nullptr);
  auto* copy = dynamic_cast<const _HDATAINITASCII*>(head->GetBuffer()->GetRecord());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->length, 20);
  EXPECT_EQ(copy->text, "HELLO");
  EXPECT_NE(static_cast<const void*>(copy), &record);
  // Placing must not swap the pointer in the proxy either, since the caller still owns what it
  // points to.
  EXPECT_EQ(proxy_->operands[1]->buffer, &record);
  EXPECT_EQ(record.length, 1);
  EXPECT_EQ(record.text, "HELLO");
}

TEST_F(MatrixTest, DataInitRecordsMustMatchTheInstruction) {
  // The instruction decides which record class it takes. A numeric record fails for kAscii, and so
  // does a buffer operand without any record, while kBadInit accepts none at all.
  _HDATAINITNUMERIC numeric;
  _OperandProxy buffer = Const(0, PROXY_OP_INTERNAL_BUFFER, 2);
  buffer.buffer = &numeric;
  EXPECT_EQ(Place(0, 0, 2, kBadInit, {buffer, Out(MOX_R, 5)}), 0);          // no record type
  EXPECT_EQ(Place(1, 0, 2, kAscii, {Const(2), buffer, Out(MOX_R, 5)}), 0);  // wrong record
  _OperandProxy none = Const(0, PROXY_OP_INTERNAL_BUFFER, 2);
  EXPECT_EQ(Place(2, 0, 2, kAscii, {Const(2), none, Out(MOX_R, 5)}), 0);  // no record
}

TEST_F(MatrixTest, ParameterisedCallUsesItsRecords) {
  block_->ControlText()->GetSubs()->SetAtGrow(2, "PARSUB");
  // Inputs are described from record 1 on, and the second output by record 13. Slot 0 of the call
  // is the subroutine number and has no cell of its own.
  ParamInfo info;
  info.Set(1, 1, 12);  // first input: type argument 12
  info.Set(2, 11, 0);  // second input: LREAL
  info.Set(13, 8, 0);  // second output: type code 7
  ASSERT_EQ(Place(0, 0, 2, kCall,
                  {Const(2), Var(MOX_R, 1, PROXY_OP_WORD, 2), Const(-4), Area(MOX_MISSING),
                   Out(MOX_R, 10), Out(MOX_R, 11), Area(MOX_MISSING)},
                  {true, true}, info.data()),
            1);
  auto* head = At<ELadderParamFunctionHead>(0, 2);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetName(), "PARSUB");
  // The third input and the third output are both missing, yet the body still reaches row 3,
  // because its height follows the instruction's parameters and not the cells in use.
  EXPECT_NE(At<ELadderParamFunctionSegment>(3, 2), nullptr);
  EXPECT_EQ(VariableOf(At<ELadderDataInput>(1, 1))->m_typeArgument, 12);
  EXPECT_TRUE(At<ELadderDataInput>(2, 1)->GetConstant()->IsSigned());  // typed 37, not 30
  // The code in the record is not the one stored in the variable: 8 in the block becomes 7 here.
  EXPECT_EQ(VariableOf(At<ELadderDataOutput>(2, 3))->m_typeCode, 7);
  EXPECT_EQ(matrix_->GetAt(3, 3), nullptr);
  EXPECT_EQ(project_.BlockIndexer().GetSubroutineControlEntries(block_), std::vector<int>{2});
  EXPECT_GE(matrix_->GetPhysicalRows(), 5);
}

TEST_F(MatrixTest, ParameterisedCallRefusals) {
  Fill(kBadCall, {Const(1)});
  EXPECT_EQ(inserter_->SetElementFromInstructionProxy(0, 0, 2, proxy_, nullptr), 0);
  // One operand was given, but the count now reads 4, the number plus two inputs and one output.
  // The count in the proxy is thus changed even when the placement is refused.
  EXPECT_EQ(proxy_->operandCount, 4);
  EXPECT_EQ(matrix_->GetAt(0, 2), nullptr);
  // Without a parameter information block the variables keep the types of
  // their operands.
  ASSERT_EQ(Place(1, 0, 2, kCall,
                  {Const(1), Var(MOX_R, 1, PROXY_OP_WORD, 2), Area(MOX_MISSING), Area(MOX_MISSING),
                   Out(MOX_R, 9), Area(MOX_MISSING), Area(MOX_MISSING)}),
            1);
  // Rung 1 starts at matrix row 1, so the head is there and the first parameters are at row 2.
  EXPECT_EQ(VariableOf(At<ELadderDataInput>(2, 1))->m_name, "%R00001");
  EXPECT_EQ(VariableOf(At<ELadderDataOutput>(2, 3))->m_name, "%R00009");
  ParamInfo info;
  info.Set(1, 14, 0);  // a type code beyond the table
  EXPECT_EQ(Place(2, 0, 2, kCall,
                  {Const(1), Const(3), Area(MOX_MISSING), Area(MOX_MISSING), Area(MOX_MISSING),
                   Area(MOX_MISSING), Area(MOX_MISSING)},
                  {}, info.data()),
            0);
  EXPECT_EQ(matrix_->GetAt(4, 1), nullptr);
  EXPECT_EQ(Place(3, 0, 2, kCall, {Const(-1)}, {}, info.data()), 0);
}

TEST_F(MatrixTest, CallHeadReplacesAnOldBoxWholly) {
  ASSERT_EQ(Place(0, 0, 2, kAdd, {Const(1), Const(2), Out(MOX_R, 2)}), 1);
  ParamInfo info;
  // A call whose parameters are all missing is still valid. It has to clear the kAdd box in the
  // same cells and put up its own head and body segments.
  ASSERT_EQ(Place(0, 0, 2, kCall,
                  {Const(0), Area(MOX_MISSING), Area(MOX_MISSING), Area(MOX_MISSING),
                   Area(MOX_MISSING), Area(MOX_MISSING), Area(MOX_MISSING)},
                  {}, info.data()),
            1);
  EXPECT_NE(At<ELadderParamFunctionHead>(0, 2), nullptr);
  EXPECT_NE(At<ELadderParamFunctionSegment>(1, 2), nullptr);
  // Removing the head takes its body with it.
  ASSERT_EQ(Contact(0, 0, 2), 1);
  // The contact replaces only the head's cell at row 0, so an empty cell at row 1 shows that the
  // segments are removed together with their head.
  EXPECT_EQ(matrix_->GetAt(1, 2), nullptr);
}

}  // namespace
}  // namespace matrix_test
