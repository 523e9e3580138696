// logicc_regions_test.cpp - logicc as a user runs it on the memory an IL
// compile writes on its own: an accumulator region that starts or runs past
// its area's end is refused at its place on the 'accumulators' line; an
// operand of the block inside the regions is refused at the operand, in an
// IL block and in a ladder block converted to IL (whose regions default to
// %M1001 and %R9001); conversion temporaries that overlap the boolean
// accumulators are refused, never moved. A label number placed twice is
// refused at the second label. No block file is written by a refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

struct Case {
  const char* cpu;
  const char* type;   // "0" or "3"
  const char* text;   // the whole block text
  const char* where;  // "t.blk:LINE:COL: error N: " of the refusal, or nullptr: compiled
};

void ExpectCompileOutcome(const Case& c) {
  SCOPED_TRACE(std::string(c.cpu) + " --type " + c.type + "\n" + c.text);
  Folder f;
  Spit(f / "t.blk", c.text);
  const Outcome r = Logicc(f, {"compile", "--cpu", c.cpu, "--type", c.type, "t.blk"});
  if (!c.where) {
    EXPECT_EQ(r.status, 0) << r.err;
    return;
  }
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(Has(r.err, c.where)) << r.err;
  EXPECT_FALSE(Has(r.err, "without a numbered error")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(f / "T.pdt"));
}

TEST(LogiccRegions, RegionsPastTheirAreaAreRefusedAtTheAccumulatorLine) {
  const char* body = "LD %I1\nST %Q1\n";
  const struct {
    const char* cpu;
    const char* line;
    const char* where;
  } cases[] = {
      {"MOX-1L", "accumulators %M1001 4 %R32767 4\n", "t.blk:2:23: error 8314: "},
      {"MOX-1L", "accumulators %M1001 4 %R32767 8\n", "t.blk:2:23: error 8314: "},
      {"MOX-1L", "accumulators %M1001 4 %R32765 4\n", "t.blk:2:23: error 8314: "},
      {"MOX-1L", "accumulators %M1001 4 %R32768 4\n", "t.blk:2:23: error 8314: "},
      {"KVTC2-R1L", "accumulators %M1001 4 %R10239 4\n", "t.blk:2:23: error 8292: "},
      {"KVTC2-R1L", "accumulators %M1020 4 %R9001 4\n", "t.blk:2:14: error 8292: "},
      {"MOX-1L", "accumulators %M1001 4 %R32764 4\n", nullptr},
      {"KVTC2-R1L", "accumulators %M1017 4 %R10237 4\n", nullptr},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("block T main il\n") + c.line + body;
    ExpectCompileOutcome({c.cpu, "0", text.c_str(), c.where});
  }
}

TEST(LogiccRegions, OperandsInTheRegionsAreRefusedAtTheOperand) {
  const Case cases[] = {
      // IL blocks: the integer accumulators and the boolean levels; the
      // ENO bit is the block's to read.
      {"MOX-1L", "0",
       "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nADD %R1 %R2 -> %R9001\nST %Q1\n",
       "t.blk:4:16: error 8305: "},
      {"KVTC2-R1L", "0",
       "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nADD %R9004 %R2 -> %R3\n",
       "t.blk:4:5: error 8305: "},
      {"MOX-1L", "0", "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nST %M1003\n",
       "t.blk:4:4: error 8305: "},
      {"MOX-1L", "0", "block T main il\naccumulators %M1001 4 %R9001 4\nLD %M1001\nST %Q1\n",
       nullptr},
      {"MOX-1L", "0",
       "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nADD %R1 %R2 -> %R9005\nST %Q1\n",
       nullptr},
      // A ladder block converted with the default regions: its own ENO
      // store at %M1001 would be the conversion's.
      {"MOX-1L", "3",
       "block T main ld\nrung\nLD %I1\nST %M1001\nrung\nLD %I2\nADD %R1 %R2 -> %R3\n"
       "rung\nLD %M1001\nST %Q2\n",
       "t.blk:4:4: error 8305: "},
      {"MOX-1L", "3", "block T main ld\nrung\nLD %I1\nADD %R1 %R2 -> %R9002\n",
       "t.blk:4:16: error 8305: "},
      // Its temporaries (behind the boolean accumulators) too.
      {"KVTC2-R1L", "3", "block T main ld\nrung\nLD %M1008\nST %Q1\n", "t.blk:3:4: error 8305: "},
      {"MOX-1L", "3",
       "block T main ld\naccumulators %M2001 4 %R8001 4\nrung\nLD %I1\nST %M1001\n"
       "rung\nLD %M1001\nST %Q2\n",
       nullptr},
      // Temporaries written on the boolean accumulators: refused, not moved.
      {"MOX-1L", "3",
       "block T main ld\naccumulators %M1001 4 %R9001 4 %M1001 8\nrung\nLD %I1\nST %Q1\n",
       "t.blk:2:32: error 8322: "},
      {"MOX-1L", "3",
       "block T main ld\naccumulators %M1001 4 %R9001 4 %M1006 8\nrung\nLD %I1\nST %Q1\n",
       "t.blk:2:32: error 8322: "},
      {"MOX-1L", "3",
       "block T main ld\naccumulators %M1001 4 %R9001 4 %M1007 8\nrung\nLD %I1\nST %Q1\n",
       nullptr},
  };
  for (const Case& c : cases) ExpectCompileOutcome(c);
}

TEST(LogiccRegions, ALabelPlacedTwiceIsRefusedAtTheSecond) {
  const Case cases[] = {
      {"MOX-1L", "0",
       "block T main ld\nrung\nLD %I1\nJMP 7\nrung\nLBL 7\nLD %I2\nST %Q2\nrung\nLBL 7\n"
       "LD %I3\nST %Q3\n",
       "t.blk:10:5: error 8305: "},
      {"KVTC2-R1L", "0",
       "block T main ld\nrung\nLD %I1\nJMPN 7\nrung\nLBLN 7\nLD %I2\nST %Q2\nrung\nLBLN 7\n",
       "t.blk:10:6: error 8305: "},
      {"MOX-1L", "0",
       "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nJMPC 3\nLBL 3\nLBL 3\n",
       "t.blk:6:5: error 8305: "},
      {"MOX-1L", "0", "block T main ld\nrung\nLD %I1\nJMP 7\nrung\nLBL 7\nLBL 8\n", nullptr},
  };
  for (const Case& c : cases) ExpectCompileOutcome(c);
}

}  // namespace
