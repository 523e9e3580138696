// A sweep over the boxes of the newer family's instruction set, generated
// from the database: a constant at every input and output of every box, of
// each form a drawing gives one (sizes 1, 2, 4 and 8, signed and unsigned,
// REAL and LREAL), at one under, at and one over the limits of the slot's
// type; every numeric data-initialisation table with its extreme items and
// its count against its length; and the codes the boxes write. Each case is
// written exactly (read by the tests' own frame reader, evesk_slot_model.h)
// or refused with its number.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/ladder.h"
#include "sorn/instructionset.h"
#include "sorn/tolv_errors.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_ladder_fixture.h"
#include "vesk/evesk_slot_model.h"
#include "host/evesk_command.h"

using namespace vesk_test;

namespace {

// EDataType numbers of the database that the rungs below treat apart.
constexpr int kBit = 1, kBitToo = 2, kFlow = 25, kCalledBlock = 30, kInstanceType = 12;
constexpr int kUnresolved = 32, kStructure = 36;
constexpr int kLength = 8;  // every box of the sweep that takes a length has this one (:#8)

// The boxes a drawing may place: functions and function blocks of the set
// (the parameterised calls and the data-initialisation boxes have sweeps
// of their own).
std::vector<const HInstructionDefinition*> Boxes() {
  std::vector<const HInstructionDefinition*> boxes;
  for (const HInstructionDefinition* d : SornGetInstructionSet()->All())
    if ((d->IsFunction() || d->IsFunctionBlock()) && d->IsSupportedInLD() &&
        !d->IsParameterizedCall() && !d->HasInternalDataBuffer())
      boxes.push_back(d);
  return boxes;
}

// One constant as a cell writes it, with the value it holds.
struct Written {
  std::string text;
  ModelValue value;
  bool eightBytes = false;  // an 8-byte integer, which no slot takes
};

std::string RealText(double d) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", d);
  return text;
}

// Every form of the integer v a cell can write: sizes 1, 2, 4, 8 with and
// without a sign letter, where the size holds v that way, and v as a REAL
// and an LREAL.
std::vector<Written> IntegerForms(long long v) {
  std::vector<Written> forms;
  const std::string n = std::to_string(v);
  for (int size : {1, 2, 4, 8}) {
    const bool fitsSigned =
        size == 8 || (v >= -(1ll << (8 * size - 1)) && v <= (1ll << (8 * size - 1)) - 1);
    const bool fitsUnsigned = v >= 0 && (size == 8 || v <= (1ll << (8 * size)) - 1);
    const ModelValue value{false, v, 0};
    if (fitsSigned) forms.push_back({"#" + n + "," + std::to_string(size) + "s", value, size == 8});
    if (fitsUnsigned)
      forms.push_back({"#" + n + "," + std::to_string(size) + "u", value, size == 8});
    if (fitsSigned || fitsUnsigned)
      forms.push_back({"#" + n + "," + std::to_string(size), value, size == 8});
    if (size == 2 && (fitsSigned || fitsUnsigned)) forms.push_back({"#" + n, value, false});
  }
  forms.push_back({"#" + n + ".0,8L", {true, 0, static_cast<double>(v)}, false});
  if (std::fabs(static_cast<double>(v)) < 1e30)
    forms.push_back({"#" + n + ".0,4R", {true, 0, static_cast<float>(v)}, false});
  return forms;
}

// A real in the forms that hold it: an LREAL, and a REAL when the float
// holds it (neither 0 from a value that is not, nor infinite).
std::vector<Written> RealForms(double d) {
  std::vector<Written> forms{{"#" + RealText(d) + ",8L", {true, 0, d}, false}};
  const auto f = static_cast<float>(d);
  if (std::isfinite(f) && (f != 0 || d == 0))
    forms.push_back({"#" + RealText(d) + ",4R", {true, 0, static_cast<double>(f)}, false});
  return forms;
}

