// A value in a slot of the newer family through the command-line road
// (`logicc vesk-pdt`): each mistake a user could make with a box constant,
// a data-initialisation table, a box's code, a CASE, an IL literal and the
// bit of an operand, written exactly or refused with its number at its
// cell or column. One row each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "evesk_cli_fixture.h"

namespace {

using vesk_cli_test::Bytes;

struct Row {
  const char* what;
  bool il;  // the text is IL (else a drawing)
  const char* text;
  // The start of the first diagnostic after the folder (a drawing's own
  // mistakes are named at their line and cell number); null: written.
  const char* diagnostic;
  Bytes part;  // bytes the code holds when written
};

class VeskCliValues : public vesk_cli_test::VeskCliBlock {
 protected:
  // A parameterized structured-text block B of desc with the IL il.
  int IL(const std::string& desc, const std::string& il) {
    return VeskCliBlock::IL("subtype 1\n" + desc, il);
  }
  // Each row compiled (IL with ilDesc, a drawing with ladderDesc): written
  // with its part, or refused with its diagnostic and nothing written.
  template <std::size_t N>
  void Check(const Row (&rows)[N], const std::string& ilDesc, const std::string& ladderDesc) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.what) + ":\n" + r.text);
      const int status = r.il ? IL(ilDesc, r.text) : Ladder(ladderDesc, r.text);
      if (r.diagnostic) {
        EXPECT_NE(status, 0);
        EXPECT_NE(err_.find(std::string("/") + r.diagnostic), std::string::npos) << err_;
        EXPECT_FALSE(Written());
      } else {
        ASSERT_EQ(status, 0) << err_;
        EXPECT_TRUE(Contains(Body(), r.part)) << ::testing::PrintToString(Body());
      }
    }
  }
};

// The rung of FOR whose INT start is cell (1, 1).
std::string ForStart(const std::string& start) {
  return "* C:%I1 B:FOR\n| I:" + start + " S\n| I:#10 S\n| I:#1 S\n* C:%I2 Q:%Q1\n* ENDFOR\n";
}

