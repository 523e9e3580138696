// Document model "data" (platform stand-in): the IL that the host generates
// from a structured-text block: IL operators with their operands
// (constants, variables, temporaries, label references and CASE condition
// lists) and labels, as items of a block's instruction list; and a builder
// of such lists for tests and the command-line host.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "data/tarvik.h"
#include "mfc/afx.h"
#include "sorn/hvariable.h"
#include "sorn/hvariable_ref.h"
#include "sorn/sorn_types.h"

// Class bytes of IL operands (ETarvikObject::GetClassType).
enum EILOperandClass : BYTE {
  IL_CLASS_CONSTANT = 234,
  IL_CLASS_OPERAND = 235,
  IL_CLASS_CONDITION_LIST = 238,
  IL_CLASS_CONSTANT_2 = 246,
  IL_CLASS_OPERAND_2 = 252,
};

// IL operator ids with a fixed meaning to the compilers; the others are
// those of the IL compiler rules (sorn_ilrules.txt).
enum EILOperatorId : int {
  IL_OP_TEMP_ALLOCATE = -4,
  IL_OP_TEMP_RELEASE = -3,
  IL_OP_LD = 1,
  IL_OP_ST = 3,
  IL_OP_ADD = 5,
  IL_OP_CONTROL_FIRST = 52,  // 52..56 jump forms, 57..61 returns and calls
  IL_OP_RETURN = 63,
  IL_OP_CASE = 64,
  IL_OP_CONTROL_LAST = 64,
};

// An IL operand (constants, variables, condition lists).
class ELogic : public ETarvikObject {
  DECLARE_DYNAMIC(ELogic)
 public:
  // The index type of the operand used as an array index: 4 INT, 5 DINT,
  // 6 UINT; 0xFF when it cannot index an array.
  BYTE GetIndexType() const { return indexType_; }
  void SetIndexType(BYTE type) { indexType_ = type; }

 private:
  BYTE indexType_ = 0xFF;
};

// A constant: value (8 bytes), byte size, format and sign.
class EConstant : public ELogic {
  DECLARE_DYNAMIC(EConstant)
 public:
  EConstant(std::uint64_t value, int size, int format = 0, bool isSigned = true,
            BYTE classType = IL_CLASS_CONSTANT)
      : value_(value), size_(size), format_(format), signed_(isSigned), class_(classType) {}
  BYTE GetClassType() const override { return class_; }
  std::uint64_t GetData() const { return value_; }
  int GetSize() const { return size_; }
  int GetFormat() const { return format_; }
  bool IsSigned() const { return signed_; }
  // The operand type code of the constant (1 BOOL, 16 INT, ...; 0 unknown).
  unsigned long GetConstantType() const { return constantType_; }
  void SetConstantType(unsigned long type) { constantType_ = type; }

 private:
  std::uint64_t value_;
  int size_;
  int format_;
  bool signed_;
  BYTE class_;
  unsigned long constantType_ = 0;
};

// The constant of an IL argument or array index.
using EILConstant = EConstant;