// Values one under, at and one over the limits of a slot, and a few
// inside.
std::vector<Written> FormsAtLimits(const ModelSlot& slot) {
  std::vector<Written> forms;
  auto add = [&](const std::vector<Written>& more) {
    forms.insert(forms.end(), more.begin(), more.end());
  };
  if (!slot.real) {
    for (long long v : {slot.low - 1, slot.low, slot.high, slot.high + 1}) add(IntegerForms(v));
  } else {
    for (double d : {0.0, slot.least, std::nextafter(slot.least, 0.0), slot.most,
                     std::nextafter(slot.most, HUGE_VAL), 1.5})
      for (double s : {1.0, -1.0}) add(RealForms(s * d));
    add(RealForms(static_cast<double>(FLT_MAX)));  // the largest float
  }
  return forms;
}

class SlotSweep : public LadderFixture {
 public:
  struct Outcome {
    bool ok = false;
    std::vector<long> errors;
    Bytes code;  // between the block's start and end bytes
    Bytes all;   // every byte written, the block's start byte first (also when refused)
  };
  Outcome Compile(const std::string& text) {
    UseBlock(("S" + std::to_string(blocks_++)).c_str());
    compiler_.reset();
    host_->errors.clear();
    bool ok = false, write = false;
    CompileLadder(text.c_str(), &ok, &write);
    Outcome o;
    o.ok = ok && write;
    o.errors = ErrorCodes();
    o.code = Body();
    o.all = Code();
    if (o.all.empty() && !o.code.empty()) {
      o.all = o.code;
      o.all.insert(o.all.begin(), 0x37);
    }
    return o;
  }

  // The rung of box def with the cell of input (or output) `at` holding
  // constant, its other inputs and outputs wired to memory of their type
  // (flows left open); the index of the tested operand among the frame's
  // operands in frameIndex (-1 when it has none there).
  static std::string Rung(const HInstructionDefinition* def, bool output, int at,
                          const std::string& constant) {
    const int inputs = def->GetInputOperandCount(), outputs = def->GetOutputOperandCount();
    std::vector<std::string> left, right;
    int register_ = 1, bit = 1;
    auto operandFor = [&](const HOperandDetails* d) -> std::string {
      const int t = d ? static_cast<int>(d->GetDataType()) : 0;
      if (t == kFlow) return ".";
      if (t == kBit || t == kBitToo) {
        const std::string s = "I:%M" + std::to_string(bit);
        bit += 8;
        return s;
      }
      const std::string s = "I:%R" + std::to_string(register_);
      register_ += 4;
      return s;
    };
    for (int i = 0; i < inputs; ++i) {
      const HOperandDetails* d = def->GetInputOperandDetails(i);
      if (d && d->IsVirtual()) continue;
      left.push_back(!output && i == at ? "I:" + constant : operandFor(d));
    }
    const int down = def->IsOutputOperandDownOne() ? 1 : 0;
    right.assign(static_cast<std::size_t>(down), ".");
    for (int k = 0; k < outputs; ++k) {
      std::string cell =
          output && k == at ? "O:" + constant : operandFor(def->GetOutputOperandDetails(k));
      if (cell.rfind("I:", 0) == 0) cell = "O:" + cell.substr(2);
      right.push_back(cell);
    }
    // A function block's head names its instance, a box that takes a
    // length its length.
    const std::string head = def->GetInstanceSize() != 0             ? ":%R200"
                             : logic_compiler::vesk::boxTakesLength(def) ? ":#" + std::to_string(kLength)
                                                                   : "";
    std::string text = BoxRungText(def, head, left, right);
    if (def->GetInstID() == 528) text += "* ENDFOR\n";  // a FOR needs its ENDFOR
    return text;
  }

  // Whether the rung of def with memory at every input and output (no
  // constant) compiles: where it does not (a box whose operands need
  // types a plain register has not), a constant's case can only show
  // that it is refused with a number.
  bool Compiles(const HInstructionDefinition* def) {
    const auto found = baseline_.find(def);
    if (found != baseline_.end()) return found->second;
    const bool ok = Compile(Rung(def, false, -1, "")).ok;
    baseline_[def] = ok;
    return ok;
  }

