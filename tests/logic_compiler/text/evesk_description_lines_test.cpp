// The block description reader of the newer family against lines a user
// writes twice, names given twice, and zero bytes: each is refused at the
// line that makes it, with its number, never read as the later line or
// as a word cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/evesk_cli_fixture.h"
#include "sorn/tolv_errors.h"
#include "text/evesk_description.h"

namespace {

namespace vesk = logic_compiler::vesk;

logic_compiler::ReadResult Read(const std::string& text) {
  vesk::BlockDescription d;
  return vesk::ReadBlockDescription(text, d);
}

// Every line kind written twice, as the same line: an item of one value
// (13435, naming the item and its first line), a parameter side, a
// variable, a type, a member, a block, a transition, a location, the
// instance sizes of a type, each refused at the second line with its
// kind's number.
TEST(VeskDescriptionLines, EveryLineKindWrittenTwiceIsRefusedAtTheSecond) {
  const struct {
    const char* before;  // lines the kind needs first
    const char* line;
    long refusal;
  } kinds[] = {
      {"", "name A", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "type 9", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "subtype 1", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "downloadable 1", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "callword 5", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "sizelimit 1", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "matrix m.lad", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "coilcheck 1", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "coilinput 1", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "byvaluecheck 1", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "privateaccess 1", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "sizeclass 0", TOLV_DESCRIPTION_ITEM_TWICE},
      {"name A\n", "input I 7 1", TOLV_DESCRIPTION_PARAMETER_FORM},
      {"name A\n", "output O 7 1", TOLV_DESCRIPTION_PARAMETER_FORM},
      {"name A\n", "param P Q 7 1", TOLV_DESCRIPTION_PARAMETER_FORM},
      {"name A\n", "var V INT %R1", TOLV_DESCRIPTION_VAR_FORM},
      {"name A\n", "struct S", TOLV_DESCRIPTION_TYPE_FORM},
      {"name A\n", "fbtype F", TOLV_DESCRIPTION_TYPE_FORM},
      {"name A\nstruct S\n", "member S m INT 0", TOLV_DESCRIPTION_MEMBER_FORM},
      {"name A\n", "block Other 1 1", TOLV_DESCRIPTION_BLOCK_FORM},
      {"name A\n", "transition {0A1B2C3D-0000-1111-2222-333344445555} 1",
       TOLV_DESCRIPTION_TRANSITION_TWICE},
      {"name A\nsubtype 2\ninput X 7 1\n", "location X 9 0", TOLV_DESCRIPTION_LOCATION_TWICE},
      {"name A\n", "instancesizes A 0 4", TOLV_DESCRIPTION_INSTANCE_SIZES_TWICE},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.line);
    const std::string once = std::string(k.before) + k.line + "\n";
    ASSERT_TRUE(Read(once).Ok()) << Read(once).number;
    const logic_compiler::ReadResult twice = Read(once + k.line + "\n");
    ASSERT_FALSE(twice.Ok());
    EXPECT_EQ(twice.number, static_cast<unsigned>(k.refusal));
    long lines = 1;
    for (const char* c = k.before; *c; ++c) lines += *c == '\n';
    EXPECT_EQ(twice.line, lines + 1);
    if (k.refusal == TOLV_DESCRIPTION_ITEM_TWICE) {
      EXPECT_EQ(twice.inserts, (std::vector<std::string>{
                                   std::string(k.line).substr(0, std::string(k.line).find(' ')),
                                   std::to_string(lines)}));
    }
  }
}

// A name that sides of parameters and variables could share: every
// ordered pair of the lines that name one (an input, an output, either
// side of a param line, a variable) is refused at the second line, with
// the second line's number (the later would bind the name, or a variable
// hide the parameter); other names beside them are read.
TEST(VeskDescriptionLines, EveryPairOfLinesNamingOneNameIsRefusedAtTheSecond) {
  const struct {
    const char* line;
    long refusal;
  } namers[] = {{"input N 7 1", TOLV_DESCRIPTION_PARAMETER_FORM},
                {"output N 7 1", TOLV_DESCRIPTION_PARAMETER_FORM},
                {"param N Z 7 1", TOLV_DESCRIPTION_PARAMETER_FORM},
                {"param Y N 7 1", TOLV_DESCRIPTION_PARAMETER_FORM},
                {"var N INT %R1", TOLV_DESCRIPTION_VAR_FORM}};
  for (const auto& first : namers) {
    for (const auto& second : namers) {
      SCOPED_TRACE(std::string(first.line) + " / " + second.line);
      const logic_compiler::ReadResult r =
          Read(std::string("name A\n") + first.line + "\n" + second.line + "\n");
      ASSERT_FALSE(r.Ok());
      EXPECT_EQ(r.number, static_cast<unsigned>(second.refusal));
      EXPECT_EQ(r.line, 3);
    }
  }
  // One param line's two sides of one name; the names apart are read.
  const logic_compiler::ReadResult same = Read("name A\nparam N N 7 1\n");
  EXPECT_EQ(same.number, static_cast<unsigned>(TOLV_DESCRIPTION_PARAMETER_FORM));
  EXPECT_EQ(same.line, 2);
  EXPECT_TRUE(Read("name A\ninput N 7 1\noutput M 7 1\nparam P Q 7 1\nvar V INT %R1\n"
                   "struct N\nblock N\n")
                  .Ok());
}

// A zero byte at each place of a small description (inside a name, a
// number word, an item's name, a file name, a comment, at a line's end)
// is refused with 13436 at its line, its column named, never read as the
// word before it.
TEST(VeskDescriptionLines, AZeroByteIsRefusedWhereItStands) {
  const std::string text = "name Ab\ntype 9\ncoilcheck 1\nvar X BOOL %M1\nmatrix c.lad # m\n";
  ASSERT_TRUE(Read(text).Ok());
  for (std::size_t at = 0; at <= text.size(); ++at) {
    for (const bool replace : {false, true}) {
      if (replace && (at == text.size() || text[at] == '\n')) continue;
      std::string bad = text;
      if (replace)
        bad[at] = '\0';
      else
        bad.insert(at, 1, '\0');
      SCOPED_TRACE(std::to_string(at) + (replace ? " replaced" : " inserted"));
      const logic_compiler::ReadResult r = Read(bad);
      ASSERT_FALSE(r.Ok());
      EXPECT_EQ(r.number, static_cast<unsigned>(TOLV_DESCRIPTION_ZERO_BYTE));
      // Its line and column, counted in the text before it.
      const std::size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;
      long line = 1;
      for (std::size_t i = 0; i < lineStart; ++i) line += text[i] == '\n';
      EXPECT_EQ(r.line, line);
      EXPECT_EQ(r.inserts, std::vector<std::string>{std::to_string(at - lineStart + 1)});
    }
  }
}

using VeskDescriptionCli = vesk_cli_test::VeskCliBlock;

// On the command line: a name cut by a zero byte (`name Ab\0c`, which
// once wrote block Ab), refused before anything is written (exit 2, no
// folder of either name).
TEST_F(VeskDescriptionCli, AZeroByteInANameWritesNothing) {
  std::ofstream(dir_ + "/z.txt", std::ios::binary) << std::string("name Ab\0c\ntype 9\n", 17);
  std::ofstream(dir_ + "/z.il", std::ios::binary) << "return\n";
  EXPECT_EQ(Run({dir_ + "/z.txt", dir_ + "/z.il"}), 2) << err_;
  EXPECT_NE(err_.find("z.txt:1: error 13436: the line holds a zero byte at column 8"),
            std::string::npos)
      << err_;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/logic"));
}

}  // namespace
