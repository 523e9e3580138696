// Newer-family compiler: the operand staging buffer, operand groups and
// the element guard.
#include "vesk/evesk_operand_fixture.h"
#include "vesk/operands/evesk_operandstaging.h"
#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/operands/evesk_operands_test_access.h"

using namespace vesk_test;

namespace {

class VeskStaging : public OperandFixture {
 protected:
  // Returns what Flush reports for one operand of the given size. Initialize starts each call with
  // empty code, so the sizes tried one after another do not add up, and the staging buffer is out
  // of scope before the caller looks at the state.
  bool Stage(std::size_t bytes) {
    Compiler().Initialize(false);
    OperandStagingBuffer staging(&Compiler());
    const Bytes data(bytes, 0xAB);
    Compiler().WriteByteBuffer(data.data(), static_cast<unsigned>(data.size()), false);
    return staging.Flush();
  }
};

TEST_F(VeskStaging, FlushWritesAllOrNothing) {
  EXPECT_TRUE(Stage(256));
  EXPECT_EQ(Code().size(), 256u);
  EXPECT_TRUE(Stage(257)) << "the capacity is 257 bytes";
  EXPECT_EQ(Code(), Bytes(257, 0xAB));
  EXPECT_FALSE(Stage(258));
  EXPECT_TRUE(Code().empty()) << "an overflowed operand leaves nothing";
  EXPECT_EQ(State().m_stagingBuffer, nullptr);
}

// The length byte counts from the tag through the closing 0x0D: 1 for the tag, 6 operand bytes, 4
// for the value given to Close (low byte first) and 1 for the end mark make 12. The leading 0x0C
// and the length byte itself are not counted.
TEST_F(VeskStaging, GroupLengthCountsWhatFollowsIt) {
  Compiler().Initialize(false);
  {
    OperandStagingBuffer staging(&Compiler());
    OperandGroupWriter group(&Compiler(), 0x82);
    const Bytes operand{1, 2, 3, 4, 5, 6};
    Compiler().WriteByteBuffer(operand.data(), 6, false);
    EXPECT_TRUE(group.Close(0x01020304));
    EXPECT_TRUE(staging.Flush());
  }
  EXPECT_EQ(Code(), (Bytes{0x0C, 12, 0x82, 1, 2, 3, 4, 5, 6, 4, 3, 2, 1, 0x0D}));
}

// Groups close innermost first, since the outer length takes in the whole inner group. The inner
// counts 1 + 1 + 4 + 1 = 7 and so occupies 9 bytes with its head; the outer counts 1 + 9 + 4 + 1 =
// 15.
TEST_F(VeskStaging, NestedGroupsShareOneBuffer) {
  Compiler().Initialize(false);
  {
    OperandStagingBuffer staging(&Compiler());
    OperandGroupWriter outer(&Compiler(), 0x80);
    OperandGroupWriter inner(&Compiler(), 0x83);
    const BYTE b = 7;
    Compiler().WriteByteBuffer(&b, 1, false);
    EXPECT_TRUE(inner.Close(2));
    EXPECT_TRUE(outer.Close(1));
  }
  EXPECT_EQ(Code(), (Bytes{0x0C, 15, 0x80, 0x0C, 7, 0x83, 7, 2, 0, 0, 0, 0x0D, 1, 0, 0, 0, 0x0D}));
}

TEST_F(VeskStaging, DiscardedGroupsAreActiveAndWriteNothing) {
  Compiler().Initialize(false);
  // With output discarded, a group needs no staging buffer: it is active and Close succeeds, so
  // callers see no failure although no byte is written.
  State().m_discardOutput = true;
  OperandGroupWriter group(&Compiler(), 0x82);
  EXPECT_TRUE(OperandGroupWriterTestAccess::IsActive(group));
  EXPECT_TRUE(group.Close(4));
  State().m_discardOutput = false;
  EXPECT_TRUE(Code().empty());
  // Without staging and without discarding, a group is not active.
  OperandGroupWriter idle(&Compiler(), 0x82);
  EXPECT_FALSE(OperandGroupWriterTestAccess::IsActive(idle));
  EXPECT_FALSE(idle.Close(4));
  EXPECT_TRUE(Code().empty());
}

TEST_F(VeskStaging, GuardRestoresTheElement) {
  ELadderDataInput cell;
  HVariableModifier modifier;
  modifier.bitNumber = 3;
  cell.SetDeclIndex(0x100);
  cell.SetModifier(modifier);
  cell.SetFBFlag(5);
  HVariableIndexArrayRef other;
  other.m_declIndex = 0x208;  // extended
  other.m_elementSizeInBits = true;
  {
    // The cell hands back the address of other itself, so other has to outlive the guard.
    VariableModifierGuard guard(&cell, &other);
    EXPECT_EQ(cell.GetDeclIndex(), 0x208u);
    EXPECT_EQ(cell.GetExEntry(), &other);
    EXPECT_EQ(cell.GetPartialFlag(), 1);
    // Changes made while the guard lives are undone too: the modifier and the flag come back as 3
    // and 5 at the end of the scope.
    cell.SetModifier(HVariableModifier{});
    cell.SetFBFlag(0);
  }
  EXPECT_EQ(cell.GetDeclIndex(), 0x100u);
  EXPECT_EQ(cell.GetExEntry(), nullptr);
  EXPECT_EQ(cell.GetModifier().bitNumber, 3);
  EXPECT_EQ(cell.GetFBFlag(), 5);
  EXPECT_EQ(cell.GetPartialFlag(), 0);
}

}  // namespace

namespace {

class VeskSizeReference : public OperandFixture {};

TEST_F(VeskSizeReference, GoesAheadOfTheLastByteAndHonoursDiscarding) {
  Compiler().Initialize(false);
  const BYTE selector = 0x21;
  Compiler().WriteByteBuffer(&selector, 1, false);
  CompileGeneralEUDFBOperand visitor(&Compiler());
  // The reference is its code and a four-byte size, low byte first, put before the selector
  // already written, which stays last.
  visitor.WriteSizeReference(0x12, 6, true);
  EXPECT_EQ(Code(), (Bytes{0x12, 6, 0, 0, 0, 0x21}));
  // While output is discarded the size reference leaves nothing either.
  State().m_discardOutput = true;
  visitor.WriteSizeReference(0x12, 6, true);
  visitor.WriteSizeReference(0x12, 6, false);
  State().m_discardOutput = false;
  EXPECT_EQ(Code().size(), 6u);
  // With a staging buffer it goes straight to the code, the rest to the
  // buffer.
  {
    OperandStagingBuffer staging(&Compiler());
    Compiler().WriteByteBuffer(&selector, 1, false);
    // The selector is still staged here, so the reference reaches the code first and Flush puts
    // 0x21 behind it, giving the same order as without staging.
    visitor.WriteSizeReference(0x11, 16, true);
    EXPECT_TRUE(staging.Flush());
  }
  EXPECT_EQ(Slice(Code(), 6, 6), (Bytes{0x11, 16, 0, 0, 0, 0x21}));
}

}  // namespace
