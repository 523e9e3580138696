// Every operand a drawing or an IL text names is accounted for: through
// `logicc vesk-pdt`, every box of the newer family's set (the calls of
// blocks among them) with a unique memory reference at each of its inputs,
// outputs and its instance, each pin the set lets be left open left open,
// and then each of those slots in turn holding a variable of every
// elementary type, an element of an array and a member of a structure;
// every IL operator under every type it has a rule for with the same
// operands. The written bytes are read by the tests' own reader
// (evesk_slot_model.h): each operand is found at its own slot, the others
// where they were, an open pin as the one byte 01, or the run refuses it
// with a number at its cell (its IL line and column). A variable of
// another elementary type than its slot's is refused (13032), one of its
// own never is.
// Constants at their limits and typed literals of every type have their
// sweeps beside the box and IL compilers (evesk_slot_sweep_test.cpp,
// evesk_il_slot_sweep_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "evesk_cli_fixture.h"
#include "data/ladder.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_il.h"
#include "vesk/evesk_slot_model.h"
#include "vesktypes/evesk_slotvalue.h"

namespace {

using vesk_cli_test::Bytes;
using vesk_test::Frame;
using vesk_test::FrameOperand;

// EDataType numbers the sweep treats apart: power flows, a called block's
// parameter, an operand a box measures or tests (SIZEOF, ARGPRES), a
// structure, a box's instance.
constexpr int kFlow = 25, kCalledBlock = 30, kMeasured = 32, kStructure = 36, kInstance = 12;

// The segment selectors of the two areas the sweep uses (the block
// format's table): %R words, %M bits.
constexpr std::uint8_t kSelectorR = 8, kSelectorM = 22;

// A memory reference as the block file holds it: selector, byte offset,
// and the mask of a bit in bit memory (0 for a word).
struct Ref {
  std::uint8_t selector = 0;
  std::uint32_t offset = 0;
  std::uint8_t mask = 0;
  bool operator==(const Ref&) const = default;
};

Ref WordRef(int n) { return {kSelectorR, static_cast<std::uint32_t>(2 * (n - 1)), 0}; }
Ref BitRef(int n) {
  return {kSelectorM, static_cast<std::uint32_t>((n - 1) / 8),
          static_cast<std::uint8_t>(1u << ((n - 1) % 8))};
}

// The bytes a reference is written with inside an operand group (tag,
// selector, offset; a bit's mask after it).
Bytes RefBytes(const Ref& r) {
  Bytes b{static_cast<unsigned char>(r.mask ? 0x08 : 0x09), r.selector};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(r.offset >> (8 * i)));
  if (r.mask) b.push_back(r.mask);
  return b;
}

// The elementary types: the declaration's type name, the EDataTypes of a
// slot that holds one, and the names the description gives a variable, an
// array and a member of it.
struct Elementary {
  const char* type;
  std::vector<int> dataTypes;
  const char* variable;
  const char* array;
  const char* member;
  Ref variableRef, arrayRef;
};
const std::vector<Elementary>& Types() {
  static const std::vector<Elementary> types = {
      {"BOOL", {1, 2}, "VBO", "ABO", "S.bo", BitRef(9), BitRef(17)},
      {"BYTE", {3}, "VBY", "ABY", "S.by", WordRef(300), WordRef(320)},
      {"WORD", {34}, "VWO", "AWO", "S.wo", WordRef(301), WordRef(330)},
      {"INT", {0, 13}, "VIN", "AIN", "S.in", WordRef(302), WordRef(340)},
      {"UINT", {31}, "VUI", "AUI", "S.ui", WordRef(303), WordRef(350)},
      {"DINT", {6}, "VDI", "ADI", "S.di", WordRef(304), WordRef(360)},
      {"DWORD", {7}, "VDW", "ADW", "S.dw", WordRef(306), WordRef(370)},
      {"REAL", {28}, "VRE", "ARE", "S.re", WordRef(308), WordRef(380)},
      {"LREAL", {37}, "VLR", "ALR", "S.lr", WordRef(310), WordRef(390)},
  };
  return types;
}
const Elementary* TypeOf(int dataType) {
  for (const Elementary& t : Types())
    if (std::find(t.dataTypes.begin(), t.dataTypes.end(), dataType) != t.dataTypes.end()) return &t;
  return nullptr;
}

