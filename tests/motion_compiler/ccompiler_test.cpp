// motion_compiler tests: the facade (CCompiler): missing inputs through the
// Error event, line numbering, the rewritten text, copying into the host's
// program, and the run-time failure path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "declare.h"
#include "motion_fixtures.h"

namespace {

using motion_compiler::CCompiler;
using motion_test::Errors;

// Captures the message boxes of one test.
class MessageCapture {
 public:
  MessageCapture() {
    previous_ = motion_compiler::SetMessageSink([this](const std::string& m) { messages.push_back(m); });
  }
  ~MessageCapture() { motion_compiler::SetMessageSink(previous_); }
  std::vector<std::string> messages;

 private:
  automation::MessageSink previous_;
};

TEST(Compiler, MissingInputsRaiseTheErrorEvent) {
  const struct {
    bool text, defaults, program;
    long pruefen, compile;  // event numbers, 0 for none
  } cases[] = {
      {false, false, false, 2, 3}, {false, true, true, 4, 4}, {true, false, true, 2, 2},
      {true, true, false, 0, 3},   {true, false, false, 2, 3},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(std::to_string(t.text) + std::to_string(t.defaults) + std::to_string(t.program));
    for (bool compile : {false, true}) {
      CCompiler c;
      std::vector<long> events;
      c.Error.Subscribe([&](long n, bool& cancel) {
        EXPECT_FALSE(cancel);
        events.push_back(n);
      });
      if (t.text) c.Text("N1 X1\nQ");
      if (t.defaults) c.mObjControlDefaults(motion_test::MakeDefaults());
      if (t.program) c.mObjControlProgram(std::make_shared<axlion::CControlProgram>());
      const long expected = compile ? t.compile : t.pruefen;
      const long n = compile ? c.CompileToCControl() : c.Pruefen();
      if (expected == 0) {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(n, 1);
      } else {
        EXPECT_EQ(events, std::vector<long>{expected});
        EXPECT_EQ(n, 0);
        EXPECT_EQ(c.Text(), t.text ? "N1 X1\nQ" : "");  // not rewritten
      }
    }
  }
}

TEST(Compiler, EmptyTextIsNotMissing) {
  CCompiler c;
  c.mObjControlDefaults(motion_test::MakeDefaults());
  c.Text(std::string());
  EXPECT_EQ(c.Pruefen(), 0);
  EXPECT_FALSE(c.TextIsEmpty());
  EXPECT_EQ(c.Text(), "");
}

TEST(Compiler, ErrorsCarryLinesOfTheRewrittenTextAndOfTheTextAsGiven) {
  CCompiler c;
  c.mObjControlDefaults(motion_test::MakeDefaults());
  c.Text("n1 x1\r\n   \r\n\r\nn2 q5 ;note\r\n;comment\r\nN3 F1.2345\r\n\tn4 g1 x-2.5 fx3");
  EXPECT_EQ(c.Pruefen(), 2);
  EXPECT_EQ(motion_test::ErrorsOf(c), (Errors{{3, 17}, {5, 31}}));
  // Where they stand in the text as given: the blank-only line counts
  // there; the malformed word q5 begins in column 4, F1.2345 in column 4.
  const auto& errors = *c.mErrorCollection();
  EXPECT_EQ(errors.Item(1)->m_SourceLine, 4);
  EXPECT_EQ(errors.Item(1)->m_Column, 4);
  EXPECT_EQ(errors.Item(2)->m_SourceLine, 6);
  EXPECT_EQ(errors.Item(2)->m_Column, 4);
  EXPECT_EQ(c.Text(),
            "N1 X1.000\n"
            "\n"
            "N2 Q5 ;note\n"
            ";comment\n"
            "N3 F1.2345\n"
            "N4 G01 X-2.500 FX3.00\n");

  // Rounding mode: the same text passes.
  c.mCommaHandle(2);
  c.Text("N3 F1.2361");
  EXPECT_EQ(c.Pruefen(), 0);
  EXPECT_EQ(c.Text(), "N3 F1.24\n");
}

TEST(Compiler, SecondCallStartsAfreshAndAppendsToTheHostProgram) {
  CCompiler c;
  auto program = std::make_shared<axlion::CControlProgram>();
  c.mObjControlDefaults(motion_test::MakeDefaults());
  c.mObjControlProgram(program);
  c.Text("N1 X1\nN1 X2\nN2 Q");
  EXPECT_EQ(c.CompileToCControl(), 2);
  EXPECT_EQ(program->Count(), 1);
  c.Text("N5 Y1");
  EXPECT_EQ(c.CompileToCControl(), 0);
  EXPECT_EQ(c.mErrorCollection()->Count(), 0);
  ASSERT_EQ(program->Count(), 2);
  EXPECT_EQ(program->item(1)->Number, 1);
  EXPECT_EQ(program->item(2)->Number, 5);

  // Every line failing appends nothing.
  c.Text("Q\nN300");
  EXPECT_EQ(c.CompileToCControl(), 2);
  EXPECT_EQ(program->Count(), 2);
}

TEST(Compiler, CopyToHostCopiesEveryValueAndSharesTheDriveStatements) {
  CCompiler c;
  auto program = std::make_shared<axlion::CControlProgram>();
  auto defaults = motion_test::MakeDefaults();
  defaults->DwellLimits.Maximum = 1000000;
  c.mObjControlDefaults(defaults);
  c.mObjControlProgram(program);
  // Distinct values in every field the program carries.
  c.Text("/ N11 G04 X22.5 M1=33 M2=44 M3=55\n"
         "N12 P77 L88\n"
         "N13 F99.5 X1 D66\n"
         "N14 M2=9\n");
  EXPECT_EQ(c.CompileToCControl(), 0) << testing::PrintToString(motion_test::ErrorsOf(c));
  ASSERT_EQ(program->Count(), 4);
  const auto& m = *program->item(4);
  EXPECT_TRUE(m.M2Valid);
  EXPECT_FALSE(m.M1Valid || m.M3Valid || m.DValid || m.PathSpeedValid);
  const auto& a = *program->item(1);
  EXPECT_EQ(a.Number, 11);
  EXPECT_EQ(a.StepOver, 1);
  EXPECT_EQ(a.DwellTime, 22500);
  EXPECT_EQ(a.M1, 33);
  EXPECT_EQ(a.M2, 44);
  EXPECT_EQ(a.M3, 55);
  EXPECT_TRUE(a.NumberValid && a.StepOverValid && a.DwellTimeValid && a.M1Valid && a.M2Valid &&
              a.M3Valid);
  EXPECT_FALSE(a.PathSpeedValid || a.LoopCountValid || a.SubProgValid || a.DValid);
  const auto& b = *program->item(2);
  EXPECT_EQ(b.LoopCount, 77);
  EXPECT_EQ(b.SubProg, 88);
  EXPECT_TRUE(b.LoopCountValid && b.SubProgValid);
  EXPECT_FALSE(b.StepOverValid || b.DwellTimeValid || b.M1Valid || b.DValid);
  const auto& d = *program->item(3);
  EXPECT_EQ(d.PathSpeed, 9950);
  EXPECT_EQ(d.D, 66);
  EXPECT_TRUE(d.PathSpeedValid && d.DValid);
  ASSERT_NE(d.DriveStms, nullptr);
  ASSERT_EQ(d.DriveStms->Count(), 1);
  EXPECT_EQ(d.DriveStms->Item(1)->Position, 1000);
  // The host's statement holds the very collection the compiler built.
  EXPECT_EQ(a.DriveStms->Item(1)->G1, 4);
  a.DriveStms->Item(1)->Speed = 123;
  EXPECT_EQ(program->item(1)->DriveStms->Item(1)->Speed, 123);
}

// A run-time failure ends the check where it stands: the errors found so
// far stay, the statements that passed their checks so far are copied (the
// one of the failing line is not), Text keeps the program as given, and the
// result is the number of errors so far; the failure is told by
// RunTimeFailure.
TEST(Compiler, RunTimeFailureKeepsWhatWasFoundSoFar) {
  const struct {
    std::string text;
    Errors errors;
  } cases[] = {
      {"N1 X1\nN2 Q\nN3 G01 X1\nN4 X2", {{2, 17}}},
      {"N1 X1\nN3 G01 X1\nN4 X2", {}},
      // Not in normal form: the lines go the long way through the builder.
      {"N1  X1\nN2 Q\nN3  G01  X1\nN4 X2", {{2, 17}}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.text);
    for (bool compile : {true, false}) {
      MessageCapture capture;
      CCompiler c;
      auto defaults = motion_test::MakeDefaults();
      defaults->GFunctions->Item(2)->DinGroup = 21;  // G01 outside the DIN table
      auto program = std::make_shared<axlion::CControlProgram>();
      c.mObjControlDefaults(defaults);
      c.mObjControlProgram(program);
      c.Text(t.text);
      EXPECT_EQ(compile ? c.CompileToCControl() : c.Pruefen(), static_cast<long>(t.errors.size()));
      EXPECT_EQ(c.RunTimeFailure(), "run-time error 9: Subscript out of range");
      EXPECT_EQ(c.Text(), t.text);
      EXPECT_EQ(motion_test::ErrorsOf(c), t.errors);
      ASSERT_EQ(program->Count(), compile ? 1 : 0);
      if (compile) {
        EXPECT_EQ(program->item(1)->Number, 1);
        EXPECT_TRUE(program->item(1)->NumberValid);
      }
      ASSERT_EQ(capture.messages.size(), 1u);
      EXPECT_EQ(capture.messages[0],
                "File:: CompileChecking  CCompiler \r\n Error: 9\r\nSubscript out of range\r\n");

      // The next call runs normally again, and appends to the program.
      defaults->GFunctions->Item(2)->DinGroup = 1;
      EXPECT_EQ(compile ? c.CompileToCControl() : c.Pruefen(), t.errors.empty() ? 0 : 1);
      EXPECT_EQ(c.RunTimeFailure(), "");
      EXPECT_EQ(program->Count(), compile ? 1 + 3 : 0);
    }
  }
}

TEST(Compiler, DestructionEmptiesTheErrorCollection) {
  auto errors = std::make_shared<motion_compiler::ErrorCollection>();
  {
    CCompiler c;
    c.mErrorCollection(errors);
    c.mObjControlDefaults(motion_test::MakeDefaults());
    c.Text("Q\nN1");
    EXPECT_EQ(c.Pruefen(), 1);
    EXPECT_EQ(errors->Count(), 1);
  }
  EXPECT_EQ(errors->Count(), 0);
}

TEST(Compiler, ErrorsHeldOutliveTheCompilerAndEachOther) {
  // Errors are made a block at a time: each stays whole while held, after
  // the compiler and the other errors of its block are gone.
  std::vector<std::shared_ptr<motion_compiler::CError>> held;
  {
    CCompiler c;
    c.mObjControlDefaults(motion_test::MakeDefaults());
    std::string text;
    for (int n = 0; n < 3000; ++n) text += "N1 X" + std::to_string(n) + "\n";
    c.Text(text);
    EXPECT_EQ(c.Pruefen(), 2999);
    for (const auto& e : *c.mErrorCollection())
      if (e->m_SourceLine % 1000 == 7) held.push_back(e);
    c.Text("Q\nN1");  // a second check starts the errors afresh
    EXPECT_EQ(c.Pruefen(), 1);
    held.push_back(c.mErrorCollection()->Item(1));
  }
  ASSERT_EQ(held.size(), 4u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(held[k]->m_SourceLine, 1000 * k + 7);
    EXPECT_EQ(held[k]->m_ErrorLine, 1000 * k + 7);
    EXPECT_EQ(held[k]->m_ErrorNumber, 12);
  }
  EXPECT_EQ(held[3]->m_ErrorNumber, 17);
  EXPECT_EQ(held[3]->m_SourceLine, 1);
}

TEST(Compiler, HandsBackTheTextItWasGiven) {
  CCompiler c;
  c.mObjControlDefaults(motion_test::MakeDefaults());
  // Rewritten: the text as given comes back, Text keeps the normal form.
  c.Text("n1 x1\n");
  EXPECT_EQ(c.Pruefen(), 0);
  EXPECT_EQ(c.TakeGivenText(), "n1 x1\n");
  EXPECT_EQ(c.Text(), "N1 X1.000\n");
  // In normal form already: Text itself comes back and is Empty then.
  c.Text("N1 X1.000\nN1\n");
  EXPECT_EQ(c.Pruefen(), 1);
  EXPECT_EQ(c.TakeGivenText(), "N1 X1.000\nN1\n");
  EXPECT_TRUE(c.TextIsEmpty());
  // Only dropped lines of blanks: rewritten all the same.
  c.Text("N1 X1.000\n  \n");
  EXPECT_EQ(c.Pruefen(), 0);
  EXPECT_EQ(c.TakeGivenText(), "N1 X1.000\n  \n");
  EXPECT_EQ(c.Text(), "N1 X1.000\n");
}

TEST(Compiler, ShowErrorBuildsTheMessage) {
  MessageCapture capture;
  motion_compiler::ShowError("Creating CParser CCompiler ", true, true, {7, "Out of memory"});
  motion_compiler::ShowError("plain", false, false);
  EXPECT_EQ(capture.messages,
            (std::vector<std::string>{"File:: Creating CParser CCompiler \r\n Error: 7\r\nOut of memory\r\n",
                                      "plain\r\n"}));
}

}  // namespace
