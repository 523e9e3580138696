// Matrix inserter: ladder elements from placed instructions: the element
// table, connections, variables, control texts and comment lookup.
#include "matrix/matrix_fixture.h"

namespace matrix_test {
namespace {

// One row of the element table: the instruction to place, the kind its element must report, the
// nested flag a control element must carry, and the operand put in slot 0. The nested column is
// compared only for control elements, so elsewhere its value has no effect.
struct ElementCase {
  MoxInstrId id;
  int kind;
  bool nested;
  _OperandProxy operand;
};

// ORDER ELEMENT TABLE (the rows that make an element).
TEST_F(MatrixTest, ElementTableMakesEachElement) {
  // Several kinds appear under two instructions that differ only in nesting: 27 and 331 both give
  // LADDER_MCR, but 27 expects nested true and 331 false. A new row for a control element must
  // therefore get its nested flag right. Rows with {} still hand over one operand, whose area is
  // zero.
  const ElementCase cases[] = {
      {1, LADDER_CONTACT_NO, false, Var(MOX_I, 1)},
      {2, LADDER_CONTACT_NC, false, Var(MOX_I, 2)},
      {3, LADDER_COIL_NO, false, Out(MOX_Q, 1, PROXY_OP_BOOL, 1)},
      {4, LADDER_COIL_NC, false, Out(MOX_Q, 2, PROXY_OP_BOOL, 1)},
      {17, LADDER_COIL_SET, false, Out(MOX_Q, 3, PROXY_OP_BOOL, 1)},
      {18, LADDER_COIL_RESET, false, Out(MOX_Q, 4, PROXY_OP_BOOL, 1)},
      {24, LADDER_COMMENT, false, Const(1)},
      {25, LADDER_LABEL, true, Const(1)},
      {26, LADDER_JUMP, true, Const(1)},
      {27, LADDER_MCR, true, Const(1)},
      {28, LADDER_ENDMCR, true, Const(1)},
      {29, LADDER_CALL, false, Const(0)},
      {30, LADDER_COIL_PTRANS, false, Out(MOX_M, 1, PROXY_OP_BOOL, 1)},
      {31, LADDER_COIL_NTRANS, false, Out(MOX_M, 2, PROXY_OP_BOOL, 1)},
      {56, LADDER_CONTACT_CONTINUE, false, {}},
      {57, LADDER_COIL_CONTINUE, false, {}},
      {331, LADDER_MCR, false, Const(2)},
      {332, LADDER_ENDMCR, false, Const(2)},
      {333, LADDER_JUMP, false, Const(2)},
      {338, LADDER_CONTACT_FAULT, false, Var(MOX_I, 5)},
      {339, LADDER_CONTACT_NOFAULT, false, Var(MOX_I, 6)},
      {340, LADDER_CONTACT_HIALARM, false, Var(MOX_I, 7)},
      {341, LADDER_CONTACT_LOALARM, false, Var(MOX_I, 8)},
      {344, LADDER_LABEL, false, Const(2)},
      {351, LADDER_WIRE_SHUNT, false, {}},
      {354, LADDER_CONTACT_PTRANS, false, Var(MOX_I, 9)},
      {355, LADDER_CONTACT_NTRANS, false, Var(MOX_I, 10)},
      {539, LADDER_ENDFOR, false, {}},
      {540, LADDER_EXITFOR, false, {}},
      {545, LADDER_EMPTY_RUNG_COMMENT, false, {}},
  };
  int rung = 0;
  for (const auto& c : cases) {
    // Each case opens a rung of its own, so no element replaces the one before. The ASSERT ends
    // the whole test at the first instruction that is refused, and the streamed id tells which row
    // it was.
    ASSERT_EQ(Place(rung, 0, 1, c.id, {c.operand}), 1) << c.id;
    // The row argument of Place counts from the start of the rung, while GetAt wants a matrix row.
    // Rungs are placed in ascending order, so the last start row belongs to the rung just made.
    const int row = static_cast<int>(StartRows().back());
    ELadderElement* e = matrix_->GetAt(row, 1);
    ASSERT_NE(e, nullptr) << c.id;
    EXPECT_EQ(e->GetKind(), c.kind) << c.id;
    EXPECT_EQ(e->GetInstructionIndex(), c.id) << c.id;
    if (auto* control = dynamic_cast<ELadderElementControl*>(e)) {
      EXPECT_EQ(control->IsNested(), c.nested) << c.id;
    }
    // An element with a declaration must resolve to a variable entry, but only if the case gave it
    // an operand. The zero area of a {} operand skips the check.
    if (auto* declared = dynamic_cast<ELadderElementDeclared*>(e); declared && c.operand.area) {
      EXPECT_NE(VariableOf(declared), nullptr) << c.id;
    }
    ++rung;
  }
}

TEST_F(MatrixTest, LeftSideAtRailIsEnabledButNotConnected) {
  // The wires read left, right, top, bottom, so this contact is wired on each side but the top. In
  // column 1 there is no cell to the left to join, so the left word only enables that side.
  ASSERT_EQ(Place(0, 0, 1, 1, {Var(MOX_I, 1)}, {true, true, false, true}), 1);
  ASSERT_EQ(Place(0, 0, 2, 3, {Out(MOX_Q, 1, PROXY_OP_BOOL, 1)}, {true}), 1);
  auto* contact = At<ELadderContactNO>(0, 1);
  ASSERT_NE(contact, nullptr);
  EXPECT_TRUE(contact->IsLeftEnabled());
  EXPECT_FALSE(contact->IsLeftConnected());
  EXPECT_TRUE(contact->IsRightConnected() && contact->IsBottomConnected());
  EXPECT_FALSE(contact->IsTopEnabled());
  auto* coil = At<ELadderCoilNO>(0, 2);
  ASSERT_NE(coil, nullptr);
  // The same left word in column 2 gives both states, because here a neighbouring column exists to
  // connect to.
  EXPECT_TRUE(coil->IsLeftEnabled() && coil->IsLeftConnected());
  EXPECT_FALSE(coil->IsRightEnabled());
}

// These instructions are accepted in column 1 only. In column 2 each must return 0 before the cell
// is touched, which the unchanged pointer to the earlier contact shows.
TEST_F(MatrixTest, RailElementsAwayFromRailFailAndLeaveCell) {
  ASSERT_EQ(Contact(0, 0, 2), 1);
  ELadderElement* before = matrix_->GetAt(0, 2);
  for (MoxInstrId id : {24, 25, 28, 332, 344}) {
    EXPECT_EQ(Place(0, 0, 2, id, {Const(1)}), 0) << id;
    EXPECT_EQ(matrix_->GetAt(0, 2), before) << id;
  }
}

// Three placements share one cell, and each takes the place of the element before it. The checks
// go through At again after each step, since a pointer kept from an earlier placement would refer
// to a replaced element.
TEST_F(MatrixTest, ReplacingElementsFreesTheOldOnes) {
  ASSERT_EQ(Contact(0, 0, 1), 1);
  ASSERT_EQ(Place(0, 0, 1, 545), 1);  // the empty-rung comment takes the cell
  EXPECT_NE(At<ELadderEmptyRungComment>(0, 1), nullptr);
  ASSERT_EQ(Contact(0, 0, 1, 3), 1);
  EXPECT_NE(At<ELadderContactNO>(0, 1), nullptr);
}

// The row count follows the cells asked for, not the elements made. Row 0 gives 2 rows, row 6
// gives 6 + 1 = 7, and instruction 352 then adds one to make 8, although it names row 1.
TEST_F(MatrixTest, RowsForCells) {
  EXPECT_EQ(Contact(0, 0, 1), 1);
  EXPECT_EQ(matrix_->GetRows(), 2);                  // used at row 0: at least two rows
  // Success does not imply an element: instruction 7 returns 1, leaves its cell empty and still
  // makes the matrix grow to reach row 6.
  EXPECT_EQ(Place(0, 6, 3, 7, {Var(MOX_I, 1)}), 1);  // no element for it
  EXPECT_EQ(matrix_->GetAt(6, 3), nullptr);
  EXPECT_EQ(matrix_->GetRows(), 7);
  EXPECT_EQ(matrix_->GetPhysicalRows(), 7);
  EXPECT_EQ(Place(0, 1, 1, 352), 1);  // one more row, whatever the row
  EXPECT_EQ(matrix_->GetRows(), 8);
}

TEST_F(MatrixTest, BadInstructionIsRefused) {
  EXPECT_EQ(Place(0, 0, 1, 0), 0);
  // This must be fatal, because the next line indexes the first message. The blank at the start of
  // the expected text is part of the comparison.
  ASSERT_FALSE(messages_.messages().empty());
  EXPECT_EQ(messages_.messages()[0].text, " We got a BAD instruction");
}

TEST_F(MatrixTest, ShuntDropsItsOperands) {
  ASSERT_EQ(Place(0, 0, 1, 351, {Var(MOX_I, 1)}, {true, true}), 1);
  // The placement writes to the caller's proxy: one operand went in and the count comes back as 0.
  // Code that reads the proxy after placing must allow for this.
  EXPECT_EQ(proxy_->operandCount, 0);
  EXPECT_NE(At<ELadderShunt>(0, 1), nullptr);
}

TEST_F(MatrixTest, VariablesOfContactsAndCoils) {
  ASSERT_EQ(Contact(0, 0, 1, 7), 1);
  ASSERT_EQ(Contact(0, 1, 1, 7), 1);
  _OperandProxy indirect = Var(MOX_R, 4, PROXY_OP_WORD, 2);
  // The flag, not the area, turns the coil's declaration index into an indirect reference, so the
  // index has to be tested with the Sorn helpers before it is used to look up a variable.
  indirect.indirect = 1;
  ASSERT_EQ(Place(0, 0, 2, 3, {indirect}), 1);
  ASSERT_EQ(Place(0, 1, 2, 3, {Var(MOX_PARAM, 3)}), 1);
  auto* a = At<ELadderContactNO>(0, 1);
  auto* b = At<ELadderContactNO>(1, 1);
  EXPECT_EQ(a->GetDeclIndex(), b->GetDeclIndex());  // one variable for one address
  ASSERT_NE(VariableOf(a), nullptr);
  EXPECT_EQ(VariableOf(a)->m_name, "%I00007");
  EXPECT_EQ(VariableOf(a)->m_scope, "PROG1");
  EXPECT_TRUE(SornVarIndexIsIndirectReference(At<ELadderCoilNO>(0, 2)->GetDeclIndex()));
  HVARINDEX psb = At<ELadderCoilNO>(1, 2)->GetDeclIndex();
  EXPECT_TRUE(SornVarIndexIsPSBRef(psb));
  // For a MOX_PARAM operand the index carries the reference number itself, here 3.
  EXPECT_EQ(SornVarIndexGetIndex(psb), 3);
  // Four elements have been placed, yet the list holds two entries, so an element does not always
  // add one. The two contacts on %I 7 share theirs.
  EXPECT_EQ(indexes_.GetCount(), 2);
  EXPECT_EQ(Place(0, 2, 1, 1), 0);  // a contact without operand 0
}

TEST_F(MatrixTest, LabelTextsFromBlockProjectOrDefault) {
  // Texts are looked up in the block first, then in the project, and last made from a default
  // prefix and the number. Only number 4 has a project name here, so 5 falls through to LABEL5 and
  // 4 gives START. Each rung of this test fills one row, so rung n is matrix row n.
  project_.ControlTextIndexer().GetLabelNames()->SetAtGrow(4, "START");
  ASSERT_EQ(Place(0, 0, 1, 25, {Const(5)}), 1);
  EXPECT_EQ(At<ELadderLabel>(0, 1)->GetText(), "LABEL5");
  // The text found is also stored in the block's own table, whether it came from the project or
  // from the default, so later lookups of that number find it there.
  EXPECT_EQ(block_->ControlText()->GetLabels()->GetAt(5), "LABEL5");
  ASSERT_EQ(Place(1, 0, 1, 25, {Const(4)}), 1);
  EXPECT_EQ(At<ELadderLabel>(1, 1)->GetText(), "START");
  EXPECT_EQ(block_->ControlText()->GetLabels()->GetAt(4), "START");
  block_->ControlText()->GetLabels()->SetAt(5, "MINE");
  // Jumps and labels read the same table, so the jump to 5 picks up the text just changed in the
  // block rather than the default.
  ASSERT_EQ(Place(2, 0, 2, 26, {Const(5)}), 1);
  EXPECT_EQ(At<ELadderJump>(2, 2)->GetText(), "MINE");
  ASSERT_EQ(Place(3, 0, 2, 27, {Const(3)}), 1);
  EXPECT_EQ(At<ELadderMCR>(3, 2)->GetText(), "MCR3");
  // A label number has to be a constant that is not negative; -1 and a register are both refused.
  EXPECT_EQ(Place(4, 0, 1, 25, {Const(-1)}), 0);
  EXPECT_EQ(Place(4, 0, 1, 25, {Var(MOX_R, 1)}), 0);
}

TEST_F(MatrixTest, CommentTextFromBlockMap) {
  // The map counts rungs from 1, so this entry serves rung argument 0. The stored text is a quoted
  // literal: its outer quotes are dropped and $r$n becomes a carriage return and line feed.
  sorn::SetBlockMapObject("PROG1", 1, "\"first$r$nsecond\"");
  ASSERT_EQ(Place(0, 0, 1, 24, {Const(3)}), 1);
  auto* comment = At<ELadderComment>(0, 1);
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->GetText(), "first\r\nsecond");
  // The operand is kept as the comment's index but does not choose the map entry, which goes by
  // rung. It does supply the number of the default text, as in COMMENT4 below.
  EXPECT_EQ(comment->GetIndex(), 3);
  ASSERT_EQ(Place(1, 0, 1, 24, {Const(4)}), 1);  // rung 2 has no map entry
  EXPECT_EQ(At<ELadderComment>(1, 1)->GetText(), "COMMENT4");
}

TEST_F(MatrixTest, CallTextsAndControlEntries) {
  block_->ControlText()->GetSubs()->SetAtGrow(1, "SUBA");
  ASSERT_EQ(Place(0, 0, 1, 29, {Const(1)}, {true, true}), 1);
  EXPECT_EQ(At<ELadderCall>(0, 1)->GetText(), "SUBA");
  ASSERT_EQ(Place(0, 1, 1, 29, {Const(7)}), 1);
  // A call to a subroutine without a name is still placed, with an empty text, and its number 7 is
  // still recorded among the block's control entries.
  EXPECT_EQ(At<ELadderCall>(1, 1)->GetText(), "");
  EXPECT_EQ(Place(0, 2, 1, 29, {Const(-2)}), 0);  // refused before any entry is made
  EXPECT_EQ(project_.BlockIndexer().GetSubroutineControlEntries(block_), (std::vector<int>{1, 7}));
}

TEST(MatrixHarnessNames, CallNamesNumberedUnderHarness) {
  // The setting has to be in force while the inserter is constructed. It is cleared before
  // Initialize, yet the placement below still gives a numbered name, where the same call without
  // the setting gives an empty text.
  sorn::SetDebugIntOverride("DecompTestHarness", 1);
  data::Project project(::testing::TempDir().c_str());
  EBlockDoc* block = project.AddBlock("H", BLOCK_LD, false);
  CList<int, int> indexes;
  EBin_DecompileMatrixInserter inserter(&project.VarDec(), &indexes,
                                        SornGetInstructionSetByName("veskinstr"), &project.Folder(),
                                        &project.BlockIndexer());
  sorn::ClearDebugIntOverrides();
  ASSERT_EQ(inserter.Initialize(block, &project.ControlTextIndexer()), 1);
  _InstructionProxy* proxy = nullptr;
  ASSERT_EQ(inserter.GetInstructionProxyForFilling(proxy), 1);
  // The fixture's Fill is not available here, so its order is followed by hand: first the id, then
  // the operand, then the count.
  ASSERT_EQ(inserter.GetHelper()->SetThisInstructionProxyForThisId(29, proxy), 1);
  *proxy->operands[0] = Const(7);
  proxy->operandCount = 1;
  ASSERT_EQ(inserter.SetElementFromInstructionProxy(0, 0, 1, proxy, nullptr), 1);
  auto* call = dynamic_cast<ELadderCall*>(inserter.GetMatrix()->GetAt(0, 1));
  ASSERT_NE(call, nullptr);
  EXPECT_EQ(call->GetText(), "SUBROUTINE7");
}

}  // namespace
}  // namespace matrix_test
