// Newer-family messages through the command-line road (`logicc vesk-pdt`):
// each names the user's element, pin or word at its own place (never an
// internal wire, a stock "operand" or column 1 of a call); and the special
// checks and call rules a block description reaches: a symbolic start of a
// bit sequence, the access rules for a member of a symbolic structure, and
// an external C block called with a pin left open.
#include <gtest/gtest.h>

#include <string>

#include "evesk_cli_fixture.h"

namespace {

class VeskCliMessages : public vesk_cli_test::VeskCliBlock {};

// 256 nested MCRs, each closed again.
std::string NestedMcrs() {
  std::string rungs;
  for (int i = 0; i < 256; ++i) rungs += "* C:%I1 MCR:M" + std::to_string(i) + "\n";
  for (int i = 255; i >= 0; --i) rungs += "* ENDMCR:M" + std::to_string(i) + "\n";
  return rungs;
}

TEST_F(VeskCliMessages, EachMessageNamesWhatItIsAboutAtItsPlace) {
  struct Case {
    const char* what;
    bool il;
    std::string desc, text;
    const char* line;  // the diagnostic up to the block's location text
  };
  const Case cases[] = {
      {"an unwired pin of a box without formal names", false, "",
       "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R O:%R3\n| . S\n",
       "b.lad:3:3: error 13050: Missing input operand: input 2 of ADD."},
      {"a box drawn shorter than its pins", false, "", "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R O:%R3\n",
       "error 13050: Missing input operand: input 2 of ADD."},
      {"a data flow on the wire into a box's power input", false, "",
       "* C:%I1 B:ADD Q:%Q3\n| I:%R1  S/R   -     B:ADD Q:%Q4\n| I:%R2  S     I:%R3 S/R O:%R6\n"
       "| .      .     I:%R4 S\n",
       "b.lad:2:16: error 13062: Operand must be flow: the power-flow input of ADD."},
      {"a coil on a box's INT output", false, "", "* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R Q:%Q2\n| I:%R2 S\n",
       "b.lad:2:13: error 13101: No power reaches this cell: output 1 of ADD, a data output, before "
       "it on the path takes the power flow and passes none on."},
      {"one MCR too many", false, "", NestedMcrs(),
       "b.lad:256:9: error 13044: Max mcr nesting exceeded: M255 opens more than 255 nested MCRs."},
      {"a constant a called block's parameter cannot hold", true,
       "block Si 1 1 INT INT\nvar X INT %R1\n", "call Si 70000 => X\n",
       "b.il:1:9: error 13014: Constant wrong type: 70000 (INT)."},
      {"a block the project does not have", true, "var X INT %R1\n", "call Nowhere X => X\n",
       "b.il:1:6: error 13010: Block not found: Nowhere."},
      {"an instruction the set does not have", true, "var X INT %R1\n", "call 9999 X => X\n",
       "b.il:1:6: error 13036: The instruction 9999 is not supported."},
      {"an operator the IL has no rule for", true, "", "op 5 2\n",
       "b.il:1:1: error 13004: Bin comp ext except: the IL has no rule for operator 5 with type 2 "
       "(BYTE)."},
      {"a reference 0", true, "var X INT %R0\n", "",
       "b.txt:3: error 13434: the address %R0 is out of range: a reference runs from 1 to 65535"},
      {"a reference past 65535", true, "var X BOOL %M65536\n", "",
       "b.txt:3: error 13434: the address %M65536 is out of range: a reference runs from 1 to 65535"},
  };
  for (const Case& c : cases) {
    const int rc = c.il ? IL(c.desc, c.text) : Ladder(c.desc, c.text);
    // A refused description line is exit 2 (nothing compiled), a refused
    // block exit 1.
    EXPECT_EQ(rc, std::string(c.line).rfind("b.txt:", 0) == 0 ? 2 : 1) << c.what << "\n" << err_;
    EXPECT_NE(err_.find(c.line), std::string::npos) << c.what << "\n" << err_;
    EXPECT_FALSE(Written()) << c.what;
    EXPECT_EQ(err_.find("SYS"), std::string::npos) << c.what << "\n" << err_;
    EXPECT_EQ(err_.find(": operand."), std::string::npos) << c.what << "\n" << err_;
    EXPECT_TRUE(NoInternalError()) << c.what << "\n" << err_;
  }
  // An address of an area the host does not know stays a malformed line.
  EXPECT_EQ(IL("var X INT %Z5\n", ""), 2);
  EXPECT_NE(err_.find("b.txt:3: error 13427: "), std::string::npos) << err_;
}

// A bit sequence whose start is a symbolic variable the host places: the
// start is placed before the end is compared with it, so two variables of
// one unnamed area are told apart (13026), one variable is a range of its
// own, and a target in the other kind of memory is refused (13023).
TEST_F(VeskCliMessages, ABitSequencesSymbolicStartIsPlacedFirst) {
  const std::string box = "* C:%I1 B:BITSEQ Q:%Q1\n";
  ExpectRefused(Ladder("var A INT symbolic:4096\nvar C INT symbolic:4096\n",
                       box + "| I:A S\n| I:C S\n| I:%M1 S\n"),
                "b.lad:3:3: error 13026: ", "two variables");
  EXPECT_EQ(Ladder("var A INT symbolic:4096\n", box + "| I:A S\n| I:A S\n| I:%M1 S\n"), 0) << err_;
  EXPECT_TRUE(Written());
  ExpectRefused(Ladder("var A INT symbolic:4096\n", box + "| I:A S\n| I:A S\n| I:%R1 S\n"),
                "b.lad:4:3: error 13023: ", "a word target of a bit start");
  EXPECT_EQ(err_.find("error 13024"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("error 13025"), std::string::npos) << err_;
}

// The access rules for a member of a symbolic structure named by a cell:
// a private member is refused on an input at every setting (the host opens
// none to this block), a member the host does not address directly is
// refused as an output's target; a public one is read and written.
TEST_F(VeskCliMessages, AMemberOfASymbolicStructureKeepsItsAccessRules) {
  const std::string types =
      "struct Setup\nmember Setup a INT 0 private\nmember Setup b INT 2 nodirect\n"
      "member Setup c INT 4\nvar Inst Setup symbolic\n";
  auto add = [](const std::string& in, const std::string& out) {
    return "* C:%I1 B:ADD Q:%Q1\n| I:" + in + " S/R O:" + out + "\n| I:%R2 S\n";
  };
  for (const char* setting : {"", "privateaccess 1\n", "byvaluecheck 0\n", "privateaccess 0\n"}) {
    ExpectRefused(Ladder(types + setting, add("Inst.a", "%R3")), "b.lad:2:3: error 13072: ", setting);
    ExpectRefused(Ladder(types + setting, add("%R1", "Inst.b")), "b.lad:2:13: error 13071: ", setting);
    EXPECT_EQ(Ladder(types + setting, add("Inst.b", "Inst.c")), 0) << setting << err_;
  }
  // The same members of a structure at a fixed address are no instance's.
  EXPECT_EQ(Ladder("struct Setup\nmember Setup a INT 0 private\nvar S Setup %R100\n",
                   add("S.a", "%R3")),
            0)
      << err_;
}

// A parameterised call of an external C block (a `block` line's external)
// may leave an input open, written as no operand (01); the same call of a
// ladder block names the open parameter.
TEST_F(VeskCliMessages, AnExternalCBlockTakesAnOpenInput) {
  const std::string call =
      "* C:%I1 BP:PCALL3:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| . S/R O:%R12\n| I:%R3 S/R O:%R13\n";
  ASSERT_EQ(Ladder("block Sub 3 3 external\n", call), 0) << err_;
  const vesk_cli_test::Bytes body = Body();
  // The three inputs in order: %R1 (word selector 8, byte 0), nothing,
  // %R3 (byte 4).
  const vesk_cli_test::Bytes inputs{0x09, 0x08, 0x00, 0x00, 0x00, 0x00, 0x01,
                                    0x09, 0x08, 0x04, 0x00, 0x00, 0x00};
  EXPECT_TRUE(Contains(body, inputs));
  ExpectRefused(Ladder("block Sub 3 3\n", call), "b.lad:3:3: error 13050: Missing input operand: IN2.",
                "a ladder block");
  EXPECT_EQ(Ladder("block Sub 3 3 external external\n", call), 2);
  EXPECT_NE(err_.find("b.txt:3: error 13426: "), std::string::npos) << err_;
}

}  // namespace
