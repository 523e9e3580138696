// Document model "data" (platform stand-in): the items of a block's
// instruction list (instructions with their operands, IL hints, comments,
// rung markers, the end item) and the list itself, which owns its items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "mfc/afx.h"
#include "sorn/moxproxy.h"
#include "sorn/sorn_types.h"

struct tagProxyFillPtrs;
struct tagProxySetInfo;
class EControlTextIndexer;
class EBlockIndexer;
class EBlockDoc;
class ELogic;

// Class bytes of list items (ETarvikObject::GetClassType).
enum ETarvikClass : BYTE {
  TARVIK_IL_OPERATOR = 236,
  TARVIK_END = 239,
  TARVIK_IL_HINT = 241,
  TARVIK_COMMENT = 244,
  TARVIK_COMMENT_2 = 245,
  TARVIK_LABEL = 248,
  TARVIK_INSTRUCTION = 251,
  TARVIK_RUNG = 253,
};

// Items (and the operand runs of instructions of more than one operand)
// come from slots of a size class, kept in blocks of 64 KiB for each
// thread, rather than one heap block each: a block of 100,000 instructions
// has as many items, and the heap's own bookkeeping would add a fifth to
// them. A freed slot is used again by the next item of its size; the
// blocks live as long as the process. Under the address sanitizer every
// item is a heap block of its own, so that use after free is still caught.
class ETarvikObject : public CObject {
  DECLARE_DYNAMIC(ETarvikObject)
 public:
  virtual BYTE GetClassType() const = 0;

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  static void* operator new(std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
  }
  static void operator delete(void* p, std::size_t /*size*/, std::align_val_t align) noexcept {
    ::operator delete(p, align);  // not the sized form: clang leaves it out by default
  }
};

// One operand of an instruction: where it lives (as an operand proxy
// record) and the variable it names. A block holds an operand for nearly
// every instruction, so the record is kept packed: the common record (an
// area of one bit, a kind below 255, output/indirect/function-block flags
// of 0 or 1, no high value word, no attribute, no buffer) in 16 bytes, any
// other record whole in a block of its own. Proxy() gives back exactly the
// record that was set, field for field.
class EOperand {
 public:
  EOperand() noexcept { u_.narrow = {0, 0}; }
  explicit EOperand(const _OperandProxy& proxy, HVARINDEX varIndex = 0) : varIndex_(varIndex) {
    u_.narrow = {0, 0};
    SetProxy(proxy);
  }
  EOperand(const EOperand& other);
  EOperand(EOperand&& other) noexcept;
  EOperand& operator=(const EOperand& other);
  EOperand& operator=(EOperand&& other) noexcept;
  ~EOperand() { Release(); }

  HVARINDEX GetVarIndex() const { return varIndex_; }
  void SetVarIndex(HVARINDEX index) { varIndex_ = index; }
  // The record as it was set (a copy: change it through SetProxy).
  _OperandProxy Proxy() const;
  void SetProxy(const _OperandProxy& proxy);

 private:
  // flags_ bits: the three 0/1 fields of the record, and the whole record
  // kept apart (u_.wide).
  static constexpr std::uint8_t kOutput = 1, kIndirect = 2, kFbReference = 4, kWide = 0x80;
  void Release() noexcept;

  union Store {
    struct {
      std::int32_t value;
      std::uint32_t size;
    } narrow;
    // Owned when flags_ has kWide: a raw pointer shares the union with the
    // common narrow form, and EOperand's copy, move and Release own it.
    _OperandProxy* wide;
  } u_;
  HVARINDEX varIndex_ = 0;
  std::uint8_t area_ = 0;  // 0 MOX_NONE, else 1 + the number of the area's bit
  std::uint8_t kind_ = 0;
  std::int8_t bitIndex_ = 0;
  std::uint8_t flags_ = 0;
};

inline EOperand::EOperand(const EOperand& other)
    : varIndex_(other.varIndex_),
      area_(other.area_),
      kind_(other.kind_),
      bitIndex_(other.bitIndex_),
      flags_(other.flags_) {
  if (flags_ & kWide)
    u_.wide = new _OperandProxy(*other.u_.wide);
  else
    u_.narrow = other.u_.narrow;
}

