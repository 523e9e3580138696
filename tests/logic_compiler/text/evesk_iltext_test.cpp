// Tests of the IL text form of structured-text blocks: text read into a
// block and compiled to exact bytes, the reader's refusals with file and
// line, and the logicc command from description and IL to the block files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "sorn/tolv_errors.h"
#include "vesk/evesk_il_fixture.h"
#include "text/evesk_iltext.h"

using namespace vesk_test;

namespace {

using ILTextTest = ILFixture;

// The bytes can be checked by hand from the offsets in the text. The load takes 4 bytes; the CASE
// starts at 4 and runs to 27 (3 bytes and five 32-bit values); the jump takes 5, which puts End at
// 32.
TEST_F(ILTextTest, TextCompilesToTheBytesOfItsItems) {
  const char* text =
      "# two labels, a CASE, jumps both ways and a temporary\n"
      "Top:\n"
      "alloc 1 64\n"
      "op 1 16 const 5 2         # LD 5 (offset 0)\n"
      "case 16 Top 1:Top 2:End   # offset 4, base 5: a table\n"
      "jump 55 Top               # offset 27\n"
      "End:                      # offset 32\n"
      "release 1 64\n"
      "return\n";
  const logic_compiler::ReadResult read = logic_compiler::vesk::ReadILText(text, block_, nullptr);
  ASSERT_TRUE(read.Ok()) << logic_compiler::vesk::ILTextDiagnostic("t.il", read);
  // Top is named by three items and End is named before it is defined, yet each name makes one
  // label.
  EXPECT_EQ(block_->ControlText()->GetLabels()->GetSize(), 2);
  ASSERT_TRUE(Compiles()) << ::testing::PrintToString(ErrorCodes());
  // CASE distances count from offset 5, the byte after 0xFF: -5 leads to Top at 0 and 27 to End at
  // 32. The jump's distance counts from its own first byte, so -27 from offset 27 is Top again.
  EXPECT_EQ(Body(), (Bytes{0x41, 0x04, 0x05, 0x00, 0xFF, 0x2B, 0x00} + L32(-5) + L32(1) + L32(2) +
                     L32(-5) + L32(27) + Bytes{0x33} + L32(-27) + Bytes{0x39}));
  // The mark keeps the peak: it still reads 4 although the temporary was released before the
  // return.
  EXPECT_EQ(State().m_dataFlowHighWater, 4);
}

// Columns count from 1 and name the offending word. Where a word is missing they name the place
// after the text: "jump 52" has 7 characters, so the column is 8. In "2..:L" the column is 14,
// where the upper value should stand, and not 11, where the range begins.
TEST_F(ILTextTest, TheReaderRefusesMalformedItemsWithFileAndLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"op x 16\n", "t.il:1:4: error 13180: expected: op ID TYPE"},
      {"\n\nop 1 16 const 1 9\n", "t.il:3:15: error 13180: expected an operand"},
      {"op 1 16 var -1\n", "t.il:1:13: error 13180: expected an operand"},
      {"jump 52\n", "t.il:1:8: error 13180: expected: jump ID LABEL"},
      {"case 16\n", "t.il:1:8: error 13180: expected: case TYPE DEFAULT"},
      {"case 16 D 1-2:L\n", "t.il:1:11: error 13014: '1-2' is no literal"},
      {"case 16 D 2..:L\n", "t.il:1:14: error 13180: bad CASE values '2..'"},
      {"case 16 D 5..2:L\n", "t.il:1:11: error 13180: bad CASE values '5..2': 5 is above 2"},
      {"case 16 D 5\n", "t.il:1:11: error 13180: expected LOW[..HIGH]:LABEL"},
      {"alloc 1\n", "t.il:1:8: error 13180: expected: alloc N TYPE"},
      {"call 70000\n", "t.il:1:6: error 13180: expected: call ID"},
      {"store 1\n", "t.il:1:1: error 13180: unknown item 'store'"},
      {"op 5000 16\n", "t.il:1:4: error 13180: expected: op ID TYPE"},
      {"return 5\n", "t.il:1:8: error 13180: expected: return (it takes no operand)"},
      {"jump 1 L\nL:\n", "t.il:1:6: error 13180: jump takes a jump operator (52 to 56), not 1"},
      {"op -4 16 var 0\n", "t.il:1:4: error 13180: operator -4 is written alloc N TYPE"},
  };
  using logic_compiler::vesk::ILTextDiagnostic;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // No declarations are passed, so these cases cannot depend on a variable's name; operands are
    // written as const or var with a number.
    const logic_compiler::ReadResult read = logic_compiler::vesk::ReadILText(c.text, block_, nullptr);
    ASSERT_FALSE(read.Ok());
    EXPECT_FALSE(read.Internal());
    // One line: the reader gives its first mistake only.
    const std::string err = ILTextDiagnostic("t.il", read);
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    // The first line break must also be the last character, which proves a single line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  }
  const logic_compiler::ReadResult label =
      logic_compiler::vesk::ReadILText(std::string(300, 'x') + ":\n", block_, nullptr);
  EXPECT_NE(ILTextDiagnostic("t.il", label).find("label name has 1 to 255"), std::string::npos);
  // Blanks count towards the length of a line, so even a line without an item is refused, at its
  // own line number.
  const logic_compiler::ReadResult line =
      logic_compiler::vesk::ReadILText("return\n" + std::string(5000, ' ') + "\n", block_, nullptr);
  EXPECT_EQ(line.number, static_cast<unsigned>(TOLV_IL_TEXT_SYNTAX));
  EXPECT_EQ(line.line, 2);
  EXPECT_NE(line.Text().find("line too long"), std::string::npos) << line.Text();
  // No block to read into: the caller's fault, no mistake of the text.
  const logic_compiler::ReadResult noBlock = logic_compiler::vesk::ReadILText("return\n", nullptr, nullptr);
  EXPECT_TRUE(noBlock.Internal());
  EXPECT_STREQ(noBlock.reason, "no block is given");
}

