// Sweeps of the places where the newer family's two roads (a ladder cell
// and the IL text, both through `logicc vesk-pdt`) must give one meaning:
// every pin of every box the IL may call and of a called block left open
// (an empty ladder cell; the IL's '-', '_' and an output not given), a
// BOOL array element at a BOOL place, a whole array of function-block
// instances where one instance goes, and a member chain written where its
// member is not addressed directly. Each compiles to the same operands on
// both roads, read by the tests' own frame reader (evesk_slot_model.h), or
// is refused on both with one number; the expected answer comes from the
// rules as the instruction table and the description state them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/evesk_cli_fixture.h"
#include "sorn/instructionset.h"
#include "vesk/evesk_slot_model.h"

namespace one_rule_sweep {
namespace {

using vesk_cli_test::Bytes;
using vesk_test::FrameOperand;

// EDataType numbers the sweep treats apart: a power flow, a called
// block's parameter, a measured operand (SIZEOF's), a structure, a box's
// instance.
constexpr int kFlow = 25, kCalledBlock = 30, kMeasured = 32, kStructure = 36, kInstance = 12;
// MOVE_FLAT: every IL call of it is refused (12586), whatever its pins.
constexpr int kMoveFlat = 740;

// The operands of the first call frame of a body (a box's 3A, an IL
// call's 3D, a block call's 3B or 3C), the flow bytes 06 and 07 left out;
// false when no frame reads.
bool FrameOperands(const Bytes& body, std::vector<FrameOperand>& operands) {
  std::size_t i = 0;
  while (i < body.size() && body[i] != 0x3A && body[i] != 0x3B && body[i] != 0x3C &&
         body[i] != 0x3D) {
    if (body[i] == 0x1C || body[i] == 0x1E)
      i += 7;  // a contact and its bit
    else if (body[i] == 0x01 || body[i] == 0x2F || body[i] == 0x3E || body[i] == 0x30)
      ++i;
    else
      return false;
  }
  if (i >= body.size()) return false;
  std::size_t at = i + (body[i] == 0x3B || body[i] == 0x3C ? 5 : 3);
  if (at + 2 > body.size()) return false;
  const std::size_t end = at + 2 + (body[at] | body[at + 1] << 8);
  at += 2;
  if (end > body.size()) return false;
  operands.clear();
  while (at < end) {
    if (body[at] == 0x06 || body[at] == 0x07) {
      ++at;
      continue;
    }
    FrameOperand op;
    if (!vesk_test::ReadFrameOperand(body, at, end, op)) return false;
    operands.push_back(op);
  }
  return true;
}

// The values an operand list names: an in/out operand's write-back (the
// operand after one marked 15: the ladder's 01, the IL's temporary 14) is
// each road's own.
std::vector<Bytes> Values(const std::vector<FrameOperand>& operands) {
  std::vector<Bytes> values;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    values.push_back(operands[i].bytes);
    if (!operands[i].bytes.empty() && operands[i].bytes[0] == 0x15) ++i;
  }
  return values;
}

class OneRuleSweep : public vesk_cli_test::VeskCliBlock {
 protected:
  struct Run {
    int outcome = 0;  // 0 written, else the first error's number (-1 written nothing)
    std::string err;
    std::vector<Bytes> values;
    bool reads = false;
  };
  Run Compile(bool ladder, const std::string& desc, const std::string& text) {
    Run r;
    const int rc = ladder ? Ladder(desc, text) : IL(desc, text);
    r.err = err_;
    if (rc == 0) {
      r.outcome = Written() ? 0 : -1;
      std::vector<FrameOperand> operands;
      r.reads = FrameOperands(Body(), operands);
      r.values = Values(operands);
    } else {
      // The first error's number (a report of the whole block has no place).
      std::size_t at = err_.find("error ");
      while (at != std::string::npos &&
             !(at + 6 < err_.size() && err_[at + 6] >= '1' && err_[at + 6] <= '9'))
        at = err_.find("error ", at + 1);
      r.outcome = at == std::string::npos ? -2 : std::atoi(err_.c_str() + at + 6);
    }
    return r;
  }
};

// ---- open pins ------------------------------------------------------------------

// A box's pins in frame order (its inputs, then its outputs).
struct Pin {
  bool output = false;
  int index = 0;
  int dataType = 0;
};

std::vector<Pin> PinsOf(const HInstructionDefinition* d) {
  std::vector<Pin> pins;
  for (int i = 0; i < d->GetInputOperandCount(); ++i)
    pins.push_back({false, i, static_cast<int>(d->GetInputOperandDetails(i)->GetDataType())});
  for (int k = 0; k < d->GetOutputOperandCount(); ++k)
    pins.push_back({true, k, static_cast<int>(d->GetOutputOperandDetails(k)->GetDataType())});
  return pins;
}

// The boxes both roads place: functions and function blocks with a code
// that the IL may call and a ladder draws, none of whose pins is a power
// flow or a called block's parameter.
std::vector<const HInstructionDefinition*> SharedBoxes() {
  std::vector<const HInstructionDefinition*> boxes;
  for (const HInstructionDefinition* d : SornGetInstructionSet()->All()) {
    if (!(d->IsFunction() || d->IsFunctionBlock()) || !d->IsSupportedInLD() ||
        !d->IsSupportedInIL() || d->IsParameterizedCall() || d->HasInternalDataBuffer() ||
        d->GetBinaryCode() == 0xFFFFFFFFu || d->GetInstID() == kMoveFlat)
      continue;
    bool plain = true;
    for (const Pin& p : PinsOf(d))
      plain = plain && p.dataType != kFlow && p.dataType != kCalledBlock;
    if (plain) boxes.push_back(d);
  }
  return boxes;
}

// The operands every pin takes when it is not the one left open: one
// variable of each elementary type per pin (a BOOL in %M), structures of
// one type, an instance of a function-block type the box's data fits.
constexpr struct {
  int dataType;
  char letter;
  const char* type;
} kOwn[] = {{2, 'B', "BOOL"},  {3, 'Y', "BYTE"},  {34, 'W', "WORD"},
            {13, 'I', "INT"},  {31, 'U', "UINT"}, {6, 'D', "DINT"},
            {7, 'X', "DWORD"}, {28, 'R', "REAL"}, {37, 'L', "LREAL"}};
constexpr int kPinsAtMost = 8;

std::string Declarations() {
  std::string d =
      "struct All\nmember All in INT 0\nmember All re REAL 4\nvar S2 All %R600\nvar S3 All %R620\n"
      "fbtype P\ninstancesizes P 0 8\nvar Inst P %R640\nvar VIN INT %R660\n";
  for (std::size_t k = 0; k < std::size(kOwn); ++k)
    for (int n = 0; n < kPinsAtMost; ++n)
      d += std::string("var O") + kOwn[k].letter + std::to_string(n) + " " + kOwn[k].type +
           (kOwn[k].dataType == 2
                ? " %M" + std::to_string(801 + 8 * n)
                : " %R" + std::to_string(1001 + 8 * n + 100 * static_cast<int>(k))) +
           "\n";
  return d;
}

std::string OwnOperand(const Pin& p, int n) {
  if (p.dataType == kStructure) return n % 2 ? "S3" : "S2";
  if (p.dataType == kInstance) return "Inst";
  if (p.dataType == kMeasured) return "VIN";
  const int dt = p.dataType == 1 ? 2 : p.dataType;
  for (const auto& own : kOwn)
    if (own.dataType == dt) return std::string("O") + own.letter + std::to_string(n);
  return "OI" + std::to_string(n);
}

// How a pin is left open: the ladder's empty cell with the IL's '-' or
// '_' at the pin, or (an output) the IL's call ending before it, the
// ladder's cells of it and every output after it empty.
enum class Open { kDash, kUnderscore, kNotGiven };

// The rung and the IL call of box def, pin `open` left open as how says
// (-1: none), every other pin its own operand; column: the IL column of the
// open pin's word (the callee's, 6, for an output not given).
struct BoxText {
  std::string rung, call;
  int column = 0;
};
BoxText BoxTexts(const HInstructionDefinition* def, const std::vector<Pin>& pins, int open,
                 Open how) {
  std::string head, call = "call " + std::to_string(def->GetInstID());
  std::vector<std::string> left, right, outs;
  if (def->IsOutputOperandDownOne()) right.push_back(".");
  bool ended = false;
  int openOutput = -1;
  BoxText t;
  for (std::size_t s = 0; s < pins.size(); ++s) {
    const Pin& p = pins[s];
    const bool isOpen = static_cast<int>(s) == open || (ended && p.output);
    if (static_cast<int>(s) == open && how == Open::kNotGiven) ended = true;
    const std::string own = OwnOperand(p, static_cast<int>(s));
    const std::string il = isOpen ? (how == Open::kUnderscore ? "_" : "-") : own;
    if (p.output) {
      right.push_back(isOpen ? "." : "O:" + own);
      if (static_cast<int>(s) == open) openOutput = static_cast<int>(outs.size());
      if (!(isOpen && how == Open::kNotGiven)) outs.push_back(il);
    } else if (p.dataType == kInstance) {
      head = ":" + own;
      call += " " + own;
    } else {
      if (!def->GetInputOperandDetails(p.index)->IsVirtual())
        left.push_back(isOpen ? "." : "I:" + own);
      if (static_cast<int>(s) == open) t.column = static_cast<int>(call.size()) + 2;
      call += " " + il;
    }
  }
  if (!outs.empty()) call += " =>";
  for (std::size_t k = 0; k < outs.size(); ++k) {
    if (static_cast<int>(k) == openOutput) t.column = static_cast<int>(call.size()) + 2;
    call += " " + outs[k];
  }
  if (how == Open::kNotGiven) t.column = 6;
  // The box's ENO leads on to a coil (its 07 no operand), as the IL's
  // call writes none.
  t.rung = vesk_test::BoxRungText(def, head, left, right);
  if (def->InstructionHasEnoFlowOutput())
    t.rung.replace(0, t.rung.find('\n'),
                   std::string("* C:%I1 B:") + def->Mnemonic() + head + " Q:%Q1");
  t.call = call + "\n";
  return t;
}

// Whether a pin may stay open, as the instruction table and the family's
// rules say: a pin of the table's in_optional or out_optional column, of
// a box that keeps a function block's instance (an output also of a
// leading-input box, ids 638 to 691, 731, 732).
bool MayStayOpen(const HInstructionDefinition* def, const Pin& p) {
  const HOperandDetails* d =
      p.output ? def->GetOutputOperandDetails(p.index) : def->GetInputOperandDetails(p.index);
  const int id = def->GetInstID();
  const bool leading = (id >= 638 && id <= 691) || id == 731 || id == 732;
  return d->IsRequired() == 0 && (def->NeedsInstanceStructure() || (p.output && leading));
}

// Every pin of every box both roads place, left open each way: where the
// pin may stay open both roads write the call with 01 in its place and
// every other operand as the call with all its pins (so nothing slides);
// else both refuse it with 13050 (an input) or 13052 (an output), naming
// the pin at its cell, at the IL's '-' or '_', or at the callee of a call
// that does not give it.
TEST_F(OneRuleSweep, EveryPinOfEverySharedBoxLeftOpen) {
  const std::string desc = Declarations();
  int boxes = 0, written = 0, refused = 0;
  std::vector<std::string> wrong;
  for (const HInstructionDefinition* def : SharedBoxes()) {
    const std::vector<Pin> pins = PinsOf(def);
    ASSERT_LE(pins.size(), static_cast<std::size_t>(kPinsAtMost)) << def->Mnemonic();
    ++boxes;
    const BoxText full = BoxTexts(def, pins, -1, Open::kDash);
    const std::string& fullRung = full.rung;
    const std::string& fullCall = full.call;
    const Run whole = Compile(true, desc, fullRung);
    const Run wholeIL = Compile(false, desc, fullCall);
    if (whole.outcome != 0 || wholeIL.outcome != 0 || whole.values != wholeIL.values ||
        !whole.reads) {
      wrong.push_back(std::string(def->Mnemonic()) + " whole: " + whole.err + wholeIL.err +
                      fullRung + fullCall);
      continue;
    }
    for (std::size_t s = 0; s < pins.size(); ++s) {
      const Pin& pin = pins[s];
      if (pin.dataType == kInstance) continue;  // the head's rule (13049 in the IL, 13102 a head)
      if (!pin.output && def->GetInputOperandDetails(pin.index)->IsVirtual()) continue;
      const HOperandDetails* row = pin.output ? def->GetOutputOperandDetails(pin.index)
                                              : def->GetInputOperandDetails(pin.index);
      for (const Open how : {Open::kDash, Open::kUnderscore, Open::kNotGiven}) {
        if (how == Open::kNotGiven && !pin.output) continue;  // the reader counts inputs (13081)
        const BoxText texts = BoxTexts(def, pins, static_cast<int>(s), how);
        const std::string& rung = texts.rung;
        const std::string& call = texts.call;
        const std::string where =
            std::string(def->Mnemonic()) + " pin " + std::to_string(s) + "\n" + rung + call;
        const Run ladder = Compile(true, desc, rung);
        const Run il = Compile(false, desc, call);
        // The outputs after a pin not given are open too.
        bool allOpen = MayStayOpen(def, pin);
        if (how == Open::kNotGiven)
          for (std::size_t t = s; t < pins.size(); ++t)
            allOpen = allOpen && MayStayOpen(def, pins[t]);
        if (allOpen) {
          ++written;
          std::vector<Bytes> expected = whole.values;
          int replaced = 0;
          for (std::size_t i = 0; i < expected.size(); ++i)
            if (ladder.outcome == 0 && i < ladder.values.size() &&
                ladder.values[i] != expected[i] && ladder.values[i] == Bytes{0x01}) {
              expected[i] = {0x01};
              ++replaced;
            }
          if (ladder.outcome != 0 || il.outcome != 0 || ladder.values != expected ||
              il.values != expected || replaced < 1)
            wrong.push_back(where + ": not written with 01 in its place\n" + ladder.err + il.err +
                            ::testing::PrintToString(ladder.values) + "\n" +
                            ::testing::PrintToString(il.values));
          continue;
        }
        ++refused;
        const int code = pin.output ? 13052 : 13050;
        // (Outputs are compiled last to first: of several not given, the
        // last that may not stay open is named first, on both roads.)
        const HOperandDetails* named = row;
        for (std::size_t t = pins.size(); how == Open::kNotGiven && t-- > s;)
          if (!MayStayOpen(def, pins[t])) {
            named = def->GetOutputOperandDetails(pins[t].index);
            break;
          }
        const std::string text =
            std::string(pin.output ? "Missing or invalid operand: " : "Missing input operand: ") +
            named->GetIdentifier() + ".";
        if (ladder.outcome != code || il.outcome != code ||
            ladder.err.find(text) == std::string::npos || il.err.find(text) == std::string::npos)
          wrong.push_back(where + ": not refused with " + std::to_string(code) + " " + text + "\n" +
                          ladder.err + il.err);
        // At the argument's word, or at the callee for an output not given.
        if (!NumberedAt(dir_ + "/b.il:1:" + std::to_string(texts.column)))
          wrong.push_back(where + ": not at column " + std::to_string(texts.column) + "\n" +
                          il.err);
      }
    }
  }
  for (const std::string& w : wrong) ADD_FAILURE() << w;
  EXPECT_GE(boxes, 7);
  EXPECT_GE(written, 2);  // PULSE_FB's ET, given as '-', '_' and not at all
  EXPECT_GE(refused, 30);
}

// Every side of a call of a block of the project left open each way, a
// parameterised call (PCALL2) against the IL's call of the same block: an
// external C block takes its parameters as it likes (01 in the side's
// place, every other operand as the call with all its sides), any other
// block refuses the open side, 13050 an input and 13052 an output, named
// by the block's own parameter.
TEST_F(OneRuleSweep, EverySideOfABlockCallLeftOpen) {
  const std::string desc = Declarations() + "block Sub 2 2 INT,BOOL DINT,BOOL\n" +
                           "block Ext 2 2 INT,BOOL DINT,BOOL external\n";
  const char* own[4] = {"OI0", "OB1", "OD2", "OB3"};  // X1, X2, Y1, Y2
  const char* names[4] = {"IN1", "IN2", "OUT1", "OUT2"};
  int written = 0, refused = 0;
  std::vector<std::string> wrong;
  for (const std::string block : {"Sub", "Ext"}) {
    const bool external = block == "Ext";
    auto texts = [&](int open, Open how, std::string& rung, std::string& call) {
      auto word = [&](int side) {
        const bool isOpen = side == open || (how == Open::kNotGiven && side > open && side >= 2);
        return isOpen ? std::string(how == Open::kUnderscore ? "_" : "-") : std::string(own[side]);
      };
      auto cell = [&](int side, const char* kind) {
        const bool isOpen = side == open || (how == Open::kNotGiven && side > open && side >= 2);
        return isOpen ? std::string() : std::string(kind) + own[side];
      };
      rung = "* C:%I1 BP:PCALL2:" + block + " Q:%Q1\n";
      for (int row = 0; row < 2; ++row) {
        const std::string in = cell(row, "I:"), out = cell(row + 2, "O:");
        rung += "| " + (in.empty() ? std::string(".") : in) + " S" +
                (out.empty() ? "" : "/R " + out) + "\n";
      }
      call = "call " + block + " " + word(0) + " " + word(1) + " =>";
      for (int side = 2; side < 4; ++side)
        if (!(how == Open::kNotGiven && side >= open)) call += " " + word(side);
      call += "\n";
    };
    std::string rung, call;
    texts(-1, Open::kDash, rung, call);
    const Run whole = Compile(true, desc, rung), wholeIL = Compile(false, desc, call);
    ASSERT_TRUE(whole.outcome == 0 && wholeIL.outcome == 0 && whole.values == wholeIL.values)
        << rung << call << whole.err << wholeIL.err;
    for (int side = 0; side < 4; ++side) {
      for (const Open how : {Open::kDash, Open::kUnderscore, Open::kNotGiven}) {
        if (how == Open::kNotGiven && side < 2) continue;
        texts(side, how, rung, call);
        const std::string where = rung + call;
        const Run ladder = Compile(true, desc, rung), il = Compile(false, desc, call);
        if (external) {
          ++written;
          std::vector<Bytes> expected = whole.values;
          // The frame: X1, X2, then the outputs last to first.
          const int at = side < 2 ? side : 2 + (3 - side);
          expected[static_cast<std::size_t>(at)] = {0x01};
          if (how == Open::kNotGiven && side == 2) expected[2] = {0x01};
          if (ladder.outcome != 0 || il.outcome != 0 || ladder.values != expected ||
              il.values != expected)
            wrong.push_back(where + ": not written with 01 in its place\n" + ladder.err + il.err +
                            ::testing::PrintToString(il.values));
          continue;
        }
        ++refused;
        const int code = side < 2 ? 13050 : 13052;
        const int namedSide = how == Open::kNotGiven ? 3 : side;
        const std::string text =
            std::string(side < 2 ? "Missing input operand: " : "Missing or invalid operand: ") +
            names[namedSide] + ".";
        if (ladder.outcome != code || il.outcome != code ||
            ladder.err.find(text) == std::string::npos || il.err.find(text) == std::string::npos)
          wrong.push_back(where + ": not refused with " + text + "\n" + ladder.err + il.err);
      }
    }
  }
  for (const std::string& w : wrong) ADD_FAILURE() << w;
  EXPECT_EQ(written, 10);  // two inputs two ways, two outputs three
  EXPECT_EQ(refused, 10);
}

// The calls of the report that once wrote at exit 0 what their text does
// not mean, each as its refusal or its bytes: a '-' dropped and the
// arguments after it slid into its place, a '-' output left out.
TEST_F(OneRuleSweep, TheOpenArgumentsOnceDroppedAreRefusedOrWrittenInPlace) {
  const std::string desc =
      "fbtype Pulse\ninstancesizes Pulse 0 8\nvar Pulser Pulse %R600\nvar Speed INT %R1\n"
      "var I INT %R2\nvar Start BOOL %M1\nvar Done BOOL %M2\nvar VE INT %R3\n"
      "block Sub2 2 2 INT,INT INT,INT\n";
  const struct {
    const char* il;
    const char* refusal;  // null: written
  } cases[] = {
      {"call Sub2 - 7 => Speed I\n", "b.il:1:11: error 13050: Missing input operand: IN1."},
      {"call Sub2 7 => Speed I\n", "b.il:1:6: error 13081"},
      {"call Sub2 5 7 => - I\n", "b.il:1:18: error 13052: Missing or invalid operand: OUT1."},
      {"call Sub2 5 7 => Speed\n", "b.il:1:6: error 13052: Missing or invalid operand: OUT2."},
      {"call 750 - INT#7 => Speed\n", "b.il:1:10: error 13050: Missing input operand: IN1."},
      {"call 752 - I => Speed I\n", "b.il:1:10: error 13050: Missing input operand: A."},
      {"call 752 Speed I => Speed -\n", "b.il:1:27: error 13052: Missing or invalid operand: B."},
      {"call 638 Pulser Start INT#5 => - VE\n",
       "b.il:1:32: error 13052: Missing or invalid operand: Q."},
      {"call 638 Pulser Start INT#5 => Done -\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.il);
    const int rc = IL(desc, c.il);
    if (c.refusal) {
      // (a count the reader refuses exits 2, a compile's refusal 1)
      EXPECT_EQ(rc, std::string(c.refusal).find("13081") != std::string::npos ? 2 : 1) << err_;
      EXPECT_NE(err_.find(c.refusal), std::string::npos) << err_;
      EXPECT_FALSE(Written());
      continue;
    }
    ASSERT_EQ(rc, 0) << err_;
    // ET left open is 01 between PT's constant and Q's bit: the instance,
    // the flow byte, IN, PT, then the outputs last to first.
    const Bytes body = Body();
    EXPECT_TRUE(Contains(body, {0x04, 0x05, 0x00, 0x01, 0x08, 0x16, 0x00, 0x00, 0x00, 0x00, 0x02}))
        << ::testing::PrintToString(body);
    for (const char* same :
         {"call 638 Pulser Start INT#5 => Done _\n", "call 638 Pulser Start INT#5 => Done\n"}) {
      ASSERT_EQ(IL(desc, same), 0) << err_;
      EXPECT_EQ(Body(), body) << same;
    }
  }
}

// ---- BOOL array elements ----------------------------------------------------------

// The first operand group of kind 0x84 (an element of BOOL elements) in a
// body: 0C, its length byte and the bytes it counts; empty when none.
Bytes BitElementGroup(const Bytes& body) {
  for (std::size_t i = 0; i + 2 < body.size(); ++i)
    if (body[i] == 0x0C && body[i + 2] == 0x84 && i + 2 + body[i + 1] <= body.size())
      return Bytes(body.begin() + static_cast<long>(i),
                   body.begin() + static_cast<long>(i + 2 + body[i + 1]));
  return {};
}

// A BOOL array element (located from a byte's first bit or from inside a
// byte, symbolic; one and two dimensions; constant and variable indices)
// at every BOOL place both roads have: a block call's BOOL input and
// output, a contact or coil and the IL's BOOL load or store, a box's BOOL
// input (SEL_INT's G). Both roads write one element group, its base the
// bit reference of the array's first bit with that bit's mask (08, the
// selector, the byte, the mask: an array counts its bits from there), never
// a word reference; none of them is refused for its alignment (an operand
// of one bit per element is never tested for it).
TEST_F(OneRuleSweep, ABoolArrayElementIsOneBitAtEveryBoolPlaceOnBothRoads) {
  const std::string desc =
      "var SB BOOL symbolic [16]\nvar BArr BOOL %M100 [16]\nvar BArr2 BOOL %M97 [16]\n"
      "var BG BOOL %M201 [4,8]\nvar BG2 BOOL %M203 [4,8]\nvar I INT %R1\nvar Start BOOL %M1\n"
      "block SubB 1 1 BOOL BOOL\n";
  struct Form {
    const char* word;
    Bytes base;  // the group's base: 08, selector, byte (4), mask
  };
  auto located = [](int first) {
    const int bit = first - 1;
    return Bytes{0x08, 22, static_cast<unsigned char>(bit / 8),        0,
                 0,    0,  static_cast<unsigned char>(1u << (bit % 8))};
  };
  const Bytes symbolic{0x08, 0x21};  // the host's place is a fix-up
  const Form forms[] = {
      {"SB[0]", symbolic},        {"SB[15]", symbolic},       {"SB[I]", symbolic},
      {"BArr[0]", located(100)},  {"BArr[15]", located(100)}, {"BArr[I]", located(100)},
      {"BArr2[15]", located(97)}, {"BArr2[I]", located(97)},  {"BG[1,3]", located(201)},
      {"BG[I,2]", located(201)},  {"BG2[3,7]", located(203)}, {"BG2[I,I]", located(203)}};
  struct Place {
    const char* name;
    std::string (*ladder)(const std::string&);
    std::string (*il)(const std::string&);
  };
  const Place places[] = {
      {"block call input",
       [](const std::string& f) {
         return "* C:%I1 BP:PCALL1:SubB Q:%Q1\n| I:" + f + " S/R O:Start\n";
       },
       [](const std::string& f) { return "call SubB " + f + " => Start\n"; }},
      {"block call output",
       [](const std::string& f) {
         return "* C:%I1 BP:PCALL1:SubB Q:%Q1\n| I:Start S/R O:" + f + "\n";
       },
       [](const std::string& f) { return "call SubB Start => " + f + "\n"; }},
      {"contact", [](const std::string& f) { return "* C:" + f + " Q:%Q1\n"; },
       [](const std::string& f) { return "op 1 1 " + f + "\n"; }},
      {"coil", [](const std::string& f) { return "* C:%I1 Q:" + f + "\n"; },
       [](const std::string& f) { return "op 1 1 Start\nop 3 1 " + f + "\n"; }},
      {"box BOOL input",
       [](const std::string& f) {
         return "* C:%I1 B:SEL_INT Q:%Q1\n| I:" + f + " S/R O:I\n| I:I S\n| I:I S\n";
       },
       [](const std::string& f) { return "call 751 " + f + " I I => I\n"; }},
  };
  std::vector<std::string> wrong;
  for (const Place& place : places) {
    for (const Form& form : forms) {
      const std::string where = std::string(place.name) + " " + form.word;
      const int ladder = Ladder(desc, place.ladder(form.word));
      const std::string ladderErr = err_;
      const Bytes ladderGroup = BitElementGroup(Body());
      const int il = IL(desc, place.il(form.word));
      const Bytes ilGroup = BitElementGroup(Body());
      if (ladder != 0 || il != 0) {
        wrong.push_back(where + ": refused\n" + ladderErr + err_);
        continue;
      }
      // 0C L 84, the element size (1 bit) and last index (4 bytes each), the base.
      const bool based =
          ladderGroup.size() > 11 + form.base.size() &&
          Bytes(ladderGroup.begin() + 11,
                ladderGroup.begin() + 11 + static_cast<long>(form.base.size())) == form.base;
      const bool nested =
          ladderGroup.size() > 11 && ladderGroup[11] == 0x0C;  // a row's group first
      if (ladderGroup.empty() || ladderGroup != ilGroup ||
          (!based && !(nested && Contains(ladderGroup, form.base))))
        wrong.push_back(where + ":\nladder " + ::testing::PrintToString(ladderGroup) + "\nIL     " +
                        ::testing::PrintToString(ilGroup));
    }
  }
  for (const std::string& w : wrong) ADD_FAILURE() << w;
}

// ---- instances named whole -------------------------------------------------------

// Where one function block's instance goes (PULSE_FB's head on the
// ladder, the IL call's first argument), an array of instances or a
// parameter holding several, named whole, is no instance: refused on both
// roads with 13040 at the operand, named as written, as every array or
// parameter of several elements named whole is where one value goes (an
// element of one is a member chain, 13326); one instance is written.
TEST_F(OneRuleSweep, InstancesNamedWholeAreNoOneInstanceOnBothRoads) {
  const std::string desc =
      "fbtype P\ninstancesizes P 0 8\nvar PArr P %R600 [2]\nvar PGrid P %R640 [2,2]\n"
      "var SPArr P symbolic [3]\nvar P1 P %R700\nvar Start BOOL %M1\nvar Done BOOL %M2\n"
      "var Pt INT %R3\nvar Elapsed INT %R4\nsubtype 1\noutput Pq 10 2 P\noutput Pq1 10 1 P\n";
  const struct {
    const char* instance;
    int outcome;
  } cases[] = {{"PArr", 13040},    {"PGrid", 13040}, {"SPArr", 13040}, {"Pq", 13040},
               {"PArr[1]", 13326}, {"P1", 0},        {"Pq1", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    const Run ladder = Compile(true, desc,
                               std::string("* C:%I1 B:PULSE_FB:") + c.instance +
                                   " Q:%Q1\n| I:Start S/R O:Done\n| I:Pt S/R O:Elapsed\n");
    const bool ladderAt = NumberedAt(dir_ + "/b.lad:1:9");
    const Run il =
        Compile(false, desc, std::string("call 638 ") + c.instance + " Start Pt => Done Elapsed\n");
    EXPECT_EQ(ladder.outcome, c.outcome) << ladder.err;
    EXPECT_EQ(il.outcome, c.outcome) << il.err;
    if (c.outcome == 0) {
      EXPECT_EQ(ladder.values, il.values);
      continue;
    }
    EXPECT_TRUE(ladderAt) << ladder.err;
    EXPECT_TRUE(NumberedAt(dir_ + "/b.il:1:10")) << il.err;
    if (c.outcome == 13040) {
      const std::string text = std::string("Invalid reference: ") + c.instance + ".";
      EXPECT_NE(ladder.err.find(text), std::string::npos) << ladder.err;
      EXPECT_NE(il.err.find(text), std::string::npos) << il.err;
    }
  }
}

// ---- member chains written -------------------------------------------------------

// A member chain of a structured parameter written (a coil, a box's data
// output, a block call's output, the IL's store and call outputs) where
// its member is not addressed directly, one rule on both roads: through an
// input passed by a symbol (KIND 3) it may not be written (12564 naming
// the chain), through a `nodirect` member it goes by `byvaluecheck` (2
// refused, 13071; 1 warned, 12562, and written; 0 written); a member
// addressed directly is written. Written operands are the same bytes on
// both roads.
TEST_F(OneRuleSweep, AChainWrittenIndirectlyHasOneRuleOnBothRoads) {
  const std::string base =
      "struct Pt\nmember Pt x INT 0\nmember Pt y INT 2\nmember Pt on BOOL 4 0\n"
      "member Pt nd INT 6 nodirect\nmember Pt nb BOOL 8 0 nodirect\nmember Pt ar INT 10 [2]\n"
      "subtype 1\ninput Cfg 10 1 3 Pt\ninput C0 10 1 0 Pt\n"
      "var Speed INT %R1\nvar Run BOOL %M1\nblock Sub 1 1 INT INT\nblock SubB 1 1 BOOL BOOL\n";
  struct Form {
    const char* word;
    bool boolean;
    int level;    // byvaluecheck
    int outcome;  // 0 written (12562: written with the warning)
  };
  const Form forms[] = {
      {"Cfg.y", false, 2, 12564}, {"Cfg.ar[1]", false, 2, 12564}, {"Cfg.on", true, 2, 12564},
      {"Cfg.y", false, 0, 12564}, {"C0.nd", false, 2, 13071},     {"C0.nb", true, 2, 13071},
      {"C0.nd", false, 1, 12562}, {"C0.nb", true, 1, 12562},      {"C0.nd", false, 0, 0},
      {"C0.y", false, 2, 0},      {"C0.on", true, 2, 0},          {"C0.ar[1]", false, 2, 0}};
  std::vector<std::string> wrong;
  int compared = 0;
  for (const Form& f : forms) {
    const std::string desc = base + "byvaluecheck " + std::to_string(f.level) + "\n";
    const std::string w = f.word;
    std::vector<std::pair<std::string, std::string>> places;
    if (f.boolean) {
      places = {{"* C:%I1 Q:" + w + "\n", "op 1 1 Run\nop 3 1 " + w + "\n"},
                {"* C:%I1 BP:PCALL1:SubB Q:%Q1\n| I:Run S/R O:" + w + "\n",
                 "call SubB Run => " + w + "\n"}};
    } else {
      places = {{"* C:%I1 B:MAX_INT Q:%Q1\n| I:Speed S/R O:" + w + "\n| I:Speed S\n",
                 "call 750 Speed Speed => " + w + "\n"},
                {"* C:%I1 BP:PCALL1:Sub Q:%Q1\n| I:Speed S/R O:" + w + "\n",
                 "call Sub Speed => " + w + "\n"},
                {"* C:%I1 B:MAX_INT Q:%Q1\n| I:Speed S/R O:" + w + "\n| I:Speed S\n",
                 "op 1 16 Speed\nop 3 16 " + w + "\n"}};
    }
    for (std::size_t p = 0; p < places.size(); ++p) {
      const std::string where =
          places[p].first + places[p].second + " (byvaluecheck " + std::to_string(f.level) + ")";
      const Run ladder = Compile(true, desc, places[p].first);
      const Run il = Compile(false, desc, places[p].second);
      const int expected = f.outcome == 12562 ? 0 : f.outcome;
      if (ladder.outcome != expected || il.outcome != expected) {
        wrong.push_back(where + ": ladder " + std::to_string(ladder.outcome) + ", IL " +
                        std::to_string(il.outcome) + "\n" + ladder.err + il.err);
        continue;
      }
      const bool warned = ladder.err.find("warning 12562") != std::string::npos &&
                          il.err.find("warning 12562") != std::string::npos;
      if ((f.outcome == 12562) != warned)
        wrong.push_back(where + ": the warning\n" + ladder.err + il.err);
      // The chain named as its host names it (an element index in three
      // digits), one text on both roads.
      auto message = [](const std::string& err) {
        const std::size_t at = err.find("error 12564: ");
        return at == std::string::npos ? std::string() : err.substr(at, err.find(". in ", at) - at);
      };
      if (f.outcome == 12564 &&
          (message(ladder.err) != message(il.err) ||
           message(il.err).find("The symbol " + w.substr(0, w.find_first_of(".[") + 1)) ==
               std::string::npos))
        wrong.push_back(where + ": the chain is not named alike\n" + ladder.err + il.err);
      // A store has no frame: its operand is the call's output on the ladder.
      if (expected == 0 && places[p].second.rfind("call", 0) == 0) {
        ++compared;
        if (ladder.values != il.values || !ladder.reads)
          wrong.push_back(where + ":\nladder " + ::testing::PrintToString(ladder.values) +
                          "\nIL     " + ::testing::PrintToString(il.values));
      }
    }
  }
  for (const std::string& w : wrong) ADD_FAILURE() << w;
  EXPECT_GE(compared, 8);
}

// ---- messages -----------------------------------------------------------------

// A parameter past the seventh of a block that is no function block has
// no reference position, so its code cannot name it: both roads refuse it
// with 13040 and say why, input or output; a function block names every
// parameter by its place.
TEST_F(OneRuleSweep, AParameterPastTheSeventhIsRefusedSayingWhy) {
  std::string params;
  for (int i = 1; i <= 8; ++i) params += "input In" + std::to_string(i) + " 7 1\n";
  params += "output Out 7 1\nvar Speed INT %R1\n";
  for (const char* name : {"In8", "Out"}) {
    SCOPED_TRACE(name);
    const std::string why = std::string(name) + ", parameter " + (name[0] == 'I' ? "8" : "9") +
                            " of the block: the code of a block that is no function block "
                            "references only its first seven parameters";
    const Run ladder = Compile(
        true, "subtype 1\n" + params,
        std::string("* C:%I1 B:MAX_INT Q:%Q1\n| I:") + name + " S/R O:Speed\n| I:Speed S\n");
    EXPECT_EQ(ladder.outcome, 13040);
    EXPECT_NE(ladder.err.find("b.lad:2:3: error 13040: Invalid reference: " + why + "."),
              std::string::npos)
        << ladder.err;
    const Run il = Compile(false, "subtype 1\n" + params, std::string("op 1 16 ") + name + "\n");
    EXPECT_EQ(il.outcome, 13040);
    EXPECT_NE(il.err.find("b.il:1:9: error 13040: " + why), std::string::npos) << il.err;
  }
  EXPECT_EQ(Compile(false, "subtype 1\n" + params, "op 1 16 In7\n").outcome, 0);
  EXPECT_EQ(Compile(false, "subtype 2\n" + params, "op 1 16 In8\n").outcome, 0) << err_;
}

// The power-flow output Y0 is the block's last output entry: 63 outputs of
// its own pass, 64 are refused, the text naming the limit it applies.
TEST_F(OneRuleSweep, SixtyThreeOutputsPassAndTheTextSaysWhy) {
  for (const int n : {63, 64}) {
    std::string desc = "subtype 1\nvar Speed INT %R1\n";
    for (int i = 1; i <= n; ++i) desc += "output O" + std::to_string(i) + " 7 1\n";
    for (const bool ladder : {true, false}) {
      SCOPED_TRACE(std::to_string(n) + (ladder ? " ladder" : " IL"));
      const Run r = Compile(ladder, desc, ladder ? "* C:%I1 Q:%Q1\n" : "op 1 16 Speed\n");
      EXPECT_EQ(r.outcome, n == 63 ? 0 : 12587) << r.err;
      if (n == 64) {
        EXPECT_NE(
            r.err.find("error 12587: The block has more than 64 inputs or more than 63 outputs "
                       "(its power-flow output Y0 takes the 64th output entry)."),
            std::string::npos)
            << r.err;
      }
    }
  }
}

// An indirect operand at a called block's pin: at a BOOL pin it has no bit
// form (13034), whatever its pointer's area; at an INT pin a pointer in bit
// memory is 13039, one in word memory is written. One number and one text
// on both roads, the operand named as written.
TEST_F(OneRuleSweep, AnIndirectOperandAtACallsPinIsOneAnswerOnBothRoads) {
  const std::string desc =
      "var Start BOOL %M1\nvar SI INT %M33\nvar Speed INT %R1\nvar Run BOOL %M2\n"
      "block SubB 1 1 BOOL BOOL\nblock Sub 1 1 INT INT\nsubtype 1\ninput Pw 7 1\n";
  const struct {
    const char* block;
    const char* word;
    bool output;
    int outcome;
  } cases[] = {{"SubB", "@Start", false, 13034}, {"SubB", "@Start", true, 13034},
               {"SubB", "@Speed", false, 13034}, {"SubB", "@Speed", true, 13034},
               {"SubB", "@Pw", false, 13034},    {"Sub", "@SI", false, 13039},
               {"Sub", "@SI", true, 13039},      {"Sub", "@Pw", false, 13039},
               {"Sub", "@Speed", false, 0},      {"Sub", "@Speed", true, 0}};
  for (const auto& c : cases) {
    const std::string own = std::string(c.block) == "SubB" ? "Run" : "Speed";
    const std::string in = c.output ? own : c.word, out = c.output ? c.word : own;
    SCOPED_TRACE(std::string(c.block) + " " + in + " => " + out);
    const Run ladder = Compile(
        true, desc,
        std::string("* C:%I1 BP:PCALL1:") + c.block + " Q:%Q1\n| I:" + in + " S/R O:" + out + "\n");
    const Run il =
        Compile(false, desc, std::string("call ") + c.block + " " + in + " => " + out + "\n");
    EXPECT_EQ(ladder.outcome, c.outcome) << ladder.err;
    EXPECT_EQ(il.outcome, c.outcome) << il.err;
    if (c.outcome == 0) {
      EXPECT_EQ(ladder.values, il.values);
      continue;
    }
    const std::string text = std::string(c.outcome == 13034 ? "Indirect not allowed: "
                                                            : "Invalid indirect reference: ") +
                             c.word + ".";
    EXPECT_NE(ladder.err.find(text), std::string::npos) << ladder.err;
    EXPECT_NE(il.err.find(text), std::string::npos) << il.err;
  }
}

}  // namespace
}  // namespace one_rule_sweep
