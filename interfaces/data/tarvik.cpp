// Document model "data" (platform stand-in): list items and the list.
#include "data/tarvik.h"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <utility>

#include "data/slots.h"

// Stores list items in slots and keeps an instruction's operands in one run, inputs before
// outputs. A single operand lies inside the instruction and a longer run in a slot or heap block
// of its own; capacity_ alone tells which union member is live, so it has to change together with
// the run. Adding and setting operands go through Grow and InsertAt, which may move the run, while
// the reading methods only index into it. An operand in turn holds its record packed, or whole in
// an owned block when packing would lose a field.
IMPLEMENT_DYNAMIC(ETarvikObject, CObject)

// ---- ETarvikObject: item slots ---------------------------------------------

using data::GiveSlot;
using data::TakeSlot;

void* ETarvikObject::operator new(std::size_t size) { return TakeSlot(size); }

// Room for an instruction's operand run of count operands, from the slots as
// the items are (a run of three operands, the most common after one, takes
// 48 bytes and no heap block of its own).
EOperand* EInstruction::TakeRun(int count) {
  return static_cast<EOperand*>(TakeSlot(static_cast<std::size_t>(count) * sizeof(EOperand)));
}

// The count must be the one the run was taken with, because the byte size selects the slot class.
// Callers therefore pass capacity_, not the number of operands in use.
void EInstruction::GiveRun(EOperand* run, int count) noexcept {
  GiveSlot(run, static_cast<std::size_t>(count) * sizeof(EOperand));
}

// A run of count empty operands.
EOperand* EInstruction::NewRun(int count) {
  EOperand* run = TakeRun(count);
  for (int i = 0; i < count; ++i) ::new (static_cast<void*>(&run[i])) EOperand();
  return run;
}

// Destroys count operands, so the run must be constructed up to its full capacity, unused places
// included.
void EInstruction::DeleteRun(EOperand* run, int count) noexcept {
  for (int i = 0; i < count; ++i) run[i].~EOperand();
  GiveRun(run, count);
}

// The destructor is virtual, so size is that of the item's real class even when it is deleted
// through a base pointer, and the slot returns to the class it came from.
void ETarvikObject::operator delete(void* p, std::size_t size) noexcept { GiveSlot(p, size); }

// ---- EOperand -------------------------------------------------------------


EOperand::EOperand(EOperand&& other) noexcept
    : u_(other.u_),
      varIndex_(other.varIndex_),
      area_(other.area_),
      kind_(other.kind_),
      bitIndex_(other.bitIndex_),
      flags_(other.flags_) {
  // Clearing the flags takes the wide block away from the source, whose destructor would otherwise
  // delete it a second time.
  other.flags_ = 0;
  other.u_.narrow = {0, 0};
}

EOperand& EOperand::operator=(const EOperand& other) {
  // The copy is made first, so if a wide record finds no memory this operand is still unchanged.
  if (this != &other) *this = EOperand(other);
  return *this;
}

EOperand& EOperand::operator=(EOperand&& other) noexcept {
  if (this == &other) return *this;
  Release();
  u_ = other.u_;
  varIndex_ = other.varIndex_;
  area_ = other.area_;
  kind_ = other.kind_;
  bitIndex_ = other.bitIndex_;
  flags_ = other.flags_;
  other.flags_ = 0;
  other.u_.narrow = {0, 0};
  return *this;
}

void EOperand::Release() noexcept {
  if (flags_ & kWide) delete u_.wide;
  flags_ = 0;
  u_.narrow = {0, 0};
}

// Replaces the record but leaves varIndex_ as it was. The packed form is chosen only when Proxy()
// can rebuild every field from it.
void EOperand::SetProxy(const _OperandProxy& p) {
  const auto area = static_cast<std::uint32_t>(p.area);
  // No bit or one bit set: (area & (area - 1)) == 0, without the population
  // count that a build for the baseline processor makes a call.
  // Each of the three flags is 0 or 1 exactly when all three or'd are.
  const bool narrow = (area & (area - 1)) == 0 && p.kind < 0xFF &&
                      (p.output | p.indirect | p.fbReference) <= 1 &&
                      (p.valueHigh | p.fbFlag) == 0 && p.buffer == nullptr;
  if (!narrow) {
    if (flags_ & kWide) {
      *u_.wide = p;
    } else {
      // Allocation comes before the flags change, so a failure leaves the old packed record valid.
      // The packed fields beside the pointer go stale here, but Proxy() ignores them while kWide
      // is set.
      u_.wide = new _OperandProxy(p);
      flags_ = kWide;
    }
    return;
  }
  Release();
  u_.narrow = {p.value, p.size};
  // Area 0x80 has its bit at position 7 and is kept as 8; Proxy() shifts 1 by 8 - 1 to get 0x80
  // back. Zero stays free to mean no area.
  area_ = area ? static_cast<std::uint8_t>(1 + std::countr_zero(area)) : 0;
  kind_ = static_cast<std::uint8_t>(p.kind);
  bitIndex_ = p.bitIndex;
  // (Each flag is 0 or 1 here.)
  flags_ = static_cast<std::uint8_t>(p.output * kOutput | p.indirect * kIndirect |
                                     p.fbReference * kFbReference);
}

