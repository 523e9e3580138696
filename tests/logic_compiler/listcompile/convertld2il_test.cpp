// convertld2il_test.cpp - the LD-to-IL conversion (compile type 3): what
// the worked conversions hand the encoder, the exact bytes of a converted
// function box, the nesting hints of branches, the temporaries and their
// limits, conversion labels that stay clear of the block's own labels,
// and the blocks the conversion refuses with a numbered error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "listcompile/convertld2il_fixture.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

namespace {

using ld2il_test::Body;
using ld2il_test::Convert;
using ld2il_test::ConvertText;
using ld2il_test::SetTemporaries;
using lw_test::Bytes;
using lw_test::Harness;
using lw_test::Result;

using Log = std::vector<std::string>;

// The boolean IL around a converted box, as the log spells it.
const char* const kEnoStore[] = {"hint 24=0", "13 M1001:1/2"};
const char* const kLoadEno[] = {"hint 20=0", "7 M1001:1/2"};

Log Join(std::initializer_list<Log> parts) {
  Log all;
  for (const Log& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
const Log kStoreEno(std::begin(kEnoStore), std::end(kEnoStore));
const Log kReloadEno(std::begin(kLoadEno), std::end(kLoadEno));
// A conversion jump is written as the IL JMPCN compiles: ENO loaded again
// behind it, the box it skips taking the boolean accumulator.
Log Jump(const char* label) {
  return Join({{"hint 21=175", "13 M1001:1/2", "8 M1001:1/2", std::string("26 #") + label + ":4/2"},
               kReloadEno});
}
// The load of ENO behind a label or a result store: the plain load.
const Log kPlainEno = {"7 M1001:1/2"};

struct Worked {
  const char* name;
  const char* cpu;
  const char* body;
  Log log;  // after the accumulator hints, without the end instruction
};

// ORDER WORKED: each the shape one converter writes.
const Worked kWorked[] = {
    // Branches: a nesting hint before the sub-expression each block
    // instruction takes (0 for AND, 2 for OR); a coil chain stores twice.
    {"nested branches", "MOX-1L",
     "rung\nLD %I1\nLD %I2\nOR %I3\nANDBLK\nLD %I4\nORN %I5\nORBLK\nST %Q1\nST %Q2\n",
     {"7 I1:1/1", "hint 0=0", "7 I2:1/1", "9 I3:1/1", "19", "hint 0=2", "7 I4:1/1", "10 I5:1/1",
      "20", "13 Q1:1/1", "13 Q2:1/1"}},
    // DINT functions of generation 3: LoLo (both low words first) and LoHi;
    // the DINT store writes hint 18 with 206; each box's label follows its
    // store and ENO is loaded there (the power flow of what follows).
    {"DINT LoLo and LoHi", "MOX-1L",
     "rung\nLD %I1\nADD_DINT %R1:4 %R5:4 -> %R9:4\nMUL_DINT %R1:4 %R5:4 -> %R9:4\n",
     Join({{"7 I1:1/1"}, Jump("1"),
           {"7 S7:1/1", "210 R1:3/2 R5:3/2 R2:3/2 R6:3/2 R9001:3/4"}, kStoreEno,
           {"hint 18=206", "7 S7:1/1", "233 R9001:3/4 #2:7/2 R9:3/4", "25 #1:4/2"}, kPlainEno,
           Jump("2"), {"7 S7:1/1", "211 R1:3/2 R2:3/2 R5:3/2 R6:3/2 R9001:3/4"},
           kStoreEno, {"hint 18=206", "7 S7:1/1", "233 R9001:3/4 #2:7/2 R9:3/4", "25 #2:4/2"},
           kPlainEno})},
    // Generation 2 passes DINTs whole; its store has four operands, the
    // last a one-byte zero.
    {"generation-2 DINT add", "KVTC2-R1L", "rung\nLD %I1\nADD_DINT2 %R1:4 DINT#700 -> %R5:4\n",
     Join({{"7 I1:1/1"}, Jump("1"), {"7 S7:1/1", "319 R1:3/4 #700:3/4 R9001:3/4 #0:8/1"},
           kStoreEno,
           {"hint 18=206", "7 S7:1/1", "233 R9001:3/4 #2:4/2 R5:3/4 #0:8/1", "25 #1:4/2"},
           kPlainEno})},
    // A timer with reset: the enable is stored before the reset's
    // sub-expression, the reset after it; the enable is loaded, then the
    // reset; the timer's ENO is the coil's power flow.
    {"timer with reset", "MOX-1L", "rung\nLD %I1\nLD %I2\nTON %R20 - %R23 -> -\nST %Q1\n",
     Join({{"7 I1:1/1", "13 M1011:1/2", "7 I2:1/1", "13 M1012:1/2", "7 M1011:1/2",
            "hint 13=149", "7 M1012:1/2", "102 R20:3/6 R23:3/2 R20:3/6"},
           kStoreEno, kReloadEno, {"13 Q1:1/1"}})},
    // A counter with its reset: the same shape, the preset its input 1;
    // before a sub-expression ENO is loaded again in front of the nested
    // hint, which takes the flow.
    {"counters with reset", "MOX-1L",
     "rung\nLD %I1\nLD %I2\nCNTUP %R20 %R23\nST %Q1\nrung\nLD %I3\nLD %I4\n"
     "CNTDN %R30 %R33\nLD %I5\nANDBLK\nST %Q2\n",
     Join({{"7 I1:1/1", "13 M1011:1/2", "7 I2:1/1", "13 M1012:1/2", "7 M1011:1/2",
            "hint 13=148", "7 M1012:1/2", "36 R20:3/6 R23:3/2 R20:3/6"},
           kStoreEno, kReloadEno, {"13 Q1:1/1"},
           {"7 I3:1/1", "13 M1011:1/2", "7 I4:1/1", "13 M1012:1/2", "7 M1011:1/2",
            "hint 13=150", "7 M1012:1/2", "37 R30:3/6 R33:3/2 R30:3/6"},
           kStoreEno, kReloadEno, {"hint 0=0", "7 I5:1/1", "19", "13 Q2:1/1"}})},
    // Generation-2 timer with reset and counter: AND %S7 and the ENO store
    // after the box, whose own hand-over stores no ENO; ENO is loaded
    // behind each as the power flow of what follows.
    {"generation-2 timer and counter", "KVTC2-R1L",
     "rung\nLD %I1\nLD %I2\nTMRB %R20 - %R23 -> -\nrung\nLD %I3\nLD %I4\n"
     "UPCTR %R30 - %R33 -> -\n",
     Join({{"7 I1:1/1", "13 M1011:1/2", "7 I2:1/1", "13 M1012:1/2", "7 M1011:1/2",
            "hint 13=149", "7 M1012:1/2", "101 #2:4/2 R23:3/2 R20:3/6 #0:8/1", "11 S7:1/1"},
           kStoreEno,
           {"7 I3:1/1", "13 M1011:1/2", "7 I4:1/1", "13 M1012:1/2", "7 M1011:1/2",
            "hint 13=148", "7 M1012:1/2", "120 R33:3/2 R30:3/6", "11 S7:1/1"},
           kStoreEno})},
    // A PID with three further boolean inputs: four temporaries, the
    // oldest loaded first, the integer store of its output.
    {"PID", "MOX-1C", "rung\nLD %I1\nLD %I2\nLD %I3\nLD %I4\nPIDX %R100 %R1 %R2 -> %R3\nST %Q1\n",
     Join({{"7 I1:1/1", "13 M1011:1/2", "7 I2:1/1", "13 M1012:1/2", "7 I3:1/1", "13 M1013:1/2",
            "7 I4:1/1", "13 M1014:1/2", "7 M1011:1/2", "hint 27=336", "7 M1012:1/2",
            "7 M1013:1/2", "7 M1014:1/2", "334 R1:3/2 R2:3/2 R100:3/80 R9001:3/2"},
           kStoreEno, {"7 S7:1/1", "235 R9001:3/2 #1:7/2 R3:3/2"}, kPlainEno, {"13 Q1:1/1"}})},
    // The record jumps after loading its power flow; the continuation coil
    // and contact share the last temporary across rungs.
    {"record and continuation", "MOX-1C",
     "rung\nLD %I1\nLD %I2\nLD %I3\nSERX %R10\nrung\nLD %I5\nCONTCOIL\nrung\nCONTCONT\nST %Q2\n",
     Join({{"7 I1:1/1", "13 M1011:1/2", "7 I2:1/1", "13 M1012:1/2", "7 I3:1/1", "13 M1013:1/2",
            "7 M1011:1/2"},
           Jump("1"), {"hint 28=343", "7 M1012:1/2", "7 M1013:1/2", "170 R10:3/6"}, kStoreEno,
           {"25 #1:4/2"}, kPlainEno, {"7 I5:1/1", "13 M1018:1/1", "7 M1018:1/1", "13 Q2:1/1"}})},
    // The drum: two further inputs, its arrays sized from the step count,
    // the word store of output 0 and LD ENO before the coil.
    {"drum", "MOX-1L",
     "rung\nLD %I1\nLD %I2\nLD %I3\nDRUM %R1 - - %R10 %R20 %R30 12 -> %R40 %Q1 %Q2 %Q3 %M17\n"
     "ST %Q5\n",
     Join({{"7 I1:1/1", "13 M1011:1/2", "7 I2:1/1", "13 M1012:1/2", "7 I3:1/1", "13 M1013:1/2",
            "7 M1011:1/2", "hint 31=346", "7 M1012:1/2", "7 M1013:1/2",
            "317 R10:3/24 R1:3/2 R20:3/24 R30:3/24 #12:4/2 R9001:3/2 Q1:1/1 Q2:1/1 Q3:1/1 "
            "M17:3/2"},
           kStoreEno, {"7 S7:1/1", "233 R9001:3/2 #1:7/2 R40:3/2"}, kPlainEno,
           {"13 Q5:1/1"}})},
    // Shift registers: the register of words sized at twice the length, a
    // register of bits in %R keeps the word kind in generation 3 and covers
    // the whole words that hold its length (20 bits: 4 bytes), in %M it
    // becomes BOOLs; the value shifted in and the one shifted out are one
    // word or bit.
    {"shift registers", "MOX-1L",
     "rung\nLD %I1\nLD %I2\nSHIFTW - %R1 %R10 10 -> %R20\nrung\nLD %I3\nLD %I4\n"
     "SHIFTB - %R1 %R5 20 -> %R9\nrung\nLD %I3\nLD %I4\nSHIFTB - %I1 %M17 20 -> %Q1\n",
     Join({{"7 I1:1/1", "13 M1011:1/2", "7 I2:1/1", "13 M1012:1/2", "7 M1011:1/2",
            "hint 14=269", "7 M1012:1/2", "267 R1:3/2 R10:3/20 #10:4/2 R20:3/2"},
           kStoreEno,
           {"7 I3:1/1", "13 M1011:1/2", "7 I4:1/1", "13 M1012:1/2", "7 M1011:1/2",
            "hint 14=270", "7 M1012:1/2", "268 R1:3/2 R5:3/4 #20:4/2 R9:3/2"},
           kStoreEno,
           {"7 I3:1/1", "13 M1011:1/2", "7 I4:1/1", "13 M1012:1/2", "7 M1011:1/2",
            "hint 14=270", "7 M1012:1/2", "268 I1:1/1 M17:1/20 #20:4/2 Q1:1/1"},
           kStoreEno})},
    // Generation 2 gives a bit register in %R kind 9.
    {"generation-2 bit register", "KVTC2-R1L",
     "rung\nLD %I3\nLD %I4\nSHIFTB - %R1 %R5 20 -> %R9\n",
     Join({{"7 I3:1/1", "13 M1011:1/2", "7 I4:1/1", "13 M1012:1/2", "7 M1011:1/2",
            "hint 14=270", "7 M1012:1/2", "268 R1:9/2 R5:9/4 #20:4/2 R9:9/2"},
           kStoreEno})},
    // A jump becomes the IL conditional jump; the block's label 3 keeps
    // its number and the conversion label is drawn above it.
    {"jump and label", "MOX-1L",
     "rung\nLD %I1\nJMP 3\nrung\nLBL 3\nLD %I2\nADD %R1 %R2 -> %R3\nST %Q2\n",
     Join({{"7 I1:1/1", "hint 21=174", "13 M1001:1/2", "7 M1001:1/2", "26 #3:4/2", "25 #3:4/2",
            "7 I2:1/1"},
           Jump("4"), {"7 S7:1/1", "200 R1:3/2 R2:3/2 R9001:3/2"}, kStoreEno,
           {"7 S7:1/1", "235 R9001:3/2 #1:7/2 R3:3/2", "25 #4:4/2"}, kPlainEno,
           {"13 Q2:1/1"}})},
    // The scale: jump, hint 32 with the IL id, LD %S7, six operands, the
    // integer store; the label and the ENO load behind it.
    {"scale", "MOX-1L", "rung\nLD %I1\nSCALE %R1 %R2 %R3 %R4 %R5 -> %R6\n",
     Join({{"7 I1:1/1"}, Jump("1"),
           {"hint 32=348", "7 S7:1/1", "315 R1:3/2 R2:3/2 R3:3/2 R4:3/2 R5:3/2 R9001:3/2"},
           kStoreEno, {"7 S7:1/1", "235 R9001:3/2 #1:7/2 R6:3/2", "25 #1:4/2"}, kPlainEno})},
};

TEST(ConvertLd2Il, WorkedConversions) {
  for (const Worked& w : kWorked) {
    Result r = Convert(w.cpu, w.body);
    ASSERT_EQ(r.ok, 1) << w.name;
    EXPECT_EQ(Body(r), w.log) << w.name;
    EXPECT_TRUE(r.pdtExists) << w.name;
    EXPECT_FALSE(r.nobExists) << w.name;
  }
}

// The block file of a converted add, byte for byte from the end of the
// accumulator hints: LD %I1; hint 21 (175); ST and LDN of the ENO bit
// %M1001; the jump (its displacement fixed up to the label); hint 20 and
// LD ENO, as the IL JMPCN compiles; LD %S7; the add into the integer
// accumulator %R9001; hint 24 and ST ENO; LD %S7; the move 235 of one word
// (a kind-7 constant) to %R3; the label; the plain LD ENO; ST %Q1; END.
TEST(ConvertLd2Il, ExactBytesOfAConvertedFunctionBox) {
  Result r = Convert("MOX-1L", "rung\nLD %I1\nADD %R1 %R2 -> %R3\nST %Q1\n");
  ASSERT_EQ(r.ok, 1);
  constexpr std::size_t kAfterAccumulatorHints = 144 + 20;
  ASSERT_GT(r.pdt.size(), kAfterAccumulatorHints);
  const Bytes code(r.pdt.begin() + kAfterAccumulatorHints, r.pdt.end());
  const Bytes expected = {
      0x18, 0x00, 0x00,                    // LD %I1
      0x08, 0x15, 0x10, 0xAF, 0x00,        // hint 21, 175
      0x4A, 0xE8, 0x03,                    // ST %M1001
      0x9A, 0xE8, 0x03,                    // LDN %M1001
      0x09, 0x32, 0x00, 0x01, 0x00,        // JMP to label 1, 50 bytes on
      0x08, 0x14, 0x10, 0x00, 0x00,        // hint 20
      0x1A, 0xE8, 0x03,                    // LD %M1001
      0x1D, 0x86, 0x01,                    // LD %S7
      0x80, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x50, 0x46,  // ADD
      0x08, 0x18, 0x10, 0x00, 0x00,        // hint 24
      0x4A, 0xE8, 0x03,                    // ST %M1001
      0x1D, 0x86, 0x01,                    // LD %S7
      0x80, 0x02, 0x00, 0x35, 0x00, 0x50, 0x46, 0x01, 0x00, 0x00, 0x04, 0x00,  // move 235
      0x08, 0x05, 0x01, 0x00, 0x00,        // LBL 1
      0x1A, 0xE8, 0x03,                    // LD %M1001
      0x49, 0x00, 0x00,                    // ST %Q1
      0x80, 0x00, 0x00, 0x10,              // END
  };
  EXPECT_EQ(code, expected);
  EXPECT_EQ(r.pdt.at(24 + 12), 2);  // written as an IL block
}

// The label fault: an IL block's end label drew number 1 from the label
// indexer although the block's own label is 1, so the jump to it skipped
// code. Conversion and end labels start above the block's own numbers.
TEST(ConvertLd2Il, EndLabelOfAnIlBlockStaysClearOfItsOwnLabels) {
  Harness h("MOX-1L");
  HInstructionSet* set = SornGetCpuDefinition("MOX-1L")->GetInstructionSet();
  EBlockDoc* block = nullptr;
  const logic_compiler::ReadResult read =
      blocktext::Read("block RET main il\naccumulators %M1001 4 %R9001 4\n"
                      "  LD %I1\n  JMPC 1\n  LD %I2\n  ILRET\n  LBL 1\n  LD %I3\n"
                      "  ST %Q1\n",
                      set, h.project(), block, true);
  ASSERT_TRUE(read.Ok()) << blocktext::Message(read, "test");
  Result r = h.Compile(block);
  ASSERT_EQ(r.ok, 1);
  int ownLabels = 0, endLabels = 0;
  for (const std::string& l : r.log) {
    if (l == "25 #1:4/2") ++ownLabels;
    if (l == "25 #2:4/2") ++endLabels;
  }
  EXPECT_EQ(ownLabels, 1);
  EXPECT_EQ(endLabels, 1);
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), "hint 30=2"), r.log.end());
  EXPECT_NE(std::find(r.log.begin(), r.log.end(), "26 #2:4/2"), r.log.end());  // the return
}

