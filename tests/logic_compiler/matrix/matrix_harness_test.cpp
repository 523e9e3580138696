// Matrix test harness: the text format driving whole rungs, its messages,
// the limits of its fields, and the harness run that saves a block.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "data/vardecexpert.h"
#include "matrix/matrix_fixture.h"
#include "mfc/afxdlgs.h"

namespace matrix_test {
namespace {

class HarnessTest : public MatrixTest {
 protected:
  logic_compiler::ReadResult Cram(const std::string& text) {
    return inserter_->CramInText(text.data(), text.size(), proxy_);
  }
  std::string LastMessage() const {
    return messages_.messages().empty() ? "" : messages_.messages().back().text;
  }
};

constexpr const char* kTwoRungs =
    "rung 1, row 1, col 1\n"
    "contact\n"
    "%I 1\n"
    "connected left\n"
    "connected right\n"
    "end\n"
    "rung 1, row 1, col 2\r\n"
    "coil\r\n"
    "%q 7\r\n"
    "connected left\r\n"
    "\r\n"
    "rung 2, row 1, col 2\n"
    "add\n"
    "%R 1\n"
    "5\n"
    "%R 3\n"
    "connected left\n"
    "\n";

// Operand lines after an "end" (no instruction open) start the proxy's
// records again: however many blocks of them follow, the proxy never counts
// more operands than it has records.
TEST_F(HarnessTest, OperandLinesAfterAnEndNeverCountPastTheRecords) {
  std::string text = "rung 1, row 1, col 1\ncontact\n%I 1\nend\n";
  for (int block = 0; block < 3; ++block) {
    for (int i = 0; i < 10; ++i) text += i % 2 ? "wire\n" : "missing\n";
    text += "end\n";
  }
  static_cast<void>(Cram(text));
  EXPECT_GE(proxy_->operandCount, 0);
  EXPECT_LE(proxy_->operandCount, kMaxProxyOperands);
}

TEST_F(HarnessTest, TextDrivesWholeRungs) {
  ASSERT_TRUE(Cram(kTwoRungs).Ok()) << LastMessage();
  auto* contact = At<ELadderContactNO>(0, 1);
  ASSERT_NE(contact, nullptr);
  EXPECT_TRUE(contact->IsLeftEnabled() && !contact->IsLeftConnected() &&
              contact->IsRightConnected());
  EXPECT_EQ(VariableOf(contact)->m_name, "%I00001");
  auto* coil = At<ELadderCoilNO>(0, 2);
  ASSERT_NE(coil, nullptr);
  EXPECT_EQ(VariableOf(coil)->m_name, "%Q00007");
  EXPECT_TRUE(coil->IsLeftConnected());
  auto* head = At<ELadderFunctionHead>(1, 2);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetInstructionIndex(), 200);
  EXPECT_EQ(VariableOf(At<ELadderDataInput>(2, 1))->m_name, "%R00001");
  ASSERT_NE(At<ELadderDataInput>(3, 1), nullptr);
  EXPECT_EQ(At<ELadderDataInput>(3, 1)->GetConstant()->GetData(), 5u);
  EXPECT_EQ(VariableOf(At<ELadderDataOutput>(2, 3))->m_name, "%R00003");
  EXPECT_THAT(StartRows(), ::testing::ElementsAre(0u, 1u));
}

TEST_F(HarnessTest, EndingsOfElements) {
  const struct {
    const char* text;
    int cells;  // elements placed in rung 1 (columns 1 to 3)
  } cases[] = {
      {"rung 1, row 1, col 1\ncontact\n%I 1\n", 0},  // open at the end
      {"rung 1, row 1, col 1\ncontact\n%I 1\nend\nrung 1, row 1, col 2\ncontact\n%I 2\nEND\n", 2},
      {"rung 1, row 1, col 1\ncontact\n%I 1\n; a comment ends it\n", 1},
      {"rung 1, row 1, col 1\ncontact\n%I 1\n ends too\n", 1},
      {"rung 1, row 1, col 1\ncontact\n%I 1\nrung 1, row 1, col 3\ncoil\n%Q 1\n\n", 1},
  };
  for (const auto& c : cases) {
    SetUp();
    ASSERT_TRUE(Cram(c.text).Ok()) << c.text << LastMessage();
    int cells = 0;
    for (int col = 1; col <= 3; ++col) cells += matrix_->GetAt(0, col) != nullptr;
    EXPECT_EQ(cells, c.cells) << c.text;
  }
}

TEST_F(HarnessTest, SecondPositionLineRestartsOperands) {
  ASSERT_TRUE(Cram("rung 1, row 1, col 1\ncontact\n%I 1\nrung 1, row 1, col 3\ncoil\n%Q 9\n\n").Ok());
  EXPECT_EQ(proxy_->operandCount, 1);
  EXPECT_EQ(VariableOf(At<ELadderCoilNO>(0, 3))->m_name, "%Q00009");
}

TEST_F(HarnessTest, OperandWords) {
  ASSERT_TRUE(Cram("rung 1, row 1, col 2\nadd\nmore\nwire\n%R 3\n\n").Ok());
  ASSERT_NE(At<ELadderDataInput>(1, 1), nullptr);
  EXPECT_EQ(At<ELadderDataInput>(1, 1)->GetConstant()->GetData(), 0u);  // 'm' word: 0
  EXPECT_EQ(proxy_->operands[1]->area, MOX_WIRE);
  EXPECT_EQ(proxy_->operands[2]->output, 1u);
  EXPECT_EQ(proxy_->operands[2]->kind, PROXY_OP_WORD);
  ASSERT_TRUE(Cram("rung 2, row 1, col 1\ncontact\n@%M 12\n\n").Ok());
  EXPECT_EQ(proxy_->operands[0]->indirect, 1u);
  EXPECT_EQ(proxy_->operands[0]->kind, PROXY_OP_BOOL);
  EXPECT_EQ(proxy_->operands[0]->value, 12);
  // Not an area name: area 0; "missing": the missing operand. A contact
  // reads a bit of memory, and refuses both at their line.
  logic_compiler::ReadResult read = Cram("rung 3, row 1, col 1\ncontact\n%XY 5\n\n");
  EXPECT_EQ(proxy_->operands[0]->area, MOX_NONE);
  EXPECT_EQ(read.number, 8320u);
  EXPECT_EQ(read.line, 3);
  read = Cram("rung 4, row 1, col 1\ncontact\nmissing\n\n");
  EXPECT_EQ(proxy_->operands[0]->area, MOX_MISSING);
  EXPECT_EQ(read.number, 8320u);
  EXPECT_EQ(read.line, 3);
}

// A REAL constant is the decimal number its text starts with, 0 when none:
// never a hex float, INF or NAN, which the C conversion alone would read.
TEST_F(HarnessTest, RealConstantsAreReadAsDecimals) {
  const struct {
    const char* value;
    std::uint32_t bits;
  } cases[] = {
      {"1.5", 0x3FC00000u}, {"-2.5e1", 0xC1C80000u}, {"1.5abc", 0x3FC00000u},
      {"1e-45", 0x00000001u}, {"0x10", 0u}, {"-inf", 0u}, {"-nan", 0u}, {"1e", 0x3F800000u},
  };
  for (const auto& c : cases) {
    SetUp();
    ASSERT_TRUE(Cram(std::string("rung 1, row 1, col 2\naddr\n%R 1\n") + c.value + "\n%R 3\n\n")
                    .Ok())
        << c.value << LastMessage();
    EXPECT_EQ(proxy_->operands[1]->kind, PROXY_OP_REAL_CONST) << c.value;
    EXPECT_EQ(static_cast<std::uint32_t>(proxy_->operands[1]->value), c.bits) << c.value;
  }
}

TEST_F(HarnessTest, NegativeNumberWarnsAndIsStored) {
  // (A contact reads memory: the element itself is refused at the line.)
  EXPECT_EQ(Cram("rung 1, row 1, col 1\ncontact\n-3\n\n").number, 8320u);
  EXPECT_EQ(
      LastMessage(),
      "Feeding in a negative number ( -3 ) for a non-negative operand on Instruction CONTACT");
  EXPECT_EQ(proxy_->operands[0]->value, -3);
  EXPECT_EQ(proxy_->operands[0]->kind, PROXY_OP_INT_CONST);
}

// Each refusal of the reader: a mistake of the text with its number, its
// problem and the line of the text it stands on, or a failure (a field
// beyond its limits) with the source line that found it; the reader itself
// says nothing.
TEST_F(HarnessTest, RefusedTexts) {
  const std::string longLine(300, 'x');
  std::string seventeen = "rung 1, row 1, col 2\nadd\n";
  for (int i = 0; i < 17; ++i) seventeen += "missing\n";
  const std::string kNoLine = "no line of the matrix text";
  const std::string kNoPlace = "not \"rung N, row N, col N\"";
  const std::string kNoReference = "not \"%AREA OFFSET\"";
  const struct {
    std::string text;
    unsigned number;     // 0 for a failure
    std::string insert;  // the problem, or the unknown mnemonic
    long line;           // its line in the text (0 for a failure)
  } cases[] = {
      {"rung 2, row 3, col 4\ncontact\n%I 1\nbogus line\n", 8320, kNoLine, 4},
      {"rung 1, row 1, col 1\nfrob\n", 8321, "frob", 2},
      {"rung 1, row 1, col 1\n", 8320, "no instruction after the element's place", 1},
      {"rung 1, row 1, col 1\nld\n", 8320, "an instruction the ladder does not take (LD)", 2},
      {seventeen, 8320, "more than 16 operands for one element", 19},
      {"rung 0, row 1, col 1\ncontact\n", 8320, kNoPlace, 1},
      {"rung 1, row 0, col 1\ncontact\n", 8320, kNoPlace, 1},
      {"rung 123, row 1, col 1\ncontact\n", 8320, kNoPlace, 1},
      {"end\nverylongfirstword\n", 8320, kNoLine, 2},
      {"rung 1, row 1, col 1\ncontact\n%I 1\n" + longLine + "\n", 8320,
       "a line longer than the matrix text takes", 4},
      {"rung 1, row 1, col 1\ncontact\n%RRRRRRR 1\n", 8320, kNoReference, 3},
      {"rung 1, row 1, col 1\ncontact\n%R\n", 8320, kNoReference, 3},
      {"rung 1, row 1, col 1\ncontact\n%R 123456\n", 8320, "an offset longer than 4 characters", 3},
      {"rung 1, row 1, col 2\nadd\n123456789012\n", 8320, "a constant longer than 11 characters",
       3},
      {"rung 1, row 1, col 1\ncontact\n%I 1\n5\n", 8320, "more operands than the instruction takes",
       4},
      {"rung 1, row 1, col 21\ncontact\n%I 1\n\n", 8320,
       "a column outside the matrix's columns 1 to 20", 1},
      {"rung 1, row 1, col 2\ncontact\n\n", 8320, "no operand of CONTACT", 2},
      {"rung 1, row 1, col 2\nlbln\n\n", 8320,
       "an element of the left rail (LBLN) outside column 1", 1},
      {"rung 1, row 1, col 1\nlbln\n%Q 7\n\n", 8320,
       "a number of LBLN that is no constant of 0 or more", 3},
      {"%R 1\n", 8320, "an operand before any instruction", 1},
      {"rung 1, row 1, col 2\nadd\n%XY 1\n\n", 8320,
       "an operand of no memory area the matrix knows", 3},
      {"rung 1, row 1, col 2\nadd\n%R 1\n%R 2\n%XY 7\n\n", 8320,
       "an operand of no memory area the matrix knows", 5},
      {"rung 1, row 1, col 20\nadd\n\n", 8320,
       "a box whose outputs fall past the matrix's last column", 1},
      {"rung 1, row 1, col 2\npcall\n%R 1\n\n", 8320,
       "the called subroutine's number is no constant of 0 or more", 3},
      {"rung 1, row 1, col 2\ndinitc\n\n", 8320,
       "a function whose initial data the matrix text cannot give (DINITC)", 2},
      {"rung 1, row 1, col 2\ntoni\nmissing\n\n", 8320, "an instance that is no variable", 3},
      {"rung 1, row 1, col 2\nwire\n\n", 8320, "WIRE where no element stands", 1},
  };
  for (const auto& c : cases) {
    SetUp();
    messages_.clear();
    EBin_ErrorReporter::iNumberOfErrors = 0;
    const logic_compiler::ReadResult read = Cram(c.text);
    ASSERT_TRUE(read.refused) << c.text;
    EXPECT_EQ(read.number, c.number) << c.text;
    EXPECT_EQ(read.Internal(), c.number == 0) << c.text;
    EXPECT_EQ(read.Text(), c.insert) << c.text;
    EXPECT_EQ(read.line, c.line) << c.text;
    EXPECT_TRUE(messages_.messages().empty()) << c.text << LastMessage();
    EXPECT_EQ(EBin_ErrorReporter::iNumberOfErrors, 0) << c.text;
  }
}

TEST_F(HarnessTest, CancelledInputDialog) {
  mfc::SetFileChooser(nullptr);
  const logic_compiler::ReadResult read = inserter_->CramIn(proxy_);
  // Not read, and nothing to say.
  EXPECT_TRUE(read.refused && !read.Internal() && read.Text().empty());
}

// A file is read a piece at a time, a text in memory whole: the two read
// the same. Texts that put a position line last in a piece (its instruction
// in the next), a line longer than a piece, a refusal pieces in, and a last
// line without its line feed.
class PiecesTest : public ::testing::Test {
 protected:
  void TearDown() override { mfc::SetFileChooser(nullptr); }
  struct Outcome {
    logic_compiler::ReadResult read;
    std::string saved;  // the block saved after the read
  };
  Outcome Read(const std::string& text, bool asFile) {
    data::Project project(::testing::TempDir().c_str());
    EBlockDoc* block = project.AddBlock("PIECES", BLOCK_LD, false);
    CList<int, int> indexes;
    EBin_DecompileMatrixInserter inserter(&project.VarDec(), &indexes,
                                          SornGetInstructionSetByName("veskinstr"),
                                          &project.Folder(), &project.BlockIndexer());
    _InstructionProxy* proxy = nullptr;
    EXPECT_EQ(inserter.Initialize(block, &project.ControlTextIndexer()), 1);
    EXPECT_EQ(inserter.GetInstructionProxyForFilling(proxy), 1);
    Outcome outcome;
    if (asFile) {
      const std::string in = ::testing::TempDir() + "pieces_in.txt";
      std::ofstream(in, std::ios::binary) << text;
      mfc::SetFileChooser([in](const mfc::FileDialogRequest&, std::string& path) {
        path = in;
        return true;
      });
      outcome.read = inserter.CramIn(proxy);
    } else {
      outcome.read = inserter.CramInText(text.data(), text.size(), proxy);
    }
    const std::string out = ::testing::TempDir() + "pieces_out.blk";
    EXPECT_EQ(block->DoSave(out.c_str()), 1);
    std::ifstream saved(out, std::ios::binary);
    std::stringstream bytes;
    bytes << saved.rdbuf();
    outcome.saved = bytes.str();
    return outcome;
  }
};

// Elements of rung 1 until the text holds at least size bytes; a comment
// line before the element that would cross byte boundary (0 none) puts the
// end of its position line there.
std::string Elements(std::size_t size, std::size_t boundary) {
  std::string text;
  for (int n = 0; text.size() < size; ++n) {
    const std::string position =
        "rung 1, row " + std::to_string(n / 20 + 1) + ", col " + std::to_string(n % 20 + 1) + "\n";
    if (text.size() + position.size() <= boundary && text.size() + 100 > boundary) {
      const std::size_t pad = boundary - text.size() - position.size();
      if (pad > 0) text += std::string(pad - 1, ';') + "\n";
    }
    text += position + (n % 2 ? "contact\n" : "ncontact\n") + "%I " + std::to_string(n + 1) +
            "\nconnected left\nconnected right\nend\n";
  }
  return text;
}

TEST_F(PiecesTest, FileReadInPiecesReadsAsTheWholeText) {
  constexpr std::size_t kPiece = 16 * 1024;
  const std::string longInstruction = "contact " + std::string(kPiece + 100, 'x') + "\n";
  std::string bad = Elements(3 * kPiece, 0);
  bad += "rung 1, row 1, col 1\nfrob\n";
  const std::string cases[] = {
      Elements(3 * kPiece, kPiece),
      Elements(3 * kPiece, 2 * kPiece),
      "rung 1, row 1, col 1\n" + longInstruction + "%I 3\nend\n" + Elements(kPiece, 0),
      bad,
      Elements(2 * kPiece, 0) + "rung 2, row 1, col 1\ncoil\n%Q 1\nend",
      Elements(kPiece, 0) + "rung 2, row 1, col 1",
  };
  for (const std::string& text : cases) {
    const Outcome whole = Read(text, false);
    const Outcome pieces = Read(text, true);
    EXPECT_EQ(pieces.read.refused, whole.read.refused);
    EXPECT_EQ(pieces.read.number, whole.read.number);
    EXPECT_EQ(pieces.read.Text(), whole.read.Text());
    EXPECT_EQ(pieces.read.line, whole.read.line);
    EXPECT_EQ(pieces.read.sourceLine, whole.read.sourceLine);
    EXPECT_STREQ(pieces.read.reason, whole.read.reason);
    EXPECT_EQ(pieces.saved, whole.saved);
    EXPECT_NE(whole.saved.find("CELL"), std::string::npos);
  }
  // The refusals are those of the texts.
  EXPECT_EQ(Read(bad, true).read.number, 8321u);
  EXPECT_EQ(Read(bad, true).read.Text(), "frob");
  EXPECT_EQ(Read(cases[5], true).read.number, 8320u);
  EXPECT_EQ(Read(cases[5], true).read.Text(), "no instruction after the element's place");
}

// The harness run: text in, block converted and saved.
class HarnessRunTest : public ::testing::Test {
 protected:
  void TearDown() override { mfc::SetFileChooser(nullptr); }
  logic_compiler::ReadResult Run(const std::string& input, const std::string& output) {
    mfc::SetFileChooser([input, output](const mfc::FileDialogRequest& r, std::string& path) {
      path = r.open ? input : output;
      return !path.empty();
    });
    return logic_compiler::RunMatrixTestHarness(block_, &project_.VarDec(), &indexes_,
                                                SornGetInstructionSetByName("veskinstr"),
                                                &project_.Folder(), &project_.BlockIndexer(),
                                                &project_.ControlTextIndexer(), reporter_, helper_);
  }
  data::Project project_{::testing::TempDir().c_str()};
  EBlockDoc* block_ = project_.AddBlock("HARNESS", BLOCK_LD, false);
  CList<int, int> indexes_;
  std::unique_ptr<EBin_ErrorReporter> reporter_;
  std::unique_ptr<EBin_Compile_Helper> helper_;
};

TEST_F(HarnessRunTest, BuildsConvertsAndSaves) {
  const std::string in = ::testing::TempDir() + "harness_in.txt";
  const std::string out = ::testing::TempDir() + "harness_out.blk";
  std::ofstream(in) << kTwoRungs;
  ASSERT_TRUE(Run(in, out).Ok());
  ASSERT_NE(block_->GetMatrix(), nullptr);
  EXPECT_EQ(block_->MatrixContent()->m_rows, block_->GetMatrix()->GetRows());
  EXPECT_EQ(block_->MatrixContent()->m_cols, 21);
  EXPECT_TRUE(block_->IsModified());
  EXPECT_EQ(block_->ListContent()->GetDataList()->GetCount(), 5);  // 2 rungs, 3 elements
  std::ifstream saved(out);
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_EQ(text.str().rfind("BLOCK HARNESS\nTYPE 1\nMATRIX ", 0), 0u) << text.str();
  EXPECT_NE(text.str().find("CELL 0 1 1 1 sides 10110000 decl 0\n"), std::string::npos);
}

TEST_F(HarnessRunTest, CancelledOutputIsAnInternalError) {
  const std::string in = ::testing::TempDir() + "harness_in2.txt";
  std::ofstream(in) << kTwoRungs;
  const logic_compiler::ReadResult noOutput = Run(in, "");
  EXPECT_TRUE(noOutput.Internal());
  EXPECT_STREQ(noOutput.reason, "no output block was chosen");
  const logic_compiler::ReadResult noInput = Run("", "");
  EXPECT_TRUE(noInput.Internal());
  EXPECT_STREQ(noInput.reason, "the harness text was not placed");
}

// The run gives the reader's refusal of the text back with its number and
// line and says nothing itself (the host says it); a failure of the reader
// goes through the internal-error procedure once.
TEST_F(HarnessRunTest, ReportsTheReadersRefusalOnce) {
  const std::string in = ::testing::TempDir() + "harness_in3.txt";
  const std::string out = ::testing::TempDir() + "harness_out3.blk";
  mfc::MessageRecorder messages;
  std::ofstream(in) << "rung 1, row 1, col 1\nfrob\n";
  const logic_compiler::ReadResult refused = Run(in, out);
  EXPECT_TRUE(refused.refused && !refused.Internal());
  EXPECT_EQ(refused.number, 8321u);
  EXPECT_EQ(refused.Text(), "frob");
  EXPECT_EQ(refused.line, 2);
  EXPECT_TRUE(messages.messages().empty());

  // A place past the matrix and a text that places nothing are the text's
  // mistakes too: refused at their lines, nothing on the debug output.
  std::string debug;
  logic_compiler::DebugSink previous =
      logic_compiler::SetDebugSink([&debug](const std::string& text) { debug += text + "\n"; });
  const struct {
    const char* text;
    long line;
    const char* problem;
  } mistakes[] = {
      {"rung 1, row 1, col 21\ncontact\n%I 1\n\n", 1,
       "a column outside the matrix's columns 1 to 20"},
      {"", 1, "a text that places no element"},
      {"; nothing\n\nend\n", 3, "a text that places no element"},
      {"rung 1, row 1, col 1\ncontact\n%I 1\n", 1,
       "an element not placed (no empty line or \"end\" after it) in a text that places no "
       "other"},
  };
  for (const auto& m : mistakes) {
    std::ofstream(in, std::ios::trunc) << m.text;
    const logic_compiler::ReadResult mistake = Run(in, out);
    EXPECT_EQ(mistake.number, 8320u) << m.text;
    EXPECT_EQ(mistake.line, m.line) << m.text;
    EXPECT_EQ(mistake.Text(), m.problem) << m.text;
  }
  logic_compiler::SetDebugSink(std::move(previous));
  EXPECT_TRUE(messages.messages().empty());
  EXPECT_EQ(debug, "");
}

}  // namespace
}  // namespace matrix_test