// A variable operand: its reference (variable index in the upper 24 bits),
// operand type code, expected data type, source position and text; a
// temporary of the IL; and the parts that make it an array element or a
// structure member access.
class EILOperand : public ELogic {
  DECLARE_DYNAMIC(EILOperand)
 public:
  explicit EILOperand(HVARINDEX varIndex, unsigned long operandType = 0,
                      BYTE classType = IL_CLASS_OPERAND)
      : varIndex_(varIndex), type_(operandType), class_(classType) {}
  BYTE GetClassType() const override { return class_; }
  HVARINDEX GetVarIndex() const { return varIndex_; }
  void SetVarIndex(HVARINDEX v) { varIndex_ = v; }
  unsigned long GetOperandType() const { return type_; }
  void SetOperandType(unsigned long type) { type_ = type; }
  EDataType GetExpectedType() const { return expected_; }
  void SetExpectedType(EDataType t) { expected_ = t; }
  int GetSourcePosition() const { return position_; }
  void SetSourcePosition(int p) { position_ = p; }
  const CString& GetText() const { return text_; }
  void SetText(const char* t) { text_ = t ? t : ""; }
  void SetText(std::string_view t) { text_ = CString(t.data(), static_cast<int>(t.size())); }
  bool IsTemporaryMemory() const { return temporary_; }
  void SetTemporaryMemory(bool t) { temporary_ = t; }
  // Compound operands: array base and index (both present: an array
  // element) and structure member (present: a member access). Owned.
  ELogic* GetArrayBase() const { return arrayBase_.get(); }
  ELogic* GetArrayIndex() const { return arrayIndex_.get(); }
  ELogic* GetStructureMember() const { return member_.get(); }
  void SetArray(ELogic* base, ELogic* index) {
    arrayBase_.reset(base);
    arrayIndex_.reset(index);
  }
  void SetStructureMember(ELogic* member) { member_.reset(member); }
  // A structure member access: the member's byte offset in the structure
  // and, for a Boolean member, its bit number.
  std::uint32_t GetMemberOffset() const { return memberOffset_; }
  BYTE GetMemberBit() const { return memberBit_; }
  void SetMemberPlace(std::uint32_t offset, BYTE bit) {
    memberOffset_ = offset;
    memberBit_ = bit;
  }
  // The bit modifier of a bit-of-word reference (the reference carries
  // kVarIndexModifier).
  const HVariableModifier& GetModifier() const { return modifier_; }
  void SetModifier(const HVariableModifier& m) { modifier_ = m; }
  // Sizes in bytes: of the element this operand selects (its base's
  // element) and of one element of this operand as an array.
  int GetBaseElementSize() const { return baseElementSize_; }
  int GetElementSize() const { return elementSize_; }
  void SetElementSizes(int baseElement, int element) {
    baseElementSize_ = baseElement;
    elementSize_ = element;
  }
  // The number of dimensions; the lengths of the first two.
  int GetArrayDimensions(WORD& first, WORD& second) const {
    first = dimension1_;
    second = dimension2_;
    return dimensions_;
  }
  void SetArrayDimensions(int count, WORD first, WORD second) {
    dimensions_ = count;
    dimension1_ = first;
    dimension2_ = second;
  }
  // Flags the array encoder writes: the operand is the base of an outer
  // element, and the number of indices is to be checked here.
  bool IsArrayBase() const { return arrayBaseFlag_; }
  void SetArrayBase(bool on) { arrayBaseFlag_ = on; }
  bool GetIndexCheck() const { return indexCheck_; }
  void SetIndexCheck(bool on) { indexCheck_ = on; }
  // The length the host expects of an argument; the top bit set: the
  // length in bytes (and the argument's size).
  unsigned long GetExpectedLength() const { return expectedLength_; }
  void SetExpectedLength(unsigned long length) { expectedLength_ = length; }
  // The parameter-structure reference of an extended reference (owned).
  HParamStructRef* GetExEntry() const { return exEntry_.get(); }
  void SetExEntry(HParamStructRef* entry);

  ~EILOperand() override;

 private:
  HVARINDEX varIndex_;
  unsigned long type_;
  BYTE class_;
  EDataType expected_ = static_cast<EDataType>(0);
  int position_ = -1;
  CString text_;
  bool temporary_ = false;
  std::unique_ptr<ELogic> arrayBase_, arrayIndex_, member_;
  std::uint32_t memberOffset_ = 0;
  BYTE memberBit_ = 0;
  HVariableModifier modifier_;
  int baseElementSize_ = 0;
  int elementSize_ = 0;
  int dimensions_ = 0;
  WORD dimension1_ = 0;
  WORD dimension2_ = 0;
  bool arrayBaseFlag_ = false;
  bool indexCheck_ = false;
  unsigned long expectedLength_ = 0;
  std::unique_ptr<HParamStructRef> exEntry_;
};

// One condition of a CASE: selector values low..high lead to a label.
struct EILCondition {
  std::int64_t low = 0;
  std::int64_t high = 0;
  int label = -1;
};

// The operand of a CASE: conditions in ascending order, not overlapping,
// and the label of every other selector value.
class EILConditionList : public ELogic {
  DECLARE_DYNAMIC(EILConditionList)
 public:
  explicit EILConditionList(int defaultLabel) : default_(defaultLabel) {}
  BYTE GetClassType() const override { return IL_CLASS_CONDITION_LIST; }
  int GetDefaultLabel() const { return default_; }
  int GetConditionCount() const { return static_cast<int>(conditions_.size()); }
  // Null when there is no such condition.
  const EILCondition* GetCondition(int n) const {
    return n >= 0 && n < GetConditionCount() ? &conditions_[static_cast<std::size_t>(n)] : nullptr;
  }
  void AddCondition(std::int64_t low, std::int64_t high, int label) {
    conditions_.push_back({low, high, label});
  }

 private:
  int default_;
  std::vector<EILCondition> conditions_;
};

struct EILOperatorTestAccess;

