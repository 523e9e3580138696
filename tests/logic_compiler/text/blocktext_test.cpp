// blocktext_test.cpp - the block text form of the logicc host: text to
// block to text, operands both ways, the refusals of bad text with file,
// line and problem, and a text compiled end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

// The reader and writer are the host's unit, which the tests link.
#include "text/blocktext.h"
#include "listcompile/listwalker_fixture.h"

namespace {

HInstructionSet* Set(const char* cpu = "MOX-1L") {
  HCpuDefinition* c = SornGetCpuDefinition(cpu);
  return c ? c->GetInstructionSet() : nullptr;
}

// Reads a block text; false with error set to the refusal as the hosts say
// it for `file`.
bool ReadText(const std::string& text, const char* file, HInstructionSet* set,
              data::Project& project, EBlockDoc*& block, std::string& error,
              bool forCompile = false) {
  const logic_compiler::ReadResult read = blocktext::Read(text, set, project, block, forCompile);
  if (!read.Ok()) error = blocktext::Message(read, file);
  return read.Ok();
}

TEST(BlockText, TextToBlockToTextIsTheIdentityOnCanonicalText) {
  const std::string text =
      "block OVEN subroutine ld scheduled periodic\n"
      "accumulators %M1001 4 %R9001 3\n"
      "rung\n"
      "  LD %I3\n"
      "  ANDN %M9.4\n"
      "  TON %R10:6 - %R13 -> -\n"
      "  comment 7\n"
      "rung\n"
      "  ADD_DINT %R20:4 DINT#-70000 -> %R30:4\n"
      "  ADD_REAL %AI1:4 REAL#0.1 -> %R50:4\n"
      "  MOVE_INT %M17:2 -1 -> %AQ2\n"
      "  hint 0 6\n"
      "  ST %Q1\n"
      "  LDON\n";
  data::Project project("/nonexistent");
  EBlockDoc* block = nullptr;
  std::string error, out;
  ASSERT_TRUE(ReadText(text, "oven.blk", Set(), project, block, error)) << error;
  ASSERT_TRUE(blocktext::Write(*block, Set(), &project.VarDec(), out, error)) << error;
  EXPECT_EQ(out, text);
  EXPECT_EQ(block->IsMainBlock(), 0);
  EXPECT_EQ(block->GetHeader()->Basic()->GetBlockType(), BLOCK_LD);
  EXPECT_EQ(block->ListContent()->GetDataList()->GetCount(), 12);
}

// The third region of the accumulators line: the boolean temporaries of
// the LD-to-IL conversion (record type 1), written back as read.
TEST(BlockText, ConversionTemporariesRegion) {
  const std::string text =
      "block PRESS main ld\naccumulators %M1001 4 %R9001 3 %M1101 8\nrung\n  LD %I1\n";
  data::Project project("/nonexistent");
  EBlockDoc* block = nullptr;
  std::string error, out;
  ASSERT_TRUE(ReadText(text, "press.blk", Set(), project, block, error)) << error;
  _AccumulatorProxy regions{}, temporaries{};
  ASSERT_EQ(project.VarDec().GetAccumulatorProxy(regions, ACCUM_TYPE_0), 1);
  ASSERT_EQ(project.VarDec().GetAccumulatorProxy(temporaries, ACCUM_TYPE_1), 1);
  EXPECT_EQ(regions.boolStart, 1001);
  EXPECT_EQ(temporaries.boolArea, MOX_M);
  EXPECT_EQ(temporaries.boolStart, 1101);
  EXPECT_EQ(temporaries.boolMaxNesting, 8);
  EXPECT_EQ(temporaries.intStart, 9001);
  ASSERT_TRUE(blocktext::Write(*block, Set(), &project.VarDec(), out, error)) << error;
  EXPECT_EQ(out, text);
  data::Project bad(".");
  EXPECT_FALSE(ReadText("block B main ld\naccumulators %M1 4 %R1 4 %M9\n", "b.blk", Set(),
                               bad, block, error));
  EXPECT_EQ(error,
            "b.blk:2:1: error 8320: The block text is not understood here: expected 'accumulators "
            "%AREAn NESTING %AREAn NESTING [%AREAn NESTING]'.");
}

TEST(BlockText, NonCanonicalSpellingsSettleOnOne) {
  data::Project project(".");
  EBlockDoc* block = nullptr;
  std::string error, out;
  ASSERT_TRUE(
      ReadText("# a comment\n\nblock X main il\r\n LD   INT#16#10\nST -> %Q2\nMOVE_DINT "
                      "DINT#16#FFFFFFFF %R1:4\n",
                      "x.blk", Set(), project, block, error))
      << error;
  ASSERT_TRUE(blocktext::Write(*block, Set(), nullptr, out, error)) << error;
  EXPECT_EQ(out, "block X main il\n  LD 16\n  ST %Q2\n  MOVE_DINT DINT#-1 -> %R1:4\n");
}

// Mnemonics in any case, more spellings than the reader keeps at hand and
// coming back after others: each line reads as its mnemonic.
TEST(BlockText, MnemonicsInAnyCaseAlternating) {
  const char* spellings[][2] = {{"ld", "LD"},   {"AND", "AND"}, {"Ld", "LD"},   {"or", "OR"},
                                {"andn", "ANDN"}, {"LD", "LD"},  {"oR", "OR"},   {"St", "ST"},
                                {"and", "AND"}, {"lD", "LD"},   {"ST", "ST"},   {"st", "ST"}};
  std::string text = "block X main il\n", want = text;
  for (int round = 0; round < 3; ++round) {
    for (const auto& [written, mnemonic] : spellings) {
      text += std::string("  ") + written + " %I" + std::to_string(round + 1) + "\n";
      want += std::string("  ") + mnemonic + " %I" + std::to_string(round + 1) + "\n";
    }
  }
  data::Project project(".");
  EBlockDoc* block = nullptr;
  std::string error, out;
  ASSERT_TRUE(ReadText(text, "x.blk", Set(), project, block, error)) << error;
  ASSERT_TRUE(blocktext::Write(*block, Set(), nullptr, out, error)) << error;
  EXPECT_EQ(out, want);
}

TEST(BlockText, Operands) {
  struct Case {
    const char* text;
    MoxMemoryRangeEnum area;
    EProxyOperandType kind;
    std::uint32_t size;
    std::int32_t value;
    int bit;
  } cases[] = {
      {"%I1", MOX_I, PROXY_OP_BOOL, 1, 1, 0},
      {"%R100", MOX_R, PROXY_OP_WORD, 2, 100, 0},
      {"%M9:4", MOX_M, PROXY_OP_WORD, 4, 9, 0},
      // A word operand of no size (a control block the set sizes 0), a byte
      // operand and a bit range, as the decompiler gives them back.
      {"%R10:0", MOX_R, PROXY_OP_WORD, 0, 10, 0},
      {"%R20:B3", MOX_R, PROXY_OP_BYTE, 3, 20, 0},
      {"%M17:B2", MOX_M, PROXY_OP_BYTE, 2, 17, 0},
      {"%I1:X16", MOX_I, PROXY_OP_BOOL, 16, 1, 0},
      {"%R5.16", MOX_R, PROXY_OP_BOOL, 1, 5, 16},
      {"%SA3", MOX_SA, PROXY_OP_BOOL, 1, 3, 0},
      {"%S7", MOX_S, PROXY_OP_BOOL, 1, 7, 0},
      {"%AI65535", MOX_AI, PROXY_OP_WORD, 2, 65535, 0},
      {"-32768", MOX_CONST, PROXY_OP_INT_CONST, 2, -32768, 0},
      {"DINT#2147483647", MOX_CONST, PROXY_OP_DINT_CONST, 4, 2147483647, 0},
      {"REAL#-2.5", MOX_CONST, PROXY_OP_REAL_CONST, 4, static_cast<std::int32_t>(0xC0200000u), 0},
      // Subnormals are floats too, read and written exactly.
      {"REAL#1e-45", MOX_CONST, PROXY_OP_REAL_CONST, 4, 1, 0},
      {"REAL#-1.1754942e-38", MOX_CONST, PROXY_OP_REAL_CONST, 4,
       static_cast<std::int32_t>(0x807FFFFFu), 0},
      {"-", MOX_WIRE, PROXY_OP_NONE, 0, 0, 0},
  };
  for (const auto& c : cases) {
    _OperandProxy op{};
    std::string error, back;
    ASSERT_TRUE(blocktext::ParseOperand(c.text, op, error)) << c.text << ": " << error;
    EXPECT_EQ(op.area, c.area) << c.text;
    EXPECT_EQ(op.kind, c.kind) << c.text;
    EXPECT_EQ(op.size, c.size) << c.text;
    EXPECT_EQ(op.value, c.value) << c.text;
    EXPECT_EQ(op.bitIndex, c.bit) << c.text;
    ASSERT_TRUE(blocktext::FormatOperand(op, back)) << c.text;
    EXPECT_EQ(back, c.text);
  }
  for (const char* bad :
       {"%R0", "%R65536", "%X1", "%R1.33", "%R1.0", "%R1:", "%R1:B", "%R1:Y2", "%R1:X65536",
        "%R1.2:4", "%R1:B2.3", "65536", "-32769",
        "DINT#4294967296", "DINT#2147483648", "DINT#-2147483649", "REAL#abc", "REAL#1e99", "%", "%R", "R1", "16#",
        // Only the decimal form of a REAL: none of the others the C
        // conversion reads, and nothing too small to be told from 0.
        "REAL#0x10", "REAL#0X1P4", "REAL#inf", "REAL#INFINITY", "REAL#nan", "REAL#NAN(1)",
        "REAL#.5", "REAL#5.", "REAL#1e", "REAL#1e+", "REAL#1.5.0", "REAL#--1", "REAL#", "REAL#1e-46",
        "REAL#16#FF"}) {
    _OperandProxy op{};
    std::string error;
    EXPECT_FALSE(blocktext::ParseOperand(bad, op, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(BlockText, BadTextIsRefusedWithFileLineAndProblem) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"block B main ld\nrung\n  FROB %I1\n",
       "b.blk:3:3: error 8321: FROB is no instruction of this CPU's instruction set."},
      {"block B main ld\n  LD %R0\n",
       "b.blk:2:6: error 8314: The operand %R0 lies outside its range: the reference must be 1 "
       "to 65535."},
      {"block B main ld\n  LD %I1 %I2\n",
       "b.blk:2:3: error 8323: The operands of the line do not match the instruction: LD takes 1 "
       "input(s) and 0 output(s), the line gives 1 and 1."},
      {"block B main ld\n  ADD %R1 -> %R2 %R3\n",
       "b.blk:2:3: error 8323: The operands of the line do not match the instruction: ADD takes 2 "
       "input(s) and 1 output(s), the line gives 1 and 2."},
      // More outputs than the instruction takes; the last line has no newline.
      {"block B main ld\r\n  ADD %R1 %R2 -> %R3 %R4 %R5",
       "b.blk:2:3: error 8323: The operands of the line do not match the instruction: ADD takes 2 "
       "input(s) and 1 output(s), the line gives 2 and 3."},
      {"  LD %I1\n",
       "b.blk:1:3: error 8320: The block text is not understood here: expected the 'block' line "
       "first."},
      {"# nothing\n",
       "b.blk:1: error 8320: The block text is not understood here: no 'block' line."},
      {"block ../evil main ld\n",
       "b.blk:1:7: error 8320: The block text is not understood here: block name '../evil' may "
       "hold only letters, digits and '_'."},
      {"block B main st\n",
       "b.blk:1:14: error 8320: The block text is not understood here: expected the language 'ld' "
       "or 'il', got 'st'."},
      {"block B main ld\nblock C main ld\n",
       "b.blk:2:1: error 8320: The block text is not understood here: a second 'block' line."},
      {"block B main ld\ncomment 70000\n",
       "b.blk:2:9: error 8320: The block text is not understood here: expected 'comment INDEX' "
       "with an index 0 to 65535."},
      {"block B main ld\nhint 0\n",
       "b.blk:2:1: error 8320: The block text is not understood here: expected 'hint MAJOR MINOR', "
       "each 0 to 255."},
      {"block B main ld\nrung 2\n",
       "b.blk:2:6: error 8320: The block text is not understood here: 'rung' takes nothing after "
       "it."},
      {"block B main il\naccumulators 5 4 %R1 4\n",
       "b.blk:2:14: error 8320: The block text is not understood here: boolean accumulator region: "
       "not a memory address."},
      {"block B main ld\n  ADD %R1 -> %R2 -> %R3\n",
       "b.blk:2:18: error 8320: The block text is not understood here: a second '->'."},
  };
  const std::string longLine =
      "block B main ld\n" + std::string(blocktext::kMaxLineBytes + 1, 'x') + "\n";
  const std::string longError =
      "b.blk:2: error 8320: The block text is not understood here: line longer than 4096 bytes.";
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({longLine.c_str(), longError.c_str()});
  for (const auto& c : all) {
    data::Project project(".");
    EBlockDoc* block = nullptr;
    const int errorsBefore = EBin_ErrorReporter::iNumberOfErrors;
    sorn::ConsoleRecorder console;
    const logic_compiler::ReadResult read = blocktext::Read(c.text, Set(), project, block);
    ASSERT_FALSE(read.Ok()) << c.text;
    // The refusal is said once, by the caller from the result: the reader
    // tells neither the console nor the error count.
    EXPECT_TRUE(console.lines().empty()) << c.text;
    EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, errorsBefore) << c.text;
    EXPECT_EQ(blocktext::Message(read, "b.blk"), c.error) << c.text;
    // The result holds the number and the place the message shows.
    unsigned line = 0, column = 0, number = 0;
    if (std::sscanf(c.error, "b.blk:%u:%u: error %u:", &line, &column, &number) != 3) {
      column = 0;
      ASSERT_EQ(std::sscanf(c.error, "b.blk:%u: error %u:", &line, &number), 2) << c.error;
    }
    EXPECT_EQ(read.number, number) << c.text;
    EXPECT_EQ(read.line, static_cast<long>(line)) << c.text;
    EXPECT_EQ(read.column, static_cast<long>(column)) << c.text;
    EXPECT_FALSE(read.Internal()) << c.text;
    EXPECT_EQ(block, nullptr);
  }
}

// A refusal without a number (the host's, for a file it cannot read) is
// named by the file alone; a text's refusal by the file, line and column.
TEST(BlockText, RefusalsNameTheFile) {
  EXPECT_EQ(blocktext::Message(logic_compiler::ReadResult::Refused("cannot open the file"),
                               "in/missing.blk"),
            "in/missing.blk: cannot open the file");
  data::Project project(".");
  EBlockDoc* block = nullptr;
  const logic_compiler::ReadResult refused =
      blocktext::Read("block B main ld\n  LD %R0\n", Set(), project, block);
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(blocktext::Message(refused, "in/bad.blk"),
            "in/bad.blk:2:6: error 8314: The operand %R0 lies outside its range: the reference "
            "must be 1 to 65535.");
  EXPECT_EQ(block, nullptr);
}

// The coprocessor code carries an operand's area and reference only, so a
// text read for compiling refuses a bit of a reference instead of compiling
// %M5.3 as %M5 or %R5.3 as %R5; the text form itself keeps the bit.
// References above 32767 are negative to the code and refused there as well.
TEST(BlockText, ABitOfAReferenceIsRefusedForCompiling) {
  const char* texts[] = {"block B main ld\nrung\n  LD %M5.3\n  ST %Q1\n",
                         "block B main ld\nrung\n  LD %I1\n  ADD %R5.3 %R2 -> %R7\n",
                         "block B main ld\nrung\n  LD %I1\n  ADD %R1 %R32768 -> %R7\n"};
  const char* errors[] = {
      ("b.blk:3:6: error 8322: An operand of the block text cannot be read or compiled: operand 1 "
       "'%M5.3': the older family's code addresses whole "
       "references, not a bit of one."),
      ("b.blk:4:7: error 8322: An operand of the block text cannot be read or compiled: operand 1 "
       "'%R5.3': the older family's code addresses whole "
       "references, not a bit of one."),
      ("b.blk:4:11: error 8314: The operand %R32768 lies outside its range: the reference must be "
       "1 to 32767.")};
  for (int i = 0; i < 3; ++i) {
    data::Project project(".");
    EBlockDoc* block = nullptr;
    std::string error;
    EXPECT_FALSE(ReadText(texts[i], "b.blk", Set(), project, block, error, true));
    EXPECT_EQ(error, errors[i]);
    EXPECT_EQ(block, nullptr);
    data::Project again(".");
    EXPECT_TRUE(ReadText(texts[i], "b.blk", Set(), again, block, error)) << error;
  }
}

TEST(BlockText, DamagedTextIsReadOrRefusedAndWhatIsReadWritesBack) {
  const std::string good =
      "block OVEN subroutine il\naccumulators %M1001 4 %R9001 3\n  LD %I3.2\n"
      "  ADD_DINT %R20:4 DINT#-70000 -> %R30:4\n  ADD_REAL %R1:4 REAL#0.1 -> %R50:4\n  hint 0 6\n"
      "  comment 9\n  ST %Q1\n";
  std::vector<std::string> texts;
  for (std::size_t n = 0; n < good.size(); ++n) texts.push_back(good.substr(0, n));
  for (std::size_t at = 0; at < good.size(); ++at)
    for (char c : {'%', '#', '-', ' ', '\n', '\xFF', '9', ':', '.', 'A', '\0'}) {
      std::string t = good;
      t[at] = c;
      texts.push_back(t);
    }
  int read = 0;
  for (const auto& t : texts) {
    data::Project project(".");
    EBlockDoc* block = nullptr;
    std::string error, out, again;
    if (!ReadText(t, "d.blk", Set(), project, block, error)) {
      EXPECT_EQ(error.rfind("d.blk:", 0), 0u) << t;
      continue;
    }
    ++read;
    ASSERT_TRUE(blocktext::Write(*block, Set(), &project.VarDec(), out, error)) << t << error;
    data::Project second(".");
    ASSERT_TRUE(ReadText(out, "w.blk", Set(), second, block, error)) << out << error;
    ASSERT_TRUE(blocktext::Write(*block, Set(), &second.VarDec(), again, error)) << error;
    EXPECT_EQ(again, out);
  }
  EXPECT_GT(read, 0);
}

TEST(BlockText, TextCompiledEndToEndMatchesTheDocumentRoad) {
  lw_test::Harness h("MOX-1L");
  EBlockDoc* block = nullptr;
  std::string error;
  ASSERT_TRUE(ReadText("block T main ld\nrung\n  LD %I1\n  ST %Q1\n", "t.blk", Set(),
                              h.project(), block, error))
      << error;
  lw_test::Result r = h.Compile(block);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.log, (std::vector<std::string>{"7 I1:1/1", "13 Q1:1/1", "16"}));
  EXPECT_TRUE(r.nobExists);
}

