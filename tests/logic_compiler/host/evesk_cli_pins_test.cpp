// Newer-family box pins through the command-line road (`logicc vesk-pdt`),
// the frames read by the tests' own reader (evesk_slot_model.h): a box
// drawn shorter than its height, the pins of the boxes with rules of their
// own that may be left open, the structure size a move to a flat area
// takes, and operands whose type is not the one their place reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vesk/evesk_slot_model.h"
#include "evesk_cli_fixture.h"

namespace {

using vesk_cli_test::Bytes;
using vesk_test::Frame;
using vesk_test::FrameOperand;

class VeskCliPins : public vesk_cli_test::VeskCliBlock {
 protected:
  // The operands of the first frame of the block's code as tags ("9@18"
  // a word reference at byte 18, "1" no operand, "6" a flow taken).
  std::string FirstFramePins() {
    const Bytes body = Body();
    Frame frame;
    if (!vesk_test::ReadFrame(std::vector<std::uint8_t>(body.begin(), body.end()), frame))
      return "no frame";
    std::string s;
    for (const FrameOperand& op : frame.operands)
      s += std::to_string(op.tag) +
           (op.tag == 0x09 || op.tag == 0x08 ? "@" + std::to_string(op.value) : "") + " ";
    return s;
  }
  std::string BlockFile() const {
    std::ifstream in(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// A box whose rows are not all drawn below its head is refused at the
// head's cell, each undrawn pin named; a rung after it is never read as
// the box's rows.
TEST_F(VeskCliPins, ABoxDrawnShorterThanItsHeightIsRefusedAtItsHead) {
  struct Case {
    const char* ladder;
    std::vector<const char*> errors;
  } cases[] = {
      {"* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R O:%R11\n",
       {"b.lad:1:9: error 13050: Missing input operand: input 2 of ADD."}},
      {"* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R O:%R11\n* C:%I2 Q:%Q3\n",
       {"b.lad:1:9: error 13050: Missing input operand: input 2 of ADD."}},
      {"* C:%I1 B:PULSE_FB:%R10 Q:%Q1\n| C:%I2 S/R Q:%Q2\n",
       {"b.lad:1:9: error 13050: Missing input operand: PT.",
        "b.lad:1:9: error 13052: Missing or invalid operand: ET."}},
      {"* C:%I1 B:PULSE_FB:%R10 Q:%Q1\n* C:%I2 Q:%Q3\n",
       {"b.lad:1:9: error 13050: Missing input operand: IN.",
        "b.lad:1:9: error 13050: Missing input operand: PT.",
        "b.lad:1:9: error 13052: Missing or invalid operand: Q.",
        "b.lad:1:9: error 13052: Missing or invalid operand: ET."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ladder("", c.ladder), 1) << c.ladder;
    for (const char* error : c.errors) EXPECT_NE(err_.find(error), std::string::npos) << c.ladder << err_;
    // Nothing at the description, nothing on the rung after the box.
    EXPECT_EQ(err_.find("b.txt:"), std::string::npos) << err_;
    EXPECT_EQ(err_.find("b.lad:3:"), std::string::npos) << err_;
    EXPECT_TRUE(NoInternalError()) << err_;
    EXPECT_FALSE(Written());
  }
}

// The boxes with rules of their own: a timer's or counter's reset and
// current value, a record's TRIG and DATA, a drum's inputs but STEP and its
// outputs may be left open (each written as 01); a record's CNT may not.
TEST_F(VeskCliPins, TheFamilysOwnBoxesLeaveTheirOptionalPinsOpen) {
  struct Case {
    const char* what;
    const char* ladder;
    const char* pins;   // the frame's operands; null: refused
    const char* error;  // the refusal
  } cases[] = {
      // TON3_T: EN flow, PV, R, the instance, then CV, the ENO.
      {"a timer with everything wired",
       "* C:%I1 B:TON3_T:%R10 Q:%Q1\n| I:%R5 S/R O:%R6\n| I:%M9 S\n",
       "6 9@8 8@1 9@18 9@10 7 ", nullptr},
      {"a timer with R and CV open", "* C:%I1 B:TON3_T:%R10 Q:%Q1\n| I:%R5 S\n| . S\n",
       "6 9@8 1 9@18 1 7 ", nullptr},
      {"a counter with CV open", "* C:%I1 B:CTU3:%R10 Q:%Q1\n| I:%R5 S\n| I:%M9 S\n",
       "6 9@8 8@1 9@18 1 7 ", nullptr},
      {"a timer with PV open", "* C:%I1 B:TOF3_S:%R10 Q:%Q1\n| . S/R O:%R6\n| I:%M9 S\n",
       nullptr, "b.lad:2:3: error 13050: Missing input operand: PV."},
      // SER_REC: R, TRIG, DATA, LEN, the instance, then CNT.
      {"a record with TRIG and DATA open",
       "* C:%I1 B:SER_REC:%R10 Q:%Q1\n| I:%M9 S/R O:%R6\n| . S\n| . S\n| I:%R7 S\n",
       "6 8@1 1 1 9@12 9@18 9@10 7 ", nullptr},
      {"a record with CNT open",
       "* C:%I1 B:SER_REC:%R10 Q:%Q1\n| I:%M9 S\n| . S\n| . S\n| I:%R7 S\n", nullptr,
       "b.lad:2: error 13052: Missing or invalid operand: CNT."},
      // DRUM_SEQ: R, JOG, STEP, DWELL, FAULT, the instance; FT, DT, ST, CMD.
      {"a drum with STEP alone",
       "* C:%I1 B:DRUM_SEQ:%R10 Q:%Q1\n| . S\n| . S\n| I:%R3 S\n| . S\n| . S\n",
       "6 1 1 9@4 1 1 9@18 1 1 1 1 7 ", nullptr},
      {"a drum with its dwell pair",
       "* C:%I1 B:DRUM_SEQ:%R10 Q:%Q1\n| . S\n| . S\n| I:%R3 S/R O:%R31\n| I:%R4 S\n| . S\n",
       "6 1 1 9@4 9@6 1 9@18 1 9@60 1 1 7 ", nullptr},
      {"a drum with DWELL but not DT",
       "* C:%I1 B:DRUM_SEQ:%R10 Q:%Q1\n| . S\n| . S\n| I:%R3 S\n| I:%R4 S\n| . S\n", nullptr,
       "b.lad:5:3: error 13027: "},
      {"a drum without STEP",
       "* C:%I1 B:DRUM_SEQ:%R10 Q:%Q1\n| . S\n| . S\n| . S\n| . S\n| . S\n", nullptr,
       "b.lad:4:3: error 13050: Missing input operand: STEP."},
  };
  for (const Case& c : cases) {
    if (!DoneAsExpected(Ladder("", c.ladder), c.error, c.what)) continue;
    EXPECT_EQ(FirstFramePins(), c.pins) << c.what;
  }
}

// A move between a structure and its bits: the flat side takes the
// structure's size, so the block's highest %R reaches past the WORD it
// names to the structure's last byte, whichever side the structure is on.
TEST_F(VeskCliPins, AMoveToOrFromAFlatAreaCoversTheStructuresSize) {
  const std::string desc =
      "struct Recipe\nmember Recipe speed INT 0\nmember Recipe time INT 2\n"
      "var A Recipe %R1\nvar Raw WORD %R21 [2]\n";
  // Highest-used entry of %R (selector 8): the last byte of %R22 is 43.
  const std::string highest("\x08\x00\x2B\x00\x00\x00", 6);
  for (const char* ladder : {"* C:%I1 B:TO_BITS Q:%Q1\n| I:A S/R O:Raw\n",
                             "* C:%I1 B:MOVE_FLAT Q:%Q1\n| I:Raw S/R O:A\n"}) {
    ASSERT_EQ(Ladder(desc, ladder), 0) << ladder << err_;
    EXPECT_NE(BlockFile().find(highest), std::string::npos) << ladder;
  }
}

// An operand whose own type is not the one its place reads or writes is
// refused at it (13032, the type mismatch of a parameter), in a ladder cell
// and under an IL operator or at a call's pin alike; what reads as itself
// is kept: its own type, a bit of a word where a BOOL goes, a typed
// constant that fits, a generic pin, an indirect operand.
TEST_F(VeskCliPins, AnOperandOfAnotherTypeThanItsPlaceIsRefused) {
  const std::string decl =
      "struct S2\nmember S2 in INT 0\nmember S2 di DINT 2\n"
      "var VIN INT %R302\nvar VUI UINT %R303\nvar VDI DINT %R304\nvar VRE REAL %R308\n"
      "var VWO WORD %R301\nvar VBO BOOL %M9\nvar AIN INT %R340 [4]\nvar ADI DINT %R360 [4]\n"
      "var S S2 %R400\nvar Ptr DWORD %R500\nvar AWO WORD %R320 [3]\n";
  struct Ladders {
    const char* ladder;
    const char* error;  // null: compiles
  } ladders[] = {
      {"* C:%I1 B:ADD Q:%Q1\n| I:VDI S/R O:%R11\n| I:%R2 S\n",
       "b.lad:2:3: error 13032: Formal parm type mismatch: 'VDI' is a DINT, input of ADD takes an "
       "INT."},
      {"* C:%I1 B:ADD Q:%Q1\n| I:VBO S/R O:%R11\n| I:%R2 S\n", "b.lad:2:3: error 13032: "},
      {"* C:%I1 B:ADD Q:%Q1\n| I:VUI S/R O:%R11\n| I:%R2 S\n", "b.lad:2:3: error 13032: "},
      {"* C:%I1 B:ADD Q:%Q1\n| I:VRE S/R O:%R11\n| I:%R2 S\n", "b.lad:2:3: error 13032: "},
      {"* C:%I1 B:ADD Q:%Q1\n| I:%R1 S/R O:VDI\n| I:%R2 S\n", "b.lad:2:13: error 13032: "},
      {"* C:%I1 B:ADD Q:%Q1\n| I:ADI[2] S/R O:%R11\n| I:%R2 S\n", "b.lad:2:3: error 13032: "},
      {"* C:%I1 B:ADD Q:%Q1\n| I:S.di S/R O:%R11\n| I:%R2 S\n", "b.lad:2:3: error 13032: "},
      {"* C:VIN Q:%Q1\n", "b.lad:1:3: error 13032: Formal parm type mismatch: 'VIN' is an INT, "
                          "the contact "},
      {"* C:%I1 Q:VDI\n", "b.lad:1:9: error 13032: "},
      {"* C:%I1 B:MAX_INT Q:%Q1\n| I:VDI S/R O:%R11\n| I:%R2 S\n",
       "b.lad:2:3: error 13032: Formal parm type mismatch: 'VDI' is a DINT, input IN1 of MAX_INT "
       "takes an INT."},
      {"* C:%I1 BP:PCALL1:Sub Q:%Q1\n| I:VDI S/R O:%R11\n", "b.lad:2:3: error 13032: "},
      // Kept.
      {"* C:%I1 B:ADD Q:%Q1\n| I:VIN S/R O:AIN[1]\n| I:S.in S\n", nullptr},
      {"* C:VBO Q:VIN.3\n", nullptr},
      {"* C:VIN.3 B:SEL_INT Q:%Q1\n| I:VBO S/R O:VIN\n| I:VIN S\n| I:AIN[2] S\n", nullptr},
      {"* C:%I1 BP:PCALL1:Sub Q:%Q1\n| I:VIN S/R O:AIN[3]\n", nullptr},
      {"* C:%I1 B:TO_BITS Q:%Q1\n| I:S S/R O:AWO\n", nullptr},
      // One WORD holds 2 of the structure's 6 bytes.
      {"* C:%I1 B:TO_BITS Q:%Q1\n| I:S S/R O:VWO\n", "b.lad:2:11: error 13031: "},
  };
  for (const Ladders& c : ladders) {
    const int rc = Ladder(decl + "block Sub 1 1\n", c.ladder);
    if (!c.error) {
      EXPECT_EQ(rc, 0) << c.ladder << err_;
      continue;
    }
    EXPECT_EQ(rc, 1) << c.ladder;
    EXPECT_NE(err_.find(c.error), std::string::npos) << c.ladder << err_;
    EXPECT_FALSE(Written()) << c.ladder;
  }
  struct ILs {
    const char* il;
    const char* error;  // null: compiles
  } ils[] = {
      {"op 1 16 VDI\n", "b.il:1:9: error 13032: 'VDI' is a DINT, the INT operator takes an INT\n"},
      {"op 1 1 VIN\n", "b.il:1:8: error 13032: 'VIN' is an INT, the BOOL operator takes a BOOL\n"},
      {"op 1 16 VBO\n", "b.il:1:9: error 13032: "},
      {"op 1 16 VUI\n", "b.il:1:9: error 13032: "},
      {"op 5 16 ADI[1]\n", "b.il:1:9: error 13032: "},
      {"op 3 64 S.in\n", "b.il:1:9: error 13032: "},
      {"call 750 VDI %R1 => %R2\n", "b.il:1:10: error 13032: 'VDI' is a DINT, input IN1 (INT) of 750 takes an INT\n"},
      {"call 750 VIN VIN => VRE\n", "b.il:1:21: error 13032: "},
      // Kept.
      {"op 1 16 VIN\nop 5 16 AIN[1]\nop 3 16 S.in\n", nullptr},
      {"op 1 1 VIN.3\nop 1 1 VBO\nop 1 64 S.di\nop 1 64 INT#5\n", nullptr},
      {"op 1 16 @Ptr\n", nullptr},
      {"call 750 VIN AIN[2] => S.in\n", nullptr},
  };
  for (const ILs& c : ils) {
    const int rc = IL(decl, c.il);
    if (!c.error) {
      EXPECT_EQ(rc, 0) << c.il << err_;
      continue;
    }
    EXPECT_NE(rc, 0) << c.il;
    EXPECT_NE(err_.find(c.error), std::string::npos) << c.il << err_;
    EXPECT_FALSE(Written()) << c.il;
  }
}

}  // namespace
