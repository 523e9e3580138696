// Matrix walker: connection words of wire cells, the rung trace from the
// left rail, connection counts, taken paths, branch typing and branch ends,
// and traces over hostile shapes (loops of wires, wires off the edge).
#include "matrix/walker_fixture.h"

#include "matrix/ebin_compilematrixwalker_inline.h"
#include "matrix/ebin_compilematrixwalker_kinds.h"

namespace walker_test {
namespace {

using logic_compiler::kDirDown;
using logic_compiler::kDirLeft;
using logic_compiler::kDirRight;
using logic_compiler::kDirUp;

TEST_F(WalkerTest, WireConnectionWords) {
  ASSERT_EQ(Build("* -   -/LB -/Lr\n"
                  "| -/R -/T\n"),
            1);
  struct Case {
    int row, column;
    Words words;
  };
  // Column 1, joined right and enabled left: the rail feeds it. Joined
  // left and down only. Enabled sides count as well. Joined up only.
  // Column 1 without the rail: nothing on the left.
  for (const Case& c : {Case{0, 1, {1, 1, 0, 0}}, Case{0, 2, {1, 0, 0, 1}}, Case{0, 3, {1, 1, 0, 0}},
                        Case{1, 2, {0, 0, 1, 0}}, Case{1, 1, {0, 1, 0, 0}}}) {
    const _InstructionProxy* p = Cell(0, c.row, c.column);
    EXPECT_EQ(p->id, 351);
    EXPECT_EQ(p->operandCount, 0);
    EXPECT_EQ(WordsOf(p), c.words) << c.row << "/" << c.column;
  }
}

TEST_F(WalkerTest, TraceFollowsWiresFromTheRailToTheCoil) {
  ASSERT_EQ(Build("* - - - Q:%Q1\n"), 1);
  int row = -1, column = -1, direction = kDirRight;
  ASSERT_TRUE(walker_->InitTraceForRung(0, row, column));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 1);
  ELadderElement* e = walker_->TraceToNextElement(row, column, direction);
  EXPECT_EQ(e, At<ELadderCoil>(0, 4));
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 4);
  EXPECT_EQ(direction, kDirRight);
  for (int c = 1; c <= 4; ++c) EXPECT_TRUE(matrix_->GetAt(0, c)->IsTouched()) << c;
}

TEST_F(WalkerTest, TraceStopsAtAJunction) {
  ASSERT_EQ(Build("* - -/LRB Q:%Q1\n| . -/T\n"), 1);
  int row = 0, column = 0, direction = kDirRight;
  ASSERT_TRUE(walker_->InitTraceForRung(0, row, column));
  EXPECT_EQ(walker_->TraceToNextElement(row, column, direction), matrix_->GetAt(0, 2));
  EXPECT_EQ(column, 2);
  EXPECT_EQ(direction, kDirRight);
}

TEST_F(WalkerTest, TraceStartsAtTheFirstRowFedByTheRail) {
  // Rows 0 and 1 hold nothing the rail feeds in column 1; row 2 does.
  ASSERT_EQ(Build("* . C:%I9\n| -/R -\n| C:%I1 Q:%Q1\n| LBL:Here\n* C:%I2\n"), 1);
  int row = 0, column = 0, direction = kDirRight;
  ASSERT_TRUE(walker_->InitTraceForRung(0, row, column));
  EXPECT_EQ(walker_->TraceToNextElement(row, column, direction), matrix_->GetAt(2, 1));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(WalkerAccess::LastRailRow(*walker_), 2);
  // The next rail connection: a whole-rung element counts; then none.
  EXPECT_TRUE(walker_->FindLeftRailConnection(row, column));
  EXPECT_EQ(row, 3);
  EXPECT_FALSE(walker_->FindLeftRailConnection(row, column));
  // A bad rung.
  EXPECT_FALSE(walker_->InitTraceForRung(9, row, column));
}

TEST_F(WalkerTest, TraceThroughBoxSegments) {
  ASSERT_EQ(Build("* .   B:ADD\n"
                  "| -   S/TB\n"
                  "| .   S/T\n"),
            1);
  int row = 0, column = 0, direction = kDirRight;
  ASSERT_TRUE(walker_->InitTraceForRung(0, row, column));
  // Moving right into a segment returns it.
  EXPECT_EQ(walker_->TraceToNextElement(row, column, direction), matrix_->GetAt(1, 2));
  EXPECT_EQ(direction, kDirRight);
  // Moving down passes through segments.
  direction = kDirDown;
  EXPECT_EQ(walker_->TraceToNextElement(row, column, direction), matrix_->GetAt(2, 2));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(direction, kDirDown);
}

