// logicc_item_messages_test.cpp - what logicc says of items a CPU's code
// cannot take: a store from an empty integer accumulator by number, an IL
// form named as the block names it, a hint by its own code, and block
// options the CPU's block files do not hold as notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

TEST(LogiccItemMessages, RefusalsNameTheItemAsWritten) {
  struct Case {
    const char* cpu;
    const char* text;
    int status;
    const char* message;  // in standard error
  } cases[] = {
      {"MOX-1L", "block B main il\naccumulators %M1001 4 %R9001 4\n  LD %I1\n  ST_INT %R1\n", 1,
       "b.blk:4:3: error 8305: ST_INT cannot be compiled here: it works on the integer "
       "accumulator, and no integer is loaded before it"},
      {"KVTC2-R1L", "block B main il\naccumulators %M1001 4 %R9001 4\n  LD %I1\n  ST_INT %R1\n",
       1, "b.blk:4:3: error 8305: ST_INT cannot be compiled here"},
      {"MOX-1L", "block B main ld\nrung\n  LD %I1\n  ILADD2 %R1 %R2\n  ST %Q1\n", 1,
       "b.blk:4:3: error 8305: ILADD2 cannot be compiled here"},
      {"MOX-1L", "block B main ld\nrung\n  LD %I1\n  ILSUB2 %R1 %R2\n  ST %Q1\n", 1,
       "b.blk:4:3: error 8305: ILSUB2 cannot be compiled here"},
      {"MOX-1L", "block B main il\n  LD_INT %R1\n  ST_INT %R2\n", 1,
       "b.blk:2:3: error 8305: LD_INT cannot be compiled here"},
      {"MOX-1L", "block B main il\naccumulators %M1001 4 %R9001 4\n  LD %I1\n  hint 24 0\n  ST %Q1\n",
       1, "b.blk:4:3: error: the compiler refused this hint: hint 24 0 is none the compiler takes here"},
      {"MOX-1L", "block B main il\naccumulators %M1001 4 %R9001 4\n  LD %I1\n  hint 0 9\n  ST %Q1\n",
       1, "b.blk:4:3: error: the compiler refused this hint: a nested-block hint is 'hint 0 N'"},
  };
  for (const Case& c : cases) {
    Folder f;
    Spit(f / "b.blk", c.text);
    const std::vector<std::string> args = {"compile", "--cpu", c.cpu, "b.blk"};
    const Outcome r = Logicc(f, args);
    EXPECT_EQ(r.status, c.status) << c.text << r.err;
    EXPECT_TRUE(Has(r.err, c.message)) << c.text << r.err;
    EXPECT_FALSE(std::filesystem::exists(f / "B.pdt")) << c.text;
  }
}

// A jump whose label lies beyond its 16-bit field's reach is found when the
// block's file is finished; its error stands at the jump's line and column,
// on every road (a ladder jump forward and back, the converted block, the
// return of an IL block to its end).
TEST(LogiccItemMessages, AJumpOutOfReachIsReportedAtItsLine) {
  auto filler = [](const char* language) {
    std::string text;
    for (int i = 0; i < 2500; ++i)
      text += std::string(language) == "ld" ? "rung\n  LD %I2\n  ADD %R1 %R2 -> %R3\n"
                                            : "  LD %I2\n  ADD %R1 %R2 -> %R3\n";
    return text;
  };
  const std::string forward = "block J main ld\nrung\n  LD %I1\n  JMP 5\n" + filler("ld") +
                              "rung\n  LBL 5\n  LD %I3\n  ST %Q1\n";
  const std::string back = "block J main ld\nrung\n  LBL 5\n  LD %I1\n  ST %Q2\n" +
                           filler("ld") + "rung\n  LD %I3\n  JMP 5\n";
  const std::string ret = "block J main il\naccumulators %M1001 4 %R9001 4\n  LD %I1\n  RETC\n" +
                          filler("il") + "  LD %I3\n  ST %Q1\n";
  struct Case {
    const std::string* text;
    const char* type;
    const char* at;
  } cases[] = {{&forward, "0", "b.blk:4:3: error 8289: "},
               {&back, "0", "b.blk:7508:3: error 8289: "},
               {&back, "3", "b.blk:7508:3: error 8289: "},
               {&ret, "0", "b.blk:4:3: error 8289: "}};
  for (const Case& c : cases) {
    Folder f;
    Spit(f / "b.blk", *c.text);
    const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "--type", c.type, "b.blk"});
    EXPECT_EQ(r.status, 1) << c.at << r.err;
    EXPECT_TRUE(Has(r.err, c.at)) << c.at << r.err;
    EXPECT_FALSE(std::filesystem::exists(f / "J.pdt")) << c.at;
  }
}