// The structure S (at %R400) has a member of every type; S1 to S4 are
// structures for the generic boxes' structure slots.
constexpr int kStructureAt = 400;
const Ref kStructureRef = WordRef(kStructureAt);
const int kStructuresAt[] = {500, 530, 560, 590};

std::string Declarations() {
  std::string d =
      "struct All\nmember All bo BOOL 0 3\nmember All by BYTE 1\nmember All wo WORD 2\n"
      "member All in INT 4\nmember All ui UINT 6\nmember All di DINT 8\nmember All dw DWORD 12\n"
      "member All re REAL 16\nmember All lr LREAL 20\n";
  for (const Elementary& t : Types()) {
    auto address = [](const Ref& r) {
      return r.mask ? "%M" + std::to_string(8 * r.offset + 1) : "%R" + std::to_string(r.offset / 2 + 1);
    };
    d += std::string("var ") + t.variable + " " + t.type + " " + address(t.variableRef) + "\n";
    d += std::string("var ") + t.array + " " + t.type + " " + address(t.arrayRef) + " [4]\n";
  }
  d += "var S All %R" + std::to_string(kStructureAt) + "\n";
  d += "var FLAT WORD %R700 [14]\n";
  for (int i = 0; i < 4; ++i)
    d += "var S" + std::to_string(i + 1) + " All %R" + std::to_string(kStructuresAt[i]) + "\n";
  return d;
}

// What stands at a slot: a plain reference, or an operand group (an
// element or member) whose base is the reference.
struct Expected {
  Ref ref;
  bool group = false;
};

// Whether the frame operand holds what is expected: a plain reference
// with its selector and offset (a bit its mask), or a group that names the
// base.
bool Holds(const FrameOperand& op, const Expected& e) {
  if (e.group || op.tag == 0x0C) {
    if (op.tag != 0x0C) return false;
    const Bytes base = RefBytes(e.ref);
    Bytes word = base;
    word[0] = 0x09;
    auto has = [&](const Bytes& part) {
      return std::search(op.bytes.begin(), op.bytes.end(), part.begin(), part.end()) !=
             op.bytes.end();
    };
    // A structure's base is its first byte, read as a word or a bit.
    return has(base) || (e.ref.mask == 0 && has(word));
  }
  if (op.tag != 0x08 && op.tag != 0x09) return false;
  if (op.selector != e.ref.selector || op.value != e.ref.offset) return false;
  return op.tag == 0x09 || e.ref.mask == 0 || op.bytes.back() == e.ref.mask;
}

// The operands of a frame that reference memory, in the order written.
std::vector<FrameOperand> MemoryOperands(const Frame& frame) {
  std::vector<FrameOperand> refs;
  for (const FrameOperand& op : frame.operands)
    if (op.tag == 0x08 || op.tag == 0x09 || op.tag == 0x0B || op.tag == 0x0F || op.tag == 0x0C)
      refs.push_back(op);
  return refs;
}

// One slot of a box: an input (index), an output, or the instance
// (index -1), the row it stands on (0 the head) and its data type.
struct Slot {
  bool output = false;
  int index = -1;
  int row = 0;
  int dataType = 0;
};

// The leading-input boxes: the instance is written first, then the
// leading input, then the other inputs (the set's only one is PULSE_FB,
// whose input 1 leads).
int LeadingInput(const HInstructionDefinition* def) {
  const int id = def->GetInstID();
  if ((id >= 638 && id <= 691) || id == 731 || id == 732) return id == 638 ? 1 : -2;
  return -1;
}

