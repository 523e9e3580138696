// motion_compiler tests: the check's quick roads against the plain ones.
// CCompiler reads plain blocks straight from the text and takes the other
// lines piece by piece, refilling its objects; the tokenizer reads common
// words in one step; the word parser scans words in place: each must give
// what the plain walk through the steps gives (the whole text tokenized
// word by word with NextToken, each word parsed with ScanAddress,
// ScanValue and CheckElement, each statement built and checked), on
// programs of every kind of line, good and bad, longer than one piece.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cparser.h"
#include "motion_fixtures.h"
#include "numbers.h"
#include "fuzz/plaincheck.h"

namespace {

using motion_compiler::CCompiler;
using motion_compiler::CParser;
using motion_compiler::LineCollection;
using motion_compiler::plain::Outcome;

// ---- A program of many kinds of lines, from a fixed seed. ----

class ProgramMaker {
 public:
  explicit ProgramMaker(unsigned seed) : rnd_(seed) {}

  // Blocks of N, G, axis, F, axis feed, M, D, L, P and "/" words and
  // comments separated by one blank, the check's short road, with values at and past every limit the word parser and
  // the builder test, and now and then a line that only looks like one.
  std::string PlainProgram(int lines) {
    std::string text;
    for (int n = 0; n < lines; ++n) {
      std::vector<std::string> words;
      if (Chance(95))
        words.push_back("N" + (Chance(95) ? std::to_string(n % 254 + 1)
                                          : Pick({"0", "254", "255", "0254", "", "1.5", "007"})));
      for (int k = Below(7); k > 0; --k) {
        const int kind = Below(100);
        if (kind < 20)
          words.push_back("G" +
                          Pick({"0",  "1",  "01", "001", "2",  "02", "3", "4",   "04",  "004", "17",
                                "18", "19", "70", "71",  "90", "91", "5", "255", "254", "1234"}));
        else if (kind < 85)
          words.push_back(Pick({"X", "Y", "Z", "A", "B", "C"}) + PlainValue());
        else if (kind < 90)
          words.push_back("F" + PlainValue());
        else if (kind < 93)
          words.push_back("F" + Pick({"X", "Y", "Z", "A", "B", "C", "N", ""}) + PlainValue());
        else if (kind < 97)
          words.push_back(Pick({"M1=", "M2=", "M3=", "M4=", "M1", "D", "L", "P", "/"}) +
                          Pick({"0", "7", "99", "254", "255", "0254", "", "1.5", "-1", "999999999",
                                "1000000000", "00000000007"}));
        else
          words.push_back(Pick({"FX1", "D1", "M1=1", "/", ";c", "; c  d", "x1", "L1", "X1,5"}));
      }
      if (Chance(2)) words.assign(21, "X1");
      if (Chance(2)) words.assign(21, "G01");
      if (Chance(2)) words.assign(20, "Y2");
      std::string line;
      for (const auto& w : words) line += (line.empty() ? "" : " ") + w;
      switch (Below(50)) {
        case 0:
          line += " ";
          break;
        case 1:
          line = " " + line;
          break;
        case 2:
          line += "\r";
          break;
        case 3:
          line += "\t";
          break;
        default:
          break;
      }
      text += line + "\n";
    }
    if (Chance(50)) text.pop_back();  // no final line feed
    return text;
  }

  std::string Program(int lines) {
    std::string text;
    for (int n = 0; n < lines; ++n) {
      text += Line(n);
      text += Pick({"\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n", "\r\n", "\n"});
    }
    if (Chance(30)) text.pop_back();  // no final line feed
    if (Chance(20)) text += Pick({" /", "  X", "\n/", "\t", " ;end"});
    return text;
  }

 private:
  bool Chance(int percent) { return static_cast<int>(rnd_() % 100) < percent; }
  int Below(int n) { return static_cast<int>(rnd_() % static_cast<unsigned>(n)); }
  std::string Pick(std::initializer_list<const char*> items) {
    return *(items.begin() + Below(static_cast<int>(items.size())));
  }

