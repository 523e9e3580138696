// motion_compiler tests: word parser (CParseElement): word checks, decimal
// adjustment and rounding, element strings and G grouping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cparseelement.h"
#include "motion_fixtures.h"

namespace {

using motion_compiler::CParseElement;
using motion_compiler::COneLine;

struct Parsed {
  int16_t error = 0;
  long word = 0;  // the word the error was found on
  std::string words;  // the line's words after parsing, joined by blanks
};

Parsed ParseLine(CParseElement& p, const std::vector<std::string>& words, int16_t comma = 0) {
  auto line = std::make_shared<COneLine>();
  for (const auto& w : words) line->ColObjects->Add(w);
  auto defaults = motion_test::MakeDefaults();
  p.VsStringObject = line;
  p.mObjGrenzDefaults = defaults;
  p.mColGFunctions = defaults->GFunctions;
  p.mCommaHandle = comma;
  Parsed out;
  const motion_compiler::ReadResult read = p.ParsenVsElemente();
  out.error = read.number;
  out.word = read.word;
  for (long i = 1; i <= line->ColObjects->Count(); ++i)
    out.words += (i > 1 ? " " : "") + line->ColObjects->Item(i);
  return out;
}

TEST(WordParser, NormalisesAndRejectsWords) {
  const struct {
    std::vector<std::string> words;
    int16_t comma;
    int16_t error;
    std::string normalised;
  } cases[] = {
      {{"X10"}, 0, 0, "X10.000"},
      {{"X-1.5"}, 0, 0, "X-1.500"},
      {{"X.5"}, 0, 0, "X.500"},
      {{"FX5"}, 0, 0, "FX5.00"},
      {{"F12.345"}, 0, 31, "F12.345"},
      {{"F12.345"}, 1, 0, "F12.34"},
      {{"F12.345"}, 2, 0, "F12.34"},
      {{"F12.346"}, 2, 0, "F12.35"},
      {{"X1.23456"}, 0, 30, "X1.23456"},
      {{"G1"}, 0, 0, "G01"},
      {{"G1234"}, 0, 4, "G1234"},
      {{"G55", "X1"}, 0, 4, "G55 X1.000"},  // unknown G: found after all words
      {{"M1=5"}, 0, 0, "M1=5"},
      {{"M4=5"}, 0, 11, "M4=5"},
      {{"M"}, 0, 11, "M"},
      {{"M1", "=", "5"}, 0, 17, "M1 = 5"},
      {{"M1=5", "M1=6"}, 0, 27, "M1=5 M1=6"},
      {{"M2=1", "M2=1"}, 0, 28, "M2=1 M2=1"},
      {{"M3=255"}, 0, 21, "M3=255"},
      {{"N255"}, 0, 2, "N255"},
      {{"N0254"}, 0, 2, "N0254"},
      {{"N254"}, 0, 0, "N254"},
      {{"N5", "N5"}, 0, 22, "N5 N5"},
      {{"N-5"}, 0, 17, "N-5"},
      {{"N5.0"}, 0, 17, "N5.0"},
      {{"X1,5"}, 0, 17, "X1,5"},
      {{"X"}, 0, 17, "X"},
      {{"X1-"}, 0, 17, "X1-"},
      {{"X1..2"}, 0, 17, "X1..2"},
      {{"/", "/", "N1", "/"}, 0, 0, "/ / N1 /"},
      {{"/5"}, 0, 17, "/5"},
      {{"5X"}, 0, 17, "5X"},
      {{"AB10"}, 0, 17, "AB10"},
      {{"N10", ";comment"}, 0, 0, "N10 ;comment"},
      {{"N10;c"}, 0, 17, "N10;c"},
      {{"", "N1", ""}, 0, 0, " N1 "},
      {{"F1", "F2"}, 0, 15, "F1.00 F2"},
      {{"D1", "D2"}, 0, 25, "D1 D2"},
      {{"D255"}, 0, 10, "D255"},
      {{"P1", "P2"}, 0, 24, "P1 P2"},
      {{"P1000000000"}, 0, 9, "P1000000000"},
      {{"L1", "L2"}, 0, 23, "L1 L2"},
      {{"L123456789012"}, 0, 8, "L123456789012"},
      {{"X9999999999"}, 0, 5, "X9999999999.000"},  // the failing word is still rewritten
      {{"FY99999999.99"}, 0, 6, "FY99999999.99"},
      {{"N1", "X1", "X9.5", "Q1"}, 0, 17, "N1 X1.000 X9.500 Q1"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::PrintToString(t.words) + " comma " + std::to_string(t.comma));
    CParseElement p;
    const Parsed r = ParseLine(p, t.words, t.comma);
    EXPECT_EQ(r.error, t.error);
    EXPECT_EQ(r.words, t.normalised);
  }
}

// The result names the word the error stands on, counted as the line
// holds its words; a G function missing from the controller's names the G
// word of that function, found after all words were read.
TEST(WordParser, ResultNamesTheWordOfTheError) {
  const struct {
    std::vector<std::string> words;
    int16_t error;
    long word;
  } cases[] = {
      {{"N1", "X1"}, 0, 0},
      {{"N1", "Q1", "X1"}, 17, 2},
      {{"", "N1", "N2"}, 22, 3},
      {{"G01", "X1", "G55", "G90"}, 4, 3},
      {{"G01", "G1", "G55"}, 4, 3},
      {{"X1", "M4=1"}, 11, 2},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::PrintToString(t.words));
    CParseElement p;
    const Parsed r = ParseLine(p, t.words);
    EXPECT_EQ(r.error, t.error);
    EXPECT_EQ(r.word, t.word);
  }
}