  int blocks_ = 0;
  std::map<const HInstructionDefinition*, bool> baseline_;
};
// (Compile and Rung are public: the sweep's free functions drive them.)

// The outcome the model gives a constant at input `index` of def: written
// (expected holds its bytes with their tag) or refused with code.
struct Expected {
  bool written = false;
  long code = 0;
  Bytes bytes;
};

// The width a form writes its value with: its size (2 without one), a
// REAL's 4, an LREAL's 8.
int FormWidth(const Written& w) {
  if (w.value.real) return w.text.find(",4R") != std::string::npos ? 4 : 8;
  const std::size_t comma = w.text.find(',');
  return comma == std::string::npos ? 2 : w.text[comma + 1] - '0';
}

Expected ModelInput(const HInstructionDefinition* def, int index, const Written& w) {
  const HOperandDetails* d = def->GetInputOperandDetails(index);
  const int type = static_cast<int>(d->GetDataType());
  if (type == kCalledBlock || (!d->CanBeConstant() && !d->MustBeConstant()))
    return {false, TOLV_UNEXPECTED_CONSTANT, {}};
  if (type == kStructure && d->m_sizeReference) {
    // A sized copy's IN is as large as what its OUT names: plain memory
    // (the rung's %R) gives no size.
    return {false, TOLV_INVALID_REFERENCE, {}};
  }
  if (type == kUnresolved) {
    // A size query's IN: the constant itself, at its own width (an 8-byte
    // integer has none).
    if (w.eightBytes) return {false, TOLV_CONSTANT_WRONG_TYPE, {}};
    const int width = FormWidth(w);
    std::uint64_t bits = static_cast<std::uint64_t>(w.value.integer);
    if (w.value.real && width == 4) {
      const auto f = static_cast<float>(w.value.number);
      std::uint32_t b = 0;
      std::memcpy(&b, &f, 4);
      bits = b;
    } else if (w.value.real) {
      std::memcpy(&bits, &w.value.number, 8);
    }
    Bytes bytes{ModelConstantTag(width)};
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    return {true, 0, bytes};
  }
  ModelSlot slot;
  Bytes bytes;
  const bool typeFits = !w.eightBytes && ModelSlotOf(type, slot) && ModelFits(slot, w.value, bytes);
  // The input's value check (the kinds the database gives); a check of
  // the box's length names a value outside it with its own number, also
  // one its type does not hold.
  const long long v = w.value.integer;
  switch (d->GetConstantCheck()) {
    case 0:
      if (!typeFits) return {false, TOLV_CONSTANT_WRONG_TYPE, {}};
      break;
    case 7:  // 0 to the box's length less 1 (a real fails its type first)
      if (w.value.real) return {false, TOLV_CONSTANT_WRONG_TYPE, {}};
      if (!typeFits || v < 0 || v > kLength - 1) return {false, TOLV_NOT_ZERO_TO_LEN_MINUS_1, {}};
      break;
    case 20:  // 1 to 32
      if (!typeFits || v < 1 || v > 32) return {false, TOLV_CONSTANT_WRONG_TYPE, {}};
      break;
    default:
      ADD_FAILURE() << "constant check " << d->GetConstantCheck() << " of " << def->Mnemonic()
                    << " has no model here";
  }
  bytes.insert(bytes.begin(), ModelConstantTag(slot.width));
  return {true, 0, bytes};
}

bool Has(const std::vector<long>& errors, long code) {
  return std::find(errors.begin(), errors.end(), code) != errors.end();
}