  std::string PlainValue() {
    if (Chance(6))
      return Pick({"",
                   ".",
                   "-",
                   "1.2.3",
                   "1-",
                   "--1",
                   "0000000000001",
                   "999999.999",
                   "1000000.000",
                   "99999999999",
                   "-99999999.99",
                   "9999999.99",
                   "1000000000",
                   "999999999",
                   "5.",
                   ".5",
                   "-.5",
                   "-0",
                   "00.0",
                   "12345678901",
                   "-1234567.891"});
    std::string s = Chance(30) ? "-" : "";
    int magnitude = 1;
    for (int k = Below(8); k > 0; --k) magnitude *= 10;
    s += std::to_string(Below(magnitude));
    const int decimals = Below(5);
    return s + Fraction(decimals);
  }

  // A point and that many random digits; sometimes a bare point when none.
  std::string Fraction(int decimals) {
    if (decimals == 0 && !Chance(20)) return "";
    std::string s = ".";
    for (int k = 0; k < decimals; ++k) s += static_cast<char>('0' + Below(10));
    return s;
  }

  std::string Number() {
    if (Chance(10)) return std::to_string(Below(300));
    if (Chance(8))
      return Pick({"",      ".",       "-",      "1.2.3",     "--1",        "1-2",
                   "1,5",   "0254",    "00",     "999999999", "1000000000", "99999999999999999999",
                   "-0.5",  ".5",      "5.",     "1.2359",    "1.2350",     "1.296",
                   "9.999", "-9.9999", "0.0051", "-.96",      "99.99"});
    std::string s = Chance(30) ? "-" : "";
    s += std::to_string(Below(100000));
    const int decimals = Below(6);
    return s + Fraction(decimals);
  }

  std::string Word() {
    switch (Below(14)) {
      case 0:
        return "N" + (Chance(90) ? std::to_string(Below(300)) : Number());
      case 1:
        return "G" + Pick({"0", "1", "01", "2", "02", "3", "4", "04", "17", "90", "91", "70", "71",
                           "5", "1234", "255", "x"});
      case 2:
      case 3:
      case 4:
      case 5:
        return Pick({"X", "Y", "Z", "A", "B", "C"}) + Number();
      case 6:
        return "F" + Pick({"", "", "", "X", "Y", "Z", "A", "B", "C"}) + Number();
      case 7:
        return Pick({"D", "P", "L"}) + Number();
      case 8:
        return "M" + Pick({"1", "2", "3", "4", "", "1="}) + Pick({"=", "", "=="}) + Number();
      case 9:
        return "/";
      case 10:
        return ";" + Pick({"comment", "Mixed Case", " x y", ";;", ""});
      case 11:
        return Pick({"AB10", "1X", "X", "=", "N10;c", "x1.5", "n5", "g1", "fx2", "m1=3", "?", "Q5",
                     "X1=2", "\xC3\xA4", "FXY1", "X1\rY2"});
      default:
        return Pick({"X", "Y", "Z"}) + std::to_string(Below(1000)) + "." +
               std::to_string(100 + Below(900));
    }
  }

  std::string Line(int n) {
    switch (Below(40)) {
      case 0:
        return "";
      case 1:
        return Pick({"   ", "\t", " \t ", "\r"});
      case 2:
        return ";only a comment";
      case 3:
        return std::string(20000, 'x');  // longer than a piece of the text
      case 4:
      case 5:
        return "N" + std::to_string(n % 254 + 1) + " " +
               Pick({"X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1 X1",
                     "X1 Y2 X1 Y2 FZ3",
                     "G04 X2 D1 F100",
                     "G04 X2 L5",
                     "G04",
                     "L5",
                     "L5 P2",
                     "L5 P2 X10",
                     "L5 P2 G01 X10",
                     "L5 P2 D3 M1=2",
                     "G01 G04 X1",
                     "G01 G00",
                     "G01 X1 G01 Y2",
                     "M1=5 M1=6",
                     "M3=300",
                     "X10 FZ5",
                     "X10 Y30 FY5",
                     "FX1 FY2 FZ3 X1",
                     "G17 G90 G70 X1 Y1",
                     "G04 X-1",
                     "G04 X5 FX2",
                     "D40",
                     "G04 X2000",
                     "/"});
      default:
        break;
    }
    std::vector<std::string> words;
    if (Chance(85)) words.push_back("N" + std::to_string(Chance(90) ? n % 254 + 1 : Below(300)));
    for (int k = Below(8); k > 0; --k) words.push_back(Word());
    std::string line = Chance(5) ? Pick({" ", "\t", "  "}) : "";
    for (const auto& w : words) line += w + Pick({" ", " ", " ", "  ", "\t", " \r", "\t \t"});
    if (Chance(50))
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.pop_back();
    if (Chance(3))
      for (char& c : line)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return line;
  }

