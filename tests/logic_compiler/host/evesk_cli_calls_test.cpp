// Newer-family boxes through the command-line road (`logicc vesk-pdt`),
// their frames read by the tests' own reader (evesk_slot_model.h): calls
// of parameterised blocks (the call prefix, a parameter per row, what
// follows the box), pins that need not be wired, and the generic copies'
// pins.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vesk/evesk_slot_model.h"
#include "evesk_cli_fixture.h"

namespace {

using vesk_cli_test::Bytes;
using vesk_test::Frame;
using vesk_test::ReadFrame;

class VeskCliCalls : public vesk_cli_test::VeskCliBlock {
 protected:
  // The first frame of the block's code; false when none reads.
  bool FirstFrame(Frame& frame) {
    const vesk_cli_test::Bytes body = Body();
    return ReadFrame(std::vector<std::uint8_t>(body.begin(), body.end()), frame);
  }
};

// An operand as the reader sees it: its leading byte and, for a word
// reference of %R (selector 8), its byte offset.
struct Pin {
  std::uint8_t tag;
  std::uint64_t offset;
};
constexpr std::uint8_t kWord = 0x09, kFlowIn = 0x06, kFlowOut = 0x07, kNone = 0x01;

std::string Pins(const Frame& frame) {
  std::string s;
  for (const auto& op : frame.operands)
    s += std::to_string(op.tag) + (op.tag == kWord ? "@" + std::to_string(op.value) : "") + " ";
  return s;
}
std::string Pins(const std::vector<Pin>& pins) {
  std::string s;
  for (const Pin& p : pins)
    s += std::to_string(p.tag) + (p.tag == kWord ? "@" + std::to_string(p.offset) : "") + " ";
  return s;
}

// A call box is the call prefix (0x3B, the build's call word, the called
// block's number: _MAIN 0, B 1, Sub 2) and one parameter per row below its
// head: the inputs in order, the outputs last to first, then the ENO that
// carries the power on to the coil after the box.
TEST_F(VeskCliCalls, AParameterisedCallWritesItsPrefixAndAParameterPerRow) {
  struct Case {
    const char* what;
    const char* desc;
    const char* ladder;
    std::vector<Pin> pins;
  } cases[] = {
      {"three word parameters", "block Sub 3 3\ncallword 7\n",
       "* C:%I1 BP:PCALL:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| I:%R2 S/R O:%R12\n| I:%R3 S/R O:%R13\n",
       {{kWord, 0}, {kWord, 2}, {kWord, 4}, {kWord, 24}, {kWord, 22}, {kWord, 20}, {kFlowOut, 0}}},
      {"a BOOL input as power flow, a BOOL output as power flow",
       "block Sub 2 2 BOOL,INT INT,BOOL\ncallword 7\n",
       "* C:%I1 BP:PCALL2:Sub Q:%Q1\n| C:%I2 S/R O:%R11\n| I:%R2 S/R Q:%Q2\n",
       {{kFlowIn, 0}, {kWord, 2}, {kFlowOut, 0}, {kWord, 20}, {kFlowOut, 0}}},
      {"one parameter", "block Sub 1 1\ncallword 7\n",
       "* C:%I1 BP:PCALL1:Sub Q:%Q1\n| I:%R4 S/R O:%R14\n",
       {{kWord, 6}, {kWord, 26}, {kFlowOut, 0}}},
      {"an input without an output side: no output written", "block Sub 2 1\ncallword 7\n",
       "* C:%I1 BP:PCALL2:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| I:%R2 S\n",
       {{kWord, 0}, {kWord, 2}, {kWord, 20}, {kFlowOut, 0}}},
      // The two block calls of the set: the same frame as PCALL's.
      {"a call of a function block", "block Sub 3 3\ncallword 7\n",
       "* C:%I1 BP:CALL_FB:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| I:%R2 S/R O:%R12\n| I:%R3 S/R O:%R13\n",
       {{kWord, 0}, {kWord, 2}, {kWord, 4}, {kWord, 24}, {kWord, 22}, {kWord, 20}, {kFlowOut, 0}}},
      {"a call of a function block, parameters left open: its instance keeps them",
       "block Sub 3 3 BOOL,INT,INT INT,INT,BOOL\ncallword 7\n",
       "* C:%I1 BP:CALL_FB:Sub Q:%Q1\n| C:%I2 S\n| . S/R O:%R12\n| I:%R3 S\n",
       {{kFlowIn, 0}, {kNone, 0}, {kWord, 4}, {kNone, 0}, {kWord, 22}, {kNone, 0}, {kFlowOut, 0}}},
      {"a call of a block", "block Sub 3 3 INT,BOOL,INT BOOL,INT,INT\ncallword 7\n",
       "* C:%I1 BP:CALL_BLK:Sub Q:%Q1\n| I:%R1 S/R Q:%Q2\n| C:%I2 S/R O:%R12\n| I:%R3 S/R O:%R13\n",
       {{kWord, 0}, {kFlowIn, 0}, {kWord, 4}, {kWord, 24}, {kWord, 22}, {kFlowOut, 0},
        {kFlowOut, 0}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Ladder(c.desc, c.ladder), 0) << c.what << "\n" << err_;
    Frame frame;
    ASSERT_TRUE(FirstFrame(frame)) << c.what;
    EXPECT_EQ(frame.call, 0x3B) << c.what;
    EXPECT_EQ(frame.callWord, 7) << c.what;
    EXPECT_EQ(frame.block, 2) << c.what;
    EXPECT_EQ(Pins(frame), Pins(c.pins)) << c.what;
    for (const auto& op : frame.operands)
      if (op.tag == kWord) { EXPECT_EQ(op.selector, 8) << c.what << ": %R"; }
    // The coil after the box takes the ENO's power.
    const vesk_cli_test::Bytes body = Body();
    EXPECT_TRUE(Contains(Bytes(body.begin() + static_cast<long>(frame.end), body.end()),
                         {0x0D, 0x12, 0x00}))
        << c.what;
  }
}

// A call box's mistakes are named at their cell: the row of an unwired
// parameter, the head for the call itself.
TEST_F(VeskCliCalls, ACallsMistakesAreNamedAtTheirCell) {
  struct Case {
    const char* desc;
    const char* ladder;
    const char* error;
  } cases[] = {
      {"block Sub 3 3\n",
       "* C:%I1 BP:PCALL:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| I:%R2 S/R O:%R12\n| . S/R O:%R13\n",
       "b.lad:4:3: error 13050: Missing input operand: IN3."},
      {"block Sub 2 2\n",
       "* C:%I1 BP:PCALL2:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| I:%R2 S\n",
       "b.lad:3: error 13052: Missing or invalid operand: OUT2."},
      {"block Sub 2 2\n",
       "* C:%I1 BP:PCALL:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| I:%R2 S/R O:%R12\n| I:%R3 S/R O:%R13\n",
       "b.lad:1:9: error 13081: "},
      {"block Sub 1 1\n", "* C:%I1 BP:PCALL1:Other Q:%Q1\n| I:%R1 S/R O:%R11\n",
       "b.lad:1:9: error 13010: "},
      {"block Sub 1 1\ndownloadable 1\n", "* C:%I1 BP:PCALL1:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n",
       "b.lad:1:9: error 12549: "},
      // A call of a block takes every parameter its header gives.
      {"block Sub 3 3\n",
       "* C:%I1 BP:CALL_BLK:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| I:%R2 S\n| I:%R3 S/R O:%R13\n",
       "b.lad:3: error 13052: Missing or invalid operand: OUT2."},
      {"block Sub 3 3\n",
       "* C:%I1 BP:CALL_BLK:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| . S/R O:%R12\n| I:%R3 S/R O:%R13\n",
       "b.lad:3:3: error 13050: Missing input operand: IN2."},
      {"block Sub 2 2\n",
       "* C:%I1 BP:CALL_FB:Sub Q:%Q1\n| I:%R1 S/R O:%R11\n| I:%R2 S/R O:%R12\n| I:%R3 S/R O:%R13\n",
       "b.lad:1:9: error 13081: "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ladder(c.desc, c.ladder), 1) << c.ladder << err_;
    EXPECT_NE(err_.find(c.error), std::string::npos) << c.ladder << err_;
    EXPECT_EQ(err_.find("b.txt:"), std::string::npos) << c.ladder << err_;
    EXPECT_FALSE(Written()) << c.ladder;
  }
}

// A pin the database marks optional writes 0x01 unwired; a required one is
// refused at its cell.
TEST_F(VeskCliCalls, AnUnwiredOptionalPinWritesNoOperand) {
  struct Case {
    const char* what;
    const char* ladder;
    std::vector<Pin> pins;  // empty: refused with error
    const char* error;
  } cases[] = {
      // PULSE_FB: its instance first, the EN and IN flows, PT; then ET and
      // Q last to first, then the ENO.
      {"PULSE_FB with ET wired",
       "* C:%I1 B:PULSE_FB:%R10 Q:%Q1\n| C:%I2 S/R Q:%Q2\n| I:%R5 S/R O:%R6\n",
       {{kWord, 18}, {kFlowIn, 0}, {kFlowIn, 0}, {kWord, 8}, {kWord, 10}, {kFlowOut, 0},
        {kFlowOut, 0}},
       nullptr},
      {"PULSE_FB with ET unwired", "* C:%I1 B:PULSE_FB:%R10 Q:%Q1\n| C:%I2 S/R Q:%Q2\n| I:%R5 S\n",
       {{kWord, 18}, {kFlowIn, 0}, {kFlowIn, 0}, {kWord, 8}, {kNone, 0}, {kFlowOut, 0},
        {kFlowOut, 0}},
       nullptr},
      {"PULSE_FB with Q unwired", "* C:%I1 B:PULSE_FB:%R10 Q:%Q1\n| C:%I2 S\n| I:%R5 S/R O:%R6\n",
       {}, "b.lad:2: error 13052: Missing or invalid operand: Q."},
      {"PULSE_FB with PT unwired", "* C:%I1 B:PULSE_FB:%R10 Q:%Q1\n| C:%I2 S/R Q:%Q2\n| . S/R O:%R6\n",
       {}, "b.lad:3:3: error 13050: Missing input operand: PT."},
      {"PULSE_FB with IN unwired", "* C:%I1 B:PULSE_FB:%R10 Q:%Q1\n| . S/R Q:%Q2\n| I:%R5 S/R O:%R6\n",
       {}, "b.lad:2:3: error 13050: Missing input operand: IN."},
      // CTU_FB: the EN flow, CU, R, PV, then its instance; CV and Q last to
      // first, then the ENO.
      {"CTU_FB with R and CV wired",
       "* C:%I1 B:CTU_FB:%R10 Q:%Q1\n| C:%I2 S/R Q:%Q2\n| I:%M3 S/R O:%R6\n| I:%R5 S\n",
       {{kFlowIn, 0}, {kFlowIn, 0}, {0x08, 0}, {kWord, 8}, {kWord, 18}, {kWord, 10}, {kFlowOut, 0},
        {kFlowOut, 0}},
       nullptr},
      {"CTU_FB with R and CV unwired",
       "* C:%I1 B:CTU_FB:%R10 Q:%Q1\n| C:%I2 S/R Q:%Q2\n| . S\n| I:%R5 S\n",
       {{kFlowIn, 0}, {kFlowIn, 0}, {kNone, 0}, {kWord, 8}, {kWord, 18}, {kNone, 0},
        {kFlowOut, 0}, {kFlowOut, 0}},
       nullptr},
      {"CTU_FB with PV unwired", "* C:%I1 B:CTU_FB:%R10 Q:%Q1\n| C:%I2 S/R Q:%Q2\n| . S\n| . S\n",
       {}, "b.lad:4:3: error 13050: Missing input operand: PV."},
  };
  for (const Case& c : cases) {
    if (!DoneAsExpected(Ladder("", c.ladder), c.error, c.what)) continue;
    Frame frame;
    ASSERT_TRUE(FirstFrame(frame)) << c.what;
    EXPECT_EQ(Pins(frame), Pins(c.pins)) << c.what;
  }
}

// TO_BITS and MOVE_FLAT write the generic copy's code 555, which copies one
// input into one output: each frame holds the EN's flow, its source, its
// destination and the ENO, nothing more.
TEST_F(VeskCliCalls, TheGenericCopysPinsAreThoseOfItsCode) {
  const char* desc =
      "struct Recipe\nmember Recipe speed INT 0\nmember Recipe time INT 2\n"
      "var A Recipe %R1\nvar Raw WORD %R21 [2]\n";
  struct Case {
    const char* ladder;
    std::vector<Pin> pins;
  } cases[] = {
      {"* C:%I1 B:TO_BITS Q:%Q1\n| I:A S/R O:Raw\n",
       {{kFlowIn, 0}, {kWord, 0}, {kWord, 40}, {kFlowOut, 0}}},
      {"* C:%I1 B:MOVE_FLAT Q:%Q1\n| I:Raw S/R O:A\n",
       {{kFlowIn, 0}, {kWord, 40}, {kWord, 0}, {kFlowOut, 0}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Ladder(desc, c.ladder), 0) << c.ladder << err_;
    Frame frame;
    ASSERT_TRUE(FirstFrame(frame)) << c.ladder;
    EXPECT_EQ(frame.code, 555) << c.ladder;
    EXPECT_EQ(Pins(frame), Pins(c.pins)) << c.ladder;
  }
  // A second row is no pin of the box.
  EXPECT_EQ(Ladder(desc, "* C:%I1 B:MOVE_FLAT Q:%Q1\n| I:Raw S/R O:A\n| I:%R30 S/R O:%R31\n"), 1)
      << err_;
}

}  // namespace
