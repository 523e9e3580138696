// The readable text form of a ladder matrix: text to matrix to text, the
// elements it makes, and refused texts with their messages.
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "matrix/walker_fixture.h"
#include "sorn/hvariable_ref.h"
#include "sorn/tolv_errors.h"

namespace walker_test {
namespace {

class MatrixTextTest : public WalkerTest {
 protected:
  bool Read(const std::string& text, std::string* error = nullptr) {
    data::MatrixTextContext context;
    context.set = set_;
    context.vars = &project_->VarDec();
    context.scope = "Blk";
    return ReadMatrix(text, matrix, context, error);
  }
  GMatrix matrix;
};

// Every code, side form, operand form and constant form.
constexpr const char* kCanonical =
    "cols 24\n"
    "* C:%I1  CN:%I2 CP:@%R3.4 CM:Speed CF:^3   CNF:^^5 CH:%M7/LRb CL:%Q2/lR-T- CC       -/LB QC\n"
    "| -/RB+  -/T    Q:%Q1     QN:%Q2   QS:%M1  QR:%M2  QP:%G1     QM:%T5       .        .    Q:Flag.3\n"
    "* -      B:TONL:%R10:#5   .        BD:DINITN:#4:=1,-2 .       .            BP:PCALL:Other\n"
    "| I:%R1  S                O:%R3    S       O:%R7   .          S\n"
    "| I:#-7  .                .        .       .       .          S\n"
    "| I:#40000,2u .           .        .       .       .          S\n"
    "* CALL:Other JMP:L1 MCR:M1 ENDMCR:M1 LBL:L1 CMT:2 ERC ENDFOR EXITFOR\n"
    "| I:#1.5,4r I:#2.5,8L I:#0.25,4R I:#7,1 I:#9,4uf3 I:#-1,8\n";

TEST_F(MatrixTextTest, TextReadsBackToTheSameText) {
  std::string error;
  ASSERT_TRUE(Read(kCanonical, &error)) << error;
  const std::string written = data::WriteMatrixText(matrix, &project_->VarDec());
  GMatrix again;
  data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
  ASSERT_TRUE(ReadMatrix(written, again, context, &error)) << error << "\n" << written;
  EXPECT_EQ(data::WriteMatrixText(again, &project_->VarDec()), written);
  // Spacing aside, the writer gives the text it read.
  auto squeeze = [](const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (!(s[i] == ' ' && i + 1 < s.size() && (s[i + 1] == ' ' || s[i + 1] == '\n'))) out += s[i];
    return out;
  };
  std::string expected = squeeze(kCanonical);
  // A segment's row needs its dots up to the segment: the writer pads the
  // same way, so the texts agree cell for cell.
  EXPECT_EQ(squeeze(written), expected);
}

TEST_F(MatrixTextTest, ElementsCarryWhatTheTextSays) {
  ASSERT_TRUE(Read(kCanonical));
  EXPECT_EQ(matrix.GetRows(), 8);
  EXPECT_EQ(matrix.GetCols(), 24);
  EXPECT_TRUE(matrix.IsRungStart(0));
  EXPECT_FALSE(matrix.IsRungStart(1));
  EXPECT_TRUE(matrix.IsRungStart(6));
  auto* cp = dynamic_cast<ELadderContactPtrans*>(matrix.GetAt(0, 3));
  ASSERT_NE(cp, nullptr);
  EXPECT_TRUE(SornVarIndexIsIndirectReference(cp->GetDeclIndex()));
  EXPECT_TRUE(SornVarIndexIsModifier(cp->GetDeclIndex()));
  EXPECT_EQ(cp->GetModifier().bitNumber, 4);
  // Column 1 by default: left enabled, not connected.
  auto* c1 = dynamic_cast<ELadderElementConnectable*>(matrix.GetAt(0, 1));
  EXPECT_TRUE(c1->IsLeftEnabled());
  EXPECT_FALSE(c1->IsLeftConnected());
  auto* cl = dynamic_cast<ELadderElementConnectable*>(matrix.GetAt(0, 8));
  EXPECT_TRUE(cl->IsLeftEnabled() && !cl->IsLeftConnected());
  EXPECT_TRUE(cl->IsRightConnected() && !cl->IsRightEnabled());
  EXPECT_TRUE(cl->IsTopConnected() && !cl->IsTopEnabled());
  EXPECT_EQ(matrix.GetAt(1, 1)->GetFlags() & kLadderFlagRailFed, kLadderFlagRailFed);
  auto* seg = dynamic_cast<ELadderParamFunctionSegment*>(matrix.GetAt(5, 7));
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->GetPosition(), 3);
  EXPECT_EQ(seg->GetParent(), matrix.GetAt(2, 7));
  auto* head = dynamic_cast<ELadderFunctionHead*>(matrix.GetAt(2, 2));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetInstructionIndex(), 210);
  EXPECT_EQ(head->GetLengthConstant()->GetData(), 5u);
  // One declaration per address and scope.
  EXPECT_GE(VariableIndex("%R00001"), 0);
  EXPECT_EQ(project_->VarDec().GetVariableEntry(VariableIndex("%R00001"))->m_area, MOX_R);
}