// Runs the sweep over the inputs of the boxes whose index modulo parts is
// part (the sweep is split so that its parts run side by side).
void SweepInputs(SlotSweep& t, int part, int parts, int& verified) {
  const auto boxes = Boxes();
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    if (static_cast<int>(b % static_cast<std::size_t>(parts)) != part) continue;
    const HInstructionDefinition* def = boxes[b];
    // Boxes without a code are refused whatever their constants.
    if (def->GetBinaryCode() == 0xFFFFFFFFu) continue;
    for (int i = 0; i < def->GetInputOperandCount(); ++i) {
      const HOperandDetails* d = def->GetInputOperandDetails(i);
      if (!d || d->IsVirtual() || static_cast<int>(d->GetDataType()) == kFlow) continue;
      ModelSlot slot;
      const bool takes = d->CanBeConstant() || d->MustBeConstant();
      // An input that takes no constant is refused whatever the constant;
      // one of each kind shows it.
      std::vector<Written> forms;
      if (takes && ModelSlotOf(static_cast<int>(d->GetDataType()), slot))
        forms = FormsAtLimits(slot);
      else
        forms = {{"#1", {false, 1, 0}, false}, {"#1.5,4R", {true, 0, 1.5}, false}};
      for (const Written& w : forms) {
        const std::string text = SlotSweep::Rung(def, false, i, w.text);
        SCOPED_TRACE(text);
        const Expected e = ModelInput(def, i, w);
        const bool decides = t.Compiles(def);
        const auto outcome = t.Compile(text);
        if (!decides && !outcome.ok) {
          EXPECT_FALSE(outcome.errors.empty());
          continue;
        }
        // A rung whose plain memory its box refuses compiles only where the
        // constant stands for that memory (SIZEOF's only input): a case
        // the model writes.
        if (!decides) {
          EXPECT_TRUE(e.written);
        }
        if (!e.written) {
          EXPECT_FALSE(outcome.ok);
          EXPECT_TRUE(Has(outcome.errors, e.code)) << ::testing::PrintToString(outcome.errors);
          continue;
        }
        ASSERT_TRUE(outcome.ok) << ::testing::PrintToString(outcome.errors);
        // The constant is input i's operand: after the instance of a
        // function block that takes one (named in the head, no row of its
        // own) and the EN flow
        // bytes, the inputs in order (other virtual ones take none).
        Frame frame;
        ASSERT_TRUE(ReadFrame(outcome.code, frame)) << ::testing::PrintToString(outcome.code);
        HFlowData flow;
        def->GetENInfo(flow);
        std::size_t k = (flow.enKeepsFlow ? 1 : 0) + (flow.enIsFlowInput ? 1 : 0);
        for (int j = 0; j < i; ++j)
          if (!def->GetInputOperandDetails(j)->IsVirtual() ||
              (def->NeedsInstanceStructure() &&
               static_cast<int>(def->GetInputOperandDetails(j)->GetDataType()) == kInstanceType))
            ++k;
        ASSERT_LT(k, frame.operands.size());
        EXPECT_EQ(frame.operands[k].bytes, e.bytes);
        ++verified;
      }
    }
  }
}

TEST_F(SlotSweep, ConstantsAtTheInputsOfEveryBoxFirstHalf) {
  int verified = 0;
  SweepInputs(*this, 0, 2, verified);
  RecordProperty("verified", verified);
}

TEST_F(SlotSweep, ConstantsAtTheInputsOfEveryBoxSecondHalf) {
  int verified = 0;
  SweepInputs(*this, 1, 2, verified);
  RecordProperty("verified", verified);
}