inline _OperandProxy EOperand::Proxy() const {
  if (flags_ & kWide) return *u_.wide;
  _OperandProxy p{};
  p.area = area_ ? static_cast<MoxMemoryRangeEnum>(1u << (area_ - 1)) : MOX_NONE;
  p.kind = static_cast<EProxyOperandType>(kind_);
  p.size = u_.narrow.size;
  p.value = u_.narrow.value;
  p.bitIndex = bitIndex_;
  p.output = (flags_ & kOutput) ? 1 : 0;
  p.indirect = (flags_ & kIndirect) ? 1 : 0;
  p.fbReference = (flags_ & kFbReference) ? 1 : 0;
  return p;
}

class EInstruction : public ETarvikObject {
 public:
  explicit EInstruction(MoxInstrId id) : id_(id), inline_() {}
  // An instruction with these operands (copies), made in one step: throws
  // std::length_error past kMaxOperandSlots operands in all.
  EInstruction(MoxInstrId id, std::span<const EOperand> inputs, std::span<const EOperand> outputs);
  // The same from the operands' records, each operand made in its place
  // (a reader that fills records makes no operand of its own to copy).
  EInstruction(MoxInstrId id, std::span<const _OperandProxy> inputs,
               std::span<const _OperandProxy> outputs);
  EInstruction(const EInstruction& other);
  EInstruction& operator=(const EInstruction& other);
  ~EInstruction() override;
  BYTE GetClassType() const override { return TARVIK_INSTRUCTION; }
  MoxInstrId GetInstructionIndex() const { return id_; }

  // Fills the operand record with operand n (area, kind, size, value, bit
  // index and the rest): nonzero when the operand exists and the record is
  // not null. The fill record may be null.
  int FillinNthInputOperandProxy(int n, tagProxyFillPtrs* fill, _OperandProxy*& operand) const;
  int FillinNthOutputOperandProxy(int n, tagProxyFillPtrs* fill, _OperandProxy*& operand) const;
  // Sets operand n from a proxy record (the decompiler's road); operands
  // before n are added empty. Nonzero when accepted (n 0..15, record given).
  int SetNthInputOperandFromProxy(int n, const _OperandProxy* operand);
  int SetNthOutputOperandFromProxy(int n, const _OperandProxy* operand);
  int SetNthInputOperandFromProxySpecial(int n, const _OperandProxy* operand) {
    return SetNthInputOperandFromProxy(n, operand);
  }
  // The decompiler's forms: the set record (may be null) names the
  // documents the operand is resolved against. The operand is stored as the
  // decoder made it, so that the compile road reads back the same record.
  int SetNthInputOperandFromProxy(int n, tagProxySetInfo* info, _OperandProxy*& operand);
  int SetNthOutputOperandFromProxy(int n, tagProxySetInfo* info, _OperandProxy*& operand);
  // The single number of a jump, label, call or MCR: kept as the number the
  // block file holds (the list's labels and calls are numbered the same way).
  int SetNthInputOperandFromProxySpecial(int n, tagProxySetInfo* info, EControlTextIndexer* texts,
                                         EBlockIndexer* blocks, EBlockDoc* block,
                                         _OperandProxy*& operand);

  // Null when there is no such operand. The pointer is valid until the
  // next operand is added or set.
  EOperand* GetNthInputOperand(int n);
  EOperand* GetNthOutputOperand(int n);
  int GetInputOperandCount() const { return inputs_; }
  int GetOutputOperandCount() const { return outputs_; }
  // Both throw std::length_error past kMaxOperandSlots operands in all.
  void AddInputOperand(const EOperand& op);
  void AddOutputOperand(const EOperand& op);
  // Makes room for count operands in all (inputs and outputs) at once, so
  // that a maker that knows the count sets them without regrowing.
  void ReserveOperands(int count);

  // The arguments of an IL call (EILInstruction, data/ilitems.h); a plain
  // instruction has none.
  virtual int GetILInputCount() const { return 0; }
  virtual int GetILOutputCount() const { return 0; }
  virtual ELogic* GetNthILInput(int) const { return nullptr; }
  virtual ELogic* GetNthILOutput(int) const { return nullptr; }

  // By id: MCR 27 and 331, labels 25 and 344, jumps 26 and 333.
  int IsMCR() const { return id_ == 27 || id_ == 331; }
  int IsLabelInstruction() const { return id_ == 25 || id_ == 344; }
  int IsJump() const { return id_ == 26 || id_ == 333; }

  // Operands an instruction holds at most, inputs and outputs together:
  // the counts are kept in a byte each (the set forms stop at sixteen a
  // side, far below).
  static constexpr int kMaxOperandSlots = 255;

