// Document model "data" (platform stand-in): the ladder elements that the
// cells of a GMatrix hold. One set of classes for the whole library: the
// matrix inserter builds them, the matrix walker reads them.
//
//   ELadderElement                      type code (GetKind), instruction id,
//   |                                   touched/processed marks, flags
//   +- ELadderElementConnectable        four sides, enabled and connected
//      +- ELadderWire (60-70)           ELadderShunt (60)
//      +- ELadderElementDeclared        declaration index, modifier, fb flag
//      |  +- ELadderContact (1-12)      NO, NC, Ptrans, Ntrans, Fault, NoFault,
//      |  |                             HiAlarm, LoAlarm, Continue, IEC
//      |  |                             transitions
//      |  +- ELadderCoil (21-40)        NO, NC, Set, Reset, Ptrans, Ntrans,
//      |  |                             Continue, IEC transitions
//      |  +- ELadderFunction (80-90)    ELadderFunctionHead (81) with
//      |  |                             DataInit and Param heads;
//      |  |                             ELadderFunctionSegment (82) with the
//      |  |                             Param segment
//      |  +- ELadderData (100-110)      ELadderDataInput (100), Output (101)
//      +- ELadderElementControl (120-130)  Call 120, Jump 121, MCR 122,
//                                       ENDMCR 123, Label 124, Comment 125,
//                                       EmptyRungComment 126, ENDFOR 127,
//                                       EXITFOR 128
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>

#include "com/com.h"
#include "data/gmatrix.h"
#include "data/slots.h"
#include "mfc/afx.h"
#include "sorn/hvariable.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_ladder.h"
#include "sorn/sorn_types.h"

// Element type codes (GetKind).
enum ELadderKind : int {
  LADDER_CONTACT_NO = 1,
  LADDER_CONTACT_NC = 2,
  LADDER_CONTACT_PTRANS = 3,
  LADDER_CONTACT_NTRANS = 4,
  LADDER_CONTACT_FAULT = 5,
  LADDER_CONTACT_NOFAULT = 6,
  LADDER_CONTACT_HIALARM = 7,
  LADDER_CONTACT_LOALARM = 8,
  LADDER_CONTACT_CONTINUE = 9,
  LADDER_CONTACT_IEC_TRANS = 10,   // IEC transition contacts (600, 601)
  LADDER_CONTACT_IEC_NTRANS = 11,
  LADDER_COIL_NO = 21,
  LADDER_COIL_NC = 22,
  LADDER_COIL_SET = 23,
  LADDER_COIL_RESET = 24,
  LADDER_COIL_PTRANS = 25,
  LADDER_COIL_NTRANS = 26,
  LADDER_COIL_CONTINUE = 27,
  LADDER_COIL_IEC_TRANS = 28,      // IEC transition coils (602, 603)
  LADDER_COIL_IEC_NTRANS = 29,
  LADDER_WIRE_SHUNT = 60,
  LADDER_FUNCTION_HEAD = 81,
  LADDER_FUNCTION_SEGMENT = 82,
  LADDER_DATA_INPUT = 100,
  LADDER_DATA_OUTPUT = 101,
  LADDER_CALL = 120,
  LADDER_JUMP = 121,
  LADDER_MCR = 122,
  LADDER_ENDMCR = 123,
  LADDER_LABEL = 124,
  LADDER_COMMENT = 125,
  LADDER_EMPTY_RUNG_COMMENT = 126,
  LADDER_ENDFOR = 127,
  LADDER_EXITFOR = 128,
};

class HVariable;

// Flag bit of GetFlags: the element is fed from the left rail.
inline constexpr int kLadderFlagRailFed = 0x1;