// 'scheduled' and 'periodic' where the CPU's block files hold nothing of
// them: a note each, and the block file is that of the block without them.
TEST(LogiccItemMessages, BlockOptionsWithoutMeaningGetANote) {
  struct Case {
    const char* cpu;
    const char* options;
    const char* note;  // empty: none
  } cases[] = {
      {"MOX-1L", "main ld scheduled", "'scheduled' means nothing for CPU MOX-1L (PLC type 1)"},
      {"KVQ-2L", "main ld scheduled", "'scheduled' means nothing for a main block"},
      {"KVQ-2L", "subroutine ld periodic", "'periodic' means nothing for CPU KVQ-2L (PLC type 2)"},
      {"KVTC2-R1L", "subroutine ld scheduled", "'scheduled' means nothing for CPU KVTC2-R1L (PLC type 0)"},
      {"KVQ-2L", "subroutine ld scheduled", ""},
      {"MOX-1L", "subroutine ld periodic", ""},
  };
  for (const Case& c : cases) {
    Folder f;
    const std::string options = c.options;
    const std::string rungs = "rung\n  LD %I1\n  ST %Q1\n";
    Spit(f / "b.blk", "block B " + options + "\n" + rungs);
    const Outcome r = Logicc(f, {"compile", "--cpu", c.cpu, "b.blk"});
    ASSERT_EQ(r.status, 0) << options << r.err;
    if (*c.note == 0) {
      EXPECT_FALSE(Has(r.err, "note:")) << options << r.err;
      continue;
    }
    EXPECT_TRUE(Has(r.err, std::string("b.blk: note: ") + c.note)) << options << r.err;
    // The same bytes as the block without its option.
    const std::string plain = options.substr(0, options.rfind(' '));
    Spit(f / "p.blk", "block B " + plain + "\n" + rungs);
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", c.cpu, "-o", "p", "p.blk"}).status, 0);
    EXPECT_EQ(logicc_test::Slurp(f / "B.pdt"), logicc_test::Slurp(f / "p/B.pdt")) << options;
  }
}

// compile-c notes the options its CPU's block files do not hold as compile
// does (the options named as written), and writes the file of the block
// without them.
TEST(LogiccItemMessages, CompileCNotesOptionsWithoutMeaning) {
  struct Case {
    const char* cpu;
    std::vector<std::string> options;
    const char* note;  // empty: none
  } cases[] = {
      {"MOX-1L", {"--scheduled", "--subroutine"},
       "'--scheduled' means nothing for CPU MOX-1L (PLC type 1)"},
      {"KVQ-2L", {"--scheduled"}, "'--scheduled' means nothing for a main block"},
      {"KVQ-2L", {"--periodic", "--subroutine"},
       "'--periodic' means nothing for CPU KVQ-2L (PLC type 2)"},
      {"KVQ-2L", {"--scheduled", "--subroutine"}, ""},
      {"MOX-1L", {"--periodic"}, ""},
  };
  Folder f;
  Spit(f / "motor.exe", Slurp(std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/motor_ctl.exe"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + " " + c.options[0]);
    std::vector<std::string> args = {"compile-c", "--cpu", c.cpu, "-o", "o"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"MOTOR", "motor.exe"});
    const Outcome r = Logicc(f, args);
    ASSERT_EQ(r.status, 0) << r.err;
    if (*c.note == 0) {
      EXPECT_FALSE(Has(r.err, "note:")) << r.err;
      continue;
    }
    EXPECT_TRUE(Has(r.err, std::string("motor.exe: note: ") + c.note + ": ")) << r.err;
    // The same bytes as the block without the option noted.
    std::vector<std::string> plain = {"compile-c", "--cpu", c.cpu, "-o", "p"};
    if (c.options.size() > 1) plain.push_back(c.options[1]);
    plain.insert(plain.end(), {"MOTOR", "motor.exe"});
    ASSERT_EQ(Logicc(f, plain).status, 0);
    EXPECT_EQ(Slurp(f / "o/MOTOR.pdt"), Slurp(f / "p/MOTOR.pdt"));
  }
}

