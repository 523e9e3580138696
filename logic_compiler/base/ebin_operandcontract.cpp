// ebin_operandcontract.cpp - the operand contract of the older family
// (ebin_operandcontract.h).
// Layer: library (logic_compiler).
#include "base/ebin_operandcontract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/ebin_addresstables.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_errorreporter.h"
#include "base/ebin_ids.h"
#include "sorn/hvariable.h"
#include "sorn/sorn.h"

namespace logic_compiler {
namespace {

using ebin_ids::kComplexCallConditional;
using ebin_ids::kComplexIlShiftRegisterBit;
using ebin_ids::kComplexJumpConditional;
using ebin_ids::kComplexKvtc2IlShiftRegisterBit;
using ebin_ids::kComplexKvtc2JumpConditional;
using ebin_ids::kErrConstantDoesNotFit;
using ebin_ids::kErrLengthNotConstant;
using ebin_ids::kErrOperandCannotStand;
using ebin_ids::kErrOperandCount;
using ebin_ids::kErrOperandOutOfRange;
using ebin_ids::kErrRegisterForBit;
using ebin_ids::kErrSizeNotAsWritten;
using ebin_ids::kRuleCall;
using ebin_ids::kRuleComment;
using ebin_ids::kRuleEndMcr;
using ebin_ids::kRuleJump;
using ebin_ids::kRuleKvtc2Call;
using ebin_ids::kRuleKvtc2Counter;
using ebin_ids::kRuleKvtc2IlCounter;
using ebin_ids::kRuleKvtc2Jump;
using ebin_ids::kRuleKvtc2JumpN;
using ebin_ids::kRuleKvtc2Label;
using ebin_ids::kRuleKvtc2LabelN;
using ebin_ids::kRuleKvtc2NonNestedMcr;
using ebin_ids::kRuleKvtc2NumberedMcr;
using ebin_ids::kRuleKvtc2ShiftRegisterBit;
using ebin_ids::kRuleLabel;
using ebin_ids::kRuleMcr;
using ebin_ids::kRuleNoOperands;
using ebin_ids::kRuleShiftRegisterBit;

// The bytes of a plain register and of the 32-bit types.
constexpr std::uint32_t kWordBytes = 2, kDoubleBytes = 4;
// The untyped integers the text reads, and the INT and 16-bit ranges.
constexpr std::int64_t kIntMin = -32768, kIntMax = 32767, kWordMax = 65535;

// Proxy rules whose code leaves the first output out (the decompiler gives
// back only what the code keeps, and the compiler reads that shape too):
// the ladder DINT searches, the mask compares, the shifts, the 16-bit and
// the 8-bit searches.
constexpr int kRulesFirstOutputLeftOut[] = {15, 93, 28, 106, 41, 125, 17, 95, 18, 96};

bool FirstOutputLeftOut(int rule) {
  for (int r : kRulesFirstOutputLeftOut)
    if (rule == r) return true;
  return false;
}

bool TimerOrCounter(const HInstructionDefinition& def) {
  const int rule = def.GetProxyRule();
  return def.GetTimerType() != 0xFFFF || rule == kRuleKvtc2Counter || rule == kRuleKvtc2IlCounter;
}

bool IsLabelSlot(const HInstructionDefinition& def, int generation) {
  const int rule = def.GetProxyRule();
  const int complex = def.GetComplexType();
  if (complex == kComplexJumpConditional || complex == kComplexKvtc2JumpConditional) return true;
  if (complex != COMPLEX_SIMPLE) return false;
  if (generation == 2)
    return rule == kRuleKvtc2Jump || rule == kRuleKvtc2JumpN || rule == kRuleKvtc2Label ||
           rule == kRuleKvtc2LabelN;
  return rule == kRuleJump || rule == kRuleLabel;
}

// The number of a control instruction (an MCR's, a call's, a comment's):
// a constant the code holds as it is.
bool IsControlNumberSlot(const HInstructionDefinition& def, int generation) {
  const int rule = def.GetProxyRule();
  if (def.GetComplexType() == kComplexCallConditional) return true;
  if (def.GetComplexType() != COMPLEX_SIMPLE) return false;
  if (rule == kRuleComment) return true;
  if (generation == 2)
    return rule == kRuleKvtc2Call || rule == kRuleKvtc2NumberedMcr ||
           rule == kRuleKvtc2NonNestedMcr;
  return rule == kRuleMcr || rule == kRuleEndMcr || rule == kRuleCall;
}

// Whether the set names the inputs of def a constant may stand at (column
// in_const).
bool NamesConstantInputs(const HInstructionDefinition& def) {
  for (int k = 0; k < def.GetInputOperandCount(); ++k)
    if (const HOperandDetails* d = def.GetInputOperandDetails(k); d && d->CanBeConstant())
      return true;
  return false;
}

// The bit shift registers take word memory as bits too: a register there
// stands for its first bit.
bool TakesRegistersAsBits(const HInstructionDefinition& def) {
  const int complex = def.GetComplexType();
  if (complex == kComplexIlShiftRegisterBit || complex == kComplexKvtc2IlShiftRegisterBit)
    return true;
  const int rule = def.GetProxyRule();
  return complex == COMPLEX_SIMPLE &&
         (rule == kRuleShiftRegisterBit || rule == kRuleKvtc2ShiftRegisterBit);
}

const char* TypeName(int type) {
  switch (type) {
    case DT_BIT:
      return "BOOL";
    case DT_BYTE:
      return "BYTE";
    case DT_DINT:
      return "DINT";
    case DT_DWORD:
      return "DWORD";
    case DT_INT:
      return "INT";
    case DT_REAL:
      return "REAL";
    case DT_UINT:
      return "UINT";
    case DT_WORD:
      return "WORD";
    default:
      return nullptr;
  }
}

bool IsSixteenBit(int type) { return type == DT_INT || type == DT_WORD || type == DT_UINT; }
bool IsDouble(int type) { return type == DT_DINT || type == DT_DWORD; }

bool IsMemory(const _OperandProxy& op) {
  return op.area != MOX_CONST && op.area != MOX_WIRE && op.area != MOX_NONE;
}

// The constant as the block text spells it.
std::string ConstantText(const _OperandProxy& op) {
  switch (op.kind) {
    case PROXY_OP_DINT_CONST:
      return "DINT#" + std::to_string(op.value);
    case PROXY_OP_REAL_CONST: {
      float f = 0;
      std::memcpy(&f, &op.value, sizeof f);
      return "REAL#" + FloatText(f);
    }
    default:
      return std::to_string(op.value);
  }
}

std::string OperandText(const _OperandProxy& op) {
  if (op.area == MOX_CONST) return ConstantText(op);
  if (op.area == MOX_WIRE || op.area == MOX_NONE) return "-";
  return ReferenceText(op.area, op.Reference());
}

// "input 2", or with the instruction set's name "input 2 (PRESET)".
std::string SlotName(const OperandSlot& slot) {
  std::string text = std::string(slot.output ? "output " : "input ") + std::to_string(slot.index + 1);
  if (slot.name && *slot.name) text += std::string(" (") + slot.name + ")";
  return text;
}

bool Refuse(ContractRefusal& refusal, unsigned number, const CString& text) {
  refusal.number = number;
  refusal.text = text.GetString();
  return false;
}
bool Refuse(ContractRefusal& refusal, unsigned number, const std::string& a) {
  CString text;
  SornFormatError(number, 0, text, "s", a.c_str());
  return Refuse(refusal, number, text);
}
bool Refuse(ContractRefusal& refusal, unsigned number, const std::string& a,
            const std::string& b) {
  CString text;
  SornFormatError(number, 0, text, "ss", a.c_str(), b.c_str());
  return Refuse(refusal, number, text);
}
bool Refuse(ContractRefusal& refusal, unsigned number, const std::string& a,
            const std::string& b, const std::string& c, const std::string& d) {
  CString text;
  SornFormatError(number, 0, text, "ssss", a.c_str(), b.c_str(), c.c_str(), d.c_str());
  return Refuse(refusal, number, text);
}

bool IsBitArea(MoxMemoryRangeEnum area) {
  return EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(area) != 0;
}

// The operand as the code addresses it at a slot of a fixed size: a word
// operand of the slot's bytes.
_OperandProxy SizedAtSlot(const OperandSlot& slot, const _OperandProxy& op) {
  _OperandProxy sized = op;
  sized.kind = PROXY_OP_WORD;
  sized.size = slot.bytes;
  return sized;
}

// An operand written with a size the code does not address at its slot
// (addressed: bits of a bit, else bytes).
bool RefuseSize(const _OperandProxy& op, const std::string& written, std::uint32_t addressed,
                bool addressedBits, ContractRefusal& refusal) {
  const bool bits = op.kind == PROXY_OP_BOOL;
  auto unit = [](std::uint32_t n, bool inBits) {
    return inBits ? (n == 1 ? "bit" : "bits") : (n == 1 ? "byte" : "bytes");
  };
  // Both in bits when either is.
  if (bits && !addressedBits) {
    addressed *= 8;
    addressedBits = true;
  }
  CString text;
  SornFormatError(kErrSizeNotAsWritten, 0, text, "sisis", written.c_str(),
                  static_cast<int>(op.size), unit(op.size, bits), static_cast<int>(addressed),
                  unit(addressed, addressedBits));
  return Refuse(refusal, kErrSizeNotAsWritten, text);
}

// The constant refused at its slot, with the reason.
bool RefuseConstant(const HInstructionDefinition& def, const OperandSlot& slot,
                    const _OperandProxy& op, const std::string& why, ContractRefusal& refusal) {
  return Refuse(refusal, kErrConstantDoesNotFit, ConstantText(op), SlotName(slot),
                def.Mnemonic(), why);
}

// What a slot of this type holds of an untyped integer (a reason when it
// does not hold v exactly).
bool UntypedFits(const OperandSlot& slot, int generation, std::int64_t v, std::string& why) {
  if (slot.label) {
    if (v >= 0 && v <= kMaxLabel) return true;
    why = "a label number is 0 to " + std::to_string(kMaxLabel);
    return false;
  }
  if (slot.length) {
    if (v >= 1 && v <= kMaxLength) return true;
    why = "a length is 1 to " + std::to_string(kMaxLength);
    return false;
  }
  switch (slot.type) {
    case DT_INT:
      if (v >= kIntMin && v <= kIntMax) return true;
      why = "an INT input holds -32768 to 32767";
      return false;
    case DT_WORD:
    case DT_UINT:
      if (v >= 0 && v <= kWordMax) return true;
      why = std::string("a ") + TypeName(slot.type) + " input holds 0 to 65535";
      return false;
    case DT_DINT:
    case DT_DWORD:
      if (generation != 2 || (v >= kIntMin && v <= kIntMax)) return true;
      why = "the code of this CPU holds 16 bits of a DINT constant: -32768 to 32767";
      return false;
    case DT_BYTE:
      if (v >= 0 && v <= 255) return true;
      why = "a BYTE input holds 0 to 255";
      return false;
    case DT_REAL: {
      const auto f = static_cast<float>(v);
      if (static_cast<std::int64_t>(f) == v) return true;
      why = "a REAL holds " + std::to_string(v) + " only rounded; write it as REAL#";
      return false;
    }
    default:
      return true;
  }
}

// Out of line: its refusals make texts, which the check of a reference has no use for.
[[gnu::noinline]] bool CheckConstant(const HInstructionDefinition& def, int generation,
                                     const OperandSlot& slot, const _OperandProxy& op,
                                     ContractRefusal& refusal) {
  const char* type = TypeName(slot.type);
  std::string why;
  switch (op.kind) {
    case PROXY_OP_INT_CONST:
      if (UntypedFits(slot, generation, op.value, why)) return true;
      return RefuseConstant(def, slot, op, why, refusal);
    case PROXY_OP_DINT_CONST:
      if (!slot.label && !slot.length && IsDouble(slot.type)) {
        if (UntypedFits(slot, generation, op.value, why)) return true;
        return RefuseConstant(def, slot, op, why, refusal);
      }
      break;
    case PROXY_OP_REAL_CONST: {
      if (!slot.label && slot.type == DT_REAL) {
        float f = 0;
        std::memcpy(&f, &op.value, sizeof f);
        if (std::isfinite(f)) return true;
        return RefuseConstant(def, slot, op, "a REAL constant is a finite number", refusal);
      }
      break;
    }
    default:
      return true;  // the compiler's own constants
  }
  // A typed constant of another type: its bits would be read as this
  // slot's type.
  if (slot.label) why = "it takes a label number, written without a type";
  else if (slot.length) why = "it takes a length, written without a type";
  else if (!type) why = "it does not take a constant of this type";
  else if (IsSixteenBit(slot.type))
    why = std::string("it is ") + (slot.type == DT_INT ? "an " : "a ") + type +
          ", written without DINT# or REAL#";
  else if (slot.type == DT_REAL)
    why = "it is a REAL: write REAL# or an integer the REAL holds exactly";
  else
    why = std::string("it is a ") + type + ": write DINT# or an integer";
  return RefuseConstant(def, slot, op, why, refusal);
}

}  // namespace

std::string AreaText(MoxMemoryRangeEnum area) {
  const char* letters = HVariableEntry::AreaLetters(area);
  return std::string("%") + (letters ? letters : "?");
}

std::string ReferenceText(MoxMemoryRangeEnum area, std::int64_t reference) {
  return AreaText(area) + std::to_string(reference);
}

std::string FloatText(float f) {
  // Nine significant digits hold every float.
  constexpr int kFloatDigits = 9;
  char buf[64];
  for (int digits = 1; digits <= kFloatDigits; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  return buf;
}

bool DescribeSlot(const HInstructionDefinition& def, int generation, bool output, int index,
                  OperandSlot& slot) {
  const HOperandDetails* d =
      output ? def.GetOutputOperandDetails(index) : def.GetInputOperandDetails(index);
  if (!d) return false;
  slot = OperandSlot{};
  slot.output = output;
  slot.index = index;
  slot.type = d->GetDataType();
  slot.name = d->GetIdentifier();
  slot.byLength = d->ArrayLengthCheckBasedOnLen();
  const int rule = def.GetProxyRule();
  if (d->RequiresFlow() || (!output && index == 1 && rule == kRuleKvtc2Counter &&
                            def.GetComplexType() == COMPLEX_SIMPLE))
    slot.use = SlotUse::kPowerFlow;
  else if (rule == kRuleNoOperands && def.GetComplexType() == COMPLEX_SIMPLE)
    slot.use = SlotUse::kNotHeld;
  else if (output && (TimerOrCounter(def) || (index == 0 && FirstOutputLeftOut(rule))))
    slot.use = SlotUse::kNotEncoded;
  else if (output)
    slot.use = SlotUse::kWritten;
  else if ((index == 0 && def.GetInstanceSize() > 0) || d->IsVarInOut())
    slot.use = SlotUse::kKept;
  slot.label = !output && IsLabelSlot(def, generation);
  slot.length = !output && index == def.GetZeroBasedIndexOfInputLengthOperand();
  if (slot.use == SlotUse::kPowerFlow || slot.use == SlotUse::kNotHeld ||
      slot.use == SlotUse::kNotEncoded) {
    slot.constant = slot.reference = false;
    return true;
  }
  // A constant is read where the instruction reads a value: not where it
  // writes or keeps state, takes a bit, or reads an array or string the
  // length sizes (unless the set lets a constant stand for none there,
  // column in_const); where the set names the inputs a constant may stand
  // at, at those only (the ends of DO_IO's range are references).
  slot.constant = slot.use == SlotUse::kRead && slot.type != DT_BIT &&
                  (d->CanBeConstant() || (!slot.byLength && !NamesConstantInputs(def)));
  // Labels, the numbers of control instructions, lengths, counts and the
  // block moves' values: the code holds the constant itself.
  slot.reference = !slot.label && !slot.length && !d->MustBeConstant() &&
                   !(!output && IsControlNumberSlot(def, generation));
  if (!slot.byLength) {
    if (!output && index == 0 && def.GetInstanceSize() > 0)
      slot.bytes = def.GetInstanceSize();
    else if (IsDouble(slot.type) || slot.type == DT_REAL)
      slot.bytes = kDoubleBytes;
    else if (IsSixteenBit(slot.type))
      slot.bytes = kWordBytes;
  }
  return true;
}

namespace {

// The shapes the compiler reads of an instruction declaring wantIn inputs
// and wantOut outputs (IsAcceptedShape).
bool AcceptedShape(std::size_t wantIn, std::size_t wantOut, int rule, bool timerOrCounter,
                   bool firstOutputLeftOut, std::size_t in, std::size_t out) {
  if (in == wantIn && out == wantOut) return true;
  if (timerOrCounter && in == wantIn && out == 0) return true;
  if (rule == kRuleKvtc2Counter && wantIn >= 1 && in == wantIn - 1 && out == 0) return true;
  if (rule == kRuleNoOperands && in == 0 && out == 0) return true;
  return firstOutputLeftOut && wantOut >= 1 && in == wantIn && out == wantOut - 1;
}

// The declared index of the document's operand k in an accepted shape.
int DeclaredIndexOfShape(std::size_t wantIn, std::size_t wantOut, std::size_t in,
                         std::size_t out, bool output, int k) {
  if (output) {
    if (static_cast<std::size_t>(k) >= out) return -1;
    return out + 1 == wantOut ? k + 1 : k;
  }
  if (static_cast<std::size_t>(k) >= in) return -1;
  // The generation-2 ladder counter without its power-flow input 1.
  return in + 1 == wantIn && k >= 1 ? k + 1 : k;
}

}  // namespace

bool IsAcceptedShape(const HInstructionDefinition& def, std::size_t in, std::size_t out) {
  const int rule = def.GetProxyRule();
  return AcceptedShape(static_cast<std::size_t>(def.GetInputOperandCount()),
                       static_cast<std::size_t>(def.GetOutputOperandCount()), rule,
                       TimerOrCounter(def), FirstOutputLeftOut(rule), in, out);
}

int DeclaredIndex(const HInstructionDefinition& def, std::size_t in, std::size_t out, bool output,
                  int k) {
  if (k < 0 || !IsAcceptedShape(def, in, out)) return -1;
  return DeclaredIndexOfShape(static_cast<std::size_t>(def.GetInputOperandCount()),
                              static_cast<std::size_t>(def.GetOutputOperandCount()), in, out,
                              output, k);
}

void DescribeSlots(const HInstructionDefinition& def, int generation, InstructionSlots& slots) {
  slots.def = &def;
  slots.generation = generation;
  slots.inputs.assign(static_cast<std::size_t>(def.GetInputOperandCount()), OperandSlot{});
  slots.outputs.assign(static_cast<std::size_t>(def.GetOutputOperandCount()), OperandSlot{});
  for (std::size_t k = 0; k < slots.inputs.size(); ++k)
    DescribeSlot(def, generation, false, static_cast<int>(k), slots.inputs[k]);
  for (std::size_t k = 0; k < slots.outputs.size(); ++k)
    DescribeSlot(def, generation, true, static_cast<int>(k), slots.outputs[k]);
  slots.wantIn = slots.inputs.size();
  slots.wantOut = slots.outputs.size();
  slots.lengthInput = def.GetZeroBasedIndexOfInputLengthOperand();
  slots.rule = def.GetProxyRule();
  slots.timerOrCounter = TimerOrCounter(def);
  slots.firstOutputLeftOut = FirstOutputLeftOut(slots.rule);
}

bool IsAcceptedOtherShape(const InstructionSlots& slots, std::size_t in, std::size_t out) {
  return AcceptedShape(slots.inputs.size(), slots.outputs.size(), slots.rule,
                       slots.timerOrCounter, slots.firstOutputLeftOut, in, out);
}

int DeclaredIndexOfOtherShape(const InstructionSlots& slots, std::size_t in, std::size_t out,
                              bool output, int k) {
  if (k < 0 || !IsAcceptedShape(slots, in, out)) return -1;
  return DeclaredIndexOfShape(slots.inputs.size(), slots.outputs.size(), in, out, output, k);
}

const OperandSlot* SlotOfOtherShape(const InstructionSlots& slots, std::size_t in,
                                    std::size_t out, bool output, int k) {
  const int declared = DeclaredIndexOfOtherShape(slots, in, out, output, k);
  if (declared < 0) return nullptr;
  const std::vector<OperandSlot>& all = output ? slots.outputs : slots.inputs;
  return static_cast<std::size_t>(declared) < all.size() ? &all[declared] : nullptr;
}

const InstructionSlots& SlotCache::Describe(const HInstructionDefinition& def, int generation) {
  const int id = def.GetInstID();
  std::unique_ptr<InstructionSlots>* entry = nullptr;
  if (id >= 0 && id < kDirectIds) {
    if (byId_.size() <= static_cast<std::size_t>(id)) byId_.resize(static_cast<std::size_t>(id) + 1);
    entry = &byId_[static_cast<std::size_t>(id)];
  } else {
    for (auto& e : others_)
      if (e->def == &def && e->generation == generation) return *e;
    entry = &others_.emplace_back();
  }
  if (!*entry) *entry = std::make_unique<InstructionSlots>();
  else if ((*entry)->def == &def && (*entry)->generation == generation) return **entry;
  DescribeSlots(def, generation, **entry);
  return **entry;
}

namespace {

// Why CheckOperand refuses an operand at its slot.
enum class Refused : std::uint8_t {
  kFlowTaken,         // a power-flow slot holds an operand
  kNotHeld,           // the code holds no operand, the instruction one
  kUnencoded,         // the code leaves the operand out
  kGap,               // '-' where the code takes an operand
  kConstantCannotStand,
  kLengthNotConstant,
  kReferenceCannotStand,
  kAreaNotAddressed,  // an area the code does not name
  kRegisterForBit,
  kSizeOfBit,         // a bit place given more than a bit
  kSize,              // a fixed-size place given another size
  kBeyondCodeReferences,
};

// The refusal of op at slot, with its text: apart from the check, which
// makes no text (and so keeps its own steps few).
[[gnu::cold]] [[gnu::noinline]] bool RefuseAtSlot(Refused why, const HInstructionDefinition& def,
                                                  const OperandSlot& slot, const _OperandProxy& op,
                                                  ContractRefusal& refusal) {
  switch (why) {
    case Refused::kFlowTaken:
      return Refuse(refusal, kErrOperandCount, SlotName(slot) + " of " + def.Mnemonic() +
                        " takes the rung's power flow, not the operand " + OperandText(op) +
                        ": write '-' there and the contact before the instruction");
    case Refused::kNotHeld:
      return Refuse(refusal, kErrOperandCount,
                    std::string("the code of ") + def.Mnemonic() +
                        " on this CPU holds no operand: write it without " + OperandText(op));
    case Refused::kUnencoded:
      return RefuseUnencoded(def, slot, op, refusal);
    case Refused::kGap:
      return Refuse(refusal, kErrOperandCount,
                    SlotName(slot) + " of " + def.Mnemonic() +
                        " takes an operand, not the power flow '-'");
    case Refused::kConstantCannotStand: {
      // Memory the code addresses as a whole there: covered by a length, or
      // of a size the instruction fixes (the motion blocks' positions).
      const char* reason =
          slot.use == SlotUse::kWritten ? "the instruction writes there"
          : slot.use == SlotUse::kKept  ? "the instruction writes or keeps its state there"
          : slot.byLength && def.GetZeroBasedIndexOfInputLengthOperand() >= 0
              ? "it takes the memory its length covers"
          : slot.byLength ? "it takes a reference to the memory the instruction reads there"
          : slot.type != DT_BIT ? "it takes a reference: one end of the range of memory the "
                                  "instruction transfers"
                                : "it takes a bit reference";
      return Refuse(refusal, kErrOperandCannotStand, OperandText(op), SlotName(slot),
                    def.Mnemonic(), reason);
    }
    case Refused::kLengthNotConstant:
      return Refuse(refusal, kErrLengthNotConstant, OperandText(op), def.Mnemonic());
    case Refused::kReferenceCannotStand:
      return Refuse(refusal, kErrOperandCannotStand, OperandText(op), SlotName(slot),
                    def.Mnemonic(),
                    slot.label ? "it takes a label number, a constant"
                               : "the code holds a constant there, not a reference");
    case Refused::kAreaNotAddressed:
      return Refuse(refusal, kErrOperandCannotStand, OperandText(op), SlotName(slot),
                    def.Mnemonic(),
                    "the code addresses %I, %Q, %M, %T, %G, %S, %SA, %SB, %SC, %AI, %AQ and %R "
                    "memory only");
    case Refused::kRegisterForBit: {
      CString text;
      const std::string ref = ReferenceText(op.area, op.Reference());
      SornFormatError(kErrRegisterForBit, 0, text, "s", ref.c_str());
      return Refuse(refusal, kErrRegisterForBit, text);
    }
    case Refused::kSizeOfBit:
      return RefuseSize(op, OperandText(op), 1, true, refusal);
    case Refused::kSize:
      return RefuseSize(op, OperandText(op), slot.bytes, false, refusal);
    case Refused::kBeyondCodeReferences:
      break;
  }
  const UnitRange reach = ReachOf(SizedAtSlot(slot, op));
  return RefuseBeyondCodeReferences(op, reach.first, reach.last, refusal);
}

}  // namespace

bool CheckOperand(const HInstructionDefinition& def, int generation, const OperandSlot& slot,
                  const _OperandProxy& op, ContractRefusal& refusal) {
  // The operand's text and the slot's name are made for a refusal only
  // (RefuseAtSlot).
  const auto refuse = [&](Refused why) { return RefuseAtSlot(why, def, slot, op, refusal); };
  const bool gap = op.area == MOX_WIRE || op.area == MOX_NONE;
  switch (slot.use) {
    case SlotUse::kPowerFlow:
      return gap || refuse(Refused::kFlowTaken);
    case SlotUse::kNotHeld:
      return gap || refuse(Refused::kNotHeld);
    case SlotUse::kNotEncoded:
      return gap || refuse(Refused::kUnencoded);
    default:
      break;
  }
  if (gap) return refuse(Refused::kGap);
  if (op.area == MOX_CONST) {
    if (!slot.constant) return refuse(Refused::kConstantCannotStand);
    return CheckConstant(def, generation, slot, op, refusal);
  }
  if (slot.length) return refuse(Refused::kLengthNotConstant);
  if (!slot.reference) return refuse(Refused::kReferenceCannotStand);
  if (!IsMemory(op)) return true;
  // The code names memory by its place among the CPU's areas %I to %SC;
  // %GA to %GE, %FAULT, %L, %P and %W have no place there.
  if (address::SlotOfArea(op.area) < 0) return refuse(Refused::kAreaNotAddressed);
  // A bit: the code addresses one bit there; a register stands for its
  // first bit only where the instruction takes word memory as bits.
  if (slot.type == DT_BIT && !slot.byLength && op.bitIndex == 0) {
    const bool plainBit = op.kind == PROXY_OP_BOOL && op.size == 1;
    const bool plainRegister =
        !IsBitArea(op.area) && op.kind == PROXY_OP_WORD && op.size == kWordBytes;
    if (plainRegister && !TakesRegistersAsBits(def)) return refuse(Refused::kRegisterForBit);
    if (!plainBit && !plainRegister) return refuse(Refused::kSizeOfBit);
  }
  if (slot.bytes == 0 || op.bitIndex != 0) return true;
  const bool bitArea = IsBitArea(op.area);
  // Where the code addresses a fixed number of bytes: that number (a plain
  // bit of a bit area stands for the word or double word it starts).
  const bool plainBit = op.kind == PROXY_OP_BOOL && op.size == 1 && bitArea;
  const std::uint32_t bits = op.kind == PROXY_OP_BOOL ? op.size : 8 * op.size;
  if (!plainBit && bits != 8 * slot.bytes) return refuse(Refused::kSize);
  // The last unit the code addresses must be one it can name.
  const UnitRange reach = ReachOf(SizedAtSlot(slot, op));
  if (reach.first >= 1 && reach.last > static_cast<std::int64_t>(kMaxCodeReference))
    return refuse(Refused::kBeyondCodeReferences);
  return true;
}

UnitRange ReachOf(const _OperandProxy& op) {
  UnitRange u;
  if (!IsMemory(op)) return u;
  u.area = op.area;
  u.first = op.Reference();
  const std::int64_t size = op.size;
  if (IsBitArea(op.area)) {
    const bool bits = op.kind == PROXY_OP_BOOL || op.kind == PROXY_OP_FUNC_BIT_OR_WORD;
    u.last = bits ? u.first + std::max<std::int64_t>(size, 1) - 1
             : size == 0 ? u.first
                         : u.first + 8 * size - 1;
  } else {
    u.last = size <= 1 ? u.first : u.first + (size + 1) / 2 - 1;
  }
  return u;
}

UnitRange BitReachOf(const _OperandProxy& op) {
  UnitRange u;
  if (!IsMemory(op)) return u;
  u.area = op.area;
  u.first = u.last = op.Reference();
  return u;
}

namespace {
// Bits of a bit area an integer accumulator word takes.
constexpr std::int64_t kBitsPerWord = 16;
std::int64_t WordStep(MoxMemoryRangeEnum area) { return IsBitArea(area) ? kBitsPerWord : 1; }
}  // namespace

std::int64_t IntegerLevelReference(MoxMemoryRangeEnum area, std::int64_t start, int level) {
  return start + WordStep(area) * level;
}

int IntegerLevelOf(MoxMemoryRangeEnum area, std::int64_t start, int nesting,
                   const _OperandProxy& op) {
  if (op.area != area || !IsMemory(op)) return -1;
  const std::int64_t step = WordStep(area);
  const std::int64_t from = op.Reference() - start;
  if (from < 0 || from % step != 0 || from / step > nesting) return -1;
  return static_cast<int>(from / step);
}

UnitRange IntegerRegionUnits(MoxMemoryRangeEnum area, std::int64_t start, int nesting) {
  // A word for each level from 0 to the nesting, and the next word.
  return {area, start, start + WordStep(area) * (std::int64_t{nesting} + 2) - 1};
}

bool RefuseUnencoded(const HInstructionDefinition& def, const OperandSlot& slot,
                     const _OperandProxy& op, ContractRefusal& refusal) {
  return Refuse(refusal, kErrOperandCannotStand, OperandText(op), SlotName(slot), def.Mnemonic(),
                "its code holds no operand there: leave it out or write '-'");
}

bool RefuseBeyondCodeReferences(const _OperandProxy& op, std::int64_t first, std::int64_t last,
                                ContractRefusal& refusal) {
  return Refuse(refusal, kErrOperandOutOfRange, OperandText(op),
                "it covers " + ReferenceText(op.area, first) + " to " + ReferenceText(op.area, last) +
                    ", and the code names references 1 to " + std::to_string(kMaxCodeReference) +
                    " only");
}

void FitOperand(const OperandSlot& slot, _OperandProxy& op) {
  if (op.area != MOX_CONST || op.kind != PROXY_OP_INT_CONST || slot.label) return;
  if (slot.type == DT_REAL) {
    const auto f = static_cast<float>(op.value);
    std::memcpy(&op.value, &f, sizeof f);
    op.kind = PROXY_OP_REAL_CONST;
    op.size = kDoubleBytes;
  } else if (IsDouble(slot.type)) {
    op.kind = PROXY_OP_DINT_CONST;
    op.size = kDoubleBytes;
  }
}

bool SizePlainOperand(const OperandSlot& slot, _OperandProxy& op) {
  if (slot.bytes == 0 || !IsMemory(op) || op.bitIndex != 0) return false;
  const bool bits = IsBitArea(op.area);
  const bool plain = bits ? (op.kind == PROXY_OP_BOOL && op.size == 1)
                          : (op.kind == PROXY_OP_WORD && op.size == kWordBytes);
  if (!plain) return false;
  op.kind = PROXY_OP_WORD;
  op.size = slot.bytes;
  return true;
}

bool CheckInstructionOperands(const InstructionSlots& slots, std::size_t inputs,
                              std::size_t outputs, OperandFetch fetch, ContractRefusal& refusal) {
  refusal.number = 0;
  refusal.text.clear();
  refusal.output = false;
  refusal.k = -1;
  const HInstructionDefinition& def = *slots.def;
  if (!IsAcceptedShape(slots, inputs, outputs)) {
    Refuse(refusal, kErrOperandCount,
           std::string(def.Mnemonic()) + " takes " + std::to_string(def.GetInputOperandCount()) +
               " input(s) and " + std::to_string(def.GetOutputOperandCount()) +
               " output(s), the instruction holds " + std::to_string(inputs) + " and " +
               std::to_string(outputs));
    return false;
  }
  // A length of 1 makes an array of one element: a constant reads as its
  // value there (the move of one word from a constant).
  bool lengthOne = false;
  const int lengthInput = slots.lengthInput;
  for (std::size_t k = 0; lengthInput >= 0 && k < inputs; ++k) {
    if (DeclaredIndex(slots, inputs, outputs, false, static_cast<int>(k)) != lengthInput) continue;
    if (const _OperandProxy* op = fetch(false, static_cast<int>(k)))
      lengthOne = op->area == MOX_CONST && op->kind == PROXY_OP_INT_CONST && op->value == 1;
  }
  // An instruction held in its declared shape holds its operands at their
  // slots in order (SlotOf answers the same for each).
  const bool declared = inputs == slots.wantIn && outputs == slots.wantOut;
  for (int pass = 0; pass < 2; ++pass) {
    const bool output = pass == 1;
    const std::size_t held = output ? outputs : inputs;
    const OperandSlot* const inOrder = (output ? slots.outputs : slots.inputs).data();
    for (std::size_t k = 0; k < held; ++k) {
      const OperandSlot* slot =
          declared ? inOrder + k : SlotOf(slots, inputs, outputs, output, static_cast<int>(k));
      const _OperandProxy* fetched = slot ? fetch(output, static_cast<int>(k)) : nullptr;
      if (!fetched) return false;
      const _OperandProxy& op = *fetched;
      if (lengthOne && slot->byLength && slot->use == SlotUse::kRead && slot->type != DT_BIT &&
          !slot->constant) {
        OperandSlot widened = *slot;
        widened.constant = true;
        if (!CheckOperand(def, slots.generation, widened, op, refusal)) {
          refusal.output = output;
          refusal.k = static_cast<int>(k);
          return false;
        }
        continue;
      }
      if (!CheckOperand(def, slots.generation, *slot, op, refusal)) {
        refusal.output = output;
        refusal.k = static_cast<int>(k);
        return false;
      }
    }
  }
  return true;
}

}  // namespace logic_compiler