// Elements come from the document's slots (data/slots.h): a matrix holds
// one for nearly every cell, made as its text is read and freed with it.
class ELadderElement : public CObject {
  DECLARE_DYNAMIC(ELadderElement)
 public:
  ~ELadderElement() override = default;
  [[gnu::always_inline]] static void* operator new(std::size_t size) { return data::TakeSlot(size); }
  static void operator delete(void* p, std::size_t size) noexcept { data::GiveSlot(p, size); }
  static void* operator new(std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
  }
  static void operator delete(void* p, std::size_t /*size*/, std::align_val_t align) noexcept {
    ::operator delete(p, align);  // not the sized form: clang leaves it out by default
  }
  int GetKind() const { return kind_; }
  // The instruction id the element stands for.
  virtual MoxInstrId GetInstructionIndex() const { return id_; }
  void SetInstructionIndex(MoxInstrId id) { id_ = id; }
  // A whole-rung element (comments, labels, end MCR) stands alone in a rung.
  virtual bool IsWREElement() const { return false; }
  virtual bool PowerCanFlowLeftToRight() const { return true; }
  void Touch(int on) { touched_ = on != 0; }
  bool IsTouched() const { return touched_; }
  void Processed(int on) { processed_ = on != 0; }
  bool IsProcessed() const { return processed_; }
  // The flag bits (kLadderFlag...): one byte of them.
  int GetFlags() const { return flags_; }
  void SetFlags(int flags) { flags_ = static_cast<unsigned char>(flags); }

 protected:
  ELadderElement(int kind, MoxInstrId id) : kind_(kind), id_(id) {}

 private:
  int kind_;
  MoxInstrId id_;
  // The bytes last: a derived class's own bytes fill the room after these
  // (a block holds tens of thousands of cells).
  unsigned char flags_ = 0;
  bool touched_ = false;
  bool processed_ = false;
};

class ELadderElementConnectable : public ELadderElement {
  DECLARE_DYNAMIC(ELadderElementConnectable)
 public:
  // Enabled: the side is switched on (drawn); connected: joined to the
  // neighbour on that side. Separate facts, held as bits of one byte.
  enum : unsigned {
    kLeftConnected = 0x01, kLeftEnabled = 0x02, kRightConnected = 0x04, kRightEnabled = 0x08,
    kTopConnected = 0x10, kTopEnabled = 0x20, kBottomConnected = 0x40, kBottomEnabled = 0x80,
  };
  void EnableLeftConn(int on) { Side(kLeftEnabled, on); }
  void EnableRightConn(int on) { Side(kRightEnabled, on); }
  void EnableTopConn(int on) { Side(kTopEnabled, on); }
  void EnableBottomConn(int on) { Side(kBottomEnabled, on); }
  void ConnectLeft(int on) { Side(kLeftConnected, on); }
  void ConnectRight(int on) { Side(kRightConnected, on); }
  void ConnectTop(int on) { Side(kTopConnected, on); }
  void ConnectBottom(int on) { Side(kBottomConnected, on); }
  bool IsLeftEnabled() const { return (sides_ & kLeftEnabled) != 0; }
  bool IsRightEnabled() const { return (sides_ & kRightEnabled) != 0; }
  bool IsTopEnabled() const { return (sides_ & kTopEnabled) != 0; }
  bool IsBottomEnabled() const { return (sides_ & kBottomEnabled) != 0; }
  bool IsLeftConnected() const { return (sides_ & kLeftConnected) != 0; }
  bool IsRightConnected() const { return (sides_ & kRightConnected) != 0; }
  bool IsTopConnected() const { return (sides_ & kTopConnected) != 0; }
  bool IsBottomConnected() const { return (sides_ & kBottomConnected) != 0; }
  // Every side at once, as the bits above.
  unsigned SideBits() const { return sides_; }
  void SetSideBits(unsigned bits) { sides_ = static_cast<unsigned char>(bits); }
  // The element has a right connection point in use.
  virtual bool RightConnExist() const { return (sides_ & (kRightEnabled | kRightConnected)) != 0; }

 protected:
  using ELadderElement::ELadderElement;

 private:
  void Side(unsigned bit, int on) {
    sides_ = static_cast<unsigned char>(on != 0 ? sides_ | bit : sides_ & ~bit);
  }
  // In the room after the element's own bytes.
  unsigned char sides_ = 0;
};

class ELadderWire : public ELadderElementConnectable {
  DECLARE_DYNAMIC(ELadderWire)
 protected:
  using ELadderElementConnectable::ELadderElementConnectable;
};