// Blocks the conversion cannot take: a numbered error, no block file, and
// no internal error on top of it.
TEST(ConvertLd2Il, RefusedWithANumberedErrorAndNoFile) {
  struct Case {
    const char* cpu;
    const char* body;
    int code;
  } cases[] = {
      {"MOX-1C", "rung\nLD %I1\nBADCONV\n", 8286},             // the error row
      {"MOX-1L", "rung\nLD %I1\nXOR %I2\nST %Q1\n", 8286},  // an IL form
      {"MOX-1L", "rung\nLD %I1\nTON %R20 - %R23 -> -\n", 8287},  // reset missing
      {"MOX-1L", "rung\nLD %I1\nLD %I2\nDRUM %R1 - - %R10 %R20 %R30 12 -> %R40 %Q1 %Q2 %Q3 %M17\n",
       8287},
      {"MOX-1L", "rung\nORBLK\nST %Q1\n", 8287},  // nothing to nest
      // The motion block's second enable is its own: no later rung's box
      // takes it for a reset its own rung does not give.
      {"MOX-1L",
       "rung\nLD %I1\nLD %I2\nJOGGING %R100 %R50 - - %R1:4 %R3:4 %R5:4 -> %Q1 %Q2 %Q3 %R20 %Q5\n"
       "rung\nLD %I3\nTON %R30 - %R33 -> -\n",
       8287},
  };
  for (const Case& c : cases) {
    Result r = Convert(c.cpu, c.body);
    EXPECT_EQ(r.ok, 0) << c.body;
    EXPECT_TRUE(r.Posted(c.code)) << c.body;
    EXPECT_FALSE(r.pdtExists) << c.body;
    int numbered = 0;
    for (const auto& l : r.console) numbered += l.code >= 0;
    EXPECT_EQ(numbered, 1) << c.body;
  }
}