// The inputs that take constants are written exactly where their value
// fits: the sweep reads their bytes back (FOR's three INTs, SHL_N's and
// BIT_AT's checked inputs).
TEST_F(SlotSweep, EveryInputThatTakesAConstantIsReadBack) {
  std::set<std::string> taking, read;
  for (const HInstructionDefinition* def : Boxes())
    for (int i = 0; i < def->GetInputOperandCount(); ++i) {
      const HOperandDetails* d = def->GetInputOperandDetails(i);
      if (def->GetBinaryCode() != 0xFFFFFFFFu && d && !d->IsVirtual() && d->CanBeConstant())
        taking.insert(std::string(def->Mnemonic()) + ":" + std::to_string(i));
    }
  EXPECT_GE(taking.size(), 5u);
  for (const std::string& slot : taking) {
    const std::string mnemonic = slot.substr(0, slot.find(':'));
    const int i = std::stoi(slot.substr(slot.find(':') + 1));
    HInstructionDefinition* def = nullptr;
    for (const HInstructionDefinition* d : Boxes())
      if (mnemonic == d->Mnemonic()) def = const_cast<HInstructionDefinition*>(d);
    // The value 3 fits every integer type and every check of the set. A
    // box whose other operands need more than a register (COPY_MEM's
    // measured memory) is refused for them, never for the constant.
    const auto outcome = Compile(Rung(def, false, i, "#3"));
    if (!Compiles(def)) {
      EXPECT_FALSE(Has(outcome.errors, TOLV_UNEXPECTED_CONSTANT) ||
                   Has(outcome.errors, TOLV_CONSTANT_WRONG_TYPE))
          << slot << ": " << ::testing::PrintToString(outcome.errors);
      read.insert(slot);
      continue;
    }
    EXPECT_TRUE(outcome.ok) << slot << ": " << ::testing::PrintToString(outcome.errors);
    Frame frame;
    if (outcome.ok && ReadFrame(outcome.code, frame)) read.insert(slot);
  }
  EXPECT_EQ(read, taking);
}

// The sweep's rungs compile with memory at every input and output, but
// for the boxes that need more than a register: the generic copies take
// the types of structures, COPY_MEM measures an array or a structure,
// SIZEOF measures a variable, ARGPRES tests a parameter of the block. Their constants are still refused with a
// number; the others' are read back.
TEST_F(SlotSweep, TheRungsOfTheSweepCompileWithoutAConstant) {
  std::set<std::string> failing;
  int boxes = 0;
  for (const HInstructionDefinition* def : Boxes()) {
    if (def->GetBinaryCode() == 0xFFFFFFFFu) continue;
    ++boxes;
    if (!Compiles(def)) failing.insert(def->Mnemonic());
  }
  EXPECT_EQ(failing, (std::set<std::string>{"ARGPRES", "COPY_MEM", "COPY_MEM_L", "EQ_ANY", "MOVE_ANY",
                                            "MOVE_FLAT", "SEL_ANY", "SIZEOF", "TO_BITS"}));
  EXPECT_GE(boxes, 33);
}

// A constant at any output is refused (13013).
TEST_F(SlotSweep, AConstantAtEveryOutputIsRefused) {
  for (const HInstructionDefinition* def : Boxes()) {
    if (def->GetBinaryCode() == 0xFFFFFFFFu) continue;
    for (int k = 0; k < def->GetOutputOperandCount(); ++k) {
      const HOperandDetails* d = def->GetOutputOperandDetails(k);
      if (!d || static_cast<int>(d->GetDataType()) == kFlow) continue;
      const std::string text = Rung(def, true, k, "#1");
      SCOPED_TRACE(text);
      const bool decides = Compiles(def);
      const auto outcome = Compile(text);
      EXPECT_FALSE(outcome.ok);
      if (decides)
        EXPECT_TRUE(Has(outcome.errors, TOLV_CONSTANT_CANT_BE_OUTPUT))
            << ::testing::PrintToString(outcome.errors);
      else
        EXPECT_FALSE(outcome.errors.empty());
    }
  }
}