TEST_F(WalkerTest, TracesEndOnLoopsAndAtTheEdge) {
  // A closed ring of wires, and a wire that leaves the matrix.
  ASSERT_EQ(Build("cols 4\n* C:%I1 -/RB -/LB\n| .     -/TR -/LTR\n"), 1);
  int row = 0, column = 0, direction = kDirRight;
  ASSERT_TRUE(walker_->InitTraceForRung(0, row, column));
  EXPECT_EQ(walker_->TraceToNextElement(row, column, direction), matrix_->GetAt(0, 1));
  row = 0;
  column = 2;
  direction = kDirLeft;  // inside the ring
  matrix_->GetAt(1, 3)->SetFlags(0);
  static_cast<ELadderElementConnectable*>(matrix_->GetAt(1, 3))->ConnectRight(0);
  EXPECT_EQ(walker_->TraceToNextElement(row, column, direction), nullptr);
  static_cast<ELadderElementConnectable*>(matrix_->GetAt(1, 3))->ConnectRight(1);
  static_cast<ELadderElementConnectable*>(matrix_->GetAt(1, 3))->ConnectTop(0);
  row = 1;
  column = 2;
  direction = kDirDown;
  EXPECT_EQ(walker_->TraceToNextElement(row, column, direction), nullptr);  // off the right edge
}

TEST_F(WalkerTest, CountConnectionsAndTakenPaths) {
  ASSERT_EQ(Build("* C:%I1 -/LB  -/LRTB\n"
                  "| .     -/TB\n"
                  "| .     -/T\n"),
            1);
  int sides = 0;
  EXPECT_EQ(walker_->CountConnections(At<ELadderElementConnectable>(0, 3), kDirRight, sides), 3);
  EXPECT_EQ(sides, 7);
  EXPECT_EQ(walker_->CountConnections(At<ELadderElementConnectable>(0, 3), kDirDown, sides), 3);
  EXPECT_EQ(sides, 13);
  // Upward along wires to a cell whose only other side is its left: taken,
  // although nothing is processed.
  EXPECT_TRUE(walker_->HaveWeBeenDownThisPath(kDirUp, 2, 2));
  // Downward to an unprocessed end: not taken; processed: taken.
  EXPECT_FALSE(walker_->HaveWeBeenDownThisPath(kDirDown, 0, 2));
  matrix_->GetAt(2, 2)->Processed(1);
  EXPECT_TRUE(walker_->HaveWeBeenDownThisPath(kDirDown, 0, 2));
  // Nothing there, or outside the matrix.
  EXPECT_FALSE(walker_->HaveWeBeenDownThisPath(kDirDown, 2, 3));
  EXPECT_FALSE(walker_->HaveWeBeenDownThisPath(kDirUp, 0, 1));
}