// An IL operator: id, operand type code and its operand (owned, may be
// null). Control operators are ids 52..64, temporary-memory operators -4
// and -3.
class EILOperator : public ETarvikObject {
 public:
  EILOperator(int id, unsigned long operatorType, ELogic* operand = nullptr)
      : id_(id),
        type_(operatorType),
        operand_(operand),
        control_(id >= IL_OP_CONTROL_FIRST && id <= IL_OP_CONTROL_LAST),
        temp_(id == IL_OP_TEMP_ALLOCATE || id == IL_OP_TEMP_RELEASE) {}
  BYTE GetClassType() const override { return TARVIK_IL_OPERATOR; }
  int GetILOperatorID() const { return id_; }
  unsigned long GetOperatorType() const { return type_; }
  ELogic* GetOperand() const { return operand_.get(); }
  bool IsControlOperator() const { return control_; }
  bool IsTempMemoryOperator() const { return temp_; }

 private:
  // The tests' way in (tests/logic_compiler/vesk/evesk_il_fixture.h).
  friend struct EILOperatorTestAccess;

  int id_;
  unsigned long type_;
  std::unique_ptr<ELogic> operand_;
  bool control_;
  bool temp_;
};

// A label of the IL: its index in the block's label array.
class ELabel : public ETarvikObject {
 public:
  explicit ELabel(int index) : index_(index) {}
  BYTE GetClassType() const override { return TARVIK_LABEL; }
  int GetIndex() const { return index_; }

 private:
  int index_;
};

// A call of the IL (an instruction-set function or function block, or a
// block of the project): an instruction whose arguments are IL operands,
// inputs and outputs in order (owned; a null argument is an absent one).
class EILInstruction : public EInstruction {
 public:
  explicit EILInstruction(MoxInstrId id) : EInstruction(id) {}
  EILInstruction(const EILInstruction&) = delete;
  EILInstruction& operator=(const EILInstruction&) = delete;
  ~EILInstruction() override;
  int GetILInputCount() const override { return static_cast<int>(inputs_.count); }
  int GetILOutputCount() const override { return static_cast<int>(outputs_.count); }
  ELogic* GetNthILInput(int n) const override { return inputs_.At(n); }
  ELogic* GetNthILOutput(int n) const override { return outputs_.At(n); }
  void AddILInput(ELogic* operand) { inputs_.Add(operand); }
  // Room for the arguments about to be added, made once.
  void ReserveIL(std::size_t inputs, std::size_t outputs) {
    inputs_.Reserve(inputs);
    outputs_.Reserve(outputs);
  }
  void AddILOutput(ELogic* operand) { outputs_.Add(operand); }

 private:
  // A run of owned arguments (null: an absent one), its room taken from the
  // slots of small objects as the items' own is: a call has a few.
  struct Arguments {
    ELogic** items = nullptr;
    std::uint32_t count = 0;
    std::uint32_t room = 0;
    ELogic* At(int n) const {
      return n >= 0 && static_cast<std::uint32_t>(n) < count ? items[n] : nullptr;
    }
    // Takes operand over (also when making room fails: it is freed then).
    void Add(ELogic* operand);
    void Reserve(std::size_t total);
    // Frees the arguments and the room.
    void Clear() noexcept;
  };
  Arguments inputs_, outputs_;
};

namespace data {

// Operand makers of the IL. Each hands its operand out as a raw pointer,
// owned by the operator it is given to (EILOperator takes its operand that
// way, as the class library's callers make them): the pointer stays.
EConstant* ILConstant(std::int64_t value, int size, bool isSigned = true);
// A reference to label n of the block's label array.
EILOperand* ILLabelRef(int label);
// Temporary number var of the IL with its operand type code.
EILOperand* ILTemp(int var, unsigned long operandType);
// A variable with its index and operand type code.
EILOperand* ILVariable(int var, unsigned long operandType, HVARINDEX flags = 0);

// Appends IL items to a list (which owns them).
class ILListBuilder {
 public:
  explicit ILListBuilder(EProgramDataList* list) : list_(list) {}
  EILOperator* Op(int id, unsigned long type, ELogic* operand = nullptr);
  EILOperator* Jump(int id, int label) { return Op(id, 0, ILLabelRef(label)); }
  EILOperator* Allocate(int var, unsigned long type) {
    return Op(IL_OP_TEMP_ALLOCATE, type, ILTemp(var, type));
  }
  EILOperator* Release(int var, unsigned long type) {
    return Op(IL_OP_TEMP_RELEASE, type, ILTemp(var, type));
  }
  EILOperator* Case(unsigned long selectorType, EILConditionList* conditions) {
    return Op(IL_OP_CASE, selectorType, conditions);
  }
  ELabel* Label(int index);

 private:
  EProgramDataList* list_;
};

}  // namespace data