TEST(WordParser, FillsTheElementStrings) {
  CParseElement p;
  const Parsed r = ParseLine(p, {"/", "N10", "G1", "G90", "G17", "G70", "G04", "X10", "FY2", "Y-3",
                                 "C1", "FZ1.5", "F100", "D3", "M1=4", "M2=5", "M3=6", "P7", "L8"});
  ASSERT_EQ(r.error, 0);
  EXPECT_EQ(p.StepOver, "/");
  EXPECT_EQ(p.Number, "10");
  EXPECT_EQ(p.G, "01,90,17,70,04,");
  EXPECT_EQ(p.G1, "01,04,");
  EXPECT_EQ(p.G2, "90,");
  EXPECT_EQ(p.G3, "17,");
  EXPECT_EQ(p.G4, "70,");
  EXPECT_EQ(p.Axes, "X,Y,C,");
  EXPECT_EQ(p.Position, "10.000,-3.000,1.000,");
  EXPECT_EQ(p.fAxes, "Y,Z,");
  EXPECT_EQ(p.Speed, "2.00,1.50,");
  EXPECT_EQ(p.PathSpeed, "100.00");
  EXPECT_EQ(p.D, "3");
  EXPECT_EQ(p.M1, "4");
  EXPECT_EQ(p.M2, "5");
  EXPECT_EQ(p.M3, "6");
  EXPECT_EQ(p.LoopCount, "7");
  EXPECT_EQ(p.SubProg, "8");

  // The next line starts from cleared elements; the axis letter of a
  // failing axis word is already stored.
  const Parsed bad = ParseLine(p, {"N1", "Y1.23456"});
  EXPECT_EQ(bad.error, 30);
  EXPECT_EQ(p.Number, "1");
  EXPECT_EQ(p.Axes, "Y,");
  EXPECT_EQ(p.Position, "");
  EXPECT_EQ(p.G, "");
}

TEST(WordParser, AdjustDecimalsCutsAndRounds) {
  const struct {
    std::string value;
    uint8_t decimals;
    int16_t comma;
    std::string adjusted;
    bool tooMany;
  } cases[] = {
      {"10", 3, 0, "10.000", false},
      {"10", 0, 0, "10.", false},  // the point stays
      {"-1.5", 3, 0, "-1.500", false},
      {"12.345", 2, 0, "12.345", true},
      {"12.345", 2, 1, "12.34", false},
      {"1.2359", 2, 2, "1.24", false},  // a later digit pushes an earlier one
      {"1.2350", 2, 2, "1.23", false},  // a 5 does not round up
      {"1.296", 2, 2, "1.30", false},
      {"1.2959", 1, 2, "1.3", false},
      // Carry out of the fraction into the integer part.
      {"9.96", 1, 2, "10.0", false},
      {"-9.96", 1, 2, "-10.0", false},
      {"199.99", 1, 2, "200.0", false},
      {".96", 1, 2, "1.0", false},
      {"-.96", 1, 2, "-1.0", false},
      {"1.6", 0, 2, "2.", false},
      {"1.5", 0, 2, "1.", false},
      {"12.345", 2, 3, "12.345", false},  // other modes leave the value
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.value + " d" + std::to_string(t.decimals) + " c" + std::to_string(t.comma));
    CParseElement p;
    p.mCommaHandle = t.comma;
    std::string v = t.value;
    EXPECT_EQ(p.AdjustDecimals(v, t.decimals), t.tooMany);
    EXPECT_EQ(v, t.adjusted);
  }
}

TEST(WordParser, CheckLengthLimits) {
  CParseElement p;
  EXPECT_TRUE(p.CheckLength("254", 3));
  EXPECT_FALSE(p.CheckLength("255", 3));
  EXPECT_FALSE(p.CheckLength("0001", 3));
  EXPECT_TRUE(p.CheckLength("999999999", 11));
  EXPECT_TRUE(p.CheckLength("-999999.999", 11));
  EXPECT_FALSE(p.CheckLength("99999999.99", 11));
  EXPECT_FALSE(p.CheckLength("-9999999.999", 11));  // twelve characters
}

TEST(WordParser, GroupsGByTheirFunctionGroup) {
  CParseElement p;
  auto defaults = motion_test::MakeDefaults();
  auto odd = std::make_shared<axlion::CGFunction>();
  odd->FuncName = "33";
  odd->GeGroup = 7;  // not a group 1 to 4: dropped
  defaults->GFunctions->Add(odd);
  p.mColGFunctions = defaults->GFunctions;
  p.G = "01,33,91,";
  EXPECT_EQ(p.GroupG(), 0);
  EXPECT_EQ(p.G1, "01,");
  EXPECT_EQ(p.G2, "91,");
  EXPECT_EQ(p.G3 + p.G4, "");
}

}  // namespace