TEST_F(ILTextTest, EveryDeclaredNameIsItsOwnVariable) {
  // Names of 1 to 20 bytes, and beside each one the names that differ from
  // it in one byte only (the first, a middle one, the last): every operand
  // reaches the variable of its own name, and a name one byte away from a
  // declared one is none.
  logic_compiler::vesk::ILTextDeclarations d;
  // A name's position in this list is also its variable index and the place of its operator in the
  // block, which the loop below relies on.
  std::vector<std::string> names;
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string base = "V" + std::string(length - 1, 'x');
    names.push_back(base);
    // For short names these positions coincide: length 1 gives 0 three times and length 2 gives 0,
    // 1, 1. The search before push_back drops the repeats, which would otherwise shift the
    // expected indexes.
    for (const std::size_t at : {std::size_t{0}, length / 2, length - 1}) {
      std::string other = base;
      other[at] = at == 0 ? 'W' : 'y';
      if (std::find(names.begin(), names.end(), other) == names.end()) names.push_back(other);
    }
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    d.variables[names[i]] = {static_cast<int>(i), "INT", 0, 0, 0, MOX_R};
    text += "op 1 16 " + names[i] + "\n";
  }
  const logic_compiler::ReadResult read =
      logic_compiler::vesk::ReadILText(text, block_, &d);
  ASSERT_TRUE(read.Ok()) << logic_compiler::vesk::ILTextDiagnostic("t.il", read);
  EProgramDataList* list = block_->ListContent()->GetDataList();
  ASSERT_EQ(list->GetCount(), static_cast<int>(names.size()));
  int n = 0;
  for (POSITION pos = list->GetHeadPosition(); pos; ++n) {
    SCOPED_TRACE(names[static_cast<std::size_t>(n)]);
    auto* op = static_cast<EILOperator*>(list->ItemAt(pos));
    // GetNext moves pos on, so the item has to be fetched before this call.
    list->GetNext(pos);
    auto* operand = DYNAMIC_DOWNCAST(EILOperand, op->GetOperand());
    ASSERT_NE(operand, nullptr);
    EXPECT_EQ(SornVarIndexGetSignedIndex(operand->GetVarIndex()), n);
    EXPECT_EQ(std::string(operand->GetText().GetString()), names[static_cast<std::size_t>(n)]);
  }
  // No declared name holds a z, starts with a small v or is longer than 20 bytes, so each of these
  // must fail, however close it comes.
  for (const std::string& missing : {std::string("Vxxxxxxxxxz"), std::string("Vxxxxzxxxxxxxxx"),
                                     std::string("vx"), std::string("Vxxxxxxxxxxxxxxxxxxxx")}) {
    SCOPED_TRACE(missing);
    const logic_compiler::ReadResult refused =
        logic_compiler::vesk::ReadILText("op 1 16 " + missing + "\n", block_, &d);
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.number, static_cast<unsigned>(TOLV_INVALID_REFERENCE));
    EXPECT_EQ(refused.Text(), "'" + missing + "' names no variable or parameter");
  }
}

