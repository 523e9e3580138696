// logicc_compile_test.cpp - what `logicc compile` writes into a block file's
// header for operands whose size a length gives, read back from the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/ebin_compilehelper.h"
#include "host/logicc_run.h"

namespace {

using logicc_test::Folder;
using logicc_test::Logicc;
using logicc_test::Outcome;
using logicc_test::Slurp;
using logicc_test::Spit;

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
      {"block S main ld\nrung\n  LD %I1\n  SHL %AI1 3 2 -> %M1 %AQ20\n  ST %Q1\n"},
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