// Every numeric table type with its extreme items, and a count that
// differs from the box's length: the items as the table's type holds them,
// or 13014 for an item it cannot, 13222 for a count.
TEST_F(SlotSweep, EveryTableTypeWithItsExtremeItems) {
  int tables = 0;
  for (const HInstructionDefinition* def : SornGetInstructionSet()->All()) {
    if (!def->HasInternalDataBuffer() || def->GetBinaryCode() == 0xFFFFFFFFu) continue;
    const HOperandDetails* out = def->GetOutputOperandDetails(0);
    ModelSlot slot;
    // The numeric tables: an output of a type a value fits, and a length.
    if (!out || !ModelSlotOf(static_cast<int>(out->GetDataType()), slot) ||
        def->GetZeroBasedIndexOfInputLengthOperand() < 0 || def->GetInstID() == 561)
      continue;
    ++tables;
    std::vector<std::pair<std::string, ModelValue>> items;
    if (!slot.real) {
      for (long long v : {slot.low - 1, slot.low, slot.high, slot.high + 1})
        items.emplace_back(std::to_string(v), ModelValue{false, v, 0});
    } else {
      for (double d : {0.0, slot.least, std::nextafter(slot.least, 0.0), slot.most,
                       std::nextafter(slot.most, HUGE_VAL), 1.5, 1.0})
        for (double s : {1.0, -1.0}) {
          // A REAL table reads its items as floats.
          const double held = slot.width == 4 && std::isfinite(static_cast<float>(s * d)) &&
                                      (static_cast<float>(s * d) != 0 || d == 0)
                                  ? static_cast<float>(s * d)
                                  : s * d;
          // "inf" is no decimal real: the drawing's reader refuses it.
          if (std::isfinite(s * d)) items.emplace_back(RealText(s * d), ModelValue{true, 0, held});
        }
    }
    for (const auto& [text, value] : items) {
      // The item between two plain ones, under the right length, one less
      // and one more.
      for (int length : {3, 2, 4}) {
        const std::string rung = std::string("* - BD:") + def->Mnemonic() + ":#" +
                                 std::to_string(length) + ":=1," + text + ",1/L\n| . S/R O:%R7\n";
        SCOPED_TRACE(rung);
        const auto outcome = Compile(rung);
        Bytes bytes;
        const bool fits = ModelFits(slot, value, bytes);
        if (!fits) {
          EXPECT_FALSE(outcome.ok);
          EXPECT_EQ(outcome.errors, std::vector<long>{TOLV_CONSTANT_WRONG_TYPE});
          continue;
        }
        if (length != 3) {
          EXPECT_FALSE(outcome.ok);
          EXPECT_EQ(outcome.errors, std::vector<long>{TOLV_VESK_TABLE_COUNT});
          continue;
        }
        ASSERT_TRUE(outcome.ok) << ::testing::PrintToString(outcome.errors);
        Bytes one;
        ASSERT_TRUE(
            ModelFits(slot, slot.real ? ModelValue{true, 0, 1.0} : ModelValue{false, 1, 0}, one));
        Bytes table{0x0A, static_cast<std::uint8_t>(3 * slot.width), 0};
        for (const Bytes* item : {&one, &bytes, &one})
          table.insert(table.end(), item->begin(), item->end());
        Frame frame;
        ASSERT_TRUE(ReadFrame(outcome.code, frame));
        ASSERT_GE(frame.operands.size(), 2u);
        EXPECT_EQ(frame.operands[1].bytes, table) << "after the EN flow byte, the table";
        EXPECT_EQ(frame.operands[2].bytes, (Bytes{0x04, 3, 0})) << "the length";
      }
    }
  }
  EXPECT_EQ(tables, 7) << "555 to 559, 583 and 733";
}

