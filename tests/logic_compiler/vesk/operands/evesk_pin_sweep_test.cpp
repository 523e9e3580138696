// The cross-road sweep of every operand form at every place both roads of
// the newer family's command line (`logicc vesk-pdt`) read an operand:
// each pin of each box the IL may call (a ladder box and the IL's call of
// the same instruction), each IL operator under each elementary type (and
// a ladder pin of that type), and each input of a block call typed by the
// called block's header (a parameterised call and the IL's call of the
// same block). The places come from the instruction table and the IL
// rules, the forms from one list: a variable of each elementary type, bits
// of it and one past, array elements, whole arrays, members of each type,
// a whole structure, parameters, an indirect operand, constants of each
// kind (reals written plainly among them; the IL text names memory only by a
// declaration, so plain references are the ladder's alone). Both
// roads either write the same operand (read by the tests' frame reader,
// evesk_slot_model.h) or refuse with the same number; the highest-used
// map read back from the block file reaches every unit a plain reference
// of the code addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/evesk_cli_fixture.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_il.h"
#include "vesk/evesk_slot_model.h"

namespace {

using vesk_cli_test::Bytes;
using vesk_test::FrameOperand;

// EDataType numbers of pins the sweep treats apart: a power flow, a
// called block's parameter, a measured operand (SIZEOF), a structure, a
// box's instance, a flat word area.
constexpr int kFlow = 25, kCalledBlock = 30, kMeasured = 32, kStructure = 36, kInstance = 12;

// The declarations every run shares: a variable, an array and a member of
// each elementary type, a structure (with a structure member) and an array
// of them, an instance, a pointer and three parameters of the block (an
// INT, a REAL, a structure).
constexpr const char* kDeclarations =
    "struct In\nmember In a INT 0\nmember In b BOOL 2 1\n"
    "struct All\nmember All bo BOOL 0 3\nmember All by BYTE 1\nmember All wo WORD 2\n"
    "member All in INT 4\nmember All ui UINT 6\nmember All di DINT 8\nmember All dw DWORD 12\n"
    "member All re REAL 16\nmember All lr LREAL 20\nmember All ar INT 28 [4]\n"
    "member All sub In 36\nvar AS All %R600 [2]\n"
    "fbtype P\n"
    "var VBO BOOL %M1\nvar VBY BYTE %R300\nvar VWO WORD %R301\nvar VIN INT %R302\n"
    "var VUI UINT %R303\nvar VDI DINT %R304\nvar VDW DWORD %R306\nvar VRE REAL %R308\n"
    "var VLR LREAL %R310\nvar ABO BOOL %M17 [4]\nvar AIN INT %R320 [4]\nvar ADI DINT %R330 [4]\n"
    "var ARE REAL %R340 [4]\nvar S All %R400\nvar S2 All %R440\nvar S3 All %R480\n"
    "var Ptr DINT %R520\nvar Inst P %R540\nvar FLAT WORD %R560 [20]\n"
    "subtype 1\ninput Pw 7 1\ninput Pr 8 1\ninput Cfg 10 1 0 All\n";

std::string OwnDeclarations();

// The compound forms beyond the plain element and member: bits of an
// element and a member, variable indices, members of an element of an
// array of structures, nested member chains and their bits, and members,
// elements and bits of a structured parameter.
const std::vector<const char*>& CompoundForms() {
  static const std::vector<const char*> forms = {
      "AIN[2].3",  "ADI[VIN]",    "ABO[VIN]",   "AIN[VIN].15", "S.ar[VIN]", "S.ar[1].3",
      "S.di.31",   "S.sub.a",     "S.sub.b",    "S.sub.a.3",   "S.sub",     "AS[1].in",
      "AS[VIN].re", "AS[1].bo",   "AS[1].ar[2]", "AS[VIN].ar[VIN]", "AS[1].sub.a", "AS[1].in.2", "AS[1]",
      "Cfg.ar[1]", "Cfg.in.3",    "Cfg.di.31",  "Cfg.sub.a",   "Cfg.sub.b", "Cfg.ar[1].3"};
  return forms;
}

// An operand form: its ladder cell word and its IL word.
struct Form {
  std::string ladder, il;
  bool compound = false;  // one of CompoundForms()
};

const std::vector<Form>& Forms() {
  static const std::vector<Form> forms = [] {
    std::vector<Form> f;
    auto same = [&](const char* w) { f.push_back({w, w}); };
    for (const char* v : {"VBO", "VBY", "VWO", "VIN", "VUI", "VDI", "VDW", "VRE", "VLR"}) same(v);
    // Bits: the first and last of a value, one past, a bit of a BOOL.
    for (const char* b : {"VBY.7", "VBY.8", "VWO.0", "VWO.15", "VWO.16", "VIN.3", "VDI.31",
                          "VLR.31", "VBO.0"})
      same(b);
    for (const char* e : {"ABO[1]", "AIN[2]", "ADI[1]", "ARE[3]", "AIN[VIN]", "AIN", "ARE"}) same(e);
    for (const char* m : {"S.bo", "S.by", "S.wo", "S.in", "S.ui", "S.di", "S.dw", "S.re", "S.lr",
                          "S.ar[1]", "S.ar", "S.in.4", "S"})
      same(m);
    for (const char* p : {"Pw", "Pw.3", "Pr", "Cfg.in", "Cfg.re", "Cfg.bo"}) same(p);
    for (const char* c : CompoundForms()) f.push_back({c, c, true});
    same("@Ptr");
    // Constants: the ladder writes a size where the IL reads one from the
    // value; a real written plainly is a value of its place's type.
    f.push_back({"#5", "5"});
    f.push_back({"#-1", "-1"});
    f.push_back({"#70000,4", "70000"});
    for (const char* r : {"1.5", "0.1", "3.5e38", "1.0e-40"}) same(r);
    // A bit of a parameter's member past its first byte, the structured
    // parameter whole.
    for (const char* p : {"Cfg.in.12", "Cfg"}) same(p);
    return f;
  }();
  return forms;
}

// Whether a form is a constant (the ladder's '#' or a number).
bool IsConstant(const Form& form) {
  return form.ladder[0] == '#' || form.il[0] == '-' ||
         std::isdigit(static_cast<unsigned char>(form.il[0]));
}

// The number of the first error reported; 0 when the block was written,
// -1 when a run that exits 0 wrote nothing, -2 an error without a number.
int Outcome(int rc, const std::string& err, bool written) {
  if (rc == 0) return written ? 0 : -1;
  const std::size_t at = err.find(": error ");
  return at == std::string::npos ? -2 : std::atoi(err.c_str() + at + 8);
}

// The cross product of places and forms is sampled with a fixed seed (one
// pair in kSampleOneIn), so that the sweep stays a few seconds long under
// the sanitizers; every place and every form is still met.
constexpr unsigned kSampleOneIn = 6;
bool Sampled(std::mt19937& random) { return random() % kSampleOneIn == 0; }

// The highest-used map of a block file: selector to the last unit (a
// word area's byte offset, a bit area's byte) recorded, read from the
// header as its layout gives it (the name at offset 34, the count and
// 6-byte entries after it).
std::map<int, std::uint32_t> HighestUsed(const std::string& pdt) {
  std::map<int, std::uint32_t> map;
  if (pdt.size() < 36) return map;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(pdt[i]); };
  std::size_t p = 34 + (at(32) | at(33) << 8);
  if (p + 2 > pdt.size()) return map;
  const std::size_t count = at(p) | at(p + 1) << 8;
  p += 2;
  for (std::size_t i = 0; i < count && p + 6 <= pdt.size(); ++i, p += 6)
    map[at(p)] = at(p + 2) | at(p + 3) << 8 | at(p + 4) << 16 |
                 static_cast<std::uint32_t>(at(p + 5)) << 24;
  return map;
}