// The inline members the rung walk uses answer as the walker's own: the
// rung's rows, a cell's open sides, and the trace's step from every cell
// of every rung in every direction (its element and where the cursor ends).
TEST_F(WalkerTest, InlineStepsAnswerAsTheTrace) {
  const char* drawings[] = {
      "* C:%I1 -/LRB -     Q:%Q1\n| -/R   -/LT  -/B\n| .     .     -/T   QS:%Q2\n* LBL:L1\n* C:%I2 JMP:L1\n",
      "* .   B:ADD -     Q:%Q1\n| -   S/TB  O:%R2\n| .   S/T   -/LB\n| -/LRB -/LT -/T\n",
      "cols 4\n* C:%I1 -/RB -/LB\n| .     -/TR -/LTR\n* ENDMCR:M1\n",
      "* -/R -/LRB C:%I3 Q:%Q3\n| -/LR -/LT\n| C:%I4 -/LR\n",
  };
  for (const char* text : drawings) {
    ASSERT_EQ(Build(text), 1) << text;
    int rungs = 0, rows = 0, columns = 0;
    ASSERT_EQ(walker_->GetMatrixSizes(rungs, rows, columns), 1);
    for (int rung = 0; rung < rungs; ++rung) {
      int row = -1, column = -1, last = -1, initRow = -1, initColumn = -1;
      ASSERT_TRUE(walker_->StartRung(rung, row, column, last));
      ASSERT_TRUE(walker_->InitTraceForRung(rung, initRow, initColumn));
      EXPECT_EQ(row, initRow);
      EXPECT_EQ(column, initColumn);
      EXPECT_EQ(last, walker_->GetEndingRowForRung(rung));
      for (int r = row - 1; r <= last + 1; ++r)
        for (int c = -1; c <= columns; ++c)
          for (int d : {0, int{kDirRight}, int{kDirUp}, int{kDirDown}, int{kDirLeft}}) {
            int r1 = r, c1 = c, d1 = d, r2 = r, c2 = c, d2 = d, unused = 0;
            ASSERT_TRUE(walker_->StartRung(rung, unused, unused, unused));
            ELadderElement* inlineStep = walker_->NextElement(r1, c1, d1);
            const int railAfterInline = WalkerAccess::LastRailRow(*walker_);
            ASSERT_TRUE(walker_->StartRung(rung, unused, unused, unused));
            ELadderElement* trace = walker_->TraceToNextElement(r2, c2, d2);
            EXPECT_EQ(inlineStep, trace) << text << r << "/" << c << "/" << d;
            EXPECT_EQ(r1, r2) << text << r << "/" << c << "/" << d;
            EXPECT_EQ(c1, c2) << text << r << "/" << c << "/" << d;
            EXPECT_EQ(d1, d2) << text << r << "/" << c << "/" << d;
            EXPECT_EQ(railAfterInline, WalkerAccess::LastRailRow(*walker_));
          }
    }
    // A cell's open sides: its connected sides but the one the walk came
    // in by, for every side byte and direction.
    ELadderElementConnectable* cell = nullptr;
    for (int c = 1; c < columns && !cell; ++c)
      cell = static_cast<ELadderElementConnectable*>(matrix_->GetAt(0, c));
    ASSERT_NE(cell, nullptr);
    const unsigned kept = cell->SideBits();
    for (unsigned bits = 0; bits < 256; ++bits) {
      cell->SetSideBits(bits);
      for (int d : {0, int{kDirRight}, int{kDirUp}, int{kDirDown}, int{kDirLeft}, 3, 16, -1}) {
        int expected = 0;
        if (cell->IsRightConnected() && d != kDirLeft) expected |= kDirRight;
        if (cell->IsTopConnected() && d != kDirDown) expected |= kDirUp;
        if (cell->IsBottomConnected() && d != kDirUp) expected |= kDirDown;
        if (cell->IsLeftConnected() && d != kDirRight) expected |= kDirLeft;
        int sides = -1;
        EXPECT_EQ(EBin_CompileMatrixWalker::ConnectionsOf(cell, d, sides), __builtin_popcount(expected))
            << bits << "/" << d;
        EXPECT_EQ(sides, expected) << bits << "/" << d;
      }
    }
    cell->SetSideBits(kept);
  }
}