// A wire cell (horizontal, vertical or junction by its connections).
class ELadderShunt : public ELadderWire {
  DECLARE_DYNAMIC(ELadderShunt)
 public:
  ELadderShunt() : ELadderWire(LADDER_WIRE_SHUNT, 351) {}
};

// An element that names a variable.
class ELadderElementDeclared : public ELadderElementConnectable {
  DECLARE_DYNAMIC(ELadderElementDeclared)
 public:
  HVARINDEX GetDeclIndex() const { return declIndex_; }
  void SetDeclIndex(HVARINDEX index) { declIndex_ = index; }
  HVariableModifier GetModifier() const { return {modifier_}; }
  void SetModifier(const HVariableModifier& m) { modifier_ = m.bitNumber; }
  // The one-byte attribute the walker copies into the operand's fb flag.
  BYTE GetFBFlag() const { return fbFlag_; }
  void SetFBFlag(BYTE b) { fbFlag_ = b; }
  // The extended declaration of an extended index (not owned: the
  // document keeps its declarations).
  HVariable* GetExEntry() const { return exEntry_; }
  void SetExEntry(HVariable* entry) { exEntry_ = entry; }
  // The second flag byte: the operand covers part of a byte only.
  BYTE GetPartialFlag() const { return partialFlag_; }
  void SetPartialFlag(BYTE b) { partialFlag_ = b; }
  // The IEC transition an IEC transition contact or coil stands for; the
  // nil GUID for any other element (which keeps none: setting it there
  // changes nothing).
  GUID* GetTransitionID();
  const GUID& GetTransition() const {
    return *const_cast<ELadderElementDeclared*>(this)->GetTransitionID();
  }
  void SetTransition(const GUID& id) {
    if (GUID* own = OwnTransition()) *own = id;
  }

 protected:
  using ELadderElementConnectable::ELadderElementConnectable;
  // The transition an element keeps (the IEC transition classes), null when
  // it keeps none.
  virtual GUID* OwnTransition() { return nullptr; }

 private:
  // The flag bytes first: they fill the room after the sides' byte.
  BYTE fbFlag_ = 0;
  BYTE partialFlag_ = 0;
  HVARINDEX declIndex_ = kVarIndexNone;
  int modifier_ = -1;  // HVariableModifier::bitNumber
  HVariable* exEntry_ = nullptr;
};

class ELadderContact : public ELadderElementDeclared {
  DECLARE_DYNAMIC(ELadderContact)
 protected:
  using ELadderElementDeclared::ELadderElementDeclared;
};

class ELadderCoil : public ELadderElementDeclared {
  DECLARE_DYNAMIC(ELadderCoil)
 protected:
  using ELadderElementDeclared::ELadderElementDeclared;
};

#define LADDER_LEAF(name, base, kind, id) \
  class name : public base {              \
    DECLARE_DYNAMIC(name)                 \
   public:                                \
    name() : base(kind, id) {}            \
  };

LADDER_LEAF(ELadderContactNO, ELadderContact, LADDER_CONTACT_NO, 1)
LADDER_LEAF(ELadderContactNC, ELadderContact, LADDER_CONTACT_NC, 2)
LADDER_LEAF(ELadderContactPtrans, ELadderContact, LADDER_CONTACT_PTRANS, 354)
LADDER_LEAF(ELadderContactNtrans, ELadderContact, LADDER_CONTACT_NTRANS, 355)
LADDER_LEAF(ELadderContactFault, ELadderContact, LADDER_CONTACT_FAULT, 338)
LADDER_LEAF(ELadderContactNoFault, ELadderContact, LADDER_CONTACT_NOFAULT, 339)
LADDER_LEAF(ELadderContactHiAlarm, ELadderContact, LADDER_CONTACT_HIALARM, 340)
LADDER_LEAF(ELadderContactLoAlarm, ELadderContact, LADDER_CONTACT_LOALARM, 341)
LADDER_LEAF(ELadderContactContinue, ELadderContact, LADDER_CONTACT_CONTINUE, 56)
LADDER_LEAF(ELadderCoilNO, ELadderCoil, LADDER_COIL_NO, 13)
LADDER_LEAF(ELadderCoilNC, ELadderCoil, LADDER_COIL_NC, 14)
LADDER_LEAF(ELadderCoilSet, ELadderCoil, LADDER_COIL_SET, 17)
LADDER_LEAF(ELadderCoilReset, ELadderCoil, LADDER_COIL_RESET, 18)
LADDER_LEAF(ELadderCoilPtrans, ELadderCoil, LADDER_COIL_PTRANS, 30)
LADDER_LEAF(ELadderCoilNtrans, ELadderCoil, LADDER_COIL_NTRANS, 31)
LADDER_LEAF(ELadderCoilContinue, ELadderCoil, LADDER_COIL_CONTINUE, 57)

