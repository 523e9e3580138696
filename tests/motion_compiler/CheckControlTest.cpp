// motion_compiler tests: control checks (CCheckControl) through whole
// programs: which error each block reports, and the precedence of the rules.
#include <gtest/gtest.h>

#include <string>

#include "CCheckControl.h"
#include "MotionFixtures.h"

namespace {

using motion_compiler::CCompiler;
using motion_test::Errors;

// Compiles the text against the fixture's defaults and hands back the errors found. The count from
// Pruefen must equal the length of that list; a mismatch is only recorded, so the list still
// reaches the caller's comparison.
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
  // Each error pairs the block's place in the text, counted from 1, with the error number. The
  // place is not the N number: three N10 blocks give {2, 12} and {3, 12}, as the first use is
  // accepted. A block that breaks several rules yields one entry, so reordering the rules changes
  // these expectations.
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

// Drives the checker directly with a hand-built statement instead of compiled text. Group 21
// raises and group 20 passes, which pins the upper edge of the table.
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
  // The checker shares the function table with defaults, so this change reaches it without
  // assigning the table again.
  defaults->GFunctions->Item(2)->DinGroup = 20;
  EXPECT_EQ(c.CheckDinGroups(), 0);
}

}  // namespace
