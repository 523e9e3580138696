// logicc_regions_test.cpp - logicc as a user runs it on the memory an IL
// compile writes on its own: an accumulator region that starts or runs past
// its area's end is refused at its place on the 'accumulators' line; an
// operand of the block inside the regions is refused at the operand, in an
// IL block and in a ladder block converted to IL (whose regions default to
// %M1001 and %R9001), measured over every unit it reaches (a length, a
// bit range, a DINT) against every unit the regions' nesting takes (a word
// for each integer level and a DINT's high word, 16 bits a word in a bit
// area); conversion temporaries that overlap the accumulators are
// refused, never moved. A label number placed twice is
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
      // Nesting 4: a word for each level 0 to 4 and a DINT's high word.
      {"MOX-1L", "accumulators %M1001 4 %R32763 4\n", "t.blk:2:23: error 8314: "},
      {"MOX-1L", "accumulators %M1001 4 %R32762 4\n", nullptr},
      {"KVTC2-R1L", "accumulators %M1017 4 %R10236 4\n", "t.blk:2:23: error 8292: "},
      {"KVTC2-R1L", "accumulators %M1017 4 %R10235 4\n", nullptr},
      // In a bit area, 16 bits a word: %M897 to %M992.
      {"KVTC2-R1L", "accumulators %M1001 4 %M945 4\n", "t.blk:2:23: error 8292: "},
      {"KVTC2-R1L", "accumulators %M1009 4 %M897 4\n", nullptr},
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
       "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nADD %R1 %R2 -> %R9006\nST %Q1\n",
       "t.blk:4:16: error 8305: "},
      {"MOX-1L", "0",
       "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nADD %R1 %R2 -> %R9007\nST %Q1\n",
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
      // Every unit an operand reaches: a length of words, a bit range and
      // block clears (a bit area's word takes 16 bits); just outside, they
      // compile.
      {"MOX-1L", "3", "block T main ld\nrung\nLD %I1\nMOVE_WORD %R1 1 -> %M993\nST %Q1\n",
       "t.blk:4:20: error 8305: "},
      {"MOX-1L", "3", "block T main ld\nrung\nLD %I1\nMOVE_WORD %R1 1 -> %M977\nST %Q1\n",
       nullptr},
      {"MOX-1L", "3", "block T main ld\nrung\nLD %I1\nMOVE_INT %R1 5 -> %R8998\nST %Q1\n",
       "t.blk:4:19: error 8305: "},
      {"KVTC2-R1L", "3", "block T main ld\nrung\nLD %I1\nMOVE_INT %R1 5 -> %R8998\nST %Q1\n",
       "t.blk:4:19: error 8305: "},
      {"MOX-1L", "3", "block T main ld\nrung\nLD %I1\nMOVE_INT %R1 5 -> %R8996\nST %Q1\n",
       nullptr},
      {"MOX-1L", "3", "block T main ld\nrung\nLD %I1\nMOVE_BOOL %I1 16 -> %M993\nST %Q1\n",
       "t.blk:4:21: error 8305: "},
      {"MOX-1L", "3", "block T main ld\nrung\nLD %I1\nBLKCLR %M993 1\n", "t.blk:4:8: error 8305: "},
      {"MOX-1L", "3", "block T main ld\nrung\nLD %I1\nBLKCLR %R8990 20\n",
       "t.blk:4:8: error 8305: "},
      // The integer accumulators take a word for each level from 0 to the
      // nesting and a DINT's or REAL's high word: %R9001 to %R9003.
      {"MOX-1L", "3",
       "block T main ld\naccumulators %M1001 4 %R9001 1 %M1101 8\nrung\nLD %I1\n"
       "ADD_DINT %R1:4 %R3:4 -> %R5:4\nADD %R1 %R2 -> %R9002\nST %Q1\n",
       "t.blk:6:16: error 8305: "},
      {"MOX-1L", "0",
       "block T main il\naccumulators %M1001 4 %R9001 1\nLD %I1\nILADDD %R1:4 %R3:4\n"
       "ST_DINT %R5:4\nADD %R1 %R2 -> %R9002\n",
       "t.blk:6:16: error 8305: "},
      {"MOX-1L", "0",
       "block T main il\naccumulators %M1001 4 %R9001 1\nLD_INT %R1\nhint 0 6\nLD_INT %R4\n"
       "ILADDNEST\nST_INT %R9002\n",
       "t.blk:7:8: error 8305: "},
      {"MOX-1L", "0",
       "block T main il\naccumulators %M1001 4 %R9001 1\nLD %I1\nILADDD %R1:4 %R3:4\n"
       "ST_DINT %R5:4\nADD %R1 %R2 -> %R9004\n",
       nullptr},
      // An IL block names its ENO bit as a bit; a range over it is refused.
      {"MOX-1L", "0", "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nST %M1001\n",
       nullptr},
      {"KVTC2-R1L", "0",
       "block T main il\naccumulators %M1001 4 %R9001 4\nLD %I1\nMOVE_BOOL %I1 12 -> %M1001\n",
       "t.blk:4:21: error 8305: "},
      // In a bit area, 16 bits a word: four levels and the high word are
      // %M1073 to %M1168.
      {"MOX-1L", "3",
       "block T main ld\naccumulators %M1001 4 %M1073 4 %M1201 8\nrung\nLD %I1\nST %M1100\n",
       "t.blk:5:4: error 8305: "},
      {"MOX-1L", "3",
       "block T main ld\naccumulators %M1001 4 %M1073 4 %M1201 8\nrung\nLD %I1\nST %M1169\n",
       nullptr},
      {"MOX-1L", "3",
       "block T main ld\naccumulators %M1001 4 %M1073 4 %M1101 8\nrung\nLD %I1\nST %Q1\n",
       "t.blk:2:32: error 8322: "},
      {"MOX-1L", "0", "block T main il\naccumulators %M1001 4 %M1001 4\nLD %I1\nST %Q1\n",
       "t.blk:2:23: error 8322: "},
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

// Nested integer sums at every level of the integer accumulators, in a
// register area and in a bit area (a level 16 bits there): the block file
// holds each level's word where the README places it and reads back to a
// text that compiles to the same bytes.
TEST(LogiccRegions, NestedSumsAtEveryLevelRoundTripInEitherArea) {
  const struct {
    const char* cpu;
    const char* regions;
    const char* highest;  // the header's highest reference of the region's area
  } cases[] = {
      {"MOX-1L", "%M801 4 %R5001 2", "highest %R5003"},
      {"MOX-1L", "%M1 4 %M561 2", "highest %M608"},
      {"KVTC2-R1L", "%M801 4 %R5001 2", "highest %R5003"},
      {"KVTC2-R1L", "%M1 4 %M561 2", "highest %M608"},
  };
  for (const auto& c : cases) {
    const bool g3 = std::string(c.cpu) == "MOX-1L";
    const std::string nest = g3 ? "ILADDNEST\n" : "ILNESTADD\n";
    const std::string text = std::string("block T main il\naccumulators ") + c.regions +
                             "\nLD_INT %R1\nhint 0 6\nLD_INT %R2\nhint 0 6\nLD_INT %R3\n" + nest +
                             nest + "ST_INT %R4\nLD %I1\nILADDD %R6:4 %R8:4\nST_DINT %R10:4\n";
    SCOPED_TRACE(std::string(c.cpu) + "\n" + text);
    Folder f;
    Spit(f / "t.blk", text);
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", c.cpu, "t.blk"}).status, 0);
    const std::string pdt = Slurp(f / "T.pdt");
    EXPECT_TRUE(Has(Logicc(f, {"info", "T.pdt"}).out, c.highest));
    const Outcome back = Logicc(f, {"decompile", "--cpu", c.cpu, "-o", "u.blk", "T.pdt"});
    ASSERT_EQ(back.status, 0) << back.err;
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", c.cpu, "u.blk"}).status, 0);
    EXPECT_EQ(Slurp(f / "T.pdt"), pdt) << Slurp(f / "u.blk");
  }
}

}  // namespace
