// motion_compiler tests: hostile program texts. Binary garbage, random
// program-like texts, very long lines and very long words give numbered
// errors per line, never a crash or a hang, and the normal form is stable
// (checking the rewritten text again gives the same text and errors).
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "ccompiletotext.h"
#include "motion_fixtures.h"

namespace {

using motion_compiler::CCompiler;
using motion_test::Errors;

const std::set<long> kKnownErrors = {2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17,
                                     18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 30, 31, 32, 33,
                                     34, 35, 36, 37, 38, 39, 40, 41, 42, 43};

struct Result {
  long count;
  std::string text;
  Errors errors;
  std::shared_ptr<axlion::CControlProgram> program;
};

Result Compile(const std::string& text, int16_t comma) {
  CCompiler c;
  auto defaults = motion_test::MakeDefaults();
  Result r;
  r.program = std::make_shared<axlion::CControlProgram>();
  c.mObjControlDefaults(defaults);
  c.mObjControlProgram(r.program);
  c.mCommaHandle(comma);
  c.Text(text);
  r.count = c.CompileToCControl();
  r.text = c.Text();
  r.errors = motion_test::ErrorsOf(c);
  return r;
}

void ExpectSound(const std::string& text, int16_t comma) {
  const Result r = Compile(text, comma);
  ASSERT_GE(r.count, 0);
  ASSERT_EQ(r.count, static_cast<long>(r.errors.size()));
  long lines = 0;
  for (char c : r.text) lines += c == '\n';
  for (const auto& [line, number] : r.errors) {
    EXPECT_TRUE(kKnownErrors.count(number)) << number;
    EXPECT_GE(line, 1);
    EXPECT_LE(line, lines);
  }
  // The normal form is a fixed point.
  const Result again = Compile(r.text, comma);
  EXPECT_EQ(again.text, r.text);
  EXPECT_EQ(again.errors, r.errors);
  // Whatever passed prints back to text.
  motion_compiler::CCompileToText t;
  t.ControlProgram(r.program);
  t.ObjIniFile(motion_test::MakeDefaults());
  t.Text(std::string());
  t.CompileToText();
  long printed = 0;
  for (char c : t.Text().AsString()) printed += c == '\n';
  EXPECT_EQ(printed, r.program->Count());
}

TEST(Robustness, BinaryGarbage) {
  std::mt19937 rng(20261214);
  for (int n = 0; n < 300; ++n) {
    std::string text(rng() % 600, '\0');
    for (char& c : text) c = static_cast<char>(rng() & 0xFF);
    SCOPED_TRACE(n);
    ExpectSound(text, static_cast<int16_t>(n % 4));
  }
}

TEST(Robustness, RandomProgramLikeTexts) {
  static const std::string kAlphabet = "NGXYZABCFDLPM=/.-,;0123456789012345678901234567890   \n\n\r\t";
  std::mt19937 rng(7);
  for (int n = 0; n < 2000; ++n) {
    std::string text(rng() % 120, ' ');
    for (char& c : text) c = kAlphabet[rng() % kAlphabet.size()];
    SCOPED_TRACE(testing::PrintToString(text));
    ExpectSound(text, static_cast<int16_t>(n % 3));
  }
}

TEST(Robustness, LongLinesAndWords) {
  std::string manyAxes = "N1";
  for (int i = 0; i < 200000; ++i) manyAxes += " X1";
  Result r = Compile(manyAxes, 0);
  EXPECT_EQ(r.errors, (Errors{{1, 13}}));

  std::string manyG = "N1";
  for (int i = 0; i < 100000; ++i) manyG += " G01";
  r = Compile(manyG, 0);
  EXPECT_EQ(r.errors, (Errors{{1, 13}}));  // the builder's limit comes before the DIN rule

  r = Compile("N1 X" + std::string(1 << 20, '7'), 2);
  EXPECT_EQ(r.errors, (Errors{{1, 5}}));
  r = Compile("N1 X1." + std::string(1 << 20, '9'), 2);  // rounding carries all the way
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.text, "N1 X2.000\n");
  r = Compile("N1 " + std::string(1 << 20, 'Q'), 0);
  EXPECT_EQ(r.errors, (Errors{{1, 17}}));
  r = Compile("N1 ;" + std::string(1 << 20, 'c'), 0);
  EXPECT_TRUE(r.errors.empty());

  std::string manyLines;
  for (int i = 0; i < 50000; ++i) manyLines += "N" + std::to_string(i % 300) + " X1\r\n";
  r = Compile(manyLines, 0);
  EXPECT_EQ(r.program->Count(), 255);  // N0 to N254 once each
  EXPECT_EQ(r.errors.size(), 50000u - 255u);
}

}  // namespace