// ---- EInstruction ----------------------------------------------------------

static_assert(sizeof(void*) != 8 || sizeof(EInstruction) == 32,
              "an instruction of one operand is kept in 32 bytes");

EInstruction::EInstruction(const EInstruction& other)
    : ETarvikObject(other), id_(other.id_), inline_() {
  const int total = other.inputs_ + other.outputs_;
  // The counts are still 0 here, so Grow only makes room and moves nothing. The copy gets exactly
  // the room it needs, even if the source had reserved more.
  Grow(total);
  for (int i = 0; i < total; ++i) Ops()[i] = other.Ops()[i];
  inputs_ = other.inputs_;
  outputs_ = other.outputs_;
}

template <class From>
void EInstruction::MakeOperands(std::span<const From> inputs, std::span<const From> outputs) {
  const std::size_t total = inputs.size() + outputs.size();
  // Checked before the counts and the capacity are narrowed to a byte each.
  if (total > kMaxOperandSlots) throw std::length_error("EInstruction: too many operands");
  EOperand* at = &inline_;
  if (total > 1) {
    // A run of its own, taken raw: each operand is made in place (the
    // empty inline operand holds nothing to release).
    heap_ = TakeRun(static_cast<int>(total));
    capacity_ = static_cast<std::uint8_t>(total);
    at = heap_;
  }
  EOperand* const first = at;
  try {
    // The pointer has already advanced when an operand's constructor throws, so in the handler at
    // - 1 is the failed operand and those before it are complete.
    for (const From& op : inputs) ::new (static_cast<void*>(at++)) EOperand(op);
    for (const From& op : outputs) ::new (static_cast<void*>(at++)) EOperand(op);
  } catch (...) {  // a wide operand that found no memory
    // The operands made before it are released (the one being made holds
    // nothing), and the run given back.
    for (EOperand* made = first; made < at - 1; ++made) made->~EOperand();
    if (OnHeap()) GiveRun(heap_, capacity_);
    throw;
  }
  inputs_ = static_cast<std::uint8_t>(inputs.size());
  outputs_ = static_cast<std::uint8_t>(outputs.size());
}

EInstruction::EInstruction(MoxInstrId id, std::span<const EOperand> inputs,
                           std::span<const EOperand> outputs)
    : id_(id), inline_() {
  MakeOperands(inputs, outputs);
}

EInstruction::EInstruction(MoxInstrId id, std::span<const _OperandProxy> inputs,
                           std::span<const _OperandProxy> outputs)
    : id_(id), inline_() {
  MakeOperands(inputs, outputs);
}

EInstruction& EInstruction::operator=(const EInstruction& other) {
  if (this == &other) return *this;
  // All that can throw happens in this copy; the swaps cannot fail, and the copy's destructor then
  // releases the old operands.
  EInstruction copy(other);
  std::swap(id_, copy.id_);
  std::swap(inputs_, copy.inputs_);
  std::swap(outputs_, copy.outputs_);
  SwapRuns(copy);
  return *this;
}

EInstruction::~EInstruction() {
  if (OnHeap())
    DeleteRun(heap_, capacity_);
  else
    inline_.~EOperand();
}

void EInstruction::SwapRuns(EInstruction& other) noexcept {
  if (OnHeap() && other.OnHeap()) {
    std::swap(heap_, other.heap_);
  } else if (!OnHeap() && !other.OnHeap()) {
    std::swap(inline_, other.inline_);
  } else {
    EInstruction& in = OnHeap() ? other : *this;  // the one whose run is inline
    EInstruction& out = OnHeap() ? *this : other;
    // Saved first, because making the inline operand overwrites the pointer in the same union.
    // With capacities 3 and 1, the run of three changes owner and the single operand moves inline.
    EOperand* run = out.heap_;
    ::new (static_cast<void*>(&out.inline_)) EOperand(std::move(in.inline_));
    in.inline_.~EOperand();
    in.heap_ = run;
  }
  // Swapped last, since OnHeap() reads it throughout the steps above.
  std::swap(capacity_, other.capacity_);
}

// Pointers into the old run are invalid after growth. A total above capacity_ is at least 2, so
// the new run is never the inline one.
void EInstruction::Grow(int total) {
  if (total <= capacity_) return;
  if (total > kMaxOperandSlots) throw std::length_error("EInstruction: too many operands");
  EOperand* run = NewRun(total);
  const int used = inputs_ + outputs_;
  EOperand* old = Ops();
  for (int i = 0; i < used; ++i) run[i] = std::move(old[i]);
  if (OnHeap())
    DeleteRun(heap_, capacity_);
  else
    inline_.~EOperand();
  heap_ = run;
  capacity_ = static_cast<std::uint8_t>(total);
}