// The IEC transition contacts and coils keep the transition they stand for.
#define LADDER_IEC_LEAF(name, base, kind, id)          \
  class name : public base {                          \
    DECLARE_DYNAMIC(name)                             \
   public:                                            \
    name() : base(kind, id) {}                        \
                                                      \
   protected:                                         \
    GUID* OwnTransition() override { return &transition_; } \
                                                      \
   private:                                           \
    GUID transition_{};                               \
  };

LADDER_IEC_LEAF(ELadderContactIECTrans, ELadderContact, LADDER_CONTACT_IEC_TRANS, 600)
LADDER_IEC_LEAF(ELadderContactIECNtrans, ELadderContact, LADDER_CONTACT_IEC_NTRANS, 601)
LADDER_IEC_LEAF(ELadderCoilIECTrans, ELadderCoil, LADDER_COIL_IEC_TRANS, 602)
LADDER_IEC_LEAF(ELadderCoilIECNtrans, ELadderCoil, LADDER_COIL_IEC_NTRANS, 603)
#undef LADDER_IEC_LEAF

// Parts of a function box.
class ELadderFunction : public ELadderElementDeclared {
  DECLARE_DYNAMIC(ELadderFunction)
 protected:
  using ELadderElementDeclared::ELadderElementDeclared;
};

class ELadderFunctionSegment;

// The head cell of a box; its body segments stand below it in the same
// column, one per row of the box (Drop puts them there).
class ELadderFunctionHead : public ELadderFunction {
  DECLARE_DYNAMIC(ELadderFunctionHead)
 public:
  ELadderFunctionHead() : ELadderFunction(LADDER_FUNCTION_HEAD, 0) {}
  ~ELadderFunctionHead() override;
  // Binds the box to its instruction; computes the height. Nonzero.
  virtual int Create(HInstructionDefinition* definition);
  // Puts the head at (at.y, at.x) and its segments below it into matrix,
  // deleting what those cells held. 0 (and nothing placed) when a cell
  // lies outside the matrix or there is no definition.
  virtual int Drop(GMatrix* matrix, CPoint at);
  MoxInstrId GetInstructionIndex() const override;
  HInstructionDefinition* GetDefinition() const { return definition_; }
  // Rows of the body below the head.
  int GetHeight() const { return height_; }
  const CString& GetName() const { return name_; }
  // Keeps its own copy; null clears.
  void SetLengthConstant(const ELadderConstant* constant);
  const ELadderConstant* GetLengthConstant() const { return length_.get(); }
  bool RequiresInstance() const;
  bool RequiresArrayLength() const;
  // The first row (below the head) that holds an output: 1, or 2 when the
  // outputs stand one row lower.
  int FirstOutputRow() const;
  MoxInstrId GetIID() const { return GetInstructionIndex(); }
  void SetName(const char* name) { name_ = name; }
  // The special declaration of a box: the instance size and two operand
  // details (the instance, and the length constant's); null when none.
  struct SpecialDeclInfo {
    WORD size = 0;
    const HOperandDetails* first = nullptr;
    const HOperandDetails* second = nullptr;
  };
  const SpecialDeclInfo* GetSpecialDeclInfo() const { return special_ ? &*special_ : nullptr; }
  void SetSpecialDeclInfo(const SpecialDeclInfo& info) { special_ = std::make_unique<SpecialDeclInfo>(info); }