TEST(ILTextLadderOperand, RefusedWithTheReasonTheILReaderGives) {
  logic_compiler::vesk::ILTextDeclarations d;
  d.variables["Table"] = {0, "INT", 1, 10, 0, MOX_R};
  d.variables["I"] = {1, "INT", 0, 0, 0, MOX_R};
  const struct {
    const char* word;
    unsigned number;  // 0: a refusal without a number
    long column;
    const char* text;
  } cases[] = {
      {"Nope[1]", TOLV_INVALID_REFERENCE, 1, "'Nope' names no variable or parameter"},
      {"Table[1", TOLV_INVALID_REFERENCE, 1, "expected ']' in 'Table[1'"},
      {"I", 0, 0, "'I' names no element or member"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    logic_compiler::vesk::LadderOperand operand;
    const logic_compiler::ReadResult read =
        logic_compiler::vesk::ReadLadderOperand(d, c.word, operand);
    ASSERT_FALSE(read.Ok());
    EXPECT_EQ(read.number, c.number);
    // A ladder operand is a single word without a text around it, so the line stays 0; the column
    // is set only where the refusal has a number.
    EXPECT_EQ(read.line, 0);
    EXPECT_EQ(read.column, c.column);
    EXPECT_EQ(read.Text(), c.text);
  }
  logic_compiler::vesk::LadderOperand operand;
  ASSERT_TRUE(logic_compiler::vesk::ReadLadderOperand(d, "Table[I]", operand).Ok());
  ASSERT_FALSE(operand.nodes.empty());
  // The last node carries the whole operand as written, index included, and not just the array's
  // name.
  EXPECT_EQ(std::string(operand.nodes.back()->m_name.GetString()), "Table[I]");
}

// The size of BOOL is 0 because it is no whole number of bytes, so callers cannot use it as a
// storage size. The names with a NUL are built with an explicit length, as the string would
// otherwise end at the NUL and test something else.
TEST(ILTextTypes, ATypeIsItsNameInAnyLetterCaseAndNothingElse) {
  using logic_compiler::vesk::FindILTextType;
  const struct {
    const char* name;
    const char* type;
    int bytes;
  } found[] = {{"BOOL", "BOOL", 0}, {"bool", "BOOL", 0},   {"Int", "INT", 2},
               {"uInt", "UINT", 2}, {"dint", "DINT", 4},   {"Word", "WORD", 2},
               {"lreal", "LREAL", 8}, {"DWord", "DWORD", 4}, {"real", "REAL", 4}};
  for (const auto& f : found) {
    SCOPED_TRACE(f.name);
    const auto* t = FindILTextType(f.name);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name, f.type);
    EXPECT_EQ(t->bytes, f.bytes);
  }
  // A name's every byte counts: one more, one fewer or another (a NUL
  // too) is no type.
  for (const std::string& name :
       {std::string("IN"), std::string("INTS"), std::string("BOOLEAN"), std::string("\0INT", 4),
        std::string("INT\0", 4), std::string("I NT"), std::string("Point"), std::string()})
    EXPECT_EQ(FindILTextType(name), nullptr) << name;
}

class ILCommandTest : public ILFixture {
 protected:
  // Gives the command's exit code: 0 when the files are written, 2 when the text is refused, with
  // the messages left in err_.
  int Run(const std::string& description, const std::string& il) {
    return RunVeskPdt(description, il);
  }
};

TEST_F(ILCommandTest, AnSTBlockFromDescriptionAndILToItsFiles) {
  ASSERT_EQ(Run("name Mix\ntype 9\n", "op 1 16 const 7 2\nreturn\n"), 0) << err_;
  const Bytes pdt = ReadFile(dir_ + "/logic/LDPROG1/Mix/Mix.pdt");
  // Guards the subtraction below: size() is unsigned, so a shorter file would wrap round to a huge
  // start position.
  ASSERT_GE(pdt.size(), 7u);
  // 0x41 0x04 0x07 0x00 is the load of 7, in the form the load of 5 has in the first test, and the
  // 0x39 after it is the written return. The 0x37 before and the last 0x39 come from no item of
  // the text.
  EXPECT_EQ(Slice(pdt, pdt.size() - 7, 7), (Bytes{0x37, 0x41, 0x04, 0x07, 0x00, 0x39, 0x39}));
  EXPECT_TRUE(Exists(dir_ + "/logic/LDPROG1/Mix/Mix.lnk"));
  EXPECT_TRUE(Exists(dir_ + "/logic/LDPROG1/Mix/Mix.fix"));
}

TEST_F(ILCommandTest, RefusedILWritesNoFiles) {
  // The description declares no variable, so index 3 has nothing to name; column 13 is the index
  // itself and not the word var.
  EXPECT_EQ(Run("name Var\ntype 9\n", "op 1 16 var 3\n"), 2);
  EXPECT_NE(err_.find("st.il:1:13: error 13040: var 3 names no declared variable"), std::string::npos)
      << err_;
  EXPECT_FALSE(Exists(dir_ + "/logic/LDPROG1/Var/Var.pdt"));
  // Uses another block name, so the check for files below looks in a folder the first run had no
  // part in.
  EXPECT_EQ(Run("name Bad\ntype 9\n", "op 1\n"), 2);
  EXPECT_NE(err_.find("st.il:1:"), std::string::npos) << err_;
  EXPECT_FALSE(Exists(dir_ + "/logic/LDPROG1/Bad/Bad.pdt"));
}

}  // namespace