void EInstruction::ReserveOperands(int count) {
  // Clamps instead of throwing: a request for 300 reserves 255, and zero or less does nothing.
  if (count > 0) Grow(count < kMaxOperandSlots ? count : kMaxOperandSlots);
}

// Leaves the counts alone: the caller must raise inputs_ or outputs_ afterwards, or the last
// operand drops out of the run.
EOperand* EInstruction::InsertAt(int at) {
  const int used = inputs_ + outputs_;
  if (used >= kMaxOperandSlots) throw std::length_error("EInstruction: too many operands");
  Grow(used + 1);
  EOperand* ops = Ops();
  // Goes from the end down so that no operand is overwritten before it has moved. With two inputs
  // and one output, inserting at 2 moves the output to 3.
  for (int i = used; i > at; --i) ops[i] = std::move(ops[i - 1]);
  // A moved-from operand keeps its variable index and area, so the gap is reset explicitly.
  ops[at] = EOperand();
  return &ops[at];
}

void EInstruction::AddInputOperand(const EOperand& op) {
  // Copied before the insertion because op may refer to an operand of this very run, which
  // InsertAt shifts or frees.
  EOperand copy(op);
  *InsertAt(inputs_) = std::move(copy);
  ++inputs_;
}

void EInstruction::AddOutputOperand(const EOperand& op) {
  EOperand copy(op);
  *InsertAt(inputs_ + outputs_) = std::move(copy);
  ++outputs_;
}

int EInstruction::Set(bool output, int n, const _OperandProxy* operand) {
  if (!operand || n < 0 || n >= kMaxProxyOperands) return 0;
  std::uint8_t& count = output ? outputs_ : inputs_;
  // With one input and no outputs, setting output 2 grows the run to 1 + 0 + 3 = 4 places, adds
  // three empty outputs and then fills index 1 + 2 = 3.
  if (n >= count) {
    // Operands before n are added empty, all room made at once.
    Grow(inputs_ + outputs_ + (n + 1 - count));
    while (count <= n) {
      // The position is worked out anew on each pass, because count refers to the very member it
      // is computed from.
      InsertAt(output ? inputs_ + outputs_ : inputs_);
      ++count;
    }
  }
  Ops()[(output ? inputs_ : 0) + n].SetProxy(*operand);
  return 1;
}

namespace {

// On refusal the caller's record is left untouched.
int Fill(const EOperand* ops, int count, int n, _OperandProxy* operand) {
  if (!operand || n < 0 || n >= count) return 0;
  *operand = ops[n].Proxy();
  return 1;
}

}  // namespace

int EInstruction::FillinNthInputOperandProxy(int n, tagProxyFillPtrs*,
                                             _OperandProxy*& operand) const {
  return Fill(Ops(), inputs_, n, operand);
}

int EInstruction::FillinNthOutputOperandProxy(int n, tagProxyFillPtrs*,
                                              _OperandProxy*& operand) const {
  return Fill(Ops() + inputs_, outputs_, n, operand);
}

int EInstruction::SetNthInputOperandFromProxy(int n, const _OperandProxy* operand) {
  return Set(false, n, operand);
}

int EInstruction::SetNthOutputOperandFromProxy(int n, const _OperandProxy* operand) {
  return Set(true, n, operand);
}

int EInstruction::SetNthInputOperandFromProxy(int n, tagProxySetInfo*, _OperandProxy*& operand) {
  return Set(false, n, operand);
}

int EInstruction::SetNthOutputOperandFromProxy(int n, tagProxySetInfo*, _OperandProxy*& operand) {
  return Set(true, n, operand);
}

// The info record, the indexers and the block are not consulted; the operand is stored as given.
int EInstruction::SetNthInputOperandFromProxySpecial(int n, tagProxySetInfo*, EControlTextIndexer*,
                                                     EBlockIndexer*, EBlockDoc*,
                                                     _OperandProxy*& operand) {
  return Set(false, n, operand);
}

EOperand* EInstruction::GetNthInputOperand(int n) {
  return n >= 0 && n < inputs_ ? &Ops()[n] : nullptr;
}

EOperand* EInstruction::GetNthOutputOperand(int n) {
  // Outputs start after the inputs, so with two inputs output 0 is at index 2. The bound on n
  // keeps reserved but unused places out of reach.
  return n >= 0 && n < outputs_ ? &Ops()[inputs_ + n] : nullptr;
}

void EProgramDataList::RemoveAllItems() {
  // The list holds its items as raw pointers (a CPtrList) and owns them.
  for (POSITION pos = GetHeadPosition(); pos;) delete static_cast<ETarvikObject*>(GetNext(pos));
  // Drops the list's nodes, which still hold the deleted pointers. A later call, such as the one
  // from the destructor, then finds an empty list.
  RemoveAll();
}
