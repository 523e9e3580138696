// logicc_harness_refusals_test.cpp - every kind of refusal of the readers
// under logicc matrix (the harness text) and compile-c (the external C
// image), each with a small input: what the run says (once), its exit
// status, and that no block file is left behind.
#include <gtest/gtest.h>

#include <string>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

TEST(LogiccHarnessRefusals, EachRefusalOfTheTextIsSaidOnce) {
  const std::string kNotBuilt = "m.txt: error: no block built";
  // A mistake of the text: its number at its line, once, and no failure of
  // the library.
  std::string seventeen = "rung 1, row 1, col 2\nadd\n";
  for (int i = 0; i < 17; ++i) seventeen += "missing\n";
  const struct {
    std::string text;
    std::string said;  // the diagnostic
  } cases[] = {
      {"rung 1, row 1, col 1\nfrob\n",
       "m.txt:2: error 8321: frob is no instruction of this CPU's instruction set."},
      {"rung 1, row 1, col 1\nld\n",
       "m.txt:2: error 8320: The block text is not understood here: an instruction the ladder "
       "does not take (LD)."},
      {"rung 2, row 3, col 4\ncontact\n%I 1\nbogus line\n",
       "m.txt:4: error 8320: The block text is not understood here: no line of the matrix text."},
      {"rung 1, row 1, col 1\ncontact\n%I 1\n" + std::string(300, 'x') + "\n",
       "m.txt:4: error 8320: The block text is not understood here: a line longer than the "
       "matrix text takes."},
      {"rung 1, row 1, col 1\n",
       "m.txt:1: error 8320: The block text is not understood here: no instruction after the "
       "element's place."},
      {"rung 0, row 1, col 1\ncontact\n",
       "m.txt:1: error 8320: The block text is not understood here: not \"rung N, row N, col "
       "N\"."},
      {"end\nverylongfirstword\n",
       "m.txt:2: error 8320: The block text is not understood here: no line of the matrix text."},
      {seventeen,
       "m.txt:19: error 8320: The block text is not understood here: more than 16 operands for "
       "one element."},
      // A zero byte ends the word it stands in.
      {std::string("rung 1, row 1, col 1\ncon\0tact\n", 30),
       "m.txt:2: error 8321: con is no instruction of this CPU's instruction set."},
      {"rung 1, row 1, col 1\ncontact\n%R 123456\n",
       "m.txt:3: error 8320: The block text is not understood here: an offset longer than 4 "
       "characters."},
      {"rung 1, row 1, col 1\ncontact\n%RRRRRRR 1\n",
       "m.txt:3: error 8320: The block text is not understood here: not \"%AREA OFFSET\"."},
      {"rung 1, row 1, col 2\nadd\n123456789012\n",
       "m.txt:3: error 8320: The block text is not understood here: a constant longer than 11 "
       "characters."},
      // A place past the matrix, and what the placement cannot take.
      {"rung 1, row 1, col 21\ncontact\n%I 1\n\n",
       "m.txt:1: error 8320: The block text is not understood here: a column outside the "
       "matrix's columns 1 to 20."},
      {"rung 1, row 1, col 2\nadd\n%R 1\n%R 2\n%XY 7\n\n",
       "m.txt:5: error 8320: The block text is not understood here: an operand of no memory area "
       "the matrix knows."},
      {"\n", "m.txt:1: error 8320: The block text is not understood here: a text that places no "
              "element."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Folder f;
    Spit(f / "m.txt", c.text);
    const Outcome r = Logicc(f, {"matrix", "m.txt", "m.blk"});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(f / "m.blk"));
    // With --verbose: a mistake of the text names no source line.
    const Outcome v = Logicc(f, {"matrix", "--verbose", "m.txt", "m.blk"});
    EXPECT_EQ(v.status, 1);
    EXPECT_EQ(Count(r.err, c.said + "\n"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, kNotBuilt), 0u) << r.err;
    EXPECT_EQ(Count(r.err, "[Logic Compiler]"), 0u) << r.err;
    EXPECT_EQ(Count(v.err, "Internal compiler error"), 0u) << v.err;
  }
}

TEST(LogiccHarnessRefusals, UnusableImagesAreRefusedWithoutABlockFile) {
  const std::string good =
      Slurp(std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/motor_ctl.exe");
  ASSERT_GT(good.size(), 1124u);
  std::string noPages = good;
  noPages[2] = 5;  // bytes in the last page, with no pages
  noPages[3] = 0;
  noPages[4] = 0;
  noPages[5] = 0;
  const std::string images[] = {"", good.substr(0, 1), good.substr(0, 28), good.substr(0, 1123),
                                noPages};
  for (const std::string& image : images) {
    SCOPED_TRACE(image.size());
    Folder f;
    Spit(f / "img", image);
    const Outcome r = Logicc(f, {"compile-c", "--cpu", "MOX-1L", "-o", "out", "BLK", "img"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "img: error: external C block BLK not compiled: the image header or size is not "
              "usable (--verbose shows the library's report)\n");
    EXPECT_FALSE(std::filesystem::exists(f / "out/BLK.pdt"));
  }
}

}  // namespace