 private:
  // The operands lie in one run, inputs first, then outputs: in the
  // instruction itself while there is room for one, else in a block of
  // their own.
  bool OnHeap() const { return capacity_ > 1; }
  EOperand* Ops() { return OnHeap() ? heap_ : &inline_; }
  const EOperand* Ops() const { return OnHeap() ? heap_ : &inline_; }
  // Room for total operands (grown to exactly that, never shrunk).
  void Grow(int total);
  // Room for a run of count operands (none made in it yet), and its return.
  static EOperand* TakeRun(int count);
  static void GiveRun(EOperand* run, int count) noexcept;
  // A run of count empty operands, and its end.
  static EOperand* NewRun(int count);
  static void DeleteRun(EOperand* run, int count) noexcept;
  // Fills the new instruction's run with operands made from these
  // (operands or their records), in one step.
  template <class From>
  void MakeOperands(std::span<const From> inputs, std::span<const From> outputs);
  // Exchanges the runs (and their room) of two instructions.
  void SwapRuns(EInstruction& other) noexcept;
  // Inserts an empty operand at index at (0..inputs_+outputs_).
  EOperand* InsertAt(int at);
  int Set(bool output, int n, const _OperandProxy* operand);

  MoxInstrId id_;
  std::uint8_t inputs_ = 0;
  std::uint8_t outputs_ = 0;
  std::uint8_t capacity_ = 1;  // operands the run has room for
  // The run: inline_ while capacity_ is 1, else heap_ (owned). One or the
  // other, so that an instruction of one operand, nearly every one of a
  // block, takes 32 bytes.
  union {
    EOperand inline_;
    EOperand* heap_;
  };
};

class EILHint : public ETarvikObject {
 public:
  EILHint(int major, int minor) : major_(major), minor_(minor) {}
  BYTE GetClassType() const override { return TARVIK_IL_HINT; }
  int GetMajor() const { return major_; }
  int GetMinor() const { return minor_; }

 private:
  int major_;
  int minor_;
};

class EFloatingComment : public ETarvikObject {
 public:
  explicit EFloatingComment(WORD commentIndex, BYTE classType = TARVIK_COMMENT)
      : index_(commentIndex), class_(classType) {}
  BYTE GetClassType() const override { return class_; }
  WORD GetCommentIndex() const { return index_; }

 private:
  WORD index_;
  BYTE class_;
};

// A rung marker: the start of a rung of an LD block.
class ERung : public ETarvikObject {
 public:
  BYTE GetClassType() const override { return TARVIK_RUNG; }
};

// The end item (the compilers add their own end and accept none).
class EEndItem : public ETarvikObject {
 public:
  BYTE GetClassType() const override { return TARVIK_END; }
};

// Overload sets of lambdas, for VisitTarvikItem.
template <typename... F>
struct TarvikOverloads : F... {
  using F::operator()...;
};
template <typename... F>
TarvikOverloads(F...) -> TarvikOverloads<F...>;

// An item by its class byte, the one place that reads it: calls visit with
// the item as the type of its class (EInstruction*, EILHint*,
// EFloatingComment* for either comment class, ERung*, EEndItem*), and with
// ETarvikObject* for any other class.
template <typename Visit>
decltype(auto) VisitTarvikItem(ETarvikObject* item, Visit&& visit) {
  switch (item->GetClassType()) {
    case TARVIK_INSTRUCTION:
      return visit(static_cast<EInstruction*>(item));
    case TARVIK_IL_HINT:
      return visit(static_cast<EILHint*>(item));
    case TARVIK_COMMENT:
    case TARVIK_COMMENT_2:
      return visit(static_cast<EFloatingComment*>(item));
    case TARVIK_RUNG:
      return visit(static_cast<ERung*>(item));
    case TARVIK_END:
      return visit(static_cast<EEndItem*>(item));
    default:
      return visit(item);
  }
}

// The instruction list of a block: ETarvikObject pointers in program order.
// The list owns its items: AddTail hands one over; they are deleted with
// the list or by RemoveAllItems.
class EProgramDataList : public CPtrList {
 public:
  ~EProgramDataList() override { RemoveAllItems(); }
  POSITION AddItem(ETarvikObject* item) { return AddTail(item); }
  ETarvikObject* ItemAt(POSITION pos) { return static_cast<ETarvikObject*>(GetAt(pos)); }
  void RemoveAllItems();
};