// Refusals that came without a number, or with a text about something
// else: each now has its number and a text about what the block does.
TEST(LogiccItemMessages, RefusalsSayWhatTheBlockDoes) {
  struct Case {
    const char* text;
    const char* type;
    const char* message;
  } cases[] = {
      // A plain IL block's conditional return needs a label of its own.
      {"block S subroutine il\naccumulators %M1001 4 %R9001 4\nLD %I1\nRETC\nLBL 32767\n"
       "ST %Q1\n",
       "0",
       "b.blk:4:1: error 8306: The IL return RETC takes a label of its own, numbered above the "
       "block's highest label or jump number 32767, up to 32767: none is left; use lower label "
       "numbers."},
      // Integer nesting past the declared one.
      {"block B main il\naccumulators %M1001 4 %R9001 1\nLD_INT %R1\nhint 0 6\nLD_INT %R4\n"
       "hint 0 6\nLD_INT %R7\nILADDNEST\nILADDNEST\nST_INT %R5\n",
       "0",
       "b.blk:7:1: error 8305: LD_INT cannot be compiled here: it nests the integer accumulator 2 "
       "deep, and the block's 'accumulators' line gives its integer accumulators a nesting of 1."},
      // Under --type 2 the third region holds the boolean accumulators: a
      // bad one is marked there.
      {"block B main il\naccumulators %M1001 4 %R9001 4 %R1 8\nLD %I1\nST %Q1\n", "2",
       "b.blk:2:32: error 8293: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Folder f;
    Spit(f / "b.blk", c.text);
    const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "--type", c.type, "b.blk"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_FALSE(Has(r.err, "refused this item")) << r.err;
    EXPECT_FALSE(Has(r.err, "conversion to IL")) << r.err;
  }
}

// A rung recompile of an empty rung: an empty rung in text and file is
// recompiled to nothing (the file stays byte for byte); one given code is
// refused as longer. A block with code before its first rung is refused
// with the reason.
TEST(LogiccItemMessages, RungRecompilesOfEmptyRungsAndOfCodeBeforeTheFirst) {
  Folder f;
  const std::string head = "block B main ld\nrung\n  LD %I1\n  ST %Q1\nrung\n";
  const std::string tail = "rung\n  LD %I2\n  ST %Q2\n";
  Spit(f / "b.blk", head + tail);
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "b.blk"}).status, 0);
  const std::string file = Slurp(f / "B.pdt"), map = Slurp(f / "B.nob");
  Outcome r = Logicc(f, {"rung", "-v", "--cpu", "MOX-1L", "b.blk", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "rung 2 rewritten in ./B.pdt: no bytes (an empty rung)")) << r.out;
  EXPECT_FALSE(Has(r.err, "nternal")) << r.err;
  EXPECT_EQ(Slurp(f / "B.pdt"), file);
  Spit(f / "b.blk", head + "  LD %I5\n  ST %Q5\n" + tail);
  r = Logicc(f, {"rung", "--cpu", "MOX-1L", "b.blk", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "error 8300: Rung 2 cannot be recompiled alone: its new code is longer "
                         "than the old rung.")) << r.err;
  EXPECT_EQ(Slurp(f / "B.pdt"), file);
  EXPECT_EQ(Slurp(f / "B.nob"), map);

  Spit(f / "c.blk", "block C main ld\n  LD %I1\n  ST %Q1\nrung\n  LD %I2\n  ST %Q2\n");
  ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "c.blk"}).status, 0);
  const std::string before = Slurp(f / "C.pdt");
  r = Logicc(f, {"rung", "--cpu", "MOX-1L", "c.blk", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "c.blk: error 8299: Rung 1 lies past the rung map's reach: the block's "
                         "code before its first rung lies in no rung of the rung map; compile the "
                         "whole block.")) << r.err;
  EXPECT_FALSE(Has(r.err, "does not belong")) << r.err;
  EXPECT_EQ(Slurp(f / "C.pdt"), before);
}

}  // namespace
