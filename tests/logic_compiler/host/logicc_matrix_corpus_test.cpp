// logicc_matrix_corpus_test.cpp - logicc matrix over every input of the
// harness's fuzz corpus: each run builds its block or refuses the text with
// a numbered error at one of its lines, leaving an earlier block file as it
// was; none reports an internal error. And the seed call.txt (a
// parameterised call with missing operands) builds the block it describes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "host/logicc_run.h"

namespace {

using namespace logicc_test;

const std::string kCorpus =
    std::string(PLC_SOURCE_DIR) + "/logic_compiler/fuzz/corpus/fuzz_matrix_harness";

TEST(LogiccMatrixCorpus, EveryInputBuildsOrIsRefusedAtItsLine) {
  const std::string kEarlier = "an earlier block\n";
  const std::regex numbered("^in\\.txt:[1-9][0-9]*: error 832[01]: ");
  int inputs = 0, built = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++inputs;
    Folder f;
    std::filesystem::copy_file(entry.path(), f / "in.txt");
    logicc_test::Spit(f / "out.blk", kEarlier);
    const Outcome r = Logicc(f, {"matrix", "--verbose", "in.txt", "out.blk"});
    EXPECT_EQ(r.err.find("Internal compiler error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no block built"), std::string::npos) << r.err;
    if (r.status == 0) {
      ++built;
      EXPECT_EQ(Slurp(f / "out.blk").rfind("BLOCK LADDER\nTYPE 1\nMATRIX ", 0), 0u);
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(Slurp(f / "out.blk"), kEarlier);
      // The refusal is the last thing said, after any warnings of the text.
      const std::size_t last = r.err.rfind("in.txt:");
      ASSERT_NE(last, std::string::npos) << r.err;
      EXPECT_TRUE(std::regex_search(r.err.substr(last), numbered)) << r.err;
    }
  }
  EXPECT_GT(inputs, 80);
  EXPECT_GT(built, 10);
}