// The boxes a drawing may place (as the constant sweep takes them) that
// carry a code, and the calls of blocks (whose prefix stands for a code).
std::vector<const HInstructionDefinition*> Boxes() {
  std::vector<const HInstructionDefinition*> boxes;
  for (const HInstructionDefinition* d : SornGetInstructionSet()->All())
    if ((d->IsFunction() || d->IsFunctionBlock()) && d->IsSupportedInLD() &&
        !d->HasInternalDataBuffer() &&
        (d->IsParameterizedCall() || d->GetBinaryCode() != 0xFFFFFFFFu))
      boxes.push_back(d);
  return boxes;
}

// The elementary type a slot of data type dt holds, as one number for
// each type (a BOOL of either kind one); -1 for a slot of no elementary
// type (structures, measured operands, instances, untyped words).
int ElementaryOf(int dt) {
  switch (dt) {
    case 1:
    case 2:
      return 2;
    case 3: case 6: case 7: case 13: case 28: case 31: case 34: case 37:
      return dt;
    default:
      return -1;
  }
}

// The flat side of a move between a structure and its bits (TO_BITS's
// output, MOVE_FLAT's input): a WORD array of at least the structure's
// bytes (FLAT, 14 words for All's 28 bytes), never a plain register of one
// word or a smaller variable (refused at its cell).
constexpr int kFlatAt = 700;
bool IsFlatSide(const HInstructionDefinition* def, const Slot& slot) {
  const int id = static_cast<int>(def->GetInstID());
  return slot.dataType == 34 && (id == 739 || id == 740);
}

// A call of a block draws "BP:MNEMONIC:Sub"; the description gives Sub a
// parameter of type INT on each of the box's rows.
bool IsCall(const HInstructionDefinition* def) { return def->IsParameterizedCall(); }

// A box's slots in the order their operands are written: the inputs (the
// leading one first, after the instance), the instance, the outputs from
// the last to the first. Power flows and called-block parameters are no
// slots.
std::vector<Slot> SlotsInWrittenOrder(const HInstructionDefinition* def) {
  std::vector<Slot> inputs, outputs;
  int row = 1;
  for (int i = 0; i < def->GetInputOperandCount(); ++i) {
    const HOperandDetails* d = def->GetInputOperandDetails(i);
    if (d->IsVirtual()) continue;
    int type = static_cast<int>(d->GetDataType());
    if (type == kCalledBlock && IsCall(def)) type = 13;  // Sub's INT parameter
    if (type != kFlow && type != kCalledBlock) inputs.push_back({false, i, row, type});
    ++row;
  }
  row = 1 + (def->IsOutputOperandDownOne() ? 1 : 0);
  for (int k = 0; k < def->GetOutputOperandCount(); ++k, ++row) {
    int type = static_cast<int>(def->GetOutputOperandDetails(k)->GetDataType());
    if (type == kCalledBlock && IsCall(def)) type = 13;
    if (type != kFlow && type != kCalledBlock) outputs.push_back({true, k, row, type});
  }
  std::vector<Slot> order;
  const Slot instance{false, -1, 0, kInstance};
  const int leading = LeadingInput(def);
  if (leading >= 0) {
    order.push_back(instance);
    for (const Slot& s : inputs)
      if (s.index == leading) order.push_back(s);
  }
  for (const Slot& s : inputs)
    if (s.index != leading) order.push_back(s);
  if (leading < 0 && def->GetInstanceSize() != 0 && !IsCall(def)) order.push_back(instance);
  for (auto it = outputs.rbegin(); it != outputs.rend(); ++it) order.push_back(*it);
  return order;
}