  std::mt19937 rnd_;
};

Outcome PlainCompile(
    const std::string& text, int16_t comma,
    std::shared_ptr<axlion::CControlDefaults> defaults = motion_test::MakeDefaults()) {
  return motion_compiler::plain::PlainCompile(text, comma, std::move(defaults));
}

Outcome Compile(const std::string& text, int16_t comma,
                std::shared_ptr<axlion::CControlDefaults> defaults = motion_test::MakeDefaults()) {
  CCompiler c;
  auto program = std::make_shared<axlion::CControlProgram>();
  c.mObjControlDefaults(defaults);
  c.mObjControlProgram(program);
  c.mCommaHandle(comma);
  c.Text(text);
  const long count = c.CompileToCControl();
  Outcome out{c.Text(), motion_test::ErrorsOf(c), motion_compiler::plain::Describe(*program), {}};
  for (const auto& e : *c.mErrorCollection()) out.sourceLines.push_back(e->m_SourceLine);
  EXPECT_EQ(count, static_cast<long>(out.errors.size()));
  return out;
}

// The compile and the plain reference agree on text: the normal form, the
// errors, the source lines and the program.
void ExpectSameAsPlain(
    const std::string& text, int16_t comma,
    std::shared_ptr<axlion::CControlDefaults> defaults = motion_test::MakeDefaults()) {
  const Outcome plain = PlainCompile(text, comma, defaults);
  const Outcome quick = Compile(text, comma, defaults);
  EXPECT_EQ(quick.text, plain.text);
  EXPECT_EQ(quick.errors, plain.errors);
  EXPECT_EQ(quick.sourceLines, plain.sourceLines);
  EXPECT_EQ(quick.program, plain.program);
}

TEST(Pipeline, LongProgramsCheckAsTheirStepsDescribe) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    ProgramMaker maker(seed);
    const std::string text = maker.Program(seed % 2 ? 3000 : 400);
    for (int16_t comma : {0, 1, 2}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " comma " + std::to_string(comma));
      ExpectSameAsPlain(text, comma);
    }
  }
}

// Defaults with other decimals and a G table whose names the short road
// must look up as written: three digits, one digit (never written so), a
// name twice (the first counts), a group outside 1 to 4, an empty row.
std::shared_ptr<axlion::CControlDefaults> OtherDefaults(uint8_t positionDecimals,
                                                        uint8_t speedDecimals) {
  auto d = motion_test::MakeDefaults();
  d->PositionLimits = motion_test::Limits(-999999999, 999999999, positionDecimals);
  d->SpeedLimits = motion_test::Limits(0, 99999999, speedDecimals);
  motion_test::AddGFunctions(
      *d, {{"004", 1, 4, 6}, {"5", 2, 5, 7}, {"17", 2, 17, 8}, {"18", 7, 18, 9}, {"254", 4, 254, 10}});
  d->GFunctions->Add(nullptr);
  return d;
}

TEST(Pipeline, PlainBlocksTakeTheShortRoadToTheSameOutcome) {
  const struct { uint8_t positionDecimals, speedDecimals; } decimals[] = {{3, 2}, {0, 0}, {1, 4}};
  for (unsigned seed = 1; seed <= 3; ++seed) {
    ProgramMaker maker(100 + seed);
    const std::string text = maker.PlainProgram(seed == 1 ? 3000 : 600);
    for (const auto& d : decimals) {
      for (int16_t comma : {0, 2}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " decimals " +
                     std::to_string(d.positionDecimals) + "," + std::to_string(d.speedDecimals) +
                     " comma " + std::to_string(comma));
        const auto defaults = OtherDefaults(d.positionDecimals, d.speedDecimals);
        ExpectSameAsPlain(text, comma, defaults);
      }
    }
  }
}