TEST_F(VeskCliValues, EachValueIsWrittenExactlyOrRefusedWithItsNumber) {
  const std::string zarn = "=1,2,3,4,5,6,7,8,9,10,11,65535";
  const std::string forPlus40000 = ForStart("#40000"), forPlus65535 = ForStart("#65535"),
                    forMinus1 = ForStart("#-1,1"), forMinus1Unsigned = ForStart("#-1,1u");
  const std::string zarnRung = "* C:%I1 BD:DINITZ:" + zarn + "/L\n| . S/R O:%R7\n";
  const Row rows[] = {
      // A box constant holds the value written and is checked as it is: an
      // INT takes neither 40000 nor 65535, a 1-byte -1 is the INT -1.
      {"40000 at FOR's INT start",
       false,
       forPlus40000.c_str(),
       "b.lad:2:3: error 13014: Constant wrong type: 40000.",
       {}},
      {"65535 at FOR's INT start",
       false,
       forPlus65535.c_str(),
       "b.lad:2:3: error 13014: Constant wrong type: 65535.",
       {}},
      {"a 1-byte -1 at FOR's INT start",
       false,
       forMinus1.c_str(),
       nullptr,
       {0x3A, 0x10, 0x02, 0x0E, 0x00, 0x04, 0xFF, 0xFF}},
      {"an unsigned -1",
       false,
       forMinus1Unsigned.c_str(),
       "b.lad:2:3: error 13355: the constant -1 does not fit in 1 unsigned byte",
       {}},
      // Data-initialisation tables: items read in the table's type and
      // checked against it, their count against the box's length.
      {"65536 in an INT table",
       false,
       "* C:%I1 BD:DINITN:#2:=65536,1/L\n| . S/R O:%R7\n",
       "b.lad:1:9: error 13014: Constant wrong type: 65536 (item 1 of the INT table).",
       {}},
      {"a REAL table of integers",
       false,
       "* C:%I1 BD:DINITNR:#2:=1,-2/L\n| . S/R O:%R7\n",
       nullptr,
       {0x0A, 0x08, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
      {"a REAL table of a fraction",
       false,
       "* C:%I1 BD:DINITNR:#1:=1.5/L\n| . S/R O:%R7\n",
       nullptr,
       {0x0A, 0x04, 0x00, 0x00, 0x00, 0xC0, 0x3F}},
      {"an LREAL table",
       false,
       "* C:%I1 BD:DINITNL:#1:=-1.5/L\n| . S/R O:%R7\n",
       nullptr,
       {0x0A, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0xF8, 0xBF}},
      {"a REAL beyond the float",
       false,
       "* C:%I1 BD:DINITNR:#1:=1e39/L\n| . S/R O:%R7\n",
       "b.lad:1:9: error 13014: Constant wrong type: 1e39 (item 1 of the REAL table).",
       {}},
      {"more items than the length",
       false,
       "* C:%I1 BD:DINITN:#1:=1,2/L\n| . S/R O:%R7\n",
       "b.lad:1:9: error 13222: The table of this box holds 2 values where its length is 1",
       {}},
      {"fewer items than the length",
       false,
       "* C:%I1 BD:DINITN:#3:=1,2/L\n| . S/R O:%R7\n",
       "b.lad:1:9: error 13222: The table of this box holds 2 values where its length is 3",
       {}},
      {"a DINITZ table of twelve words",
       false,
       zarnRung.c_str(),
       nullptr,
       {0x0A, 30, 0, 1,  0, 2,  0, 3,    0,    4, 0, 5, 0, 6, 0, 7,    0,    8,
        0,    9,  0, 10, 0, 11, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x04, 0x0F, 0x00}},
      {"a DINITZ table of eleven words",
       false,
       "* C:%I1 BD:DINITZ:=1,2,3,4,5,6,7,8,9,10,11/L\n| . S/R O:%R7\n",
       "b.lad:1:9: error 13336: a DINITZ table holds 12 words, not 11",
       {}},
      // Codes: TMRON and TMROFF, TON and SUB, TMR and ADD write their own;
      // an instruction that is no box is refused.
      {"TMRON", false, "* C:%I1 B:TMRON\n| I:%R1 S/R O:%R2\n| I:%R3 S\n", nullptr, {0x3D, 33, 0}},
      {"TMROFF", false, "* C:%I1 B:TMROFF\n| I:%R1 S/R O:%R2\n| I:%R3 S\n", nullptr, {0x3D, 34, 0}},
      {"TON", false, "* C:%I1 B:TON\n| I:%R1 S/R O:%R2\n| I:%R3 S\n", nullptr, {0x3D, 102, 0}},
      {"TMR", false, "* C:%I1 B:TMR\n| I:%R1 S/R O:%R2\n| I:%R3 S\n", nullptr, {0x3D, 100, 0}},
      {"SUB", false, "* C:%I1 B:SUB/L\n| I:%R1 S/R O:%R2\n| I:%R3 S\n", nullptr, {0x3D, 2, 0}},
      {"ADD", false, "* C:%I1 B:ADD/L\n| I:%R1 S/R O:%R2\n| I:%R3 S\n", nullptr, {0x3D, 1, 0}},
      {"a contact's instruction as a box",
       false,
       "* C:%I1 B:OR/L\n",
       "b.lad:1:9: error 13036: The instruction OR is not supported.",
       {}},
      // CASE values against the selector's type, each taken once.
      {"2147483648 under a DINT selector",
       true,
       "case 64 D -2147483648:A 2147483648:B\nA:\nB:\nD:\n",
       "b.il:1:25: error 13014: the CASE value 2147483648 does not fit the DINT selector",
       {}},
      {"70000 under an INT selector",
       true,
       "case 16 D 70000:A\nA:\nD:\n",
       "b.il:1:11: error 13014: the CASE value 70000 does not fit the INT selector",
       {}},
      {"selector type 131072",
       true,
       "case 131072 D 1:A\nA:\nD:\n",
       "b.il:1:6: error 13182: a CASE selector has the type code 16, 32 or 64, not 131072",
       {}},
      {"an overlap",
       true,
       "case 16 D 1..5:A 3:B\nA:\nB:\nD:\n",
       "b.il:1:18: error 13183: the value 3 of '3' is taken already by '1..5' at column 11",
       {}},
      // IL literals against their operator's type.
      {"BYTE#5 under a BOOL operator",
       true,
       "op 1 1 BYTE#5\n",
       "b.il:1:8: error 13014: 'BYTE#5' does not fit the BOOL operator",
       {}},
      {"UINT#65535 under an INT operator",
       true,
       "op 1 16 UINT#65535\n",
       "b.il:1:9: error 13014: 'UINT#65535' does not fit the INT operator",
       {}},
      {"const 65535 2 under an INT operator",
       true,
       "op 1 16 const 65535 2\n",
       "b.il:1:15: error 13014: '65535' does not fit the INT operator",
       {}},
      {"an integer under a REAL operator",
       true,
       "op 1 128 5\n",
       "b.il:1:10: error 13014: '5' is no REAL value for the REAL operator",
       {}},
      {"INT#5 under a DINT operator", true, "op 1 64 INT#5\n", nullptr, {0x41, 0x05, 5, 0, 0, 0}},
      {"a store of a constant",
       true,
       "op 3 16 INT#5\n",
       "b.il:1:9: error 13013: the constant INT#5 cannot take a store",
       {}},
      {"40000 at MAX_INT's INT input",
       true,
       "call 750 Speed 40000 => Speed\n",
       "b.il:1:16: error 13014: '40000' does not fit input IN2 (INT) of 750",
       {}},
      // The bit of an operand counts from its byte's first bit: a base off
      // it is refused.
      {"a bit of %I2",
       false,
       "* C:%I2.3 Q:%Q1\n",
       "b.lad:1:3: error 13057: Must be byte aligned: %I00002.3.",
       {}},
      {"a bit of %M12",
       false,
       "* C:%M12.7 Q:%Q1\n",
       "b.lad:1:3: error 13057: Must be byte aligned: %M00012.7.",
       {}},
      {"a bit of %M9", false, "* C:%M9.7 Q:%Q1\n", nullptr, {0x1C, 0x16, 0x01, 0, 0, 0, 0x80}},
      {"a bit of a WORD at %M4",
       true,
       "op 1 1 MX.6\n",
       "b.il:1:8: error 13057: Must be byte aligned: MX.6.",
       {}},
  };
  Check(rows, "var Speed INT %R5\nvar MX WORD %M4\n", "");
}

// Every literal form the IL reads names its value wherever a value
// stands: a CASE value, a constant subscript and an operand without a type
// write what the plain number writes.
TEST_F(VeskCliValues, EveryLiteralFormNamesTheSameValueEverywhere) {
  const std::string desc =
      "var Tab INT %R40 [10]\nstruct P\nmember P x INT 0\nmember P ar INT 2 [4]\n"
      "var S P %R60\n";
  const struct {
    const char* form;
    const char* plain;
  } pairs[] = {
      {"case 16 D 16#7FFF:A 1_0:B INT#5:C\nA:\nB:\nC:\nD:\n",
       "case 16 D 32767:A 10:B 5:C\nA:\nB:\nC:\nD:\n"},
      {"case 16 D 2#101..8#17:A INT#-1:B\nA:\nB:\nD:\n",
       "case 16 D 5..15:A -1:B\nA:\nB:\nD:\n"},
      {"case 32 D UINT#16#FFFF:A WORD#1:B\nA:\nB:\nD:\n", "case 32 D 65535:A 1:B\nA:\nB:\nD:\n"},
      {"case 64 D DINT#-7..T#1s:A\nA:\nD:\n", "case 64 D -7..1000:A\nA:\nD:\n"},
      {"op 1 16 Tab[16#9]\n", "op 1 16 Tab[9]\n"},
      {"op 1 16 Tab[INT#2]\n", "op 1 16 Tab[2]\n"},
      {"op 1 16 S.ar[16#3]\n", "op 1 16 S.ar[3]\n"},
      {"op 1 8 4294967295\n", "op 1 8 16#FFFFFFFF\n"},
      {"op 1 8 const 4294967295 4\n", "op 1 8 DWORD#4294967295\n"},
  };
  for (const auto& p : pairs) {
    SCOPED_TRACE(p.form);
    ASSERT_EQ(IL(desc, p.plain), 0) << err_;
    const Bytes plain = Body();
    ASSERT_EQ(IL(desc, p.form), 0) << err_;
    EXPECT_EQ(Body(), plain);
  }
  const Row rows[] = {
      // An operator of no type takes no constant: its type code is refused
      // where it stands (once it was read as any type, and any constant
      // loaded whole).
      {"an 8-byte constant above INT64_MAX under no type",
       true,
       "op 1 0 const 18446744073709551615 8\n",
       "b.il:1:6: error 13180: the type code 0 names no type",
       {}},
      {"the same under a DWORD operator",
       true,
       "op 1 8 const 18446744073709551615 8\n",
       "b.il:1:14: error 13014: '18446744073709551615' does not fit the DWORD operator",
       {}},
      {"a constant beyond 8 bytes",
       true,
       "op 1 8 const 18446744073709551616 8\n",
       "b.il:1:14: error 13014: the constant 18446744073709551616 does not fit 8 bytes",
       {}},
      {"a REAL subnormal", true, "op 1 128 REAL#1.0e-40\n", nullptr, {0x41, 0x05, 0xC2, 0x16, 0x01, 0x00}},
      {"an LREAL a REAL rounds",
       true,
       "op 1 128 LREAL#1.00000001\n",
       "b.il:1:10: error 13014: 'LREAL#1.00000001' does not fit the REAL operator: a REAL holds it "
       "only rounded",
       {}},
      {"a real CASE value",
       true,
       "case 16 D REAL#1.5:A\nA:\nD:\n",
       "b.il:1:11: error 13014: 'REAL#1.5' is no CASE value",
       {}},
      {"a BOOL CASE value", true, "case 16 D TRUE:A\nA:\nD:\n", "b.il:1:11: error 13014: 'TRUE' is no CASE value", {}},
      {"a based CASE value with a sign",
       true,
       "case 16 D -16#1:A\nA:\nD:\n",
       "b.il:1:11: error 13014: '-16#1' is no literal: a based literal takes no sign",
       {}},
      {"a based CASE value beyond an INT",
       true,
       "case 16 D 1..16#8000:A\nA:\nD:\n",
       "b.il:1:14: error 13014: the CASE value 16#8000 does not fit the INT selector",
       {}},
      {"one CASE value twice",
       true,
       "case 16 D 1:A 1:B\nA:\nB:\nD:\n",
       "b.il:1:15: error 13183: the value 1 of '1' is taken already by '1' at column 11",
       {}},
      {"a based subscript past the array",
       true,
       "op 1 16 S.ar[16#4]\n",
       "b.il:1:9: error 13040: 'ar' is an array member: name one element by a constant subscript "
       "below 4",
       {}},
      {"a shift of 33 places",
       false,
       "* C:%I1 B:SHL_N\n| I:%R1 S/R O:%R2\n| I:#33 S\n",
       "b.lad:3:3: error 13014: Constant wrong type: 33 (N takes 1 to 32).",
       {}},
  };
  Check(rows, desc, desc);
}

}  // namespace