// An address finds its declaration again however often and in whichever
// spelling it comes ("%m01" is "%M1"), past the first few hundred
// addresses of a text too; each address has its own.
TEST_F(MatrixTextTest, EachAddressHasOneDeclarationHoweverItIsWritten) {
  constexpr int kRows = 1500;
  std::string text;
  for (int i = 1; i <= kRows; ++i)
    text += "* C:%M" + std::to_string(i) + " CN:%m0" + std::to_string(i) + " Q:%Q1\n";
  std::string error;
  ASSERT_TRUE(Read(text, &error)) << error;
  std::set<HVARINDEX> seen;
  for (int r = 0; r < kRows; ++r) {
    auto* a = static_cast<ELadderElementDeclared*>(matrix.GetAt(r, 1));
    auto* b = static_cast<ELadderElementDeclared*>(matrix.GetAt(r, 2));
    ASSERT_TRUE(a && b) << r;
    EXPECT_EQ(a->GetDeclIndex(), b->GetDeclIndex()) << r;
    EXPECT_TRUE(seen.insert(a->GetDeclIndex()).second) << r;
    const HVariableEntry* entry =
        project_->VarDec().GetVariableEntry(SornVarIndexGetSignedIndex(a->GetDeclIndex()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_area, MOX_M);
    EXPECT_EQ(entry->m_offset, static_cast<DWORD>(r + 1));
  }
  EXPECT_EQ(static_cast<ELadderElementDeclared*>(matrix.GetAt(0, 3))->GetDeclIndex(),
            static_cast<ELadderElementDeclared*>(matrix.GetAt(kRows - 1, 3))->GetDeclIndex());
  // The last number of an area, in any of its forms, and the same number
  // of another area.
  ASSERT_TRUE(Read("* C:%R65535 CN:%r065535 C:%R0xFFFF Q:%Q65535\n", &error)) << error;
  const auto decl = [&](int column) {
    return static_cast<ELadderElementDeclared*>(matrix.GetAt(0, column))->GetDeclIndex();
  };
  EXPECT_EQ(decl(1), decl(2));
  EXPECT_EQ(decl(1), decl(3));
  EXPECT_NE(decl(1), decl(4));
  // Numbers on both sides of a group's bounds, areas of one and of two
  // letters; a second read with the same declarations, and a symbolic
  // name between, finds the declarations the first read made.
  const char* bounds = "* C:%M255 C:%M256 C:%M257 C:%S256 C:%SA256 C:%I512 C:%M65280 Q:%Q1\n";
  ASSERT_TRUE(Read(bounds, &error)) << error;
  std::vector<HVARINDEX> first;
  for (int column = 1; column <= 8; ++column) first.push_back(decl(column));
  EXPECT_EQ(std::set<HVARINDEX>(first.begin(), first.end()).size(), first.size());
  const std::pair<int, const char*> names[] = {{1, "%M00255"}, {2, "%M00256"}, {3, "%M00257"},
                                               {4, "%S00256"}, {5, "%SA00256"}, {7, "%M65280"}};
  for (const auto& [column, name] : names)
    EXPECT_STREQ(project_->VarDec().GetVariableEntry(SornVarIndexGetSignedIndex(first[column - 1]))->m_name,
                 name)
        << column;
  const int count = project_->VarDec().GetVariableCount();
  ASSERT_TRUE(Read("* C:Start C:%M256\n", &error)) << error;
  EXPECT_EQ(decl(2), first[1]);
  ASSERT_TRUE(Read(bounds, &error)) << error;
  for (int column = 1; column <= 8; ++column) EXPECT_EQ(decl(column), first[column - 1]) << column;
  EXPECT_EQ(project_->VarDec().GetVariableCount(), count + 1) << "only the symbolic name is new";
}

// A row's cells are its words between blanks of every kind, however long
// the row and wherever its words fall: the matrix is as wide as the widest.
TEST_F(MatrixTextTest, RowsAreAsWideAsTheirWords) {
  const std::string dashes20 = [] {
    std::string row = "*";
    for (int i = 0; i < 20; ++i) row += " -";
    return row;
  }();
  struct Case {
    std::string text;
    int rows, cols;
  } cases[] = {
      {"* - - -\n", 1, 4},
      {"*\t-\v-\f-\r\n|  -\t\t-\n", 2, 4},
      {dashes20 + "\n", 1, 21},
      {"* - - - - - - - \n* -\n", 2, 8},     // sixteen bytes and its end
      {"* - - - - - - - -\n* -\n", 2, 9},    // seventeen
      {"* -\n* - - -", 2, 4},                // the last line short, without its end
      {"*- -\n   | - - -\n", 2, 4},          // a mark glued to its first cell, blanks before one
      {"# * - - - - -\n* -\n", 1, 2},       // a comment is no row
      {"* " + std::string(300, ' ') + "- -\n", 1, 3},  // a long line of blanks
      {"cols 9\n* - -\n", 1, 9},
  };
  for (const Case& c : cases) {
    std::string error;
    ASSERT_TRUE(Read(c.text, &error)) << c.text << ": " << error;
    EXPECT_EQ(matrix.GetRows(), c.rows) << c.text;
    EXPECT_EQ(matrix.GetCols(), c.cols) << c.text;
    for (int r = 0; r < c.rows; ++r)
      for (int col = 1; col < c.cols; ++col)
        if (auto* e = matrix.GetAt(r, col)) { EXPECT_EQ(e->GetKind(), LADDER_WIRE_SHUNT) << c.text; }
  }
  // A byte below the blank that is none belongs to its word.
  std::string error;
  EXPECT_FALSE(Read("* - -\x01- -\n", &error));
  EXPECT_NE(error.find("line 1, column 5"), std::string::npos) << error;
}

TEST_F(MatrixTextTest, RefusedTexts) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"* ZZ", "line 1, column 3: error 13310: unknown cell code \"ZZ\""},
      {"x C:%I1", "line 1: error 13305: a row starts with '*' (new rung) or '|'"},
      {"# a comment\n\n* S", "line 3, column 3: error 13320: a segment needs a box head above it in its column"},
      {"* - B:NOPE", "line 1, column 5: error 13323: no instruction \"NOPE\" in the instruction set"},
      {"* - B", "line 1, column 5: error 13321: a box names its instruction"},
      {"* BP:PCALL", "line 1, column 3: error 13324: a parameterised call names its block"},
      {"* C:%X1", "line 1, column 3: error 13341: unknown memory area in \"%X1\""},
      {"* C:%R0", "line 1, column 3: error 13342: an address is 1 to 65535 in \"%R0\""},
      {"* C:%R1.x", "line 1, column 3: error 13345: a bit modifier is 0 to 31 in \"%R1.x\""},
      // A bit above 31 names no bit of any operand: the IL's number.
      {"* C:%R1.32", "line 1, column 3: error 13040: Invalid reference: %R1.32."},
      {"* C:1abc", "line 1, column 3: error 13343: bad operand \"1abc\""},
      // An element of a symbolic array has one subscript of digits.
      {"* C:Lamps[x]", "line 1, column 3: error 13343: bad operand \"Lamps[x]\""},
      {"* C:Lamps[]", "line 1, column 3: error 13343: bad operand \"Lamps[]\""},
      {"* C:Lamps[1][2]", "line 1, column 3: error 13343: bad operand \"Lamps[1][2]\""},
      {"* C:[1]", "line 1, column 3: error 13343: bad operand \"[1]\""},
      {"* C:^x", "line 1, column 3: error 13344: bad parameter number in \"^x\""},
      {"* C:%I1:%I2", "line 1, column 3: error 13317: too many arguments"},
      {"* -:%I1", "line 1, column 3: error 13317: too many arguments"},
      {"* CMT:x", "line 1, column 3: error 13318: a comment takes its number"},
      {"* -/Q", "line 1, column 3: error 13312: unknown side 'Q'"},
      {"* -/LL", "line 1, column 3: error 13313: side 'L' twice"},
      {"* -/++", "line 1, column 3: error 13311: '+' twice in the sides"},
      {"* I:#1,9u", "line 1, column 3: error 13351: a constant's size is 1 to 8 in \"#1,9u\""},
      {"* I:#1,2x", "line 1, column 3: error 13353: bad constant type in \"#1,2x\""},
      {"* I:#1.5", "line 1, column 3: error 13354: bad number in \"#1.5\""},
      {"* I:#abc,4r", "line 1, column 3: error 13354: bad number in \"#abc,4r\""},
      // A constant holds what it says, or is refused: never cut, never
      // read with the other sign, never made infinite or 0.
      {"* I:#70000", "line 1, column 3: error 13355: the constant 70000 does not fit in 2 bytes in \"#70000\""},
      {"* I:#200,1s", "line 1, column 3: error 13355: the constant 200 does not fit in 1 signed byte in \"#200,1s\""},
      {"* I:#-1,1u", "line 1, column 3: error 13355: the constant -1 does not fit in 1 unsigned byte in \"#-1,1u\""},
      {"* I:#-1,8u", "line 1, column 3: error 13355: the constant -1 does not fit in 8 unsigned bytes in \"#-1,8u\""},
      {"* I:#1e39,4R", "line 1, column 3: error 13355: the constant 1e39 does not fit in a REAL in \"#1e39,4R\""},
      {"* I:#1e-50,4R", "line 1, column 3: error 13355: the constant 1e-50 does not fit in a REAL in \"#1e-50,4R\""},
      {"* I:#1e-400,8L", "line 1, column 3: error 13355: the constant 1e-400 does not fit in an LREAL in \"#1e-400,8L\""},
      // Tables are read in their type.
      {"* - BD:DINITN:#1:=1.5", "line 1, column 5: error 13338: bad number \"1.5\" in the table"},
      {"* - BD:DINITNR:#1:=x", "line 1, column 5: error 13338: bad number \"x\" in the table"},
      {"* - BD:DINITZ:=1,2", "line 1, column 5: error 13336: a DINITZ table holds 12 words, not 2 in \"=1,2\""},
      {"* - BD:DINITZ:=1,2,3,4,5,6,7,8,9,10,11,65536",
       "line 1, column 5: error 13337: a DINITZ word is 16 bits: \"65536\" in the table"},
      // The lines are checked before any cell is read: a bad line after a
      // bad cell is the one told.
      {"* ZZ\nx C:%I1", "line 2: error 13305: a row starts with '*' (new rung) or '|'"},
      {"cols 0", "line 1: error 13304: \"cols\" takes one number from 1 to 64"},
      {"* C:%I1\ncols 9", "line 2: error 13303: \"cols\" after the first row"},
      {"* " + std::string(300, 'C'), "line 1: error 13302: a cell is longer than 256 characters"},
      {"*" + std::string(64 * 2, ' ') + [] {
         std::string s;
         for (int i = 0; i < 64; ++i) s += " -";
         return s;
       }(),
       "line 1: error 13307: too many cells in a row (limit is 63)"},
      {std::string("* C:%I1\0", 8), "error 13301: the text holds a zero byte"},
      {std::string(data::kMaxMatrixTextBytes + 1, '#'),
       "error 13300: the text is larger than 4194304 bytes"},
  };
  for (const auto& c : cases) {
    matrix.SetSize(2, 2, CSize());
    std::string error;
    EXPECT_FALSE(Read(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
    EXPECT_EQ(matrix.GetRows(), 0) << c.text;  // nothing half-built is left
  }
}

// A refusal carries its number, its place and the inserts of its text,
// and names the file as the string form of it does.
TEST_F(MatrixTextTest, ARefusalCarriesItsNumberPlaceAndInserts) {
  const struct {
    std::string text;
    unsigned number;
    long line, column;
    std::vector<std::string> inserts;
    std::string diagnostic;
  } cases[] = {
      {"# c\n*  C:%I1   zz\n", TOLV_MATRIX_UNKNOWN_CODE, 2, 12, {"zz"},
       "t.txt:2:12: error 13310: unknown cell code \"zz\""},
      {"*C:%I1 I:#-1,1u\n", TOLV_MATRIX_CONSTANT_DOES_NOT_FIT, 1, 8, {"-1", "1 unsigned byte", "#-1,1u"},
       "t.txt:1:8: error 13355: the constant -1 does not fit in 1 unsigned byte in \"#-1,1u\""},
      {"* C:%I1\ncols 9", TOLV_MATRIX_COLS_AFTER_ROW, 2, 0, {},
       "t.txt:2: error 13303: \"cols\" after the first row"},
      {std::string("* \0", 3), TOLV_MATRIX_TEXT_ZERO_BYTE, 0, 0, {},
       "t.txt: error 13301: the text holds a zero byte"},
  };
  data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
  for (const auto& c : cases) {
    const platform::ReadResult read = data::ReadMatrixText(c.text, matrix, context);
    EXPECT_FALSE(read.Ok()) << c.text;
    EXPECT_FALSE(read.Internal()) << c.text;
    EXPECT_EQ(read.number, c.number) << c.text;
    EXPECT_EQ(read.line, c.line) << c.text;
    EXPECT_EQ(read.column, c.column) << c.text;
    EXPECT_EQ(read.inserts, c.inserts) << c.text;
    EXPECT_EQ(data::MatrixTextDiagnostic("t.txt", read), c.diagnostic) << c.text;
  }
  const platform::ReadResult read = data::ReadMatrixText("* C:%I1\n", matrix, context);
  EXPECT_TRUE(read.Ok());
  EXPECT_EQ(read.number, 0u);
}

// A cell reads the same wherever it stands: near the text's end (fewer
// than sixteen bytes left) and with room after it, in the first column and
// after another cell, read or refused alike (number, place, inserts).
TEST_F(MatrixTextTest, ACellReadsTheSameWhereverItStands) {
  const char* const cells[] = {
      "C:%I1",   "c:%i1",     "CN:%M5/LRB", "Q:%Q1/lr+", "QS:%Q00012", "CNF:%SA3",  "-/LT",
      "-/LX",    "-/LL",      "-/++",       "-/L-R-",    ".",          "S",         "S/R",
      "I:%R1",   "O:%R70000", "I:#5",       "C:%I1:%I2", "C:%I1.3",    "C:%I1/L/R", "CT:%I1",
      "JMP:J1",  "ERC",       "ENDFOR/L",   "C:%ZZ1",    "C:",         "XX",        ":%I1",
      "C:%I0",   "CM:@%R3",   "Q:Flag",     "ENDMCR:M1", "C:%AI300",   "CP:%i65535"};
  data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
  const auto read = [&](const std::string& text, std::string& written) {
    GMatrix m;
    const platform::ReadResult result = data::ReadMatrixText(text, m, context);
    written = result.Ok() ? data::WriteMatrixText(m, &project_->VarDec()) : "";
    return result;
  };
  for (const char* cell : cells)
    for (const std::string before : {"* ", "* - "}) {
      std::string shortWritten, longWritten;
      const platform::ReadResult near = read(before + cell + "\n", shortWritten);
      const platform::ReadResult room = read(before + cell + "                    \n", longWritten);
      EXPECT_EQ(near.Ok(), room.Ok()) << before << cell;
      EXPECT_EQ(near.number, room.number) << before << cell;
      EXPECT_EQ(near.line, room.line) << before << cell;
      EXPECT_EQ(near.column, room.column) << before << cell;
      EXPECT_EQ(near.inserts, room.inserts) << before << cell;
      EXPECT_EQ(shortWritten, longWritten) << before << cell;
    }
}

// A constant is signed where its size holds its value signed, else
// unsigned; the items of a table are read in the table's type and kept as
// written (whether they fit is the compile's to say); both read back from
// the text the writer gives.
TEST_F(MatrixTextTest, ConstantsAndTablesHoldWhatTheySay) {
  const std::string text =
      "* I:#40000 I:#-1,1 I:#200,1 I:#7,2u I:#1e-40,4R\n"
      "* - BD:DINITNR:#3:=1,-2.5,1e39 BD:DINITNL:#1:=0.1 BD:DINITN:#1:=70000 "
      "BD:DINITZ:=1,2,3,4,5,6,7,8,9,10,11,65535\n";
  std::string error;
  ASSERT_TRUE(Read(text, &error)) << error;
  const struct {
    int column;
    int size;
    bool isSigned;
    std::uint64_t data;
  } constants[] = {{1, 2, false, 40000}, {2, 1, true, 0xFF}, {3, 1, false, 200}, {4, 2, false, 7}};
  for (const auto& c : constants) {
    const ELadderConstant* k = dynamic_cast<ELadderData*>(matrix.GetAt(0, c.column))->GetConstant();
    EXPECT_EQ(k->GetSize(), c.size) << c.column;
    EXPECT_EQ(k->IsSigned(), c.isSigned) << c.column;
    EXPECT_EQ(k->GetData(), c.data) << c.column;
  }
  // A float below the normal range is a float still.
  const float tiny = 1e-40f;
  std::uint32_t bits = 0;
  std::memcpy(&bits, &tiny, 4);
  EXPECT_EQ(dynamic_cast<ELadderData*>(matrix.GetAt(0, 5))->GetConstant()->GetData(), bits);
  auto record = [&](int column) {
    return dynamic_cast<ELadderDataInitFunctionHead*>(matrix.GetAt(1, column))->GetBuffer()->GetRecord();
  };
  const auto* real = dynamic_cast<const _HDATAINITNUMERIC*>(record(2));
  ASSERT_NE(real, nullptr);
  EXPECT_TRUE(real->values.empty());
  EXPECT_EQ(real->reals, (std::vector<double>{1.0, -2.5, 1e39}));  // 1e39, no float: kept as read
  const auto* lreal = dynamic_cast<const _HDATAINITNUMERIC*>(record(3));
  ASSERT_NE(lreal, nullptr);
  EXPECT_EQ(lreal->reals, std::vector<double>{0.1});
  const auto* integers = dynamic_cast<const _HDATAINITNUMERIC*>(record(4));
  ASSERT_NE(integers, nullptr);
  EXPECT_EQ(integers->values, std::vector<std::int64_t>{70000});
  const auto* zarn = dynamic_cast<const _HDATAINITZARN*>(record(5));
  ASSERT_NE(zarn, nullptr);
  EXPECT_EQ(zarn->bytes, (std::vector<BYTE>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10,
                                            0, 11, 0, 0xFF, 0xFF}));
  const std::string written = data::WriteMatrixText(matrix, &project_->VarDec());
  GMatrix again;
  data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
  ASSERT_TRUE(ReadMatrix(written, again, context, &error)) << error << "\n" << written;
  EXPECT_EQ(data::WriteMatrixText(again, &project_->VarDec()), written);
  EXPECT_NE(written.find("BD:DINITNR:#3:=1,-2.5,1e+39"), std::string::npos) << written;
  EXPECT_NE(written.find("BD:DINITZ:=1,2,3,4,5,6,7,8,9,10,11,65535"), std::string::npos) << written;
}