class Conservation : public vesk_cli_test::VeskCliBlock {
 public:
  using VeskCliBlock::Body;
  using VeskCliBlock::err_;
  using VeskCliBlock::IL;
  using VeskCliBlock::Ladder;
  // The description of every run: the declarations, a BOOL input of the
  // block for ARGPRES to test, and the block Sub a call of def calls.
  std::string Description(const HInstructionDefinition* def = nullptr) const {
    std::string d = Declarations() + "subtype 1\ninput Arg 1 1 0\n";
    if (def && IsCall(def)) {
      ELadderFunctionHead shape;
      shape.Create(const_cast<HInstructionDefinition*>(def));
      const std::string n = std::to_string(shape.GetHeight());
      d += "block Sub " + n + " " + n + "\n";
    }
    return d;
  }
};

// The rung of def with every slot holding its own plain reference, but
// slot `at` holding `word` (its expected reference in expected), and the
// expected operand of each slot in written order.
struct BoxRung {
  std::string text;
  std::vector<Expected> expected;  // of the memory slots, in written order
  std::vector<Slot> slots;         // the same slots
};

// open: the slot (in written order) left unwired, -1 none.
BoxRung MakeRung(const HInstructionDefinition* def, int at, const std::string& word,
                 const Expected& wordRef, int open = -1) {
  const std::vector<Slot> order = SlotsInWrittenOrder(def);
  std::map<std::pair<bool, int>, std::string> cells;
  BoxRung rung;
  int words = 0, bits = 0, structures = 0;
  for (std::size_t s = 0; s < order.size(); ++s) {
    const Slot& slot = order[s];
    std::string cell;
    Expected e;
    if (static_cast<int>(s) == at) {
      cell = word;
      e = wordRef;
    } else if (IsFlatSide(def, slot)) {
      cell = "FLAT";
      e = {WordRef(kFlatAt), false};
    } else if (slot.dataType == kStructure) {
      cell = "S" + std::to_string(structures + 1);
      e = {WordRef(kStructuresAt[structures++]), false};
    } else if (slot.dataType == 1 || slot.dataType == 2) {
      const int n = 801 + 8 * bits++;
      cell = "%M" + std::to_string(n);
      e = {BitRef(n), false};
    } else if (slot.dataType == kMeasured) {
      // SIZEOF and ARRAY_SIZE measure a variable and write its size, no
      // reference; ARGPRES tests the block's input, parameter 0.
      const bool tested = def->Mnemonic() == std::string("ARGPRES");
      cell = tested ? "Arg" : "VIN";
      e = tested ? Expected{{vesk_test::kParameterSelector, 0, 0}, false} : Expected{};
    } else {
      const int n = slot.index < 0 ? 900 : 1001 + 8 * words++;
      cell = "%R" + std::to_string(n);
      e = {WordRef(n), false};
    }
    // A slot left open takes its number all the same, so that the other
    // slots hold what they hold with every slot wired.
    if (static_cast<int>(s) == open) {
      cell = ".";
      e = {};
    }
    rung.slots.push_back(slot);
    rung.expected.push_back(e);  // left open: no cell, no operand expected
    if (cell == ".") continue;
    if (slot.index >= 0) cells[{slot.output, slot.index}] = (slot.output ? "O:" : "I:") + cell;
    else cells[{false, -1}] = cell;
  }
  std::vector<std::string> left, right;
  for (int i = 0; i < def->GetInputOperandCount(); ++i) {
    if (def->GetInputOperandDetails(i)->IsVirtual()) continue;
    const auto c = cells.find({false, i});
    left.push_back(c == cells.end() ? "." : c->second);
  }
  if (def->IsOutputOperandDownOne()) right.push_back(".");
  for (int k = 0; k < def->GetOutputOperandCount(); ++k) {
    const auto c = cells.find({true, k});
    right.push_back(c == cells.end() ? "." : c->second);
  }
  const auto instance = cells.find({false, -1});
  const std::string head = IsCall(def)                ? ":Sub"
                           : instance != cells.end() ? ":" + instance->second
                           : logic_compiler::vesk::boxTakesLength(def) ? ":#8"
                                                                 : "";
  rung.text = vesk_test::BoxRungText(def, head, left, right);
  if (IsCall(def)) rung.text.replace(rung.text.find("B:"), 2, "BP:");
  if (def->GetInstID() == 528) rung.text += "* ENDFOR\n";  // a FOR needs its ENDFOR
  return rung;
}