TEST_F(WalkerTest, BranchTypes) {
  // Row 0: only a right exit; row 1: no exit. Rows 2 and 3: a parallel
  // contact joined in column 2. Rows 4 and 5: the lower path ends in a
  // contact that joins on its left. Rows 6 to 8: three contacts in
  // parallel.
  ASSERT_EQ(Build("* C:%I1 -      Q:%Q1\n"
                  "| C:%I2 -/L\n"
                  "| C:%I3 -/LRB  Q:%Q2\n"
                  "| C:%I4 -/LT\n"
                  "| C:%I5 -/LRB  Q:%Q3\n"
                  "| .     C:%I6/LT\n"
                  "| C:%I7 -/LRB  Q:%Q4\n"
                  "| C:%I8 -/LTB\n"
                  "| C:%I9 -/LT\n"),
            1);
  struct Case {
    int row;
    std::vector<WalkerPoint> pending;
    int type, direction, sides, closeRow, closeColumn;
    std::size_t pendingAfter;
  };
  const Case cases[] = {
      {0, {}, logic_compiler::kBranchNone, kDirRight, 0, -1, -1, 0},
      {1, {}, logic_compiler::kBranchDangling, kDirRight, 0, -1, -1, 0},
      {2, {}, logic_compiler::kBranchBranch, kDirRight, kDirDown, -1, -1, 0},
      {4, {}, logic_compiler::kBranchBranch, kDirRight, kDirDown, -1, -1, 0},
      {4, {WalkerPoint{5, 7}}, logic_compiler::kBranchShort, kDirRight, kDirDown, 7, 2, 0},
      {6, {}, logic_compiler::kBranchBranch, kDirRight, kDirDown, -1, -1, 0},  // three in parallel
  };
  for (const Case& c : cases) {
    int direction = kDirRight, closeRow = -1, closeColumn = -1, sides = 0;
    std::vector<WalkerPoint> pending = c.pending;
    EXPECT_EQ(walker_->GetBranchType(c.row, 2, direction, closeRow, closeColumn, sides, pending), c.type) << c.row;
    EXPECT_EQ(direction, c.direction) << c.row;
    EXPECT_EQ(sides, c.sides) << c.row;
    EXPECT_EQ(closeRow, c.closeRow) << c.row;
    EXPECT_EQ(closeColumn, c.closeColumn) << c.row;
    EXPECT_EQ(pending.size(), c.pendingAfter) << c.row;
  }
  EXPECT_TRUE(matrix_->GetAt(3, 2)->IsTouched());
  // An empty cell: dangling.
  int direction = kDirRight, closeRow = -1, closeColumn = -1, sides = 0;
  std::vector<WalkerPoint> pending;
  EXPECT_EQ(walker_->GetBranchType(1, 3, direction, closeRow, closeColumn, sides, pending),
            logic_compiler::kBranchDangling);
}

// A vertical wire that joins two rows and forks them again: the lower
// cell's left side (a wire joined on its left) is a way in, so the two
// rows are bridged and the bridge closes on the lower cell.
TEST_F(WalkerTest, AWireJoinedOnItsLeftClosesABridge) {
  ASSERT_EQ(Build("* C:%I1 -/LRB C:%I3 -/LRB Q:%Q1\n"
                  "| C:%I2 -/LTR C:%I4 -/LT\n"),
            1);
  int direction = kDirRight, closeRow = -1, closeColumn = -1, sides = 0;
  std::vector<WalkerPoint> pending;
  EXPECT_EQ(walker_->GetBranchType(0, 2, direction, closeRow, closeColumn, sides, pending),
            logic_compiler::kBranchShort);
  EXPECT_EQ(direction, kDirRight);
  EXPECT_EQ(closeRow, 1);
  EXPECT_EQ(closeColumn, 2);
  EXPECT_EQ(sides, kDirDown);
  // The plain join at the end of the same rows stays a branch.
  direction = kDirRight;
  closeRow = closeColumn = -1;
  sides = 0;
  EXPECT_EQ(walker_->GetBranchType(0, 4, direction, closeRow, closeColumn, sides, pending),
            logic_compiler::kBranchBranch);
}

TEST_F(WalkerTest, BranchEnds) {
  ASSERT_EQ(Build("* C:%I1 -/LRB Q:%Q1\n"
                  "| C:%I2 -/LTR\n"
                  "* C:%I3 -/RB  Q:%Q2\n"
                  "| .     -/TR\n"
                  "* C:%I4 -     Q:%Q3\n"),
            1);
  // The lower row joins on its left and goes on to the right.
  int row = 0;
  bool also = false, isShort = false;
  EXPECT_TRUE(walker_->IsBranchEndAlsoBranchOrShort(row, 2, &also, &isShort));
  EXPECT_EQ(row, 1);
  EXPECT_TRUE(also);
  EXPECT_FALSE(isShort);
  // Nothing joins on the left below, but a right side does: a short.
  row = 2;
  also = isShort = false;
  EXPECT_FALSE(walker_->IsBranchEndAlsoBranchOrShort(row, 2, &also, &isShort));
  EXPECT_TRUE(isShort);
  EXPECT_FALSE(also);
  // Not joined below; an empty cell.
  row = 4;
  EXPECT_FALSE(walker_->IsBranchEndAlsoBranchOrShort(row, 2, nullptr, nullptr));
  row = 4;
  EXPECT_FALSE(walker_->IsBranchEndAlsoBranchOrShort(row, 9, &also, &isShort));
}