 protected:
  // Makes the body segment at position (1-based rows below the head).
  virtual std::unique_ptr<ELadderFunctionSegment> MakeSegment(int position);
  HInstructionDefinition* definition_ = nullptr;
  int height_ = 0;
  CString name_;

 private:
  std::unique_ptr<ELadderConstant> length_;
  std::unique_ptr<SpecialDeclInfo> special_;
};

// The head of an IEC function-block box: its name is the instance's type.
class ELadderIECFunctionBlockHead : public ELadderFunctionHead {
  DECLARE_DYNAMIC(ELadderIECFunctionBlockHead)
};

class ELadderDataInitFunctionHead : public ELadderFunctionHead {
  DECLARE_DYNAMIC(ELadderDataInitFunctionHead)
 public:
  int Create(HInstructionDefinition* definition) override;
  HDataInit* GetBuffer() { return &buffer_; }
  const HDataInit* GetBuffer() const { return &buffer_; }

 private:
  HDataInit buffer_;
};

// The head of a parameterised subroutine call: it names the block called.
class ELadderParamFunctionHead : public ELadderFunctionHead {
  DECLARE_DYNAMIC(ELadderParamFunctionHead)
 public:
  int Create(HInstructionDefinition* definition, const char* name, bool flag);
  int Create(HInstructionDefinition* definition) override { return Create(definition, "", false); }

 protected:
  std::unique_ptr<ELadderFunctionSegment> MakeSegment(int position) override;
};

class ELadderFunctionSegment : public ELadderFunction {
  DECLARE_DYNAMIC(ELadderFunctionSegment)
 public:
  ELadderFunctionSegment(ELadderFunctionHead* parent, int position)
      : ELadderFunction(LADDER_FUNCTION_SEGMENT, 0), parent_(parent), position_(position) {}
  ELadderFunctionHead* GetParent() const { return parent_; }
  // Rows below the head (1 for the first body row).
  int GetPosition() const { return position_; }
  MoxInstrId GetInstructionIndex() const override;
  // Details of the data input that enters on the left side of this row,
  // and of the output that leaves on its right side; null when none.
  const HOperandDetails* GetInputOperandDetails() const;
  const HOperandDetails* GetOutputOperandDetails() const;
  bool RightConnExist() const override;
  int GetPos() const { return position_; }
  // Details that stand in for the definition's (not owned; null: the
  // definition's).
  void SetOperandDetails(const HOperandDetails* input, const HOperandDetails* output) {
    inputOverride_ = input;
    outputOverride_ = output;
  }

 private:
  ELadderFunctionHead* parent_;  // not owned: the head lives in the same matrix
  int position_;
  const HOperandDetails* inputOverride_ = nullptr;
  const HOperandDetails* outputOverride_ = nullptr;
};

class ELadderParamFunctionSegment : public ELadderFunctionSegment {
  DECLARE_DYNAMIC(ELadderParamFunctionSegment)
 public:
  using ELadderFunctionSegment::ELadderFunctionSegment;
};

// Data cells beside a box: a variable (declaration index) or a constant.
class ELadderData : public ELadderElementDeclared {
  DECLARE_DYNAMIC(ELadderData)
 public:
  // Keeps its own copy; the flag is unused here.
  void SetConstant(const ELadderConstant* constant, bool flag);
  bool IsConstant() const { return constant_ != nullptr; }
  const ELadderConstant* GetConstant() const { return constant_.get(); }

 protected:
  using ELadderElementDeclared::ELadderElementDeclared;

 private:
  std::unique_ptr<ELadderConstant> constant_;
};

// A data input names the box in the column to its right, a data output the
// box to its left; their details are those of that box's row (null when
// the cell there is not a box segment).
class ELadderDataInput : public ELadderData {
  DECLARE_DYNAMIC(ELadderDataInput)
 public:
  ELadderDataInput() : ELadderData(LADDER_DATA_INPUT, 353) {}
  const HOperandDetails* GetOperandDetails(const GMatrix* matrix, CPoint cell) const;
};