// The temporaries: a region of nesting 0 is refused before any code (its
// last index would wrap); nesting n takes n nested stores, not n + 1 (the
// PID needs four: 8288 in a region of three).
TEST(ConvertLd2Il, TemporaryRegionLimits) {
  const char* pid = "rung\nLD %I1\nLD %I2\nLD %I3\nLD %I4\nPIDX %R100 %R1 %R2 -> %R3\n";
  struct Case {
    BYTE nesting;
    int ok;
  } cases[] = {{0, 0}, {3, 0}, {4, 1}};
  for (const Case& c : cases) {
    Harness h("MOX-1C", COMPILE_TYPE_LD_TO_IL);
    SetTemporaries(h, 1101, c.nesting);
    lw_test::DebugCapture debug;
    Result r = ConvertText(h, "MOX-1C", pid);
    if (c.nesting == 0) {
      EXPECT_TRUE(debug.Names(logic_compiler::list_faults::kNoTempRegion,
                              logic_compiler::kUnitConvertLd2Il))
          << debug.text();
    }
    EXPECT_EQ(r.ok, c.ok) << int{c.nesting};
    EXPECT_EQ(r.pdtExists, c.ok == 1) << int{c.nesting};
    if (c.nesting == 0) {
      EXPECT_EQ(Body(r), Log{});  // nothing after the hints
    }
    if (c.nesting == 3) {
      EXPECT_TRUE(r.Posted(8288));
    }
  }
}

