// Newer-family boxes and operands that only a block description can
// declare, through the command-line road (`logicc vesk-pdt`): the generic
// copy boxes on structure variables, the operand check kinds of the
// instruction database, data-initialisation text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "evesk_cli_fixture.h"

namespace {

using vesk_cli_test::Bytes;

class VeskCliBoxes : public vesk_cli_test::VeskCliBlock {};

constexpr const char* kStructures =
    "struct Recipe\n"
    "member Recipe speed INT 0\n"
    "member Recipe time INT 2\n"
    "struct Pump\n"
    "member Pump on BOOL 0 0\n"
    "fbtype Timer\n"
    "var A Recipe %R1\n"
    "var Saved Recipe %R11\n"
    "var P Pump %R30\n"
    "var T Timer %R40\n"
    "var Raw WORD %R50 [2]\n"
    "var N INT %R60\n";

// The generic copy boxes take the types of the structure variables wired
// to them: the call frame of code 612 carries both operands as direct
// references (%R1 at byte 0, %R11 at byte 20).
TEST_F(VeskCliBoxes, GenericCopiesOfStructureVariablesCompile) {
  const char* drawings[] = {
      "* C:%I1 B:MOVE_ANY Q:%Q1\n| I:A S/R O:Saved\n",
      "* C:%I1 B:EQ_ANY Q:%Q1\n| I:A S/R O:%M1\n| I:Saved S\n",
      "* C:%I1 B:SEL_ANY Q:%Q1\n| I:%I2 S/R O:A\n| I:A S\n| I:Saved S\n",
      "* C:%I1 B:MOVE_ANY Q:%Q1\n| I:#0,2f1 S/R O:Saved\n",  // the word 0 clears
      "* C:%I1 B:TO_BITS Q:%Q1\n| I:A S/R O:Raw\n",          // a declared structure
      "* C:%I1 B:MOVE_FLAT Q:%Q1\n| I:Raw S/R O:A\n",
  };
  for (const char* drawing : drawings) {
    EXPECT_EQ(Ladder(kStructures, drawing), 0) << drawing << err_;
    EXPECT_TRUE(Written()) << drawing;
  }
  ASSERT_EQ(Ladder(kStructures, drawings[0]), 0) << err_;
  const Bytes body = Body();
  EXPECT_TRUE(Contains(body, {0x3D, 0x64, 0x02})) << "the call of code 612";
  EXPECT_TRUE(Contains(body, {0x09, 0x08, 0, 0, 0, 0, 0x09, 0x08, 20, 0, 0, 0}));
}

TEST_F(VeskCliBoxes, GenericCopiesOfOtherTypesAreRefusedAtTheirCell) {
  struct Case {
    const char* drawing;
    const char* error;
  };
  const Case cases[] = {
      {"* C:%I1 B:MOVE_ANY Q:%Q1\n| I:A S/R O:P\n", "error 13052: Missing or invalid operand: IN. in block B, rung 1 [B\\1\\1\\0]"},
      {"* C:%I1 B:MOVE_ANY Q:%Q1\n| I:T S/R O:A\n", "error 13052: Missing or invalid operand: IN. in block B, rung 1 [B\\1\\1\\0]"},
      {"* C:%I1 B:MOVE_ANY Q:%Q1\n| I:A S/R O:T\n", "error 13052: Missing or invalid operand: OUT. in block B, rung 1 [B\\1\\3\\0]"},
      {"* C:%I1 B:MOVE_ANY Q:%Q1\n| I:%R5 S/R O:A\n", "error 13052: Missing or invalid operand: IN. in block B, rung 1 [B\\1\\1\\0]"},
      {"* C:%I1 B:MOVE_ANY Q:%Q1\n| I:#5,2f1 S/R O:A\n", "error 12547: Input not equal to zero. in block B, rung 1 [B\\1\\1\\0]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ladder(kStructures, c.drawing), 1) << c.drawing;
    EXPECT_NE(err_.find(c.error), std::string::npos) << c.drawing << err_;
    EXPECT_FALSE(Written()) << c.drawing;
  }
}

// The constant check kinds of the database's in_check column: SHL_N's N
// takes 1 to 32 (kind 20), BIT_AT's N 0 to the box's length less 1 (kind
// 7); a constant outside is refused at its cell with the check's number.
TEST_F(VeskCliBoxes, ConstantsAreCheckedByTheKindTheirInputDeclares) {
  struct Case {
    const char* drawing;
    const char* error;  // empty: compiles
  };
  const Case cases[] = {
      {"* C:%I1 B:SHL_N Q:%Q1\n| I:%R1 S/R O:%R2\n| I:#1 S\n", ""},
      {"* C:%I1 B:SHL_N Q:%Q1\n| I:%R1 S/R O:%R2\n| I:#32 S\n", ""},
      {"* C:%I1 B:SHL_N Q:%Q1\n| I:%R1 S/R O:%R2\n| I:#33 S\n",
       "error 13014: Constant wrong type: 33 (N takes 1 to 32). in block B, rung 1 [B\\2\\1\\0]"},
      {"* C:%I1 B:SHL_N Q:%Q1\n| I:%R1 S/R O:%R2\n| I:#0 S\n",
       "error 13014: Constant wrong type: 0 (N takes 1 to 32). in block B, rung 1 [B\\2\\1\\0]"},
      {"* C:%I1 B:BIT_AT:#4 Q:%Q1\n| I:%R1 S/R O:%M2\n| I:#0 S\n", ""},
      {"* C:%I1 B:BIT_AT:#4 Q:%Q1\n| I:%R1 S/R O:%M2\n| I:#3 S\n", ""},
      {"* C:%I1 B:BIT_AT:#4 Q:%Q1\n| I:%R1 S/R O:%M2\n| I:#4 S\n",
       "error 13060: The constant 4 must lie from 0 to the length of the box less 1. in block B, "
       "rung 1 [B\\2\\1\\0]"},
      // Without a length no value lies in 0 to length - 1.
      {"* C:%I1 B:BIT_AT Q:%Q1\n| I:%R1 S/R O:%M2\n| I:#0 S\n",
       "error 13060: The constant 0 must lie from 0 to the length of the box less 1."},
  };
  for (const Case& c : cases) {
    const int status = Ladder("", c.drawing);
    if (*c.error) {
      EXPECT_EQ(status, 1) << c.drawing;
      EXPECT_NE(err_.find(c.error), std::string::npos) << c.drawing << err_;
      EXPECT_FALSE(Written()) << c.drawing;
    } else {
      EXPECT_EQ(status, 0) << c.drawing << err_;
    }
  }
  // The value a check passes is written as its tagged 2-byte constant.
  ASSERT_EQ(Ladder("", cases[1].drawing), 0) << err_;
  EXPECT_TRUE(Contains(Body(), {0x04, 32, 0}));
}

// A coil on an element of a symbolic array, named as the host names it:
// with the multiple-coil-use check on, a subscript without a digit 1 to 9
// names the whole array in the conflict map; [2] stays.
TEST_F(VeskCliBoxes, ASymbolicArrayElementsCoilIsEnteredByItsDisplayName) {
  ASSERT_EQ(Ladder("coilcheck 1\nvar Lamps[0] BOOL symbolic\nvar Lamps[2] BOOL symbolic\n",
                    "* C:%I1 Q:Lamps[0]\n* C:%I2 Q:Lamps[2]\n"),
            0)
      << err_;
  EXPECT_NE(out_.find("coil Lamps at row 0 column 2\n"), std::string::npos) << out_;
  EXPECT_NE(out_.find("coil Lamps[2] at row 1 column 2\n"), std::string::npos) << out_;
}

// A text table of DINITA: its escapes converted, padded with blanks up to
// the box's length (its declared length); a bad escape or a declared length
// longer than 1024 characters is named at the box, as what it is.
TEST_F(VeskCliBoxes, ATextTableIsConvertedAndPaddedToItsDeclaredLength) {
  ASSERT_EQ(Ladder("", "* C:%I1 BD:DINITA:#8:$AB$0D$$$2F/L\n| . S/R O:%R7\n"), 0) << err_;
  EXPECT_TRUE(Contains(Body(), {0x0A, 8, 0, 'A', 'B', 0x0D, '$', '/', ' ', ' ', ' ', 0x04, 8, 0}));
  // A text longer than its declared length keeps its own.
  ASSERT_EQ(Ladder("", "* C:%I1 BD:DINITA:#1:$AB/L\n| . S/R O:%R7\n"), 0) << err_;
  EXPECT_TRUE(Contains(Body(), {0x0A, 2, 0, 'A', 'B', 0x04, 1, 0}));
  struct Case {
    const char* drawing;
    const char* error;
  };
  const Case cases[] = {
      {"* C:%I1 BD:DINITA:$A$G/L\n| . S/R O:%R7\n",
       "error 13220: The text of the table is no ASCII text: \"A$G\", character 2, '$' begins no "
       "escape"},
      {"* C:%I1 BD:DINITA:#1025:$AB/L\n| . S/R O:%R7\n",
       "error 13223: The table is declared 1025 characters long: a table holds at most 1024. in "
       "block B, rung 1 [B\\0\\2\\0]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ladder("", c.drawing), 1) << c.drawing;
    EXPECT_NE(err_.find(c.error), std::string::npos) << c.drawing << err_;
    EXPECT_FALSE(Written()) << c.drawing;
  }
}

}  // namespace
