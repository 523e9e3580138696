// ebin_operandcontract.h - the operand contract of the older family: what
// each operand slot of an instruction takes, derived from the instruction
// database (how the instruction uses the slot, its data type and width, the
// size the code addresses there, whether a constant or a reference may
// stand there and which constants fit), and the one check that every road
// of the list compiler (the block walk, the single-rung recompile, the
// LD-to-IL conversion) applies to an instruction's operands before a value
// reaches a builder. A value that fits is handed on exactly as written
// (FitOperand); anything else is a numbered refusal naming the operand.
// Layer: library (logic_compiler), base/; uses the instruction database
// and the proxies only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/ebin_export.h"
#include "sorn/instructionset.h"
#include "sorn/moxproxy.h"
#include "sorn/sorn_types.h"

namespace logic_compiler {

// How an instruction uses the operand of a slot.
enum class SlotUse : std::uint8_t {
  kRead,       // an input it reads
  kWritten,    // an output it writes
  kKept,       // an input it writes or keeps its state in: a control block,
               // a destination, a register it shifts, a status word
  kPowerFlow,  // the rung's power flow: no operand stands there ("-")
  kNotHeld,    // a declared operand the code of this CPU does not hold
  kNotEncoded, // an output the instruction has but its code leaves out (a
               // timer's or counter's output, the found flag of a search,
               // the first output of a mask compare or shift): '-' or none
};

// What one declared input or output of an instruction takes.
struct OperandSlot {
  bool output = false;
  int index = 0;  // among the declared inputs or outputs
  SlotUse use = SlotUse::kRead;
  int type = 0;  // data type by the database (1 BOOL, EDataType otherwise)
  // A label or jump number: a constant from 0 to kMaxLabel.
  bool label = false;
  // The length or count of the operands the instruction's length sizes
  // (column lenidx): a constant from 1 to kMaxLength.
  bool length = false;
  // The size follows the instruction's length, count or parameter layout
  // (columns in_bylen, out_bylen): the builder sizes it.
  bool byLength = false;
  // The bytes the code addresses at this slot when they are fixed: 2 for
  // an INT, WORD or UINT, 4 for a DINT, DWORD or REAL, the control block's
  // instance size; 0 otherwise (a bit, a byte, a size the builder gives).
  std::uint32_t bytes = 0;
  // A constant, a memory reference may stand here.
  bool constant = true, reference = true;
  // The operand's name in the instruction set ("" none); the definition,
  // which the database keeps for the process, holds the text.
  const char* name = "";
};

// The highest label number: labels and jumps are numbered like the
// non-negative INTs (the conversion to IL numbers its own labels above the
// block's, up to this number too).
inline constexpr std::uint32_t kMaxLabel = 32767;
// The longest length: as many elements as references.
inline constexpr std::uint32_t kMaxLength = 32767;
// The highest reference an operand's code can name (the code reads a
// reference as a signed 16-bit number); an operand must end there too.
inline constexpr std::uint32_t kMaxCodeReference = 32767;

// The shortest decimal text of a float that reads back to it (the text
// form's REAL# constants, the contract's messages).
EBIN_EXPORT std::string FloatText(float f);

// A memory reference as the block text spells it, "%R12": '%', the area's
// letters ('?' for an area without) and the reference; AreaText the "%R"
// alone. Every refusal that names a reference spells it so.
EBIN_EXPORT std::string AreaText(MoxMemoryRangeEnum area);
EBIN_EXPORT std::string ReferenceText(MoxMemoryRangeEnum area, std::int64_t reference);

// The slot of declared input (output) `index` of def for a CPU of
// `generation` (2 or 3). False when def declares no such operand.
EBIN_EXPORT bool DescribeSlot(const HInstructionDefinition& def, int generation, bool output,
                              int index, OperandSlot& slot);

// Whether an instruction held with `inputs` inputs and `outputs` outputs
// has a shape the compiler reads: its declared one, or a shape its code
// leaves operands out of (what the decompiler gives back): a timer or
// counter without its output, the generation-2 ladder counter without its
// power-flow input and output, an instruction compiled without operands
// with none, a mask compare, shift or search without its first output.
EBIN_EXPORT bool IsAcceptedShape(const HInstructionDefinition& def, std::size_t inputs,
                                 std::size_t outputs);

// The declared index of the document's input (output) k of an instruction
// held in an accepted shape; -1 when there is none.
EBIN_EXPORT int DeclaredIndex(const HInstructionDefinition& def, std::size_t inputs,
                              std::size_t outputs, bool output, int k);

// A refusal of the contract: its message number and formatted text, and
// the operand it concerns (the document's input or output k; k -1: the
// whole instruction).
struct ContractRefusal {
  unsigned number = 0;
  std::string text;
  bool output = false;
  int k = -1;
};

// The refusal of an operand the code of def does not hold at slot (the
// builder never reads it): 8304, naming the operand.
EBIN_EXPORT bool RefuseUnencoded(const HInstructionDefinition& def, const OperandSlot& slot,
                                 const _OperandProxy& op, ContractRefusal& refusal);

// The refusal of an operand whose units run from reference first to last,
// past the references the code names (kMaxCodeReference): 8314.
EBIN_EXPORT bool RefuseBeyondCodeReferences(const _OperandProxy& op, std::int64_t first,
                                            std::int64_t last, ContractRefusal& refusal);

// The units of memory an operand covers from its reference on, as its code
// addresses them: bits of a bit area (a bit or a bit string by its size in
// bits, a word or byte operand eight bits a byte), registers of a register
// area (an odd byte count takes the register it ends in); an operand of
// size 0 names its reference only. The one measure of an operand's reach:
// the header's highest references, the refusals of an operand past its
// area's end or past kMaxCodeReference, and the guard of the IL
// accumulator regions all read it. Area MOX_NONE: no memory (a constant, a
// wire, no operand).
struct UnitRange {
  MoxMemoryRangeEnum area = MOX_NONE;
  std::int64_t first = 0, last = 0;
  bool Meets(const UnitRange& other) const {
    return area != MOX_NONE && area == other.area && first <= other.last && other.first <= last;
  }
};
EBIN_EXPORT UnitRange ReachOf(const _OperandProxy& op);
// The operand of a bit instruction (a load, store, AND, ...): the one bit
// its reference names, whatever the record's size.
EBIN_EXPORT UnitRange BitReachOf(const _OperandProxy& op);

// The IL integer accumulators of a region that starts at reference `start`
// of `area` with nesting `nesting`: the accumulator of level L (0 to the
// nesting) is the word start + L of a register area, the word at bit
// start + 16 L of a bit area. The IL compile addresses them so and the
// decompiler reads them back so. IntegerLevelOf gives the level whose
// word op names (-1 for none); IntegerRegionUnits the units the region
// takes, with the high word of a DINT or REAL at the deepest level.
EBIN_EXPORT std::int64_t IntegerLevelReference(MoxMemoryRangeEnum area, std::int64_t start,
                                               int level);
EBIN_EXPORT int IntegerLevelOf(MoxMemoryRangeEnum area, std::int64_t start, int nesting,
                               const _OperandProxy& op);
EBIN_EXPORT UnitRange IntegerRegionUnits(MoxMemoryRangeEnum area, std::int64_t start,
                                         int nesting);

// Checks one operand at its slot (of def, for generation): true when the
// code holds it as written.
EBIN_EXPORT bool CheckOperand(const HInstructionDefinition& def, int generation,
                              const OperandSlot& slot, const _OperandProxy& op,
                              ContractRefusal& refusal);

// The operand as the code holds it, once CheckOperand took it: an untyped
// integer at a REAL slot becomes that REAL, at a DINT or DWORD slot that
// DINT; everything else stays as it is.
EBIN_EXPORT void FitOperand(const OperandSlot& slot, _OperandProxy& op);

// The spelling a plain operand takes at its slot: a plain register (a word
// of two bytes) or a plain bit of a bit area at a slot whose code addresses
// a fixed number of bytes (a word, a DINT, a control block) becomes a word
// operand of that size. Returns whether it changed op.
EBIN_EXPORT bool SizePlainOperand(const OperandSlot& slot, _OperandProxy& op);

// The slots of one instruction definition for a CPU generation, described
// once (DescribeSlot of each declared input and output) with what the shape
// and length checks ask of the definition: what the check of each
// instruction reads instead of the database's records and columns.
struct InstructionSlots {
  const HInstructionDefinition* def = nullptr;
  int generation = 0;
  std::vector<OperandSlot> inputs, outputs;  // by declared index
  std::size_t wantIn = 0, wantOut = 0;       // their numbers
  int lengthInput = -1;                      // column lenidx
  int rule = 0;                              // the proxy rule
  bool timerOrCounter = false;               // held without its output too
  bool firstOutputLeftOut = false;           // held without its first output too
};

// Describes def's slots for generation into slots.
EBIN_EXPORT void DescribeSlots(const HInstructionDefinition& def, int generation,
                               InstructionSlots& slots);

// The same questions as above, answered from a described definition; an
// instruction held in its declared shape is answered here, any other by
// the shape rules (OtherShape*).
EBIN_EXPORT bool IsAcceptedOtherShape(const InstructionSlots& slots, std::size_t inputs,
                                      std::size_t outputs);
EBIN_EXPORT const OperandSlot* SlotOfOtherShape(const InstructionSlots& slots,
                                                std::size_t inputs, std::size_t outputs,
                                                bool output, int k);
EBIN_EXPORT int DeclaredIndexOfOtherShape(const InstructionSlots& slots, std::size_t inputs,
                                          std::size_t outputs, bool output, int k);

inline bool IsAcceptedShape(const InstructionSlots& slots, std::size_t inputs,
                            std::size_t outputs) {
  return (inputs == slots.wantIn && outputs == slots.wantOut) ||
         IsAcceptedOtherShape(slots, inputs, outputs);
}
inline int DeclaredIndex(const InstructionSlots& slots, std::size_t inputs, std::size_t outputs,
                         bool output, int k) {
  if (inputs == slots.wantIn && outputs == slots.wantOut)
    return k >= 0 && static_cast<std::size_t>(k) < (output ? outputs : inputs) ? k : -1;
  return DeclaredIndexOfOtherShape(slots, inputs, outputs, output, k);
}
// The slot of the document's input (output) k of an instruction held with
// `inputs` inputs and `outputs` outputs; null when there is none.
inline const OperandSlot* SlotOf(const InstructionSlots& slots, std::size_t inputs,
                                 std::size_t outputs, bool output, int k) {
  if (inputs == slots.wantIn && outputs == slots.wantOut) {
    if (k < 0 || static_cast<std::size_t>(k) >= (output ? outputs : inputs)) return nullptr;
    return (output ? slots.outputs : slots.inputs).data() + k;
  }
  return SlotOfOtherShape(slots, inputs, outputs, output, k);
}

// The described definitions of a run, found by id: a definition is
// described on its first ask (again if the id names another definition or
// generation since).
class EBIN_EXPORT SlotCache {
 public:
  const InstructionSlots& Of(const HInstructionDefinition& def, int generation) {
    const auto id = static_cast<std::size_t>(def.GetInstID());
    if (id < byId_.size()) {
      const InstructionSlots* known = byId_[id].get();
      if (known && known->def == &def && known->generation == generation) return *known;
    }
    return Describe(def, generation);
  }