TEST(LogiccMatrixCorpus, ParameterisedCallWithMissingOperandsBuilds) {
  Folder f;
  std::filesystem::copy_file(kCorpus + "/call.txt", f / "call.txt");
  const Outcome r = Logicc(f, {"matrix", "-v", "call.txt", "call.blk"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "call.txt: 1 rungs, 5 rows, 2 variables -> call.blk\n");
  // The label in column 1; the call's head (kind 81, id 527) in column 2
  // with its body (82) below; its input 1 a variable (data input 100 of
  // %R1, declaration 0) and input 2 a constant (no declaration; its size,
  // format and value, -4 in 16 bits), input 3
  // missing: no cell; output 1 %R10 (data output 101, declaration 1),
  // output 2 a wire (the body's right side), output 3 missing.
  EXPECT_EQ(Slurp(f / "call.blk"),
            "BLOCK LADDER\n"
            "TYPE 1\n"
            "MATRIX 5 21 5 21\n"
            "RUNG 0\n"
            "CELL 0 1 124 25 sides 00000000 text \"LABEL5\"\n"
            "CELL 0 2 81 527 sides 00000000 decl -1\n"
            "CELL 1 1 100 353 sides 00110000 decl 0\n"
            "CELL 1 2 82 527 sides 11110000 decl -1\n"
            "CELL 1 3 101 353 sides 11000000 decl 1\n"
            "CELL 2 1 100 353 sides 00110000 decl -1 const 2 1 0x000000000000FFFC\n"
            "CELL 2 2 82 527 sides 11110000 decl -1\n"
            "CELL 3 2 82 527 sides 00000000 decl -1\n"
            "LIST 3\n"
            "ITEM 253\n"
            "ITEM 251 25\n"
            "ITEM 251 527\n");
}

// A rung's row count (ROWS: the rung's number, its rows) places the next
// rung below the rows it gives, not below the rows its elements use: rung
// 2 starts at row 3 though rung 1 draws only row 0. A count without its
// rung number is refused at its line.
TEST(LogiccMatrixCorpus, ARungsRowCountPlacesTheNextRung) {
  const std::string rung = [] {
    std::string text;
    for (int r : {1, 2}) {
      const std::string n = std::to_string(r);
      text += "rung " + n + ", row 1, col 1\nrows\n" + n + "\n" + (r == 1 ? "3" : "2") +
              "\nend\n" + "rung " + n + ", row 1, col 1\ncontact\n%I " + n +
              "\nconnected left\nconnected right\nend\n" + "rung " + n +
              ", row 1, col 2\ncoil\n%Q " + n + "\nconnected left\nend\n";
    }
    return text;
  }();
  Folder f;
  logicc_test::Spit(f / "rows.txt", rung);
  const Outcome r = Logicc(f, {"matrix", "rows.txt", "rows.blk"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string block = Slurp(f / "rows.blk");
  EXPECT_NE(block.find("RUNG 0\nCELL 0 1 1 1 sides 10110000 decl 0\n"
                       "CELL 0 2 21 3 sides 11000000 decl 1\n"
                       "RUNG 3\nCELL 3 1 1 1 sides 10110000 decl 2\n"),
            std::string::npos)
      << block;

  logicc_test::Spit(f / "bad.txt", "rung 1, row 1, col 1\nrows\n3\nend\n");
  const Outcome bad = Logicc(f, {"matrix", "bad.txt", "bad.blk"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.txt:2: error 8320: "), std::string::npos) << bad.err;
}

// A contact or coil reads or writes a bit of memory: an operand that names
// none is refused at its line and no block is saved, the earlier file kept.
TEST(LogiccMatrixCorpus, AContactOrCoilWithoutMemoryIsRefusedAtItsOperand) {
  for (const char* element : {"contact", "coil", "ncontact", "s"}) {
    for (const char* operand : {"missing", "wire", "%ZZ 1", "%I 0", "5", "-3"}) {
      SCOPED_TRACE(std::string(element) + " " + operand);
      Folder f;
      Spit(f / "in.txt", std::string("rung 1, row 1, col 1\n") + element + "\n" + operand +
                             "\nconnected right\nend\n");
      Spit(f / "out.blk", "earlier\n");
      const Outcome r = Logicc(f, {"matrix", "in.txt", "out.blk"});
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(Has(r.err, "in.txt:3: error 8320: The block text is not understood here: "))
          << r.err;
      EXPECT_EQ(Slurp(f / "out.blk"), "earlier\n");
    }
  }
}

// Two blocks that differ only in a constant (a data cell's, a box's
// length) save two files, each holding its value.
TEST(LogiccMatrixCorpus, TheSavedBlockKeepsItsConstants) {
  const auto text = [](const char* box, const char* constant) {
    return std::string("rung 1, row 1, col 2\n") + box + "\n%R 1\n" + constant +
           "\n%R 10\nconnected left\nconnected right\nend\n";
  };
  struct Case {
    const char* box;
    const char* a;
    const char* b;
    const char* lineA;  // the cell line of a's constant
  } cases[] = {
      {"add", "100", "7", "CELL 2 1 100 353 sides 00110000 decl -1 const 2 1 0x0000000000000064\n"},
      {"movn", "3", "4", "CELL 0 2 81 203 sides 11110000 decl -1 length 2 1 0x0000000000000003\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    Folder f;
    Spit(f / "a.txt", text(c.box, c.a));
    Spit(f / "b.txt", text(c.box, c.b));
    ASSERT_EQ(Logicc(f, {"matrix", "a.txt", "a.blk"}).status, 0);
    ASSERT_EQ(Logicc(f, {"matrix", "b.txt", "b.blk"}).status, 0);
    EXPECT_NE(Slurp(f / "a.blk"), Slurp(f / "b.blk"));
    EXPECT_TRUE(Has(Slurp(f / "a.blk"), c.lineA)) << Slurp(f / "a.blk");
  }
}

}  // namespace