// Checks the run of rung: each memory slot holds what it should, or the
// run was refused with a number at a cell of the box (the rung holds the
// box alone). A rule over two operands names the pair at one of them: the
// generic boxes take the type of what is wired to each pin from the
// others (MOVE_ANY's OUT from its IN), a bit sequence's end must lie in
// its start's area. Returns "" or what is wrong.
std::string Judge(int exit, const Bytes& body, const std::string& err, const BoxRung& rung,
                  int at) {
  if (exit != 0) {
    if (at < 0) return "refused: " + err;
    std::size_t line = 0;
    while ((line = err.find(": error 1", line)) != std::string::npos) {
      const std::size_t end = err.find('\n', line);
      if (err.substr(line, end - line).find(" [B\\") != std::string::npos) return "";
      line = end;
    }
    return "refused, but at no cell of the box: " + err;
  }
  Frame frame;
  if (!vesk_test::ReadFrame(body, frame)) return "the frame does not read";
  const std::vector<FrameOperand> refs = MemoryOperands(frame);
  std::size_t next = 0;
  for (std::size_t s = 0; s < rung.expected.size(); ++s) {
    const Expected& e = rung.expected[s];
    if (e.ref.selector == 0) continue;  // a measured operand: no reference
    if (next >= refs.size()) return "slot " + std::to_string(s) + " is missing";
    if (!Holds(refs[next], e))
      return "slot " + std::to_string(s) + " holds " + ::testing::PrintToString(refs[next].bytes);
    ++next;
  }
  if (next != refs.size()) return "more references than slots";
  return "";
}

// A generic box types its pins in the instruction set's own definitions,
// which every compile of a process shares: a compile leaves each pin of
// the set as it found it, so that what it typed (here the moves and the
// copy of a structure) reaches no later compile.
TEST_F(Conservation, ACompileLeavesTheSetsPinsAsItFoundThem) {
  auto pins = [] {
    std::vector<std::string> all;
    for (const HInstructionDefinition* d : SornGetInstructionSet()->All()) {
      auto add = [&](const HOperandDetails* p) {
        if (p)
          all.push_back(std::to_string(d->GetInstID()) + " " + std::to_string(p->GetDataType()) +
                        " " + p->m_structureTypeName + " " + p->GetEnumSubType() + " " +
                        std::to_string(p->MustBeConstant()));
      };
      for (int i = 0; i < d->GetInputOperandCount(); ++i) add(d->GetInputOperandDetails(i));
      for (int i = 0; i < d->GetOutputOperandCount(); ++i) add(d->GetOutputOperandDetails(i));
    }
    return all;
  };
  const std::string recipe =
      "struct Recipe\nmember Recipe speed INT 0\nmember Recipe time INT 2\nvar A Recipe %R1\n"
      "var S Recipe %R11\nvar WA2 WORD %R31 [2]\nvar BA4 BYTE %R61 [4]\n";
  const std::string rungs[] = {
      "* C:%I1 B:TO_BITS Q:%Q1\n| I:A S/R O:WA2\n",
      "* C:%I1 B:MOVE_FLAT Q:%Q1\n| I:WA2 S/R O:A\n",
      "* C:%I1 B:TO_BITS Q:%Q1\n| I:A S/R O:BA4\n",
      "* C:%I1 B:MOVE_ANY Q:%Q1\n| I:A S/R O:S\n",
      "* C:%I1 B:EQ_ANY Q:%Q1\n| I:A\n| I:S\n",
  };
  const std::vector<std::string> before = pins();
  for (const std::string& rung : rungs) {
    SCOPED_TRACE(rung);
    Ladder(recipe, rung);
    EXPECT_EQ(pins(), before);
  }
}

