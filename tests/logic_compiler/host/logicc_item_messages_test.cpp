// logicc_item_messages_test.cpp - what logicc says of items a CPU's code
// cannot take: a store from an empty integer accumulator by number, an IL
// form named as the block names it, a hint by its own code, and block
// options the CPU's block files do not hold as notes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

}  // namespace
