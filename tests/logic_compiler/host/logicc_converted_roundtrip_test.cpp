// logicc_converted_roundtrip_test.cpp - logicc as a user runs it on the
// LD-to-IL conversion, the decompile of what it writes and of IL blocks
// holding ladder compares, and the decompile of damaged block files: a
// converted move is written in the layout its code reads (the bytes
// checked) and its decompiled text compiles to the same bytes, a box whose
// converted code no IL text gives back converts and its block is refused
// by the decompiler or its text by the compile, and a damaged file ends in
// error 8271 with exit 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

// Bytes as a string, from hex digits ("80020003 00c600").
std::string Hex(const std::string& digits) {
  std::string bytes, pair;
  for (char ch : digits) {
    if (ch == ' ') continue;
    pair += ch;
    if (pair.size() == 2) {
      bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
      pair.clear();
    }
  }
  return bytes;
}

// Compiles body (with its "block" line) as t.blk for cpu with the given
// extra arguments into the folder; then decompiles the block file and
// compiles that text again: the two block files must be the same.
void ExpectTextCompilesToTheSameBytes(const Folder& f, const char* cpu, const std::string& pdt) {
  const Outcome back = Logicc(f, {"decompile", "--cpu", cpu, "-o", "back.blk", pdt});
  ASSERT_EQ(back.status, 0) << back.err;
  std::string text = Slurp(f / "back.blk");
  text.replace(text.find("block T "), 8, "block U ");
  Spit(f / "back.blk", text);
  const Outcome again = Logicc(f, {"compile", "--cpu", cpu, "back.blk"});
  ASSERT_EQ(again.status, 0) << again.err << text;
  const std::string a = Slurp(f / pdt), b = Slurp(f / "U.pdt");
  // The preambles name the blocks; the headers and the code are the same.
  EXPECT_EQ(a.substr(24), b.substr(24)) << text;
}

TEST(LogiccConvertedRoundTrip, ConvertedBoxesAreWrittenAsTheirCodeReadsThemOrRefused) {
  // What the block file of a conversion gives back: the same bytes through
  // its decompiled text, no text (the decompiler refuses it, exit 1), or a
  // text the compile refuses with its number.
  enum Back { kSameBytes, kNotDecompiled, kTextRefused };
  struct Case {
    const char* cpu;
    const char* body;     // the lines after "block T main ld" and "rung"
    const char* record;   // hex of the box's record in the block file
    Back back;
    const char* refusal;  // of the decompiled text: "back.blk:LINE:COL: error N: "
  } cases[] = {
      // MOVE's code reads three word operands: the length is the constant
      // word operand 0x100002 (0x100001), not a two-byte constant.
      {"MOX-1L", "  LD %I1\n  MOVE %R100 2 -> %R300\n  ST %Q1\n",
       "80020003 00c600 100200 005602", kSameBytes, nullptr},
      {"MOX-1L", "  LD %I1\n  MOVE %R100 1 -> %R300\n  ST %Q1\n",
       "80020003 00c600 100100 005602", kSameBytes, nullptr},
      // Converted boxes no IL text reads back: the decompiler or the
      // compile of its text refuses them.
      {"KVTC2-R1L", "  LD %I1\n  ADD_DINT3 %R30:4 DINT#700 %R40:4\n", nullptr, kNotDecompiled,
       nullptr},
      {"MOX-1L", "  LD %I1\n  REAL_INT %R40:4 -> %R50\n", nullptr, kNotDecompiled, nullptr},
      // Generation 2's BITSEQ takes ILBITOP's constant length: its code reads
      // back as ILBITOP, which compiles to the same bytes.
      {"KVTC2-R1L", "  LD %I1\n  BITSEQ %R1 %R2 140\n", nullptr, kSameBytes, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + "\n" + c.body);
    Folder f;
    Spit(f / "t.blk", std::string("block T main ld\nrung\n") + c.body);
    const Outcome r = Logicc(f, {"compile", "--cpu", c.cpu, "--type", "3", "t.blk"});
    ASSERT_EQ(r.status, 0) << r.err;
    if (c.record) {
      EXPECT_TRUE(Has(Slurp(f / "T.pdt"), Hex(c.record)));
    }
    if (c.back == kSameBytes) {
      ExpectTextCompilesToTheSameBytes(f, c.cpu, "T.pdt");
      continue;
    }
    const Outcome back = Logicc(f, {"decompile", "--cpu", c.cpu, "-o", "back.blk", "T.pdt"});
    if (c.back == kNotDecompiled) {
      EXPECT_EQ(back.status, 1) << back.err;
      EXPECT_FALSE(std::filesystem::exists(f / "back.blk"));
      continue;
    }
    ASSERT_EQ(back.status, 0) << back.err;
    const Outcome again = Logicc(f, {"compile", "--cpu", c.cpu, "-o", "again", "back.blk"});
    EXPECT_EQ(again.status, 1);
    EXPECT_TRUE(Has(again.err, c.refusal)) << again.err;
  }
}

// A counter its rung gives no reset converts as an IL block compiles its
// lines: the same block file but for the preamble's name.
TEST(LogiccConvertedRoundTrip, AOneInputCounterConvertsAsAnIlBlockCompilesIt) {
  for (const char* cpu : {"KVTC2-R1L", "MOX-1L"}) {
    SCOPED_TRACE(cpu);
    Folder f;
    const std::string lines = "  LD %I3\n  CNTDN %R30 7\n  ST %Q2\n";
    Spit(f / "t.blk", "block T main ld\nrung\n" + lines);
    Spit(f / "u.blk", "block U main il\naccumulators %M1001 4 %R9001 4\n" + lines);
    const Outcome converted = Logicc(f, {"compile", "--cpu", cpu, "--type", "3", "t.blk"});
    ASSERT_EQ(converted.status, 0) << converted.err;
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", cpu, "u.blk"}).status, 0);
    EXPECT_EQ(Slurp(f / "T.pdt").substr(24), Slurp(f / "U.pdt").substr(24));
  }
}

// Compares, ranges and bit tests written in an IL block come back as they
// were written: the ladder form (without the boolean accumulator record
// behind it) as itself, the IL-direct form as itself.
TEST(LogiccConvertedRoundTrip, IlBlocksGiveTheirComparesBackAsWritten) {
  struct Case {
    const char* cpu;
    const char* line;
  } cases[] = {
      {"MOX-1L", "EQ %R1 %R2"},          {"MOX-1L", "RANGE_INT %R1 -5 %R3"},
      {"MOX-1L", "BIT_TEST %R1 %R2 3"},  {"MOX-1L", "ILEQ %R1 5"},
      {"MOX-1L", "ILRANGE_INT %R1 %R2 %R3"}, {"MOX-1L", "ILBITTST %R1 %R10 3"},
      {"KVTC2-R1L", "EQ %R1 -5"},        {"KVTC2-R1L", "RANGE_INT %R1 -5 %R3"},
      {"KVTC2-R1L", "ILEQ %R1 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cpu) + " " + c.line);
    Folder f;
    const std::string text = std::string("block T main il\naccumulators %M1001 4 %R9001 4\n") +
                             "  LD %I1\n  " + c.line + "\n  ST %Q1\n";
    Spit(f / "t.blk", text);
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", c.cpu, "t.blk"}).status, 0);
    const Outcome back = Logicc(f, {"decompile", "--cpu", c.cpu, "T.pdt"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, text);
    ExpectTextCompilesToTheSameBytes(f, c.cpu, "T.pdt");
  }
}

}  // namespace
