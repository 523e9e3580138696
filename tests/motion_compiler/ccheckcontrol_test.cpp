// motion_compiler tests: control checks (CCheckControl) through whole
// programs: which error each block reports, and the precedence of the rules.
#include <gtest/gtest.h>

#include <string>

#include "ccheckcontrol.h"
#include "motion_fixtures.h"

namespace {

using motion_compiler::CCompiler;
using motion_test::Errors;

Errors Check(const std::string& text) {
  CCompiler c;
  c.mObjControlDefaults(motion_test::MakeDefaults());
  c.Text(text);
  const long n = c.Pruefen();
  Errors e = motion_test::ErrorsOf(c);
  EXPECT_EQ(n, static_cast<long>(e.size()));
  return e;
}

TEST(ControlChecks, ReportTheFirstFailingRuleOfEachBlock) {
  const struct {
    const char* text;
    Errors errors;
  } cases[] = {
      // Limits come first, then the block number.
      {"N10 G04 M1=100", {{1, 19}}},
      {"X1", {{1, 16}}},
      {"G04 X1 D1", {{1, 16}}},
      {"N10\nN10\nN10", {{2, 12}, {3, 12}}},
      {"N0\nX1", {{2, 12}}},  // a block without N whose zero number is used
      {"N1 X100000", {{1, 5}}},
      {"N1 X-100000", {{1, 5}}},
      {"N1 X1 FX-1", {{1, 6}}},
      {"N1 F1000000", {{1, 6}}},
      {"N1 X100000 FY1000000", {{1, 5}}},  // positions before speeds
      {"N1 P10000", {{1, 9}}},
      {"N1 L100 P1", {{1, 8}}},
      {"N1 D100", {{1, 10}}},
      {"N1 G04 X100", {{1, 7}}},
      // DIN groups.
      {"N1 G01 G02 X1 Y1", {{1, 14}}},
      {"N1 G01 G01", {{1, 14}}},
      {"N1 G01 G90 G17 G70 G71 X1", {}},
      // Dwell blocks.
      {"N10 G04", {{1, 18}}},
      {"N10 G04 Y1", {{1, 18}}},
      {"N10 G04 X2 D1 F100", {{1, 43}}},
      {"N10 G04 X2 D1", {{1, 39}}},
      {"N10 G04 X2 L5", {{1, 40}}},
      {"N10 G04 X2 P5", {{1, 41}}},
      {"N10 G04 X2 Y1", {{1, 42}}},
      {"N10 G04 X2 FY1", {{1, 43}}},
      {"N10 G04 X2", {}},
      // Later dwell rules overwrite earlier ones.
      {"N10 G04 X2 D1 L5", {{1, 40}}},
      {"N10 G04 X2 L5 P2", {{1, 41}}},
      {"N10 G04 X2 P5 Y1", {{1, 42}}},
      {"N10 G04 X2 Y1 FY1", {{1, 43}}},
      // Subprogram calls.
      {"N10 L5", {{1, 33}}},
      {"N10 L5 P2", {}},
      {"N10 L5 P2 X10", {{1, 37}}},
      {"N10 L5 P2 G01 X10", {{1, 36}}},
      {"N10 L5 P2 FX1", {{1, 38}}},
      {"N10 L5 P2 F1", {{1, 38}}},
      {"N10 L5 P2 M2=1", {{1, 35}}},
      {"N10 L5 P2 D1", {{1, 34}}},
      {"N10 L5 D1", {{1, 33}}},
      // Later subprogram-call rules overwrite earlier ones.
      {"N10 L5 P2 D1 M1=1", {{1, 35}}},
      {"N10 L5 P2 M1=1 F1", {{1, 38}}},
      {"N10 L5 P2 F1 X1", {{1, 37}}},
      {"N10 L5 P2 X1 FY1", {{1, 38}}},  // Y's feed is a drive statement after X's
      {"N10 L5 P2 G01 FX1", {{1, 36}}},
      {"N10 L5 D1 X1", {{1, 33}}},
      // The program rule.
      {"N1\n/ N2", {{2, 32}}},
      {"N1\n/ N2\n;end", {{2, 32}}},
      {"/ N1\nN2", {}},
      {"", {}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(Check(t.text), t.errors);
  }
}

// Narrow limits so that one block can break several at once: the first row
// of the limits table that fails is reported, and limits come before every
// block rule.
TEST(ControlChecks, LimitsInTheirOrderBeforeTheBlockRules) {
  auto defaults = motion_test::MakeDefaults();
  defaults->NumberLimits = motion_test::Limits(0, 10, 0);
  defaults->MLimits = motion_test::Limits(0, 5, 0);
  defaults->DLimits = motion_test::Limits(0, 5, 0);
  defaults->SpeedLimits = motion_test::Limits(0, 1000, 2);
  defaults->LoopCountLimits = motion_test::Limits(1, 5, 0);
  defaults->SubProgLimits = motion_test::Limits(1, 5, 0);
  defaults->DwellLimits = motion_test::Limits(0, 1000, 3);
  defaults->PositionLimits = motion_test::Limits(-1000, 1000, 3);
  auto g72 = std::make_shared<axlion::CGFunction>();
  g72->FuncName = "72";
  g72->GeGroup = 4;
  g72->FuncNo = 72;
  g72->DinGroup = 0;  // like G71: DIN group 0 counts as any other
  defaults->GFunctions->Add(g72);
  const struct {
    const char* text;
    long error;
  } cases[] = {
      {"N20 M1=9 M2=9 M3=9 D9 F20 P9 L9 X5", 2},
      {"N1 M1=9 M2=9 M3=9 D9 F20 P9 L9 X5", 19},
      {"N1 M2=9 M3=9 D9 F20 P9 L9 X5", 20},
      {"N1 M3=9 D9 F20 P9 L9 X5", 21},
      {"N1 D9 F20 P9 L9 X5", 10},
      {"N1 F20 P9 L9 X5", 6},
      {"N1 P9 L9 X5 FX20", 9},
      {"N1 L9 X5", 8},
      {"N1 G04 X5 Y5", 7},
      {"N1 X.5 FY20 Y5", 5},  // every position before the first speed
      {"N1 X.5 FY20", 6},
      {"N20 G04", 2},         // before the missing dwell time
      {"N1 G71 G72", 14},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    CCompiler c;
    c.mObjControlDefaults(defaults);
    c.Text(t.text);
    EXPECT_EQ(c.Pruefen(), 1);
    EXPECT_EQ(motion_test::ErrorsOf(c), (Errors{{1, t.error}}));
  }
}

TEST(ControlChecks, DinGroupOutsideTheTableIsARunTimeError) {
  auto defaults = motion_test::MakeDefaults();
  defaults->GFunctions->Item(2)->DinGroup = 21;  // G01
  auto stm = std::make_shared<axlion::CControlStatement>();
  stm->DriveStms = std::make_shared<axlion::CControlDriveStms>();
  stm->DriveStms->Add(1, 0, 0, 0, 1, 0, 0, 0)->G1Valid = true;
  motion_compiler::CCheckControl c;
  c.mObjControlStatement = stm;
  c.mColFunctions = defaults->GFunctions;
  EXPECT_THROW(c.CheckDinGroups(), automation::RuntimeError);
  defaults->GFunctions->Item(2)->DinGroup = 20;
  EXPECT_EQ(c.CheckDinGroups(), 0);
}

}  // namespace
