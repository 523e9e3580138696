// logicc_compile_test.cpp - what `logicc compile` writes into a block file's
// header for operands whose size a length gives, read back from the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/ebin_compilehelper.h"
#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

// The header's highest reference of an area: the header follows the
// 24-byte preamble, its highest references start at its byte 62.
unsigned Highest(const std::string& file, MoxMemoryRangeEnum area) {
  const std::size_t at =
      24 + 62 + 2 * static_cast<std::size_t>(EBin_Compile_Helper::HighestReferenceSlot(area));
  if (file.size() < at + 2) return 0xFFFFFFFFu;
  return static_cast<std::uint8_t>(file[at]) | static_cast<std::uint8_t>(file[at + 1]) << 8;
}

// The word shift covers the words of its length (its third input) from its
// input and from its output: a length of 2 words reaches %AI2 and %AQ21,
// in the ladder form and in the IL form alike.
TEST(LogiccCompile, WordShiftCoversItsLengthInTheHeader) {
  struct Case {
    const char* text;
  } cases[] = {
      {"block S main ld\nrung\n  LD %I1\n  SHL %AI1 3 2 -> - %AQ20\n  ST %Q1\n"},
      {"block S main il\naccumulators %M1001 4 %R9001 4\n  LD %I1\n"
       "  ILSHL %AI1 3 2 %I4 -> %AQ20\n  ST %Q1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Folder f;
    Spit(f / "s.blk", c.text);
    const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "s.blk"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string pdt = Slurp(f / "S.pdt");
    EXPECT_EQ(Highest(pdt, MOX_AI), 2u);
    EXPECT_EQ(Highest(pdt, MOX_AQ), 21u);
  }
}

}  // namespace

namespace {

// `logicc info` tells of a block file of either family what a compile with
// --verbose told: the size and checksum pair, or the size and CRC.
TEST(LogiccCompile, InfoTellsWhatTheVerboseCompileTold) {
  Folder f;
  Spit(f / "s.blk", "block S main ld\nrung\n  LD %I1\n  ADD %R1 %R2 -> %AQ7\n  ST %Q1\n");
  const Outcome compiled = Logicc(f, {"-v", "compile", "--cpu", "MOX-1L", "s.blk"});
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  const Outcome r = Logicc(f, {"info", "S.pdt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Every figure the verbose compile printed, as it printed it.
  const std::size_t size = compiled.out.find("Block size: ");
  ASSERT_NE(size, std::string::npos) << compiled.out;
  EXPECT_NE(r.out.find(compiled.out.substr(size, compiled.out.find('\n', size) - size)),
            std::string::npos)
      << r.out;
  const std::size_t sums = compiled.out.find("checksums ");
  ASSERT_NE(sums, std::string::npos) << compiled.out;
  EXPECT_NE(r.out.find(compiled.out.substr(sums, compiled.out.find('\n', sums) - sums)),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("highest %AQ7\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("highest %Q1\n"), std::string::npos) << r.out;

  // A changed byte of the code, an empty file and a text are refused.
  std::string pdt = Slurp(f / "S.pdt");
  pdt.back() = static_cast<char>(pdt.back() ^ 1);
  Spit(f / "bad.pdt", pdt);
  Spit(f / "empty.pdt", "");
  for (const char* bad : {"bad.pdt", "empty.pdt", "s.blk"}) {
    const Outcome b = Logicc(f, {"info", bad});
    EXPECT_EQ(b.status, 1) << bad;
    EXPECT_NE(b.err.find(std::string(bad) + ": error 8271: "), std::string::npos) << b.err;
    EXPECT_EQ(b.out, "");
  }
}

TEST(LogiccCompile, InfoTellsTheCrcOfANewerFamilyBlock) {
  Folder f;
  const std::string root = std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/vesk/";
  const Outcome compiled =
      Logicc(f, {"-v", "vesk-pdt", "-o", ".", root + "mixer.txt", root + "mixer.il"});
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  const std::size_t crc = compiled.out.find("crc 0x");
  ASSERT_NE(crc, std::string::npos) << compiled.out;
  const Outcome r = Logicc(f, {"info", "logic/LDPROG1/Mixer/Mixer.pdt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("block file of the newer family"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(compiled.out.substr(crc, 14)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Block size: 154 bytes."), std::string::npos) << r.out;
  EXPECT_NE(compiled.out.find("Block size: 154 bytes."), std::string::npos) << compiled.out;
}

}  // namespace

namespace {

// A REAL constant below the normal range is an exact float: written as its
// two words (low, then high), each a constant operand of generation 3 (the
// byte 0x10, then the word, low byte first), and given back by decompile
// as text that compiles to the same bytes.
TEST(LogiccCompile, RealSubnormalsAreWrittenAsTheirWords) {
  struct Case {
    const char* constant;
    std::uint32_t bits;
  } cases[] = {
      {"REAL#1.4E-45", 0x00000001u},           // the smallest
      {"REAL#1e-45", 0x00000001u},             // rounded to it
      {"REAL#1e-40", 0x000116C2u},
      {"REAL#-1.1754942E-38", 0x807FFFFFu},    // the largest, negative
      {"REAL#5.877472e-39", 0x00400000u},      // half the smallest normal
      {"REAL#1.17549435E-38", 0x00800000u},    // the smallest normal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.constant);
    Folder f;
    Spit(f / "r.blk", std::string("block R main ld\nrung\n  LD %I1\n  ADD_REAL %R20:4 ") +
                          c.constant + " -> %R30:4\n");
    const Outcome r = Logicc(f, {"compile", "--cpu", "MOX-1L", "r.blk"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string pdt = Slurp(f / "R.pdt");
    // The code: LD %I1 (3 bytes), the function's code (4 bytes), then the
    // operands %R20, %R21, the constant's low and high word, %R30.
    const std::size_t at = 144 + 3 + 4;
    ASSERT_GE(pdt.size(), at + 15);
    const std::uint8_t lo0 = c.bits & 0xFF, lo1 = (c.bits >> 8) & 0xFF;
    const std::uint8_t hi0 = (c.bits >> 16) & 0xFF, hi1 = c.bits >> 24;
    const std::string want{0x00, 0x26, 0x00, 0x00, 0x28, 0x00,
                           0x10, static_cast<char>(lo0), static_cast<char>(lo1),
                           0x10, static_cast<char>(hi0), static_cast<char>(hi1),
                           0x00, 0x3A, 0x00};
    EXPECT_EQ(pdt.substr(at, 15), want);
    const Outcome text = Logicc(f, {"decompile", "--cpu", "MOX-1L", "-o", "back.blk", "R.pdt"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::filesystem::create_directory(f / "again");
    ASSERT_EQ(Logicc(f, {"compile", "--cpu", "MOX-1L", "-o", "again", "back.blk"}).status, 0);
    EXPECT_EQ(Slurp(f / "again/R.pdt"), pdt);
  }
}

}  // namespace