TEST(BlockText, ATimerWithoutItsOutputReadsAndCompilesTheSame) {
  // The decompiler gives a timer without its output: the block file does not
  // keep it. Such a line, and one with '-' at the output, must read and
  // compile to the same block file.
  lw_test::Bytes pdt[2];
  const char* texts[] = {"block T main ld\nrung\n  LD %I1\n  TMR %R10 %R13 -> -\n",
                         "block T main ld\nrung\n  LD %I1\n  TMR %R10 %R13\n"};
  for (int k = 0; k < 2; ++k) {
    lw_test::Harness h("MOX-1L");
    EBlockDoc* block = nullptr;
    std::string error;
    ASSERT_TRUE(ReadText(texts[k], "t.blk", Set(), h.project(), block, error)) << error;
    lw_test::Result r = h.Compile(block);
    ASSERT_EQ(r.ok, 1) << texts[k];
    pdt[k] = r.pdt;
  }
  EXPECT_EQ(pdt[0], pdt[1]);
  data::Project project(".");
  EBlockDoc* block = nullptr;
  std::string error;
  EXPECT_FALSE(ReadText("block T main ld\n  TMR %R10\n", "t.blk", Set(), project, block,
                               error));
}


TEST(BlockText, WrittenInPiecesIsTheSameText) {
  // A text of many pieces: the pieces are whole lines of at most about a
  // piece each and make up the text written in one; a sink that takes no
  // more stops the writer.
  std::string text = "block BIG main ld\naccumulators %M1001 4 %R9001 3\n";
  for (int r = 1; r <= 6000; ++r)
    text += "rung\n  LD %I" + std::to_string(r % 2000 + 1) + "\n  ADD_DINT %R" +
            std::to_string(r % 5000 + 1) + ":4 DINT#-" + std::to_string(r * 37) +
            " -> %R30:4\n  ST %Q" + std::to_string(r % 700 + 1) + "\n";
  data::Project project("/nonexistent");
  EBlockDoc* block = nullptr;
  std::string error, whole;
  ASSERT_TRUE(ReadText(text, "big.blk", Set(), project, block, error)) << error;
  ASSERT_TRUE(blocktext::Write(*block, Set(), &project.VarDec(), whole, error)) << error;
  EXPECT_EQ(whole, text);

  std::vector<std::string> pieces;
  ASSERT_TRUE(blocktext::Write(
      *block, Set(), &project.VarDec(),
      [&pieces](std::string_view piece) {
        pieces.emplace_back(piece);
        return true;
      },
      error))
      << error;
  ASSERT_GT(pieces.size(), 2u);
  std::string joined;
  for (const auto& p : pieces) {
    EXPECT_FALSE(p.empty());
    EXPECT_EQ(p.back(), '\n');
    EXPECT_LT(p.size(), blocktext::kWritePieceBytes + blocktext::kMaxLineBytes);
    joined += p;
  }
  EXPECT_EQ(joined, text);

  int taken = 0;
  error.clear();
  EXPECT_FALSE(blocktext::Write(
      *block, Set(), &project.VarDec(), [&taken](std::string_view) { return ++taken < 2; },
      error));
  EXPECT_EQ(taken, 2) << "no piece after the refused one";
  EXPECT_EQ(error, "the text could not be written");

  // A failed write leaves the string untouched.
  std::string kept = "kept";
  EXPECT_FALSE(blocktext::Write(*block, nullptr, nullptr, kept, error));
  EXPECT_EQ(kept, "kept");
}

}  // namespace