// The word (%R, selector 8) and bit (%M, selector 22) areas the sweep's
// plain references lie in.
constexpr std::uint8_t kSelectorR = 8, kSelectorM = 22;

// The operands of the first call frame of a body (a box's 3A, an IL
// call's 3D, a block call's 3B or 3C with its call word and block): false
// when none reads.
bool CallOperands(const Bytes& body, std::vector<FrameOperand>& operands) {
  std::size_t i = 0;
  while (i < body.size() && body[i] != 0x3A && body[i] != 0x3B && body[i] != 0x3C &&
         body[i] != 0x3D) {
    // The flow bytes before a frame, and a contact with its operand.
    if (body[i] == 0x1C || body[i] == 0x1E) i += 7;
    else if (body[i] == 0x01 || body[i] == 0x2F || body[i] == 0x3E || body[i] == 0x30) ++i;
    else return false;
  }
  if (i >= body.size()) return false;
  std::size_t at = i + (body[i] == 0x3B || body[i] == 0x3C ? 5 : 3);
  if (at + 2 > body.size()) return false;
  const std::size_t end = at + 2 + (body[at] | body[at + 1] << 8);
  at += 2;
  if (end > body.size()) return false;
  operands.clear();
  while (at < end) {
    // A flow byte the call takes (06) or hands on (07) is no operand.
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

// The values each operand names, in order: its bytes without the in/out
// mark (15) of its road's frame (a size reference, 12, stays: both roads
// write it), and neither the placeholder 01 of a box's in/out output nor
// the IL temporary (14) an IL call passes an in/out argument through.
std::vector<Bytes> OperandBytes(const std::vector<FrameOperand>& operands) {
  std::vector<Bytes> b;
  for (const FrameOperand& op : operands) {
    if (op.tag == 0x01 || op.tag == 0x14) continue;
    std::size_t i = 0;
    while (i < op.bytes.size() && op.bytes[i] == 0x15) ++i;
    b.push_back(
        Bytes(op.bytes.begin() + static_cast<long>(std::min(i, op.bytes.size())), op.bytes.end()));
  }
  return b;
}

struct TypedPlace;

class PinSweep : public vesk_cli_test::VeskCliBlock {
 protected:
  // What a sweep of forms found: runs written, runs refused, and each
  // disagreement of the two roads with its texts.
  struct Tally {
    int written = 0, refused = 0;
    std::vector<std::string> disagreements;
  };
  // Each form at every `every`-th place in turn (each place meets that
  // share of the forms, each form that share of the places, so that the
  // sweep stays a few seconds long under the sanitizers): the box with
  // the form at the place on the ladder against its IL call.
  void SweepAtPlaces(const std::string& desc, const std::vector<TypedPlace>& places,
                     const std::vector<const char*>& forms, std::size_t every, Tally& tally);
  // The form at a contact (store false) or a coil against a BOOL load or
  // store: the same outcome.
  void SweepAtContactOrCoil(const std::string& desc, const char* word, bool store, Tally& tally);
  struct Run {
    int outcome = 0;
    Bytes body;
    std::map<int, std::uint32_t> highest;
    std::string err;
  };
  Run Compile(bool ladder, const std::string& desc, const std::string& text) {
    Run r;
    const int rc = ladder ? Ladder(desc, text) : IL(desc, text);
    r.outcome = Outcome(rc, err_, Written());
    r.err = err_;
    if (r.outcome == 0) {
      r.body = Body();
      std::ifstream in(dir_ + "/logic/LDPROG1/B/B.pdt", std::ios::binary);
      r.highest = HighestUsed(
          std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    return r;
  }
  // Every plain reference of the operands lies at or below the last unit
  // the map records for its area (width: the bytes of a word reference).
  static std::string Covered(const std::vector<FrameOperand>& operands,
                             const std::map<int, std::uint32_t>& highest) {
    for (const FrameOperand& op : operands) {
      if ((op.tag != 0x08 && op.tag != 0x09) ||
          (op.selector != kSelectorR && op.selector != kSelectorM))
        continue;
      const std::uint32_t last = static_cast<std::uint32_t>(op.value) +
                                 (op.selector == kSelectorR && op.tag == 0x09 ? 1 : 0);
      const auto h = highest.find(op.selector);
      if (h == highest.end() || h->second < last)
        return "the map misses " + ::testing::PrintToString(op.bytes);
    }
    return "";
  }
  // Both runs agree: the same refusal, or the same operands written and
  // each covered by its map. "" or what differs.
  static std::string Agree(const Run& ladder, const Run& il, bool compareOperands = true) {
    if (ladder.outcome != il.outcome)
      return "ladder " + std::to_string(ladder.outcome) + ", IL " + std::to_string(il.outcome) +
             "\n" + ladder.err + il.err;
    if (ladder.outcome != 0) return "";
    std::vector<FrameOperand> a, b;
    if (!CallOperands(ladder.body, a)) return "the ladder frame does not read";
    if (!CallOperands(il.body, b)) return "the IL frame does not read";
    if (compareOperands && OperandBytes(a) != OperandBytes(b))
      return "ladder " + ::testing::PrintToString(OperandBytes(a)) + "\nIL     " +
             ::testing::PrintToString(OperandBytes(b));
    const std::string l = Covered(a, ladder.highest), i = Covered(b, il.highest);
    if (!l.empty() || !i.empty()) return l.empty() ? i : l;
    // The same operands reach the same units: one highest-used map.
    if (compareOperands && ladder.highest != il.highest)
      return "the highest-used maps differ: ladder " + ::testing::PrintToString(ladder.highest) +
             ", IL " + ::testing::PrintToString(il.highest);
    return "";
  }
};

// A slot of a box: input (index) or output, its data type.
struct Slot {
  bool output = false;
  int index = 0;
  int dataType = 0;
};

// The boxes a ladder draws and the IL calls: a function or function block
// with a code, ilcall set, none of whose pins is a power flow.
std::vector<const HInstructionDefinition*> SharedBoxes() {
  std::vector<const HInstructionDefinition*> boxes;
  for (const HInstructionDefinition* d : SornGetInstructionSet()->All()) {
    if (!(d->IsFunction() || d->IsFunctionBlock()) || !d->IsSupportedInLD() ||
        !d->IsSupportedInIL() || d->IsParameterizedCall() || d->HasInternalDataBuffer() ||
        d->GetBinaryCode() == 0xFFFFFFFFu)
      continue;
    bool flow = false;
    for (int i = 0; i < d->GetInputOperandCount(); ++i)
      flow = flow || d->GetInputOperandDetails(i)->GetDataType() == kFlow ||
             d->GetInputOperandDetails(i)->GetDataType() == kCalledBlock;
    for (int k = 0; k < d->GetOutputOperandCount(); ++k)
      flow = flow || d->GetOutputOperandDetails(k)->GetDataType() == kFlow;
    if (!flow) boxes.push_back(d);
  }
  return boxes;
}

// A pin of an elementary type, which takes a plain reference of its own.
bool ModelPin(int dt) {
  for (const int t : {1, 2, 3, 6, 7, 13, 28, 31, 34, 37})
    if (t == dt) return true;
  return false;
}

// The own operands of the slots: for slot n a variable of each
// elementary type, O<letter><n>, at a place of its own (a BOOL in %M from
// 801, the others in %R from 1001), declared for both roads (the IL names
// no memory but by a declaration).
constexpr struct {
  int dataType;
  char letter;
  const char* type;
} kOwn[] = {{2, 'B', "BOOL"}, {3, 'Y', "BYTE"},  {34, 'W', "WORD"}, {13, 'I', "INT"},   {31, 'U', "UINT"},
            {6, 'D', "DINT"}, {7, 'X', "DWORD"}, {28, 'R', "REAL"}, {37, 'L', "LREAL"}};
constexpr int kOwnSlots = 10;

std::string OwnDeclarations() {
  std::string d;
  for (std::size_t k = 0; k < std::size(kOwn); ++k)
    for (int n = 0; n < kOwnSlots; ++n)
      d += std::string("var O") + kOwn[k].letter + std::to_string(n) + " " + kOwn[k].type +
           (kOwn[k].dataType == 2 ? " %M" + std::to_string(801 + 8 * n)
                                  : " %R" + std::to_string(1001 + 8 * n + 100 * static_cast<int>(k))) +
           "\n";
  return d;
}

// The operand a slot holds when it is not the one swept: a variable of its
// own type (a structure, the instance, the flat area, a variable to
// measure, an INT where the pin names no elementary type).
std::string OwnOperand(const HInstructionDefinition* def, const Slot& s, int n) {
  switch (s.dataType) {
    case kStructure:
      return n % 2 ? "S3" : "S2";
    case kInstance:
      return "Inst";
    case kMeasured:
      return "VIN";
    default:
      break;
  }
  if (s.dataType == 34 && def->GetInstID() == 740) return "FLAT";
  const int dt = s.dataType == 1 ? 2 : s.dataType;
  for (const auto& own : kOwn)
    if (own.dataType == dt) return std::string("O") + own.letter + std::to_string(n);
  return "OI" + std::to_string(n);
}

// The ladder rung and the IL call of def with `word` (ladder, IL) at slot
// `at` and every other slot its own operand.
std::pair<std::string, std::string> BoxTexts(const HInstructionDefinition* def,
                                             const std::vector<Slot>& slots, int at,
                                             const Form& word) {
  std::vector<std::string> ladder(slots.size()), il(slots.size());
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const bool swept = static_cast<int>(s) == at;
    ladder[s] = swept ? word.ladder : OwnOperand(def, slots[s], static_cast<int>(s));
    il[s] = swept ? word.il : ladder[s];
  }
  // The rung: the instance in the head, the other inputs on the left of
  // their rows (a virtual input takes none), the outputs on the right.
  std::string head;
  std::vector<std::string> left, right;
  if (def->IsOutputOperandDownOne()) right.push_back(".");
  std::string call = "call " + std::to_string(def->GetInstID());
  std::string outs;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const Slot& slot = slots[s];
    if (slot.output) {
      right.push_back("O:" + ladder[s]);
      outs += " " + il[s];
    } else if (slot.dataType == kInstance) {
      head = ":" + ladder[s];
      call += " " + il[s];
    } else {
      if (!def->GetInputOperandDetails(slot.index)->IsVirtual()) left.push_back("I:" + ladder[s]);
      call += " " + il[s];
    }
  }
  return {vesk_test::BoxRungText(def, head, left, right), call + " =>" + outs + "\n"};
}


// The elementary types: the IL's type code, the data type of a pin that
// holds one, a declaration's name of it.
struct Elementary {
  unsigned long code;
  int dataType;
  const char* name;
};
constexpr Elementary kElementary[] = {{1, 1, "BOOL"},    {2, 3, "BYTE"},   {4, 34, "WORD"},
                                      {8, 7, "DWORD"},   {16, 13, "INT"},  {32, 31, "UINT"},
                                      {64, 6, "DINT"},   {128, 28, "REAL"}, {256, 37, "LREAL"}};

// The ladder place of an operand of data type dt, read (an input) or
// written (an output): the box of the set with the fewest pins that has
// such a pin, as a slot list and the slot's place in it; null when the set
// has none.
const HInstructionDefinition* PinOfType(int dt, bool output, std::vector<Slot>& slots, int& at) {
  const HInstructionDefinition* best = nullptr;
  for (const HInstructionDefinition* d : SornGetInstructionSet()->All()) {
    if (!(d->IsFunction() || d->IsFunctionBlock()) || !d->IsSupportedInLD() ||
        d->IsParameterizedCall() || d->HasInternalDataBuffer() || d->GetBinaryCode() == 0xFFFFFFFFu ||
        d->GetInstanceSize() != 0 || d->NeedsInstanceStructure())
      continue;
    std::vector<Slot> own;
    int found = -1;
    bool plain = true;
    for (int i = 0; i < d->GetInputOperandCount(); ++i) {
      const HOperandDetails* p = d->GetInputOperandDetails(i);
      const int t = static_cast<int>(p->GetDataType());
      plain = plain && !p->IsVirtual() && ModelPin(t);
      if (!output && found < 0 && t == dt) found = static_cast<int>(own.size());
      own.push_back({false, i, t});
    }
    for (int k = 0; k < d->GetOutputOperandCount(); ++k) {
      const HOperandDetails* p = d->GetOutputOperandDetails(k);
      const int t = static_cast<int>(p->GetDataType());
      plain = plain && ModelPin(t);
      if (output && found < 0 && t == dt) found = static_cast<int>(own.size());
      own.push_back({true, k, t});
    }
    if (!plain || found < 0 || d->IsOutputOperandDownOne()) continue;
    if (best && own.size() >= slots.size()) continue;
    best = d;
    slots = own;
    at = found;
  }
  return best;
}

// MOVE_FLAT (740) moves a flat area into a structure through a temporary
// the IL has none of: the IL refuses every call of it (12586, or its text
// reader's refusal of an operand first), where the ladder writes the box.
constexpr int kMoveFlat = 740;
constexpr long kILRefusesMoveFlat = 12586;

// A box's pins in frame order: its inputs, then its outputs.
std::vector<Slot> SlotsOf(const HInstructionDefinition* def) {
  std::vector<Slot> slots;
  for (int i = 0; i < def->GetInputOperandCount(); ++i)
    slots.push_back({false, i, static_cast<int>(def->GetInputOperandDetails(i)->GetDataType())});
  for (int k = 0; k < def->GetOutputOperandCount(); ++k)
    slots.push_back({true, k, static_cast<int>(def->GetOutputOperandDetails(k)->GetDataType())});
  return slots;
}

// Each pin of each box both roads place, with every form: the same
// operands written (the call's whole frame read by the tests' reader) or
// the same refusal.
TEST_F(PinSweep, EveryFormAtEveryPinOfEverySharedBox) {
  const std::string desc = kDeclarations + OwnDeclarations();
  std::mt19937 random(71);
  int boxes = 0, written = 0, refused = 0;
  std::vector<std::string> disagreements;
  for (const HInstructionDefinition* def : SharedBoxes()) {
    const std::vector<Slot> slots = SlotsOf(def);
    ++boxes;
    if (def->GetInstID() == kMoveFlat) {
      for (std::size_t s = 0; s <= slots.size(); ++s) {
        const Form& form = Forms()[s % Forms().size()];
        const auto [rung, call] =
            BoxTexts(def, slots, s == slots.size() ? -1 : static_cast<int>(s), form);
        // Its own operands reach the compile's refusal; a form the IL text
        // refuses at its pin on its own (a type, 13032) never gets there.
        const int il = Compile(false, desc, call).outcome;
        if (s == slots.size()) { EXPECT_EQ(il, kILRefusesMoveFlat) << call; }
        EXPECT_GT(il, 0) << call;
      }
      EXPECT_EQ(Compile(true, desc, BoxTexts(def, slots, -1, {}).first).outcome, 0);
      continue;
    }
    // The box with its own operands first: both roads write it.
    {
      const auto [rung, call] = BoxTexts(def, slots, -1, {});
      const std::string wrong = Agree(Compile(true, desc, rung), Compile(false, desc, call));
      if (!wrong.empty()) disagreements.push_back(std::string(def->Mnemonic()) + " own: " + wrong);
    }
    for (std::size_t s = 0; s < slots.size(); ++s) {
      for (const Form& form : Forms()) {
        // The compound forms have a sweep of their own (below).
        if (form.compound || !Sampled(random)) continue;
        const auto [rung, call] = BoxTexts(def, slots, static_cast<int>(s), form);
        const Run ladder = Compile(true, desc, rung);
        const Run il = Compile(false, desc, call);
        (ladder.outcome == 0 ? written : refused)++;
        // A head's `:#N` is the box's length, no instance: a constant at
        // the instance has no ladder counterpart, and the IL refuses it (a
        // member or an element is one refusal on both roads, 13326).
        if (slots[s].dataType == kInstance && IsConstant(form)) {
          if (ladder.outcome == 0 || il.outcome == 0)
            disagreements.push_back(std::string(def->Mnemonic()) + " " + form.il +
                                    ": a constant written as the instance");
          continue;
        }
        const std::string wrong = Agree(ladder, il);
        if (!wrong.empty())
          disagreements.push_back(std::string(def->Mnemonic()) + " slot " + std::to_string(s) +
                                  " " + form.il + ": " + wrong + "\n" + rung + call);
      }
    }
  }
  for (const std::string& d : disagreements) ADD_FAILURE() << d;
  EXPECT_GE(boxes, 6);
  EXPECT_GT(written, 20);
  EXPECT_GT(refused, 20);
}

// The bytes an indirect operand's pointer reaches at a pin of an
// elementary type (its length in the operand), 0 for any other pin.
std::uint32_t IndirectLength(int dataType) {
  switch (dataType) {
    case 3:
      return 1;
    case 13: case 31: case 34:
      return 2;
    case 6: case 7: case 28:
      return 4;
    case 37:
      return 8;
    default:
      return 0;
  }
}

// An indirect operand at every input and output of every box both roads
// place, unsampled: where the box's row takes one (the instruction table's
// in_indirect and out_indirect) both roads write the pointer form, read
// by the tests' reader (0B or 0F through %W, the selector, the pointer's
// byte offset and the bytes of the pin's type), the rest of the frame the
// same on both; a pointer outside word memory is 13039 on both, one
// through %W of another type than DWORD warns (13080) on both. Where the
// row takes none both refuse it with 13034 (an instance's pin with the
// instance's own 13032).
TEST_F(PinSweep, AnIndirectOperandAtEveryPinOfEverySharedBox) {
  const std::string desc = kDeclarations + OwnDeclarations() +
                           "var PM DINT %M17\nvar PW DWORD %W5\nvar PWI INT %W9\n";
  struct Pointer {
    const char* word;
    std::uint8_t form, selector;
    std::uint32_t offset;
    int outcome;
    bool warns;
  };
  constexpr Pointer kPointers[] = {{"@Ptr", 0x0B, kSelectorR, 2 * (520 - 1), 0, false},
                                   {"@PM", 0, 0, 0, 13039, false},
                                   {"@PW", 0x0F, 0, 0, 0, false},
                                   {"@PWI", 0x0F, 0, 0, 0, true}};
  // The boxes both roads place, and those only a ladder draws (ADD, SUB,
  // ROL_NOIL: the ladder alone is held to the row there).
  std::vector<const HInstructionDefinition*> boxes = SharedBoxes();
  for (const HInstructionDefinition* d : SornGetInstructionSet()->All())
    if ((d->IsFunction() || d->IsFunctionBlock()) && d->IsSupportedInLD() && !d->IsSupportedInIL() &&
        !d->IsParameterizedCall() && !d->HasInternalDataBuffer() && d->GetBinaryCode() != 0xFFFFFFFFu &&
        d->GetInstanceSize() == 0) {
      bool plain = true;
      for (const Slot& slot : SlotsOf(d)) plain = plain && ModelPin(slot.dataType);
      if (plain) boxes.push_back(d);
    }
  // Where the row takes none, its refusal comes before the area's: the
  // pointers through %W say no more there than @Ptr and @PM.
  int taken = 0, refused = 0, ladderOnly = 0;
  std::vector<std::string> disagreements;
  for (const HInstructionDefinition* def : boxes) {
    const std::vector<Slot> slots = SlotsOf(def);
    const bool shared = def->IsSupportedInIL();
    ladderOnly += shared ? 0 : 1;
    for (std::size_t s = 0; s < slots.size(); ++s) {
      const Slot& pin = slots[s];
      const HOperandDetails* row = pin.output ? def->GetOutputOperandDetails(pin.index)
                                              : def->GetInputOperandDetails(pin.index);
      const std::string where = std::string(def->Mnemonic()) + " slot " + std::to_string(s);
      for (const Pointer& p : kPointers) {
        if (!row->CanBeIndirect() && p.form == 0x0F) continue;
        const auto [rung, call] = BoxTexts(def, slots, static_cast<int>(s), {p.word, p.word});
        const Run ladder = Compile(true, desc, rung);
        if (def->GetInstID() == kMoveFlat) {
          // The IL refuses every call of it; its pins take no pointer (the
          // flat move's own check of its operands, 13052, comes first).
          if (ladder.outcome <= 0) disagreements.push_back(where + " " + p.word + " written");
          continue;
        }
        // A box only a ladder draws: the IL's run is the ladder's again.
        const Run il = shared ? Compile(false, desc, call) : ladder;
        const std::string what = where + " " + p.word + "\n" + rung + call;
        if (!row->CanBeIndirect()) {
          ++refused;
          const int expected = pin.dataType == kInstance ? 13032 : 13034;
          if (ladder.outcome != expected || il.outcome != expected)
            disagreements.push_back(what + ": ladder " + std::to_string(ladder.outcome) + ", IL " +
                                    std::to_string(il.outcome) + ", not " + std::to_string(expected));
          continue;
        }
        ++taken;
        if (const std::string wrong = Agree(ladder, il); !wrong.empty()) {
          disagreements.push_back(what + ": " + wrong);
          continue;
        }
        if (ladder.outcome != p.outcome) {
          disagreements.push_back(what + ": " + std::to_string(ladder.outcome) + "\n" + ladder.err);
          continue;
        }
        const bool warned = ladder.err.find("warning 13080") != std::string::npos &&
                            il.err.find("warning 13080") != std::string::npos;
        const bool quiet = ladder.err.find("13080") == std::string::npos &&
                           il.err.find("13080") == std::string::npos;
        if (p.warns ? !warned : !quiet) disagreements.push_back(what + ": " + ladder.err + il.err);
        if (p.outcome != 0) continue;
        // The pointer, read from each road's frame.
        for (const Run* r : {&ladder, &il}) {
          std::vector<FrameOperand> operands;
          CallOperands(r->body, operands);
          std::vector<const FrameOperand*> pointers;
          for (const FrameOperand& op : operands)
            if (op.tag == 0x0B || op.tag == 0x0F) pointers.push_back(&op);
          if (pointers.size() != 1 || pointers[0]->bytes.size() != 10) {
            disagreements.push_back(what + ": no one pointer in " + ::testing::PrintToString(r->body));
            continue;
          }
          const Bytes& b = pointers[0]->bytes;
          const std::uint32_t length = b[6] | b[7] << 8 | b[8] << 16 |
                                       static_cast<std::uint32_t>(b[9]) << 24;
          if (b[0] != p.form || (p.selector && (b[1] != p.selector || pointers[0]->value != p.offset)) ||
              length != IndirectLength(pin.dataType) || length == 0)
            disagreements.push_back(what + ": " + ::testing::PrintToString(b));
        }
      }
    }
  }
  for (const std::string& d : disagreements) ADD_FAILURE() << d;
  EXPECT_GE(taken, 4 * 8);
  EXPECT_GE(refused, 2 * 8);
  EXPECT_GE(ladderOnly, 3);
}

// A pin of a box both roads place: the box, its slots and the swept slot.
struct TypedPlace {
  const HInstructionDefinition* box;
  std::vector<Slot> slots;
  int at;
};

// Of the boxes both roads place, the one with the fewest pins for each
// (type, direction), and COPY_MEM's measured input.
std::vector<TypedPlace> PlacesOfEachType() {
  std::map<std::pair<int, bool>, TypedPlace> chosen;
  for (const HInstructionDefinition* def : SharedBoxes()) {
    const std::vector<Slot> slots = SlotsOf(def);
    if (def->GetInstID() == kMoveFlat) continue;
    for (std::size_t s = 0; s < slots.size(); ++s) {
      const bool measured = def->GetInstID() == 636 && s == 0;
      if (slots[s].dataType == kInstance) continue;
      const std::pair<int, bool> key{measured ? -1 : slots[s].dataType, slots[s].output};
      const auto known = chosen.find(key);
      if (known == chosen.end() || known->second.slots.size() > slots.size())
        chosen[key] = TypedPlace{def, slots, static_cast<int>(s)};
    }
  }
  std::vector<TypedPlace> places;
  for (auto& [key, place] : chosen) places.push_back(std::move(place));
  return places;
}

void PinSweep::SweepAtPlaces(const std::string& desc, const std::vector<TypedPlace>& places,
                             const std::vector<const char*>& forms, std::size_t every,
                             Tally& tally) {
  for (std::size_t p = 0; p < places.size(); ++p) {
    const TypedPlace& place = places[p];
    for (std::size_t f = 0; f < forms.size(); ++f) {
      if ((p + f) % every) continue;
      const char* word = forms[f];
      const auto [rung, call] = BoxTexts(place.box, place.slots, place.at, {word, word});
      const Run ladder = Compile(true, desc, rung);
      const Run il = Compile(false, desc, call);
      (ladder.outcome == 0 ? tally.written : tally.refused)++;
      if (const std::string wrong = Agree(ladder, il); !wrong.empty())
        tally.disagreements.push_back(std::string(place.box->Mnemonic()) + " slot " +
                                      std::to_string(place.at) + " " + word + ": " + wrong +
                                      "\n" + rung + call);
    }
  }
}

void PinSweep::SweepAtContactOrCoil(const std::string& desc, const char* word, bool store,
                                    Tally& tally) {
  const std::string rung =
      store ? std::string("* C:OB0 Q:") + word + "\n" : std::string("* C:") + word + " Q:OB1\n";
  const std::string il = std::string("op ") + (store ? "3" : "1") + " 1 " + word + "\n";
  const Run a = Compile(true, desc, rung), b = Compile(false, desc, il);
  if (a.outcome != b.outcome)
    tally.disagreements.push_back(rung + il + ": ladder " + std::to_string(a.outcome) + ", IL " +
                                  std::to_string(b.outcome) + "\n" + a.err + b.err);
}

// The compound forms at an input and an output of each data type a pin
// of the boxes both roads place has (the box with the fewest pins that has
// one) and at the measured memory of COPY_MEM (its size reference ahead):
// the same operands written on both roads (the frame read by the tests'
// reader, the highest-used map covering them) or the same refusal; and
// each at a contact and a coil against a BOOL load and store, the same
// outcome.
TEST_F(PinSweep, EveryCompoundFormAtAPinOfEachTypeAndAMeasuredPin) {
  const std::string desc = kDeclarations + OwnDeclarations();
  const std::vector<TypedPlace> places = PlacesOfEachType();
  ASSERT_GE(places.size(), 8u);
  Tally tally;
  SweepAtPlaces(desc, places, CompoundForms(), 3, tally);
  // A contact or a coil (in turn) against a BOOL load or store.
  for (std::size_t f = 0; f < CompoundForms().size(); ++f)
    SweepAtContactOrCoil(desc, CompoundForms()[f], f % 2 != 0, tally);
  for (const std::string& d : tally.disagreements) ADD_FAILURE() << d;
  EXPECT_GT(tally.written, 30);
  EXPECT_GT(tally.refused, 10);
}

// The references to the block's own parameters: a parameter named alone
// and bits of it (the first, the last and one past), the structured
// parameter whole, a member of each type, a bit of a member (inside its
// first byte, past it, past its width, of a BOOL member), a nested
// structure and its members, elements of an array member and bits of
// them, an element past the last, an array member whole, an array
// parameter whole, and subscripts of it (which name no element here).
const std::vector<const char*>& ParameterForms() {
  static const std::vector<const char*> forms = {
      "Pw",         "Pw.0",       "Pw.15",     "Pw.16",     "Pr",        "Pr.31",   "Cfg",
      "Cfg.bo",     "Cfg.by",     "Cfg.wo",    "Cfg.in",    "Cfg.ui",    "Cfg.di",  "Cfg.dw",
      "Cfg.re",     "Cfg.lr",     "Cfg.in.3",  "Cfg.in.12", "Cfg.in.16", "Cfg.bo.0", "Cfg.by.7",
      "Cfg.dw.31",  "Cfg.sub",    "Cfg.sub.a", "Cfg.sub.b", "Cfg.sub.a.15",         "Cfg.ar[0]",
      "Cfg.ar[3]",  "Cfg.ar[3].9", "Cfg.ar[4]", "Cfg.ar",   "Cfg.ar.3", "Pa",    "Pa.3",
      "Pa[0]",      "Pa[3]",      "Pa[4]"};
  return forms;
}

// Each parameter reference at an input and an output of each data type a
// pin of the shared boxes has and at COPY_MEM's measured IN (half of the
// pairs), and at a contact and a coil against a BOOL load and store: both
// roads write the same operand (the frame read by the tests' reader, the
// highest-used map covering it) or refuse it with the same number.
TEST_F(PinSweep, EveryParameterReferenceAtAPinOfEachType) {
  const std::string desc = kDeclarations + OwnDeclarations() + "input Pa 7 4\n";
  const std::vector<TypedPlace> places = PlacesOfEachType();
  ASSERT_GE(places.size(), 8u);
  Tally tally;
  SweepAtPlaces(desc, places, ParameterForms(), 2, tally);
  for (const char* word : ParameterForms())
    for (const bool store : {false, true}) SweepAtContactOrCoil(desc, word, store, tally);
  for (const std::string& d : tally.disagreements) ADD_FAILURE() << d;
  EXPECT_GT(tally.written, 15);
  EXPECT_GT(tally.refused, 15);
}

// The operand an IL operator wrote: the bytes between its op-codes, with
// the tag of a reference in the simple form put back (a bit's 08, a
// word's 09) so that it reads as a box's operand does.
bool OperatorOperand(const Bytes& body, const HILCompilerRule& rule, bool bit, Bytes& operand) {
  std::size_t pre = 0, post = 0;
  for (const BlockOpCode& c : rule.GetPreOpCodes()) pre += c.extended ? 3 : 1;
  for (const BlockOpCode& c : rule.GetPostOpCodes()) post += c.extended ? 3 : 1;
  const std::size_t code = rule.IsExtended() ? 3 : 1;
  if (body.size() < pre + code + post) return false;
  const std::size_t at = pre + (rule.IsExtended() ? 1 : 0);
  const std::uint16_t written =
      rule.IsExtended() ? static_cast<std::uint16_t>(body[at] | body[at + 1] << 8) : body[at];
  operand.assign(body.begin() + static_cast<long>(pre + code), body.end() - static_cast<long>(post));
  if (written == rule.GetSimpleOpCode() && written != rule.GetGeneralOpCode())
    operand.insert(operand.begin(), static_cast<unsigned char>(bit ? 0x08 : 0x09));
  return true;
}

// Every IL operator under every elementary type it has a rule for, each
// form as its operand, against the same form at a ladder pin of that type
// (read by every operator but ST, written by ST; a BOOL's a contact or a
// coil): the same operand bytes, or the same refusal.
TEST_F(PinSweep, EveryFormUnderEveryOperatorAsAtALadderPinOfItsType) {
  const std::string desc = kDeclarations + OwnDeclarations();
  std::mt19937 random(73);
  int operators = 0, written = 0;
  std::vector<std::string> disagreements;
  for (int op = -1024; op <= 1023; ++op) {
    if (op >= 52 && op <= 64) continue;  // control operators: labels and conditions
    for (const Elementary& t : kElementary) {
      const HILCompilerRule* rule = SornGetILCompilerRule(op, t.code);
      if (!rule || !rule->UsesOperandOpCode()) continue;
      const bool store = op == 3;
      std::vector<Slot> slots;
      int at = -1;
      const HInstructionDefinition* box = t.dataType == 1 ? nullptr : PinOfType(t.dataType, store, slots, at);
      if (t.dataType != 1 && !box) continue;
      ++operators;
      for (const Form& form : Forms()) {
        if (!Sampled(random)) continue;
        // A form the pin's row keeps out (a constant, an indirect operand)
        // is a rule of that box, not of the type an operator reads: no
        // ladder counterpart.
        if (box) {
          const Slot& pin = slots[static_cast<std::size_t>(at)];
          const HOperandDetails* row = pin.output ? box->GetOutputOperandDetails(pin.index)
                                                  : box->GetInputOperandDetails(pin.index);
          if ((IsConstant(form) && !row->CanBeConstant()) || (form.il[0] == '@' && !row->CanBeIndirect()))
            continue;
        }
        std::string rung;
        if (!box) {
          rung = store ? "* C:OB0 Q:" + form.ladder + "\n" : "* C:" + form.ladder + " Q:OB1\n";
        } else {
          rung = BoxTexts(box, slots, at, form).first;
        }
        const Run ladder = Compile(true, desc, rung);
        const std::string il = "op " + std::to_string(op) + " " + std::to_string(t.code) + " " + form.il;
        const Run ilRun = Compile(false, desc, il + "\n");
        const std::string where = il + " | " + rung;
        // A contact or coil names memory, never a constant (the ladder's
        // text reader refuses one as no operand, 13343 or 13345), where a
        // BOOL operator's constant is a value of its own (LD TRUE, which no
        // cell draws): no counterpart. The forms here are no BOOL values,
        // so both roads refuse them.
        if (!box && IsConstant(form)) {
          if (ladder.outcome == 0 || ilRun.outcome == 0)
            disagreements.push_back(where + ": a constant that is no BOOL written");
          continue;
        }
        if (ladder.outcome != ilRun.outcome) {
          disagreements.push_back(where + ": ladder " + std::to_string(ladder.outcome) + ", IL " +
                                  std::to_string(ilRun.outcome) + "\n" + ladder.err + ilRun.err);
          continue;
        }
        if (ladder.outcome != 0 || ilRun.outcome != 0) continue;
        ++written;
        // The ladder's operand: a contact's or coil's bytes after its
        // op-code, or the box operand the swept slot changed.
        Bytes mine;
        if (!box) {
          // The contact's operand after the power of the rail (01) and its
          // op-code (a coil's after the contact OB0, op-code and 6 bytes):
          // a group, or a bit's
          // selector, offset and mask, read with a bit's tag.
          const std::size_t rail = !ladder.body.empty() && ladder.body[0] == 0x01 ? 1 : 0;
          std::size_t c = rail + (store ? 8 : 1);
          if (c < ladder.body.size() && ladder.body[c] == 0x0C) {
            FrameOperand group;
            if (vesk_test::ReadFrameOperand(ladder.body, c, ladder.body.size(), group)) mine = group.bytes;
          } else if (c + 6 <= ladder.body.size()) {
            mine.assign(ladder.body.begin() + static_cast<long>(c), ladder.body.begin() + static_cast<long>(c + 6));
            mine.insert(mine.begin(), 0x08);
          }
        } else {
          std::vector<FrameOperand> swept, own;
          const Run base = Compile(true, desc, BoxTexts(box, slots, -1, {}).first);
          if (!CallOperands(ladder.body, swept) || !CallOperands(base.body, own) ||
              swept.size() != own.size()) {
            disagreements.push_back(where + ": the ladder frame does not read");
            continue;
          }
          for (std::size_t i = 0; i < swept.size(); ++i)
            if (swept[i].bytes != own[i].bytes) mine = swept[i].bytes;
        }
        Bytes theirs;
        const bool bit = t.dataType == 1 || form.il.find('.') != std::string::npos;
        if (!OperatorOperand(ilRun.body, *rule, bit, theirs)) {
          disagreements.push_back(where + ": the IL code does not read");
          continue;
        }
        // The operand alone: a group ends where its length says.
        if (!theirs.empty() && theirs[0] == 0x0C && theirs.size() > 2u + theirs[1])
          theirs.resize(2u + theirs[1]);
        if (mine != theirs)
          disagreements.push_back(where + ": ladder " + ::testing::PrintToString(mine) + "\nIL     " +
                                  ::testing::PrintToString(theirs));
        std::size_t i = 0;
        FrameOperand read;
        if (vesk_test::ReadFrameOperand(theirs, i, theirs.size(), read)) {
          const std::string missed = Covered({read}, ilRun.highest) + Covered({read}, ladder.highest);
          if (!missed.empty()) disagreements.push_back(where + ": " + missed);
        }
      }
    }
  }
  for (const std::string& d : disagreements) ADD_FAILURE() << d;
  EXPECT_GE(operators, 12);
  EXPECT_GT(written, 15);
}

// The inputs and outputs of a block call typed by the called block's
// header, one elementary type at a time (a BOOL parameter is a power flow
// on the ladder and is left out): each form at the input and the output of
// a parameterised call and of the IL's call of the same block, the same
// operands or the same refusal.
TEST_F(PinSweep, EveryFormAtABlockCallsTypedParameters) {
  const HInstructionDefinition* pcall = nullptr;
  for (const HInstructionDefinition* d : SornGetInstructionSet()->All())
    if (d->IsParameterizedCall() && std::string(d->Mnemonic()) == "PCALL1") pcall = d;
  ASSERT_NE(pcall, nullptr);
  std::mt19937 random(73);
  int written = 0;
  std::vector<std::string> disagreements;
  for (const Elementary& t : kElementary) {
    if (t.dataType == 1) continue;
    const std::string desc =
        std::string(kDeclarations) + OwnDeclarations() + "block Sub 1 1 " + t.name + " " + t.name + "\n";
    const std::string own = OwnOperand(pcall, {false, 0, t.dataType}, 0);
    for (const bool output : {false, true}) {
      for (const Form& form : Forms()) {
        if (!Sampled(random)) continue;
        const std::string in = output ? own : form.ladder, out = output ? form.ladder : own;
        std::string rung = vesk_test::BoxRungText(pcall, ":Sub", {"I:" + in}, {"O:" + out});
        rung.replace(rung.find("B:"), 2, "BP:");
        const std::string call = "call Sub " + (output ? own : form.il) + " => " +
                                 (output ? form.il : own) + "\n";
        const Run ladder = Compile(true, desc, rung);
        const Run il = Compile(false, desc, call);
        if (ladder.outcome == 0) ++written;
        const std::string wrong = Agree(ladder, il);
        if (!wrong.empty())
          disagreements.push_back(std::string(t.name) + " " + call + rung + ": " + wrong);
      }
    }
  }
  for (const std::string& d : disagreements) ADD_FAILURE() << d;
  EXPECT_GT(written, 10);
}

}  // namespace