 private:
  const InstructionSlots& Describe(const HInstructionDefinition& def, int generation);
  // Ids below this are found by index.
  static constexpr int kDirectIds = 4096;
  std::vector<std::unique_ptr<InstructionSlots>> byId_;
  std::vector<std::unique_ptr<InstructionSlots>> others_;
};

// What holds the document's input (output) k of the instruction checked: a
// reference to a callable, made and called without an allocation, that
// fills a record of its own and hands it out (null when there is no such
// operand). The record stays as filled until the next fetch of the same
// operand, so that a caller keeps what the check read without a copy.
class OperandFetch {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, OperandFetch>)
  OperandFetch(const F& f)  // NOLINT(google-explicit-constructor)
      : object_(&f), call_([](const void* o, bool output, int k) -> const _OperandProxy* {
          return (*static_cast<const F*>(o))(output, k);
        }) {}
  const _OperandProxy* operator()(bool output, int k) const { return call_(object_, output, k); }

 private:
  const void* object_;
  const _OperandProxy* (*call_)(const void*, bool, int);
};

// The one check of an instruction's operands, applied by every road before
// a builder sees them: the shape, then each operand at its slot. fetch
// fills the document's input (output) k. Names and texts are made only
// for a refusal.
EBIN_EXPORT bool CheckInstructionOperands(const InstructionSlots& slots, std::size_t inputs,
                                          std::size_t outputs, OperandFetch fetch,
                                          ContractRefusal& refusal);

}  // namespace logic_compiler