// Every box with a plain reference at each slot: each found at its slot.
TEST_F(Conservation, EveryBoxWritesEachOperandAtItsSlot) {
  int boxes = 0, calls = 0;
  for (const HInstructionDefinition* def : Boxes()) {
    const BoxRung rung = MakeRung(def, -1, "", {});
    SCOPED_TRACE(rung.text);
    const int exit = Ladder(Description(def), rung.text);
    const std::string wrong = Judge(exit, Body(), err_, rung, -1);
    ++boxes;
    calls += IsCall(def) ? 1 : 0;
    if (!wrong.empty()) ADD_FAILURE() << def->Mnemonic() << ": " << wrong;
  }
  EXPECT_GE(boxes, 50);
  EXPECT_GE(calls, 10);  // PCALL, PCALL1 to PCALL7, CALL_FB, CALL_BLK
}

// Every pin the set lets be left open (in_optional, out_optional), left
// open in a rung whose other slots hold their own references: the frame is
// that of the rung with every slot wired, the open slot's operand replaced
// by the one byte 01; or the run is refused with a number at a cell of the
// box (a drum's paired pins, a call whose block takes the parameter).
TEST_F(Conservation, EveryOptionalPinLeftOpenWritesNoOperand) {
  int open = 0, written = 0;
  for (const HInstructionDefinition* def : Boxes()) {
    const std::vector<Slot> order = SlotsInWrittenOrder(def);
    const BoxRung wired = MakeRung(def, -1, "", {});
    Frame whole;
    if (Ladder(Description(def), wired.text) != 0 || !vesk_test::ReadFrame(Body(), whole))
      continue;  // the first test names it
    for (std::size_t s = 0; s < order.size(); ++s) {
      const Slot& slot = order[s];
      if (slot.index < 0) continue;
      const HOperandDetails* d = slot.output ? def->GetOutputOperandDetails(slot.index)
                                             : def->GetInputOperandDetails(slot.index);
      if (!d || d->IsRequired() != 0) continue;
      ++open;
      const BoxRung rung = MakeRung(def, -1, "", {}, static_cast<int>(s));
      SCOPED_TRACE(rung.text);
      const int exit = Ladder(Description(def), rung.text);
      if (exit != 0) {
        EXPECT_EQ(Judge(exit, Body(), err_, rung, static_cast<int>(s)), "")
            << def->Mnemonic() << ": " << err_;
        continue;
      }
      // The wired frame's operand of the slot, found by its unique
      // reference, is the one the open frame has as 01.
      std::vector<FrameOperand> want = whole.operands;
      const auto at = std::find_if(want.begin(), want.end(), [&](const FrameOperand& op) {
        return Holds(op, wired.expected[s]);
      });
      ASSERT_NE(at, want.end()) << def->Mnemonic();
      *at = FrameOperand{0x01, 0, 0, {0x01}};
      Frame frame;
      ASSERT_TRUE(vesk_test::ReadFrame(Body(), frame)) << def->Mnemonic();
      std::vector<Bytes> got, expected;
      for (const FrameOperand& op : frame.operands) got.push_back(op.bytes);
      for (const FrameOperand& op : want) expected.push_back(op.bytes);
      EXPECT_EQ(got, expected) << def->Mnemonic() << " slot " << s;
      ++written;
    }
  }
  EXPECT_GE(open, 20);
  EXPECT_GE(written, 10);
}