// The answers the rung compile reads from an element's kind stand for its
// class's own: for every class of the ladder model, the kind's facts give
// what the virtual members and casts give.
TEST(MatrixKinds, KindFactsAnswerAsTheClasses) {
  namespace mk = logic_compiler::matrix_kinds;
  ELadderFunctionHead head;
  ELadderParamFunctionHead paramHead;
  std::vector<std::unique_ptr<ELadderElement>> elements;
  elements.push_back(std::make_unique<ELadderContactNO>());
  elements.push_back(std::make_unique<ELadderContactNC>());
  elements.push_back(std::make_unique<ELadderContactPtrans>());
  elements.push_back(std::make_unique<ELadderContactNtrans>());
  elements.push_back(std::make_unique<ELadderContactFault>());
  elements.push_back(std::make_unique<ELadderContactNoFault>());
  elements.push_back(std::make_unique<ELadderContactHiAlarm>());
  elements.push_back(std::make_unique<ELadderContactLoAlarm>());
  elements.push_back(std::make_unique<ELadderContactContinue>());
  elements.push_back(std::make_unique<ELadderContactIECTrans>());
  elements.push_back(std::make_unique<ELadderContactIECNtrans>());
  elements.push_back(std::make_unique<ELadderCoilNO>());
  elements.push_back(std::make_unique<ELadderCoilNC>());
  elements.push_back(std::make_unique<ELadderCoilSet>());
  elements.push_back(std::make_unique<ELadderCoilReset>());
  elements.push_back(std::make_unique<ELadderCoilPtrans>());
  elements.push_back(std::make_unique<ELadderCoilNtrans>());
  elements.push_back(std::make_unique<ELadderCoilContinue>());
  elements.push_back(std::make_unique<ELadderCoilIECTrans>());
  elements.push_back(std::make_unique<ELadderCoilIECNtrans>());
  elements.push_back(std::make_unique<ELadderShunt>());
  elements.push_back(std::make_unique<ELadderDataInput>());
  elements.push_back(std::make_unique<ELadderDataOutput>());
  elements.push_back(std::make_unique<ELadderIndex>());
  elements.push_back(std::make_unique<ELadderCompositeHead>());
  elements.push_back(std::make_unique<ELadderCall>());
  elements.push_back(std::make_unique<ELadderJump>());
  elements.push_back(std::make_unique<ELadderMCR>());
  elements.push_back(std::make_unique<ELadderENDMCR>());
  elements.push_back(std::make_unique<ELadderLabel>());
  elements.push_back(std::make_unique<ELadderComment>());
  elements.push_back(std::make_unique<ELadderEmptyRungComment>());
  elements.push_back(std::make_unique<ELadderENDFOR>());
  elements.push_back(std::make_unique<ELadderEXITFOR>());
  elements.push_back(std::make_unique<ELadderIECFunctionBlockHead>());
  elements.push_back(std::make_unique<ELadderDataInitFunctionHead>());
  elements.push_back(std::make_unique<ELadderFunctionSegment>(&head, 1));
  elements.push_back(std::make_unique<ELadderParamFunctionSegment>(&paramHead, 1));
  std::vector<ELadderElement*> all{&head, &paramHead};
  for (const auto& e : elements) all.push_back(e.get());
  for (ELadderElement* e : all) {
    const int kind = e->GetKind();
    SCOPED_TRACE(kind);
    EXPECT_EQ(mk::IsWholeRungElement(e), e->IsWREElement());
    EXPECT_EQ(mk::InstructionIdOf(e), e->GetInstructionIndex());
    EXPECT_EQ(mk::AsDeclared(e), DYNAMIC_DOWNCAST(ELadderElementDeclared, e));
    EXPECT_EQ(mk::AsParamSegment(e), DYNAMIC_DOWNCAST(ELadderParamFunctionSegment, e));
    if (mk::IsDeclaredKind(kind)) { EXPECT_NE(DYNAMIC_DOWNCAST(ELadderElementDeclared, e), nullptr); }
    if (mk::IsConnectableKind(kind)) {
      EXPECT_NE(DYNAMIC_DOWNCAST(ELadderElementConnectable, e), nullptr);
    }
    EXPECT_TRUE(mk::IsLadderClassKind(kind));
  }
}

}  // namespace
}  // namespace walker_test