// Every box the set offers writes a code no other box has, or is refused
// as a box without one (13036): the code is read from the frame the box
// compiles to. The other elements that write a frame (transition contacts,
// EXITFOR and ENDFOR) are counted with them.
TEST_F(SlotSweep, NoTwoBoxesWriteTheSameCode) {
  std::map<std::uint16_t, std::vector<std::string>> byCode;
  std::set<std::string> typed;
  int refused = 0;
  for (const HInstructionDefinition* def : SornGetInstructionSet()->All()) {
    if (!def->IsSupportedInLD()) continue;
    if (def->IsParameterizedCall()) continue;  // a call of a block: the call prefix, no code
    std::string text;
    if (def->HasInternalDataBuffer()) {
      text = std::string("* - BD:") + def->Mnemonic() + "/L\n| . S/R O:%R7\n";
    } else {
      // The box drawn its whole height, its pins unwired.
      ELadderFunctionHead shape;
      shape.Create(const_cast<HInstructionDefinition*>(def));
      text = std::string("* - B:") + def->Mnemonic() + "/L\n";
      for (int row = 1; row <= shape.GetHeight(); ++row) text += "| . S\n";
    }
    SCOPED_TRACE(text);
    const auto outcome = Compile(text);
    std::uint16_t code = 0;
    if (outcome.all.size() > 1 &&
        ReadFrameCode(Bytes(outcome.all.begin() + 1, outcome.all.end()), code)) {
      byCode[code].push_back(def->Mnemonic());
      EXPECT_TRUE(def->IsFunction() || def->IsFunctionBlock()) << "a frame of no box";
    } else if (Has(outcome.errors, TOLV_INST_NOT_SUPPORTED)) {
      ++refused;  // a box the set does not offer, or one without a code
    } else {
      typed.insert(def->Mnemonic());  // its frame needs the types wired to it
    }
  }
  // The generic copies write their frame only when the types of what is
  // wired to them are known: their codes are read from the recipe example,
  // one box a rung.
  EXPECT_EQ(typed,
            (std::set<std::string>{"EQ_ANY", "MOVE_ANY", "MOVE_FLAT", "SEL_ANY", "TO_BITS"}));
  {
    const std::string description =
        std::string(PLC_SOURCE_DIR) + "/examples/logic_compiler/vesk/recipe.txt";
    const char* argv[] = {"vesk-pdt", "-o", dir_.c_str(), description.c_str()};
    std::string out, err;
    ASSERT_EQ(VeskCommand(4, argv, out, err), 0) << err;
    const Bytes pdt = ReadFile(dir_ + "/logic/LDPROG1/Recipe/Recipe.pdt");
    ASSERT_GT(pdt.size(), 4u);
    const Bytes code(pdt.begin() + (pdt[2] | (pdt[3] << 8)) + 1, pdt.end() - 1);
    std::size_t at = 0;
    for (const char* name : {"MOVE_ANY", "EQ_ANY", "SEL_ANY", "MOVE_ANY", "TO_BITS", "MOVE_FLAT"}) {
      Frame frame;
      ASSERT_TRUE(ReadFrame(code, frame, at)) << name << " at " << at;
      at = frame.end;
      if (typed.erase(name)) byCode[frame.code].push_back(name);
    }
  }
  const struct {
    const char* text;
    std::vector<std::string> names;  // of the frames in the order they come
  } others[] = {
      {"* CP:%I1 Q:%Q1\n", {"PCONTACT"}},
      {"* CM:%I1 Q:%Q1\n", {"NCONTACTT"}},
      {"* C:%I1 B:FOR\n| I:#1 S\n| I:#10 S\n| I:#1 S\n* C:%I2 EXITFOR\n* ENDFOR\n",
       {"", "EXITFOR", "ENDFOR"}},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(o.text);
    const auto outcome = Compile(o.text);
    ASSERT_TRUE(outcome.ok) << ::testing::PrintToString(outcome.errors);
    std::size_t at = 0;
    for (const std::string& name : o.names) {
      Frame frame;
      ASSERT_TRUE(ReadFrame(outcome.code, frame, at));
      at = frame.end;
      if (!name.empty()) byCode[frame.code].push_back(name);
    }
  }
  EXPECT_GE(byCode.size(), 46u) << ::testing::PrintToString(byCode);
  for (const auto& [code, boxes] : byCode) {
    // TO_BITS and MOVE_FLAT move between a structure and its bits under the
    // one generic copy code 555; every other code is one box's.
    if (code == 555) {
      EXPECT_EQ(boxes, (std::vector<std::string>{"TO_BITS", "MOVE_FLAT"}));
      continue;
    }
    EXPECT_EQ(boxes.size(), 1u) << "code " << code << ": " << ::testing::PrintToString(boxes);
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