TEST_F(MatrixTextTest, OperandsNeedDeclarationsAndBoxesAnInstructionSet) {
  data::MatrixTextContext context;
  std::string error;
  EXPECT_FALSE(ReadMatrix("* C:%I1\n", matrix, context, &error));
  EXPECT_EQ(error, "line 1, column 3: error 13340: operands need variable declarations");
  EXPECT_FALSE(ReadMatrix("* - B:ADD\n", matrix, context, &error));
  EXPECT_EQ(error, "line 1, column 5: error 13322: boxes need an instruction set");
  // Elements without operands need neither.
  EXPECT_TRUE(ReadMatrix("* - CC ERC\n", matrix, context, &error)) << error;
}

// A member chain of a parameter is what the host's resolver makes of it:
// the cell holds that extended declaration (a parameter reference, a bit
// after the chain its modifier) and is written back by its name.
TEST_F(MatrixTextTest, MemberChainsAreResolvedByTheHostAndWrittenBack) {
  std::vector<std::unique_ptr<HParamStructRef>> made;
  std::vector<std::string> asked;
  data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
  context.memberChain = [&](const std::string& chain, std::string& why, unsigned&) -> HVariable* {
    asked.push_back(chain);
    if (chain.rfind("Bad.", 0) == 0) {
      why = "no parameter Bad";
      return nullptr;
    }
    made.push_back(std::make_unique<HParamStructRef>());
    made.back()->m_name = chain.c_str();
    return made.back().get();
  };
  const std::string text = "* C:Cfg.on CN:Cfg.range.low.15 Q:%Q1\n";
  std::string error;
  ASSERT_TRUE(ReadMatrix(text, matrix, context, &error)) << error;
  EXPECT_EQ(asked, (std::vector<std::string>{"Cfg.on", "Cfg.range.low.15"}));
  auto* low = dynamic_cast<ELadderElementDeclared*>(matrix.GetAt(0, 2));
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(low->GetExEntry(), made[1].get());
  EXPECT_TRUE(SornVarIndexIsPSBRef(low->GetDeclIndex()) && SornVarIndexIsExtended(low->GetDeclIndex()));
  ASSERT_TRUE(SornVarIndexIsModifier(low->GetDeclIndex()));
  EXPECT_EQ(low->GetModifier().bitNumber, 15);
  EXPECT_NE(data::WriteMatrixText(matrix, &project_->VarDec()).find("C:Cfg.on CN:Cfg.range.low.15"),
            std::string::npos);
  // Refused: by the resolver, without one, a malformed chain, a bit past
  // 31, an indirect chain, a box instance.
  const struct {
    const char* text;
    bool resolver;
    const char* message;
  } refused[] = {
      {"* C:Bad.x\n", true, "line 1, column 3: error 13350: no parameter Bad in \"Bad.x\""},
      {"* C:Cfg.x\n", false, "line 1, column 3: error 13347: no member chains here: \"Cfg.x\""},
      {"* C:Cfg..x\n", true, "line 1, column 3: error 13346: bad member chain \"Cfg..x\""},
      {"* C:Cfg.x.\n", true, "line 1, column 3: error 13346: bad member chain \"Cfg.x.\""},
      {"* C:Cfg.x.40\n", true, "line 1, column 3: error 13040: Invalid reference: Cfg.x.40."},
      {"* C:@Cfg.x\n", true, "line 1, column 3: error 13348: a member chain is not indirect: \"@Cfg.x\""},
      {"* - B:TONL:Cfg.t\n", true, "line 1, column 5: error 13326: a box instance is no member chain in \"Cfg.t\""},
      {"* - B:PULSE_FB:Cfg.t\n", true, "line 1, column 5: error 13326: a box instance is no member chain in \"Cfg.t\""},
  };
  for (const auto& c : refused) {
    data::MatrixTextContext plain{set_, &project_->VarDec(), "Blk"};
    EXPECT_FALSE(ReadMatrix(c.text, matrix, c.resolver ? context : plain, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
  // A compile's reader leaves a chain at a function block's instance on
  // the head, for the compile's instance rule; any other box's head still
  // names none.
  context.chainsAtInstances = true;
  ASSERT_TRUE(ReadMatrix("* - B:PULSE_FB:Cfg.t\n", matrix, context, &error)) << error;
  auto* head = dynamic_cast<ELadderElementDeclared*>(matrix.GetAt(0, 2));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->GetExEntry(), made.back().get());
  EXPECT_FALSE(ReadMatrix("* - B:TONL:Cfg.t\n", matrix, context, &error));
  EXPECT_EQ(error, "line 1, column 5: error 13326: a box instance is no member chain in \"Cfg.t\"");
}

// Elements and members of variables, and parameters named alone, are what
// the resolver makes of them: an extended declaration of its own making
// (held by the cell, written back by its name), a declaration that is not
// extended (the cell takes its reference), or nothing, when the name is a
// plain or symbolic one of the declarations.
TEST_F(MatrixTextTest, ElementsAndParametersAreNamedByTheHost) {
  HVariableIndexArrayRef element;
  element.m_declIndex = 0x500 | kVarIndexExtended;
  element.m_name = "Table[I]";
  HVariable parameter;
  SornVarIndexInitForPSB(parameter.m_declIndex, 3, 0);
  std::vector<std::string> asked;
  data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
  context.memberChain = [&](const std::string& text, std::string& why, unsigned&) -> HVariable* {
    asked.push_back(text);
    if (text.rfind("Table[", 0) == 0) return &element;
    if (text == "Run") return &parameter;
    if (text == "Bad[1]") why = "no array Bad";
    return nullptr;
  };
  const std::string text = "* C:Table[I].4 CN:Run C:Lamps[0] C:Flag.2 Q:%Q1\n";
  std::string error;
  ASSERT_TRUE(ReadMatrix(text, matrix, context, &error)) << error;
  EXPECT_EQ(asked, (std::vector<std::string>{"Table[I].4", "Run", "Lamps[0]", "Flag.2"}));
  auto* cell = dynamic_cast<ELadderElementDeclared*>(matrix.GetAt(0, 1));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetExEntry(), &element);
  EXPECT_EQ(cell->GetDeclIndex(), 0x500 | kVarIndexExtended | kVarIndexModifier);
  EXPECT_EQ(cell->GetModifier().bitNumber, 4);
  auto* run = dynamic_cast<ELadderElementDeclared*>(matrix.GetAt(0, 2));
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetDeclIndex(), parameter.m_declIndex);
  EXPECT_EQ(run->GetExEntry(), nullptr);
  // Declined names are symbolic ones of the declarations.
  EXPECT_GE(VariableIndex("Lamps[0]"), 0);
  EXPECT_GE(VariableIndex("Flag"), 0);
  EXPECT_NE(data::WriteMatrixText(matrix, &project_->VarDec())
                .find("C:Table[I].4 CN:^3 C:Lamps[0] C:Flag.2"),
            std::string::npos);
  // Refused by the resolver; an element is not indirect; a malformed
  // subscript is no element the resolver is asked for.
  for (const auto& [cell, message] :
       {std::pair{"* C:Bad[1]\n", "line 1, column 3: error 13350: no array Bad in \"Bad[1]\""},
        std::pair{"* C:@Table[1]\n", "line 1, column 3: error 13349: an array element is not indirect: \"@Table[1]\""},
        std::pair{"* C:Table[1\n", "line 1, column 3: error 13343: bad operand \"Table[1\""}}) {
    EXPECT_FALSE(ReadMatrix(cell, matrix, context, &error)) << cell;
    EXPECT_EQ(error, message) << cell;
  }
}

}  // namespace
}  // namespace walker_test

namespace walker_test {
namespace {

// Inputs the text fuzz target found: each reads, writes and reads back to
// the same text.
TEST_F(MatrixTextTest, FuzzFindsReadBackToTheSameText) {
  for (const char* text : {"",                                   // no rows: no "cols 0"
                           "* CMT/LT C -/LRB Q:DRB Q:DRB\n"}) {  // a comment without number
    std::string error;
    ASSERT_TRUE(Read(text, &error)) << error;
    const std::string written = data::WriteMatrixText(matrix, &project_->VarDec());
    GMatrix again;
    data::MatrixTextContext context{set_, &project_->VarDec(), "Blk"};
    ASSERT_TRUE(ReadMatrix(written, again, context, &error)) << error << "\n" << written;
    EXPECT_EQ(data::WriteMatrixText(again, &project_->VarDec()), written);
  }
}

}  // namespace
}  // namespace walker_test