TEST(Pipeline, TextsAroundThePieceBoundsTokenizeAsAWhole) {
  // Lines of every length around the size of a piece, with the separators
  // that change how a word ends, each text checked as a whole.
  const std::string ends[] = {"\n", "\r\n", " \n", "\t\r\n", " ;c\n", "", " ", " /"};
  for (std::size_t size : {16383u, 16384u, 16385u, 32768u}) {
    for (const auto& end : ends) {
      std::string text;
      for (int n = 1; text.size() < size; ++n) text += "N" + std::to_string(n % 254 + 1) + " x1\n";
      text.resize(size);
      text += "Y2" + end + "N3 Z1";
      SCOPED_TRACE(std::to_string(size) + " [" + end + "]");
      ExpectSameAsPlain(text, 0);
    }
  }
}

TEST(Pipeline, TextInNormalFormIsKeptAndAnyChangeFound) {
  // A program in normal form, long enough for many pieces, and the same
  // with one change in the words or the spacing at its start, in its middle
  // and in its last line.
  std::string normal;
  for (int n = 0; n < 2000; ++n)
    normal += "N" + std::to_string(n % 254 + 1) + " G01 X" + std::to_string(n) + ".500 Y-" +
              std::to_string(n % 7) + ".000 ;c " + std::to_string(n) + "\n";
  const std::string changed[] = {
      normal,
      "n1" + normal.substr(2),
      normal.substr(0, normal.size() / 2) + "X1\n" + normal.substr(normal.size() / 2),
      normal.substr(0, normal.size() / 2) + "   \n" + normal.substr(normal.size() / 2),
      normal + "N5 X1",
      normal + "N5 X1.000\n\t\n",
      normal.substr(0, normal.size() - 1),
  };
  for (const auto& text : changed) {
    SCOPED_TRACE(text.size());
    ExpectSameAsPlain(text, 0);
  }
  EXPECT_EQ(Compile(normal, 0).text, normal);
}

TEST(Pipeline, ParseRefillsOnlyLinesNobodyElseHolds) {
  CParser p;
  auto lines = std::make_shared<LineCollection>();
  p.Lines(lines);
  p.SourceText("N1 X1\nN2 Y2 Z2\n");
  p.Parse();
  const auto held = lines->Item(1);
  p.SourceText("N3\nN4 ;c\nn5 x5 y5 z5\n");
  p.Parse();
  ASSERT_EQ(lines->Count(), 3);
  EXPECT_EQ(held->ColObjects->Count(), 2);
  EXPECT_EQ(held->ColObjects->Item(1), "N1");
  EXPECT_EQ(held->ColObjects->Item(2), "X1");
  const std::vector<std::vector<std::string>> expected = {
      {"N3"}, {"N4", ";c"}, {"N5", "X5", "Y5", "Z5"}};
  for (long i = 1; i <= lines->Count(); ++i) {
    EXPECT_NE(lines->Item(i), held);
    std::vector<std::string> words;
    for (const auto& w : *lines->Item(i)->ColObjects) words.push_back(w);
    EXPECT_EQ(words, expected[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(lines->Item(i)->LineNumber, i == 3 ? 3 : i);
  }
}

TEST(Numbers, ReadScaledCountsOnlySignificantDigits) {
  const struct {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"-.", std::nullopt},
      {"0", 0},
      {"-0.500", -500},
      {"12.5", 125},
      {"1..5", std::nullopt},
      {"1-", std::nullopt},
      {"--1", std::nullopt},
      {"1,5", std::nullopt},
      {"999999999999999999", 999999999999999999},  // 18 digits
      {"-999999999999999999", -999999999999999999},
      {"9999999999999999999", std::nullopt},        // 19 digits
      {"99999999.9999999999", 999999999999999999},  // 18 digits and a point
      {"999999999.9999999999", std::nullopt},       // 19 digits and a point
      {"0000000000000000000001", 1},                // leading zeros carry nothing
      {"-0000000000000000000099.9", -999},
      {"00000000000000000001234567890123456789", std::nullopt},  // 19 significant
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(motion_compiler::numbers::ReadScaled(t.text), t.value);
  }
}

}  // namespace