// Records left by a conversion that failed half-way belong to that block:
// the next compile on the same walker starts from empty lists (and the
// records are freed, which the sanitizer build checks).
TEST(ConvertLd2Il, AFailedConversionLeavesNothingForTheNextBlock) {
  Harness h("MOX-1C", COMPILE_TYPE_LD_TO_IL);
  SetTemporaries(h, 1101, 8);
  // Pass 1 records a store before LD %I3 (position 3); pass 2 stops at
  // BADCONV before reaching it.
  Result bad = ConvertText(h, "MOX-1C", "rung\nLD %I1\nBADCONV\nLD %I2\nLD %I3\nSERX %R10\n",
                           "BAD");
  EXPECT_EQ(bad.ok, 0);
  Result good = ConvertText(h, "MOX-1C", "rung\nLD %I1\nLD %I2\nLD %I3\nST %Q1\n", "GOOD");
  ASSERT_EQ(good.ok, 1);
  EXPECT_EQ(Body(good), (Log{"7 I1:1/1", "7 I2:1/1", "7 I3:1/1", "13 Q1:1/1"}));
}

// A rung that leaves exactly one sub-expression open drops it at the next
// rung (a box there finds too few inputs); two are kept, and a later box
// takes the newest start, its own.
TEST(ConvertLd2Il, OpenSubExpressionsAcrossRungs) {
  Result r = Convert("MOX-1L", "rung\nLD %I1\nLD %I2\nrung\nLD %I3\nTON %R20 - %R23 -> -\n");
  ASSERT_EQ(r.ok, 1);
  const Log body = Body(r);
  ASSERT_GE(body.size(), 4u);
  // The store goes before LD %I3, the newest open start.
  EXPECT_EQ(Log(body.begin(), body.begin() + 4),
            (Log{"7 I1:1/1", "7 I2:1/1", "13 M1011:1/2", "7 I3:1/1"}));
  Result one = Convert("MOX-1L", "rung\nLD %I1\nrung\nLD %I3\nTON %R20 - %R23 -> -\n");
  EXPECT_EQ(one.ok, 0);
  EXPECT_TRUE(one.Posted(8287));
}

}  // namespace