// Each slot of each box in turn holding a variable of every elementary
// type, an array element and a member of its own type.
void SweepSlots(Conservation& t, int part, int parts, int& found, int& refused) {
  const auto boxes = Boxes();
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    if (static_cast<int>(b % static_cast<std::size_t>(parts)) != part) continue;
    const HInstructionDefinition* def = boxes[b];
    const std::vector<Slot> order = SlotsInWrittenOrder(def);
    for (std::size_t s = 0; s < order.size(); ++s) {
      const Slot& slot = order[s];
      const Elementary* own = TypeOf(slot.dataType);
      if (slot.dataType == kMeasured) continue;
      std::vector<std::pair<std::string, Expected>> words;
      for (const Elementary& t : Types()) words.push_back({t.variable, {t.variableRef, false}});
      if (own) {
        words.push_back({std::string(own->array) + "[2]", {own->arrayRef, true}});
        words.push_back({own->member, {kStructureRef, true}});
      }
      for (std::size_t w = 0; w < words.size(); ++w) {
        const auto& [word, expected] = words[w];
        const std::string name = std::string(def->Mnemonic()) + ":" + std::to_string(s) + ":" + word;
        const BoxRung rung = MakeRung(def, static_cast<int>(s), word, expected);
        SCOPED_TRACE(rung.text);
        const int exit = t.Ladder(t.Description(def), rung.text);
        const std::string wrong = Judge(exit, t.Body(), t.err_, rung, static_cast<int>(s));
        if (!wrong.empty()) ADD_FAILURE() << name << ": " << wrong;
        // A variable of another elementary type than the slot's is refused
        // as such; one of the slot's own type (the element and member are)
        // never is.
        const int wordType = w < Types().size() ? ElementaryOf(Types()[w].dataTypes.back())
                                                : ElementaryOf(slot.dataType);
        // A copy measured by a size reference takes no elementary variable
        // at its measured memory, source or destination (only an array or a
        // structure carries the size).
        const HOperandDetails* pin = slot.index < 0 ? nullptr
                                     : slot.output ? def->GetOutputOperandDetails(slot.index)
                                                   : def->GetInputOperandDetails(slot.index);
        const bool measured = w < Types().size() && pin &&
                              logic_compiler::vesk::SizedCopyMeasuredPin(def->GetInstID(), *pin);
        // A function block's instance is a variable of a function-block
        // type: no elementary variable is one.
        const bool notInstance =
            w < Types().size() && slot.dataType == kInstance && def->NeedsInstanceStructure();
        const bool mismatch = measured || notInstance ||
                              (ElementaryOf(slot.dataType) >= 0 && wordType != ElementaryOf(slot.dataType));
        const bool refusedAsType = exit != 0 && t.err_.find(": error 13032: ") != std::string::npos;
        if (IsFlatSide(def, slot)) {
          // A flat area holds the structure's 28 bytes: a BYTE or WORD
          // variable of its own is too small (13031), anything else (an
          // element or member of one word) is no flat area.
          const bool small = w < Types().size() && (wordType == 3 || wordType == 34);
          EXPECT_NE(exit, 0) << name;
          if (small) {
            EXPECT_NE(t.err_.find(": error 13031: "), std::string::npos) << name << ": " << t.err_;
          }
        } else {
          EXPECT_EQ(refusedAsType, mismatch) << name << ": " << t.err_;
        }
        (exit == 0 ? found : refused)++;
      }
    }
  }
}

TEST_F(Conservation, EachSlotWithEveryKindOfOperandFirstHalf) {
  int found = 0, refused = 0;
  SweepSlots(*this, 0, 2, found, refused);
  EXPECT_GT(found, 100);
  EXPECT_GT(refused, 0);
}

TEST_F(Conservation, EachSlotWithEveryKindOfOperandSecondHalf) {
  int found = 0, refused = 0;
  SweepSlots(*this, 1, 2, found, refused);
  EXPECT_GT(found, 100);
  EXPECT_GT(refused, 0);
}

