// The ladder matrix and elements of the document model as the inserter and
// walker rely on them: cells inside and outside, rung marks, boxes and
// their bodies, sides as separate facts.
#include "matrix/matrix_fixture.h"

namespace matrix_test {
namespace {

TEST(LadderMatrix, CellsOutsideAreEmptyAndRefused) {
  GMatrix m;
  ASSERT_EQ(m.SetSize(2, 21, CSize(25, 5)), 1);
  auto* c = new ELadderContactNO();
  EXPECT_EQ(m.SetAt(1, 20, c), 1);
  EXPECT_EQ(m.GetAt(1, 20), c);
  // A row's cells in place: null for rows outside.
  ASSERT_NE(m.Row(1), nullptr);
  EXPECT_EQ(m.Row(1)[20].get(), c);
  EXPECT_EQ(m.Row(0)[20].get(), nullptr);
  for (int r : {-1, 2, 1 << 20}) EXPECT_EQ(m.Row(r), nullptr) << r;
  for (auto [r, col] : {std::pair{-1, 0}, {2, 0}, {0, 21}, {0, -1}, {1 << 20, 1}}) {
    EXPECT_EQ(m.GetAt(r, col), nullptr);
    ELadderShunt s;
    EXPECT_EQ(m.SetAt(r, col, &s), 0);
  }
  EXPECT_EQ(m.SetSize(GMatrix::kMaxRows + 1, 21, CSize()), 0);
  EXPECT_EQ(m.InsertRow(3, 1), 0);  // past the end
  EXPECT_EQ(m.InsertRow(0, GMatrix::kMaxRows), 0);
}

TEST(LadderMatrix, RungMarksFollowTheirRows) {
  GMatrix m;
  m.SetSize(1, 21, CSize());
  m.SetRungStart(0);
  m.SetRungStart(4);  // ahead of the rows
  EXPECT_FALSE(RowBeginsRung(&m, 4));
  m.InsertRow(1, 4);  // appended: the mark is taken
  EXPECT_TRUE(RowBeginsRung(&m, 4));
  m.InsertRow(0, 1);  // inserted in front: the marks move down
  EXPECT_TRUE(RowBeginsRung(&m, 1));
  EXPECT_TRUE(RowBeginsRung(&m, 5));
  EXPECT_FALSE(RowBeginsRung(&m, 0));
  EXPECT_FALSE(RowBeginsRung(nullptr, 0));
}

TEST(LadderMatrix, InsertedRowsAreEmptyAndTheCellsBelowMoveDown) {
  GMatrix m;
  m.SetSize(2, 3, CSize());
  auto* top = new ELadderShunt;
  auto* below = new ELadderShunt;
  ASSERT_EQ(m.SetAt(0, 2, top), 1);
  ASSERT_EQ(m.SetAt(1, 0, below), 1);
  ASSERT_EQ(m.InsertRow(1, 2), 1);  // between the two rows
  EXPECT_EQ(m.GetRows(), 4);
  EXPECT_EQ(m.GetAt(0, 2), top);
  EXPECT_EQ(m.GetAt(3, 0), below);
  for (int r = 1; r <= 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(m.GetAt(r, c), nullptr) << r << "," << c;
  ASSERT_EQ(m.InsertRow(4, 1), 1);  // appended
  EXPECT_EQ(m.GetAt(3, 0), below);
  EXPECT_EQ(m.GetAt(4, 0), nullptr);
}

TEST(LadderMatrix, SidesAreEnabledAndConnectedApart) {
  ELadderCoilNO coil;
  coil.EnableLeftConn(1);
  EXPECT_TRUE(coil.IsLeftEnabled());
  EXPECT_FALSE(coil.IsLeftConnected());
  coil.ConnectBottom(1);
  EXPECT_TRUE(coil.IsBottomConnected());
  EXPECT_FALSE(coil.IsBottomEnabled());
  EXPECT_TRUE(coil.IsKindOf(RUNTIME_CLASS(ELadderElementDeclared)));
  EXPECT_TRUE(coil.IsKindOf(RUNTIME_CLASS(ELadderCoil)));
  EXPECT_FALSE(coil.IsKindOf(RUNTIME_CLASS(ELadderContact)));
  EXPECT_EQ(coil.GetDeclIndex(), kVarIndexNone);
  coil.Touch(1);
  coil.Processed(1);
  EXPECT_TRUE(coil.IsTouched() && coil.IsProcessed());
  ELadderDataInput input;
  EXPECT_TRUE(input.IsKindOf(RUNTIME_CLASS(ELadderElementDeclared)));
  ELadderParamFunctionSegment seg(nullptr, 1);
  EXPECT_TRUE(seg.IsKindOf(RUNTIME_CLASS(ELadderFunctionSegment)));
  EXPECT_EQ(seg.GetInputOperandDetails(), nullptr);
}

TEST(LadderMatrix, BoxBodyAndOperandSides) {
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  ASSERT_NE(set, nullptr);
  HInstructionDefinition* divmod = nullptr;  // in 13,13 out 13,13, outputs one row lower
  ASSERT_TRUE(set->QueryByID(204, divmod));
  GMatrix m;
  m.SetSize(6, 21, CSize());
  auto* head = new ELadderFunctionHead();
  head->Create(divmod);
  EXPECT_EQ(head->GetHeight(), 3);
  ASSERT_EQ(head->Drop(&m, CPoint(2, 1)), 1);
  auto* first = dynamic_cast<ELadderFunctionSegment*>(m.GetAt(2, 2));
  auto* third = dynamic_cast<ELadderFunctionSegment*>(m.GetAt(4, 2));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(third, nullptr);
  EXPECT_NE(first->GetInputOperandDetails(), nullptr);
  EXPECT_EQ(first->GetOutputOperandDetails(), nullptr);
  EXPECT_EQ(third->GetInputOperandDetails(), nullptr);
  EXPECT_NE(third->GetOutputOperandDetails(), nullptr);
  EXPECT_EQ(third->GetInstructionIndex(), 204);
  auto* low = new ELadderFunctionHead();
  low->Create(divmod);
  EXPECT_EQ(low->Drop(&m, CPoint(2, 4)), 0);  // its body would leave the matrix
  delete low;
  // A cell that replaces the head takes the body away with it.
  EXPECT_EQ(m.ReplaceAt(1, 2, new ELadderShunt()), 1);
  for (int r = 2; r <= 4; ++r) EXPECT_EQ(m.GetAt(r, 2), nullptr) << r;
}

}  // namespace
}  // namespace matrix_test