class ELadderDataOutput : public ELadderData {
  DECLARE_DYNAMIC(ELadderDataOutput)
 public:
  ELadderDataOutput() : ELadderData(LADDER_DATA_OUTPUT, 353) {}
  const HOperandDetails* GetOperandDetails(const GMatrix* matrix, CPoint cell) const;
};

// Element kinds of the parts of a complex operand.
enum ELadderOperandKind : int {
  LADDER_INDEX = 160,           // the index operand of an array element
  LADDER_COMPOSITE_HEAD = 161,  // the base of an array element or member
};

// The index operand of an array element, with the details it is checked
// against.
class ELadderIndex : public ELadderElementDeclared {
  DECLARE_DYNAMIC(ELadderIndex)
 public:
  ELadderIndex() : ELadderElementDeclared(LADDER_INDEX, 0) {}
  HOperandDetails& Details() { return details_; }
  const HOperandDetails& Details() const { return details_; }

 private:
  HOperandDetails details_;
};

// The base of an array element or structure member.
class ELadderCompositeHead : public ELadderElementDeclared {
  DECLARE_DYNAMIC(ELadderCompositeHead)
 public:
  ELadderCompositeHead() : ELadderElementDeclared(LADDER_COMPOSITE_HEAD, 0) {}
  HOperandDetails& Details() { return details_; }
  const HOperandDetails& Details() const { return details_; }

 private:
  HOperandDetails details_;
};

// Control elements: calls, jumps, MCRs, labels, comments, loop ends.
class ELadderElementControl : public ELadderElementConnectable {
  DECLARE_DYNAMIC(ELadderElementControl)
 public:
  void SetText(const char* text) { text_ = text; }
  void SetText(std::string_view text) { text_ = CString(text.data(), static_cast<int>(text.size())); }
  const CString& GetText() const { return text_; }
  void SetNested(int on) { nested_ = on != 0; }
  bool IsNested() const { return nested_; }

 protected:
  using ELadderElementConnectable::ELadderElementConnectable;

 private:
  bool nested_ = false;  // in the room after the sides' byte
  CString text_;
};

LADDER_LEAF(ELadderCall, ELadderElementControl, LADDER_CALL, 29)
LADDER_LEAF(ELadderJump, ELadderElementControl, LADDER_JUMP, 26)
LADDER_LEAF(ELadderMCR, ELadderElementControl, LADDER_MCR, 27)
LADDER_LEAF(ELadderEXITFOR, ELadderElementControl, LADDER_EXITFOR, 540)

// ENDFOR stands alone in its rung, like ENDMCR.
class ELadderENDFOR : public ELadderElementControl {
  DECLARE_DYNAMIC(ELadderENDFOR)
 public:
  ELadderENDFOR() : ELadderElementControl(LADDER_ENDFOR, 539) {}
  bool IsWREElement() const override { return true; }
};

class ELadderENDMCR : public ELadderElementControl {
  DECLARE_DYNAMIC(ELadderENDMCR)
 public:
  ELadderENDMCR() : ELadderElementControl(LADDER_ENDMCR, 28) {}
  bool IsWREElement() const override { return true; }
};

class ELadderLabel : public ELadderElementControl {
  DECLARE_DYNAMIC(ELadderLabel)
 public:
  ELadderLabel() : ELadderElementControl(LADDER_LABEL, 25) {}
  bool IsWREElement() const override { return true; }
};

class ELadderComment : public ELadderElementControl {
  DECLARE_DYNAMIC(ELadderComment)
 public:
  ELadderComment() : ELadderElementControl(LADDER_COMMENT, 24) {}
  bool IsWREElement() const override { return true; }
  void SetIndex(int index) { index_ = index; }
  int GetIndex() const { return index_; }

 private:
  int index_ = -1;
};

class ELadderEmptyRungComment : public ELadderElementControl {
  DECLARE_DYNAMIC(ELadderEmptyRungComment)
 public:
  ELadderEmptyRungComment() : ELadderElementControl(LADDER_EMPTY_RUNG_COMMENT, 545) {}
  bool IsWREElement() const override { return true; }
};

#undef LADDER_LEAF