// The IL type codes of the elementary types, in the order of Types().
constexpr unsigned long kILCodes[] = {1, 2, 4, 16, 32, 64, 8, 128, 256};

Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes OpCodeBytes(std::uint16_t code, bool extended) {
  if (extended)
    return {0xFF, static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8)};
  return {static_cast<unsigned char>(code)};
}
Bytes OpCodes(const std::vector<BlockOpCode>& codes) {
  Bytes b;
  for (const BlockOpCode& c : codes) {
    const Bytes one = OpCodeBytes(c.code, c.extended);
    b.insert(b.end(), one.begin(), one.end());
  }
  return b;
}

// Every IL operator that takes an operand, under every elementary type it
// has a rule for, with a variable of each type, an element and a member of
// its own type: the variable in the simple form (its selector, offset and
// a bit's mask), an element or member as an operand group in the general
// form, between the operator's other op-codes; or refused with a number
// at the operand's column. A variable of another type than the
// operator's is refused as such (13032), one of its own type never is.
TEST_F(Conservation, EveryILOperatorWritesItsOperand) {
  int found = 0, refused = 0, operators = 0;
  for (int op = -1024; op <= 1023; ++op) {
    if (op >= 52 && op <= 64) continue;  // control operators: labels and conditions
    for (std::size_t t = 0; t < Types().size(); ++t) {
      const HILCompilerRule* rule = SornGetILCompilerRule(op, kILCodes[t]);
      if (!rule || !rule->UsesOperandOpCode()) continue;
      ++operators;
      const Elementary& own = Types()[t];
      std::vector<std::pair<std::string, Expected>> words;
      for (const Elementary& v : Types()) words.push_back({v.variable, {v.variableRef, false}});
      words.push_back({std::string(own.array) + "[2]", {own.arrayRef, true}});
      words.push_back({own.member, {kStructureRef, true}});
      for (std::size_t w = 0; w < words.size(); ++w) {
        const auto& [word, expected] = words[w];
        const std::string head = "op " + std::to_string(op) + " " + std::to_string(kILCodes[t]) + " ";
        SCOPED_TRACE(head + word);
        const int exit = IL(Declarations(), head + word + "\n");
        const bool mismatch = w < Types().size() && w != t;
        EXPECT_EQ(exit != 0 && err_.find(": error 13032: ") != std::string::npos, mismatch) << err_;
        if (exit != 0) {
          EXPECT_NE(err_.find("b.il:1:" + std::to_string(head.size() + 1) + ": error 1"),
                    std::string::npos)
              << err_;
          ++refused;
          continue;
        }
        const Bytes body = Body();
        const Bytes pre = OpCodes(rule->GetPreOpCodes()), post = OpCodes(rule->GetPostOpCodes());
        const Bytes code = OpCodeBytes(expected.group ? rule->GetGeneralOpCode()
                                                      : rule->GetSimpleOpCode(),
                                       rule->IsExtended());
        ASSERT_GE(body.size(), pre.size() + code.size() + post.size());
        EXPECT_EQ(Bytes(body.begin(), body.begin() + static_cast<long>(pre.size() + code.size())),
                  Join(pre, code));
        EXPECT_EQ(Bytes(body.end() - static_cast<long>(post.size()), body.end()), post);
        const Bytes operand(body.begin() + static_cast<long>(pre.size() + code.size()),
                            body.end() - static_cast<long>(post.size()));
        if (expected.group) {
          FrameOperand group;
          std::size_t i = 0;
          ASSERT_TRUE(vesk_test::ReadFrameOperand(operand, i, operand.size(), group));
          EXPECT_EQ(i, operand.size());
          EXPECT_TRUE(Holds(group, expected)) << ::testing::PrintToString(operand);
        } else {
          // The simple form: selector, offset, and a bit area's mask.
          const Bytes ref = RefBytes(expected.ref);
          EXPECT_EQ(operand, Bytes(ref.begin() + 1, ref.end()));
        }
        ++found;
      }
    }
  }
  EXPECT_GE(operators, 30);
  // Each operator takes its own type's variable, element and member.
  EXPECT_GE(found, 3 * operators);
  EXPECT_GE(refused, 8 * operators);
}

}  // namespace
