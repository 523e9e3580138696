// motion_compiler tests: statement builder (CCompileControl): drive
// statement layouts, dwell time, linking and the drive-statement limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccompilecontrol.h"
#include "cparseelement.h"
#include "motion_fixtures.h"

namespace {

using motion_compiler::CCompileControl;
using motion_compiler::CParseElement;

// One drive statement as (axis or 0 when its flag is off, position or
// "-", speed or "-", G1 or 0, NextStm or 0).
struct Drive {
  int axis;
  // Kept as text so that a valid zero ("0") differs from a value whose flag is off ("-").
  std::string position, speed;
  int g1;
  int next;
  bool operator==(const Drive&) const = default;
};
// Found by gtest through Drive's own namespace, so a failed comparison prints readable tuples; it
// has to stay in the same namespace as Drive.
std::ostream& operator<<(std::ostream& os, const Drive& d) {
  return os << "{" << d.axis << "," << d.position << "," << d.speed << ",G" << d.g1 << ",next "
            << d.next << "}";
}

// Shares ownership of the statement, which therefore stays readable after Build's local program is
// gone; drives is a flattened copy taken once, so later changes to stm do not show in it.
struct Built {
  int16_t result = 0;
  std::shared_ptr<axlion::CControlStatement> stm;
  std::vector<Drive> drives;
};

// Feeds ready-split words through the real parser and hands its result straight to the builder. No
// control checks run in between, so blocks such as "N10 G01 G02 X1 Y2" reach the builder although
// the checks would report them.
Built Build(const std::vector<std::string>& words) {
  CParseElement p;
  auto line = std::make_shared<motion_compiler::COneLine>();
  for (const auto& w : words) line->ColObjects->Add(w);
  auto defaults = motion_test::MakeDefaults();
  p.VsStringObject = line;
  p.mObjGrenzDefaults = defaults;
  p.mColGFunctions = defaults->GFunctions;
  EXPECT_TRUE(p.ParsenVsElemente().Ok());
  Built b;
  axlion::CControlProgram program;
  // Starts with zeros and an empty drive collection: what the tests read afterwards was put there
  // by the builder, which works on this statement in place.
  b.stm = program.Add(0, 0, 0, std::make_shared<axlion::CControlDriveStms>(), 0, 0, 0, 0, 0, 0, 0);
  CCompileControl c;
  c.mObjControl = b.stm;
  // Local copies, so whatever the call does with these two arguments, the parser's fields stay as
  // parsed.
  std::string fAxes = p.fAxes, speed = p.Speed;
  b.result = c.CompileControlProgram(p.Number, p.StepOver, p.Axes, fAxes, p.G1, p.G2, p.G3, p.G4,
                                     p.PathSpeed, p.Position, speed, p.D, p.M1, p.M2, p.M3,
                                     p.LoopCount, p.SubProg);
  // A value whose flag is off is masked here, so a test that cares about the leftover value must
  // read it from stm.
  for (const auto& d : *b.stm->DriveStms) {
    b.drives.push_back({d->AxisValid ? d->Axis : 0,
                        d->PositionValid ? std::to_string(d->Position) : "-",
                        d->SpeedValid ? std::to_string(d->Speed) : "-", d->G1Valid ? d->G1 : 0,
                        d->NextStmValid ? d->NextStm : 0});
  }
  return b;
}

TEST(StatementBuilder, LaysOutDriveStatements) {
  // Positions carry three decimals and speeds two: X10 gives 10000, FY5 gives 500. A speed joins
  // the drive statement of its axis wherever it stands in the block, and gets one of its own if
  // the axis has no position, as with FZ5. Two G words of one group go to successive drive
  // statements.
  const struct {
    std::vector<std::string> words;
    std::vector<Drive> drives;
  } cases[] = {
      {{"N10", "X10", "Y30", "FY5"}, {{1, "10000", "-", 0, 1}, {2, "30000", "500", 0, 0}}},
      {{"N10", "X10", "FZ5"}, {{1, "10000", "-", 0, 1}, {3, "-", "500", 0, 0}}},
      {{"N10", "FX5", "X10"}, {{1, "10000", "500", 0, 0}}},
      {{"N10", "G01", "G02", "X1", "Y2"}, {{1, "1000", "-", 1, 1}, {2, "2000", "-", 2, 0}}},
      {{"N10", "FY1", "X1", "Y2"}, {{1, "1000", "-", 0, 1}, {2, "2000", "100", 0, 0}}},
      {{"N10", "G01"}, {{0, "-", "-", 1, 0}}},
      {{"N10", "M1=3", "M2=4"}, {}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::PrintToString(t.words));
    const Built b = Build(t.words);
    EXPECT_EQ(b.result, 0);
    EXPECT_EQ(b.drives, t.drives);
    EXPECT_TRUE(b.stm->NumberValid);
    EXPECT_EQ(b.stm->Number, 10);
  }
}

TEST(StatementBuilder, DwellTimeComesFromTheXPosition) {
  Built b = Build({"N10", "G04", "X2.5"});
  EXPECT_EQ(b.drives, (std::vector<Drive>{{1, "-", "-", 4, 0}}));
  EXPECT_TRUE(b.stm->DwellTimeValid);
  EXPECT_EQ(b.stm->DwellTime, 2500);
  // Build shows "-" for any position without its flag, so the stored value is checked directly:
  // the 2500 went to the dwell time and was not left here too.
  EXPECT_EQ(b.stm->DriveStms->Item(1)->Position, 0);

  // With G01 before it, G04 lands in the second drive statement; both name axis 1, yet neither
  // keeps a position, because X1 became the dwell time of 1000.
  b = Build({"N10", "G01", "G04", "X1"});
  EXPECT_EQ(b.drives, (std::vector<Drive>{{1, "-", "-", 1, 1}, {1, "-", "-", 4, 0}}));
  EXPECT_EQ(b.stm->DwellTime, 1000);
}

TEST(StatementBuilder, SetsStatementValuesAndFlags) {
  const Built b = Build({"/", "N7", "F12.5", "D3", "M1=1", "M3=3", "P4", "L5"});
  const auto& s = *b.stm;
  EXPECT_EQ(b.result, 0);
  EXPECT_TRUE(s.StepOverValid);
  EXPECT_EQ(s.StepOver, 1);
  EXPECT_EQ(s.PathSpeed, 1250);
  EXPECT_TRUE(s.PathSpeedValid);
  EXPECT_EQ(s.D, 3);
  EXPECT_TRUE(s.DValid);
  EXPECT_TRUE(s.M1Valid);
  EXPECT_FALSE(s.M2Valid);
  EXPECT_TRUE(s.M3Valid);
  EXPECT_EQ(s.M3, 3);
  EXPECT_EQ(s.LoopCount, 4);
  EXPECT_EQ(s.SubProg, 5);
  EXPECT_FALSE(s.DwellTimeValid);
}

TEST(StatementBuilder, MoreThanTwentyDriveStatementsGive13) {
  std::vector<std::string> words{"N1"};
  // Repeating one axis gives a drive statement per word, so X0 to X19 fill the collection exactly
  // to its limit.
  for (int i = 0; i < 20; ++i) words.push_back("X" + std::to_string(i));
  Built b = Build(words);
  EXPECT_EQ(b.result, 0);
  EXPECT_EQ(b.drives.size(), 20u);
  // NextStm equals the follower's zero-based index: drives[18] links to drives[19], and the last
  // one has no link.
  EXPECT_EQ(b.drives[18].next, 19);
  EXPECT_EQ(b.drives[19].next, 0);

  words.push_back("Y1");
  b = Build(words);
  EXPECT_EQ(b.result, 13);
  EXPECT_EQ(b.drives[18].next, 19);
  EXPECT_FALSE(b.stm->NumberValid);  // no statement value written
}

TEST(StatementBuilder, CommaListHelpers) {
  // Items count from 0 and each ends with a comma, so "X,Y," holds two; index 2 is past the end
  // and yields an empty text.
  EXPECT_EQ(CCompileControl::GetItem(1, "X,Y,"), "Y");
  EXPECT_EQ(CCompileControl::GetItem(2, "X,Y,"), "");
  std::string list = "X,Y,";
  CCompileControl::InsertEmptyItem(1, list);
  EXPECT_EQ(list, "X,,Y,");
}

TEST(StatementBuilder, BadTextsAreRunTimeErrors) {
  CCompileControl c;
  std::string f, s;
  EXPECT_THROW(c.CompileControlProgram("1", "", "", f, "", "", "", "", "", "", s, "", "", "", "",
                                       "", ""),
               automation::RuntimeError);  // no statement
  // With the statement and its collection now in place, a missing statement can no longer cause
  // the throw; the number text "300" is what differs from the call above.
  c.mObjControl = std::make_shared<axlion::CControlStatement>();
  c.mObjControl->DriveStms = std::make_shared<axlion::CControlDriveStms>();
  EXPECT_THROW(c.CompileControlProgram("300", "", "", f, "", "", "", "", "", "", s, "", "", "", "",
                                       "", ""),
               automation::RuntimeError);
}

}  // namespace
