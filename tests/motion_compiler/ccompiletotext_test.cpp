// motion_compiler tests: program to text (CCompileToText): the line layout,
// FormatValue over the whole 32-bit range, axis names, missing inputs, and
// the round trip text -> program -> text -> program.
#include <gtest/gtest.h>

#include <climits>
#include <locale>
#include <string>
#include <vector>

#include "ccompiletotext.h"
#include "motion_fixtures.h"

namespace {

using motion_compiler::CCompiler;
using motion_compiler::CCompileToText;

std::string ToText(const std::shared_ptr<axlion::CControlProgram>& program,
                   const std::shared_ptr<axlion::CControlDefaults>& defaults) {
  // Converts with a fresh object per call. CompileToText also returns 0 when an input is missing,
  // so the check below proves little by itself; callers compare the text as well.
  CCompileToText t;
  t.ControlProgram(program);
  t.ObjIniFile(defaults);
  // An empty string still counts as a given text. Without this call the converter raises event 4
  // and writes nothing.
  t.Text(std::string());
  EXPECT_EQ(t.CompileToText(), 0);
  return t.Text().AsString();
}

TEST(CompileToText, WritesOneLinePerStatement) {
  auto defaults = motion_test::MakeDefaults();
  auto program = std::make_shared<axlion::CControlProgram>();
  auto drives = std::make_shared<axlion::CControlDriveStms>();
  auto d = drives->Add(1, 0, 10000, 500, 1, 0, 0, 0);
  // Add only supplies the values; these flags decide which of them are printed.
  d->G1Valid = d->AxisValid = d->PositionValid = d->SpeedValid = true;
  auto s = program->Add(10, 0, 0, drives, 1000, 5, 0, 0, 0, 0, 0);
  s->NumberValid = s->PathSpeedValid = s->M1Valid = true;
  // Position 10000 prints with three decimals and speed 500 with two. A blank follows every word,
  // including the last one before the line end.
  EXPECT_EQ(ToText(program, defaults), "N10 G01 X10.000 FX5.00 F10.00 M1=5 \r\n");

  // Dwell: G04, then X with the dwell time; no axis word for the X it came
  // from. Statement words in their order; a statement without drive
  // statements prints only its own words.
  auto dwell = std::make_shared<axlion::CControlDriveStms>();
  auto g4 = dwell->Add(1, 0, 0, 0, 4, 0, 0, 0);
  g4->G1Valid = g4->AxisValid = true;
  // The zeros for G1 and G3 stay unflagged and print nothing. In the line, the G words of both
  // drive statements come first, then Y's position, the dwell time as X, and the speeds.
  auto y = dwell->Add(2, 0, -500, 7, 0, 90, 0, 71);
  y->G2Valid = y->G4Valid = y->AxisValid = y->PositionValid = y->SpeedValid = true;
  auto w = program->Add(20, 1, 2500, dwell, 0, 0, 0, 0, 0, 0, 0);
  w->NumberValid = w->StepOverValid = w->DwellTimeValid = true;
  // M1 is given as 1 but its flag stays off, so the expected line has M2 and M3 without M1.
  auto plain = program->Add(30, 0, 0, nullptr, 0, 1, 2, 3, 4, 5, 6);
  plain->NumberValid = plain->M2Valid = plain->M3Valid = plain->DValid = true;
  plain->SubProgValid = plain->LoopCountValid = true;
  program->Add(0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0);  // nothing valid: an empty line
  EXPECT_EQ(ToText(program, defaults),
            "N10 G01 X10.000 FX5.00 F10.00 M1=5 \r\n"
            "/ N20 G04 G90 G71 Y-0.500 X2.500 FY0.07 \r\n"
            "N30 P6 L5 M2=2 M3=3 D4 \r\n"
            "\r\n");
}

// The value is an integer scaled by the number of decimals: -500 with 3 gives "-0.500". The
// minimum pads with leading zeros, so 1 with 2 gives "01", while -1 stays "-1". INT32_MIN is
// included because its magnitude does not fit into 32 signed bits.
TEST(CompileToText, FormatValue) {
  const struct {
    int32_t value;
    uint8_t decimals, minimum;
    std::string text;
  } cases[] = {
      {10000, 3, 0, "10.000"},
      {-500, 3, 0, "-0.500"},
      {0, 3, 0, "0.000"},
      {5, 2, 0, "0.05"},
      {1, 0, 2, "01"},
      {1, 0, 0, "1"},
      {123, 0, 2, "123"},
      {-1, 0, 2, "-1"},
      {0, 0, 2, "00"},
      {INT32_MAX, 0, 0, "2147483647"},
      {INT32_MIN, 0, 0, "-2147483648"},
      {INT32_MIN, 3, 0, "-2147483.648"},
      {INT32_MAX, 10, 0, "0.2147483647"},
      {INT32_MIN, 12, 0, "-0.002147483648"},
      {7, 20, 0, "0.00000000000000000007"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    EXPECT_EQ(CCompileToText::FormatValue(t.value, t.decimals, t.minimum), t.text);
  }
  // The largest decimals a uint8_t can hold: one leading zero, the point and 255 digits make 257
  // characters.
  EXPECT_EQ(CCompileToText::FormatValue(1, 255, 0).size(), 257u);
}

TEST(CompileToText, AxisNamesFollowTheArrayBound) {
  auto defaults = motion_test::MakeDefaults();
  CCompileToText t;
  t.ObjIniFile(defaults);
  EXPECT_EQ(t.AxisName(1), "X");
  EXPECT_EQ(t.AxisName(6), "C");
  EXPECT_EQ(t.AxisName(0), "");
  EXPECT_EQ(t.AxisName(7), "");
  // The converter shares this defaults object, so a changed bound takes effect on the next
  // AxisName call without setting the defaults again.
  defaults->AxisNames.LowerBound = 0;  // n - 1, but 0 stays 0
  EXPECT_EQ(t.AxisName(1), "X");
  EXPECT_EQ(t.AxisName(0), "X");
  EXPECT_EQ(t.AxisName(6), "C");
  // The six names now belong to axes 3 to 8; anything outside that range has an empty name.
  defaults->AxisNames.LowerBound = 3;
  EXPECT_EQ(t.AxisName(3), "X");
  EXPECT_EQ(t.AxisName(2), "");

  // An axis without a name prints its value alone.
  auto program = std::make_shared<axlion::CControlProgram>();
  auto drives = std::make_shared<axlion::CControlDriveStms>();
  // Axis 9 lies just past the last name under the bound of 3 set above, so the position prints
  // without a letter and the speed as a bare F.
  auto d = drives->Add(9, 0, 1000, 200, 0, 0, 0, 0);
  d->AxisValid = d->PositionValid = d->SpeedValid = true;
  program->Add(1, 0, 0, drives, 0, 0, 0, 0, 0, 0, 0)->NumberValid = true;
  EXPECT_EQ(ToText(program, defaults), "N1 1.000 F2.00 \r\n");
}

// Missing inputs are tested one after another, without stopping at the first: text (4), then
// program (3), then defaults (2). The return value is 0 in each case, so only the events tell the
// caller.
TEST(CompileToText, EachMissingInputRaisesItsOwnEvent) {
  const struct {
    bool text, program, defaults;
    std::vector<long> events;
  } cases[] = {
      {false, true, true, {4}},
      {false, false, false, {4, 3, 2}},
      {true, false, true, {3}},
      {true, true, false, {2}},
  };
  for (const auto& t : cases) {
    CCompileToText c;
    std::vector<long> events;
    c.Error.Subscribe([&](long n, bool&) { events.push_back(n); });
    // A recognisable old text shows that a refused conversion leaves the caller's text untouched.
    if (t.text) c.Text(std::string("old"));
    if (t.program) c.ControlProgram(std::make_shared<axlion::CControlProgram>());
    if (t.defaults) c.ObjIniFile(motion_test::MakeDefaults());
    EXPECT_EQ(c.CompileToText(), 0);
    EXPECT_EQ(events, t.events);
    EXPECT_EQ(c.Text().IsEmpty(), !t.text);
    if (t.text) {
      EXPECT_EQ(c.Text().AsString(), "old");
    }
  }
}

// Text -> program -> text -> program gives the same program.
TEST(CompileToText, RoundTripGivesTheSameProgram) {
  auto defaults = motion_test::MakeDefaults();
  // Covers every axis, G words from several groups, a dwell, a skipped block and a subprogram
  // call. The comment line produces no statement, hence the count of 7 below.
  const std::string source =
      "; a program\n"
      "N1 G90 G17 X10 Y-20.5 FY3 F100 M1=3\n"
      "N2 G01 G91 X1 Y2 Z3 A4 B5 C6 FA1 FC2.5\n"
      "/ N3 G04 X2.5 M2=7\n"
      "N4 FZ5 X1 D9\n"
      "N5 L7 P3\n"
      "N6 G70 G71 X.25\n"
      "N7 M3=1\n";
  // Uses a new compiler and a new program each time, since CompileToCControl appends to the
  // program it is given.
  auto compile = [&](const std::string& text) {
    CCompiler c;
    auto program = std::make_shared<axlion::CControlProgram>();
    c.mObjControlDefaults(defaults);
    c.mObjControlProgram(program);
    c.Text(text);
    EXPECT_EQ(c.CompileToCControl(), 0) << testing::PrintToString(motion_test::ErrorsOf(c));
    return program;
  };
  const auto first = compile(source);
  const std::string text = ToText(first, defaults);
  const auto second = compile(text);
  // The written text must reproduce itself. It is not compared with source, whose spelling may
  // differ: X.25 comes back as X0.250.
  EXPECT_EQ(ToText(second, defaults), text);
  ASSERT_EQ(first->Count(), 7);
  // Must hold before the loop, which uses the first program's count to index both.
  ASSERT_EQ(second->Count(), first->Count());
  auto same = [](const axlion::CControlStatement& a, const axlion::CControlStatement& b) {
    // Flattens a statement into one list of values and flags, so values are compared even where
    // their flag is off. A differing number of drive statements changes the list's length and so
    // also counts as a difference.
    auto key = [](const axlion::CControlStatement& s) {
      std::vector<int64_t> v{s.Number, s.NumberValid, s.StepOver, s.StepOverValid, s.DwellTime,
                             s.DwellTimeValid, s.PathSpeed, s.PathSpeedValid, s.M1, s.M1Valid,
                             s.M2, s.M2Valid, s.M3, s.M3Valid, s.D, s.DValid, s.SubProg,
                             s.SubProgValid, s.LoopCount, s.LoopCountValid};
      for (const auto& d : *s.DriveStms)
        v.insert(v.end(), {d->Axis, d->AxisValid, d->Position, d->PositionValid, d->Speed,
                           d->SpeedValid, d->G1, d->G1Valid, d->G2, d->G2Valid, d->G3, d->G3Valid,
                           d->G4, d->G4Valid, d->NextStm, d->NextStmValid});
      return v;
    };
    return key(a) == key(b);
  };
  for (long i = 1; i <= first->Count(); ++i)
    EXPECT_TRUE(same(*first->item(i), *second->item(i))) << "statement " << i << "\n" << text;
}

// A global locale with "," as decimal point and grouped thousands changes
// nothing that is read or written.
TEST(CompileToText, NumbersIgnoreTheGlobalLocale) {
  // Groups digits by three with "." and uses "," as the decimal point, so a stream that followed
  // the global locale would write 12345.5 as "12.345,5".
  struct Comma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The new locale owns the Comma facet and deletes it, so there is no delete here. The former
  // locale is kept to be put back below.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
  auto defaults = motion_test::MakeDefaults();
  CCompiler c;
  auto program = std::make_shared<axlion::CControlProgram>();
  c.mObjControlDefaults(defaults);
  c.mObjControlProgram(program);
  c.Text("N10 X12345.5 FX1234.5 F99999.99 P1234\n");
  // Results are only collected while the odd locale is active; the expectations come after it is
  // restored, so gtest's own output and later tests are not affected.
  const long errors = c.CompileToCControl();
  const std::string normal = c.Text();
  const std::string text = ToText(program, defaults);
  std::locale::global(previous);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(normal, "N10 X12345.500 FX1234.50 F99999.99 P1234\n");
  // P1234 moves to the front because the converter writes words in its own fixed order, while the
  // compiler's rewritten text above keeps the order of the source.
  EXPECT_EQ(text, "N10 P1234 X12345.500 FX1234.50 F99999.99 \r\n");
}

}  // namespace
