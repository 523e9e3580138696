// Document model "data" (platform stand-in): the ladder elements.
#include "data/ladder.h"

#include <algorithm>

// Gives the ladder classes their MFC run-time class records and works out how a function box is
// laid out in a matrix column. Create binds a head to its instruction definition and fixes the
// height, and must run before Drop, which places the head with one segment per body row. A segment
// finds its operands through the head's definition, and a data cell finds them through the segment
// beside it. Height and lookups both rest on ShapeOf, so they agree on which row carries which
// operand.
IMPLEMENT_DYNAMIC(ELadderElement, CObject)
IMPLEMENT_DYNAMIC(ELadderElementConnectable, ELadderElement)
IMPLEMENT_DYNAMIC(ELadderWire, ELadderElementConnectable)
IMPLEMENT_DYNAMIC(ELadderShunt, ELadderWire)
IMPLEMENT_DYNAMIC(ELadderElementDeclared, ELadderElementConnectable)
IMPLEMENT_DYNAMIC(ELadderContact, ELadderElementDeclared)
IMPLEMENT_DYNAMIC(ELadderCoil, ELadderElementDeclared)
IMPLEMENT_DYNAMIC(ELadderContactNO, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderContactNC, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderContactPtrans, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderContactNtrans, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderContactFault, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderContactNoFault, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderContactHiAlarm, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderContactLoAlarm, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderContactContinue, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderCoilNO, ELadderCoil)
IMPLEMENT_DYNAMIC(ELadderCoilNC, ELadderCoil)
IMPLEMENT_DYNAMIC(ELadderCoilSet, ELadderCoil)
IMPLEMENT_DYNAMIC(ELadderCoilReset, ELadderCoil)
IMPLEMENT_DYNAMIC(ELadderCoilPtrans, ELadderCoil)
IMPLEMENT_DYNAMIC(ELadderCoilNtrans, ELadderCoil)
IMPLEMENT_DYNAMIC(ELadderCoilContinue, ELadderCoil)
IMPLEMENT_DYNAMIC(ELadderContactIECTrans, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderContactIECNtrans, ELadderContact)
IMPLEMENT_DYNAMIC(ELadderCoilIECTrans, ELadderCoil)
IMPLEMENT_DYNAMIC(ELadderCoilIECNtrans, ELadderCoil)
IMPLEMENT_DYNAMIC(ELadderFunction, ELadderElementDeclared)
IMPLEMENT_DYNAMIC(ELadderFunctionHead, ELadderFunction)
IMPLEMENT_DYNAMIC(ELadderDataInitFunctionHead, ELadderFunctionHead)
IMPLEMENT_DYNAMIC(ELadderParamFunctionHead, ELadderFunctionHead)
IMPLEMENT_DYNAMIC(ELadderFunctionSegment, ELadderFunction)
IMPLEMENT_DYNAMIC(ELadderParamFunctionSegment, ELadderFunctionSegment)
IMPLEMENT_DYNAMIC(ELadderData, ELadderElementDeclared)
IMPLEMENT_DYNAMIC(ELadderDataInput, ELadderData)
IMPLEMENT_DYNAMIC(ELadderDataOutput, ELadderData)
IMPLEMENT_DYNAMIC(ELadderElementControl, ELadderElementConnectable)
IMPLEMENT_DYNAMIC(ELadderCall, ELadderElementControl)
IMPLEMENT_DYNAMIC(ELadderJump, ELadderElementControl)
IMPLEMENT_DYNAMIC(ELadderMCR, ELadderElementControl)
IMPLEMENT_DYNAMIC(ELadderENDMCR, ELadderElementControl)
IMPLEMENT_DYNAMIC(ELadderLabel, ELadderElementControl)
IMPLEMENT_DYNAMIC(ELadderComment, ELadderElementControl)
IMPLEMENT_DYNAMIC(ELadderEmptyRungComment, ELadderElementControl)
IMPLEMENT_DYNAMIC(ELadderENDFOR, ELadderElementControl)
IMPLEMENT_DYNAMIC(ELadderEXITFOR, ELadderElementControl)
IMPLEMENT_DYNAMIC(ELadderIECFunctionBlockHead, ELadderFunctionHead)
IMPLEMENT_DYNAMIC(ELadderIndex, ELadderElementDeclared)
IMPLEMENT_DYNAMIC(ELadderCompositeHead, ELadderElementDeclared)

GUID* ELadderElementDeclared::GetTransitionID() {
  // The IEC transition classes hand out their own member here, so a write through the pointer
  // stays with the element.
  if (GUID* own = OwnTransition()) return own;
  // Any other element reads the nil GUID (made anew for each reader, so
  // that one who wrote through the pointer changes nothing).
  thread_local GUID none;
  none = GUID{};
  // All elements without a transition share this one object per thread, and the next such call
  // clears it, so the pointer is not for keeping.
  return &none;
}

namespace {

// Operands of a box's definition before its data inputs, and after them.
struct BoxShape {
  int leading = 0;   // instance, or the subroutine number of a call
  int nData = 0;     // data inputs
  int nOut = 0;      // outputs
  int firstOut = 1;  // rows below the head of the first output
};

// Splits the definition's operands into those that get a row and those that don't. A null
// definition yields no rows. With five inputs, of which one is the instance and one the length, 5
// - 1 - 1 leaves three data inputs.
BoxShape ShapeOf(const HInstructionDefinition* def) {
  BoxShape s;
  if (!def) return s;
  const int nIn = def->GetInputOperandCount();
  s.nOut = def->GetOutputOperandCount();
  if (def->IsParameterizedCall()) {
    s.leading = 1;
    s.nData = nIn - 1;
  } else {
    s.leading = def->GetInstanceSize() ? 1 : 0;
    s.nData = nIn - s.leading - (def->GetZeroBasedIndexOfInputLengthOperand() >= 0 ? 1 : 0) -
              (def->HasInternalDataBuffer() ? 1 : 0);
    if (def->IsOutputOperandDownOne()) s.firstOut = 2;
  }
  // A definition with fewer inputs than the operands taken off would go negative and upset the
  // height and range checks.
  if (s.nData < 0) s.nData = 0;
  return s;
}

}  // namespace

ELadderFunctionHead::~ELadderFunctionHead() = default;

// Accepts a null definition: the shape is then empty, the height is 0 and no operand is looked up,
// but Drop will refuse the head.
int ELadderFunctionHead::Create(HInstructionDefinition* definition) {
  definition_ = definition;
  const BoxShape s = ShapeOf(definition);
  // Inputs and outputs share rows, so the taller side decides. Two inputs and two outputs starting
  // at row 2 give max(2, 2 + 2 - 1) = 3. Without outputs, the lower start adds no row.
  height_ = std::max(s.nData, s.nOut > 0 ? s.nOut + s.firstOut - 1 : 0);
  // The instance the head names is checked as the box's first input, with
  // the instance's size; the length constant as its length input.
  SpecialDeclInfo info;
  // A parameterised call also has a leading operand, but that is the subroutine number, not an
  // instance to check.
  if (s.leading && !definition->IsParameterizedCall()) {
    info.size = definition->GetInstanceSize();
    info.first = definition->GetInputOperandDetails(0);
  }
  const int lengthInput = definition ? definition->GetZeroBasedIndexOfInputLengthOperand() : -1;
  if (lengthInput >= 0) info.second = definition->GetInputOperandDetails(lengthInput);
  if (info.first || info.second) SetSpecialDeclInfo(info);
  return 1;
}

// The id comes from the bound definition, so one stored with SetInstructionIndex is not seen here;
// an unbound head gives 0.
MoxInstrId ELadderFunctionHead::GetInstructionIndex() const {
  return definition_ ? definition_->GetInstID() : 0;
}

std::unique_ptr<ELadderFunctionSegment> ELadderFunctionHead::MakeSegment(int position) {
  return std::make_unique<ELadderFunctionSegment>(this, position);
}

int ELadderFunctionHead::Drop(GMatrix* matrix, CPoint at) {
  if (!matrix || !definition_) return 0;
  // The box fills one column without gaps, so checking its top and bottom cells covers the rows
  // between. This comes before the first ReplaceAt so that a refusal leaves the matrix untouched.
  if (!matrix->Contains(at.y, at.x) || !matrix->Contains(at.y + height_, at.x)) return 0;
  matrix->ReplaceAt(at.y, at.x, this);
  for (int p = 1; p <= height_; ++p) {
    // The matrix takes its cells as raw pointers and owns them.
    matrix->ReplaceAt(at.y + p, at.x, MakeSegment(p).release());
  }
  return 1;
}

void ELadderFunctionHead::SetLengthConstant(const ELadderConstant* constant) {
  // The copy is made before the old constant is freed, so passing the head's own constant works.
  length_ = constant ? std::make_unique<ELadderConstant>(*constant) : nullptr;
}

bool ELadderFunctionHead::RequiresInstance() const {
  return definition_ && !definition_->IsParameterizedCall() && definition_->GetInstanceSize() != 0;
}

bool ELadderFunctionHead::RequiresArrayLength() const {
  return definition_ && definition_->GetZeroBasedIndexOfInputLengthOperand() >= 0;
}

int ELadderFunctionHead::FirstOutputRow() const { return ShapeOf(definition_).firstOut; }

int ELadderDataInitFunctionHead::Create(HInstructionDefinition* definition) {
  buffer_.SetRecord(nullptr);
  return ELadderFunctionHead::Create(definition);
}

int ELadderParamFunctionHead::Create(HInstructionDefinition* definition, const char* name,
                                     bool /*flag*/) {
  name_ = name;
  // The qualified call matters: the one-argument override in this class forwards here, and calling
  // that would recurse without end.
  return ELadderFunctionHead::Create(definition);
}

// Drop calls this for each body row, which is how a call box gets its own segment class without a
// Drop of its own.
std::unique_ptr<ELadderFunctionSegment> ELadderParamFunctionHead::MakeSegment(int position) {
  return std::make_unique<ELadderParamFunctionSegment>(this, position);
}

MoxInstrId ELadderFunctionSegment::GetInstructionIndex() const {
  return parent_ ? parent_->GetInstructionIndex() : 0;
}

// An override wins even without a parent. Otherwise row 1 is the first data input, after any
// leading operand: with an instance, position 2 gives k = 1 and input operand 2. Only leading
// operands are skipped, so the length and buffer operands are expected after the data inputs.
const HOperandDetails* ELadderFunctionSegment::GetInputOperandDetails() const {
  if (inputOverride_) return inputOverride_;
  const HInstructionDefinition* def = parent_ ? parent_->GetDefinition() : nullptr;
  const BoxShape s = ShapeOf(def);
  const int k = position_ - 1;
  if (!def || k < 0 || k >= s.nData) return nullptr;
  return def->GetInputOperandDetails(s.leading + k);
}

const HOperandDetails* ELadderFunctionSegment::GetOutputOperandDetails() const {
  if (outputOverride_) return outputOverride_;
  const HInstructionDefinition* def = parent_ ? parent_->GetDefinition() : nullptr;
  const BoxShape s = ShapeOf(def);
  // When outputs start at row 2, position 1 gives -1 and so no output, and position 2 gives output
  // 0.
  const int j = position_ - s.firstOut;
  if (!def || j < 0 || j >= s.nOut) return nullptr;
  return def->GetOutputOperandDetails(j);
}

bool ELadderFunctionSegment::RightConnExist() const {
  // A row with an output counts as connected on the right even when its side bits are clear.
  return GetOutputOperandDetails() != nullptr || ELadderFunction::RightConnExist();
}

void ELadderData::SetConstant(const ELadderConstant* constant, bool /*flag*/) {
  constant_ = constant ? std::make_unique<ELadderConstant>(*constant) : nullptr;
}

const HOperandDetails* ELadderDataInput::GetOperandDetails(const GMatrix* matrix, CPoint cell) const {
  // Points hold the column in x and the row in y, while GetAt takes the row first. The cast also
  // accepts the parameterised segments, but not a head, so a data cell beside the head row gets
  // null.
  auto* box = matrix ? dynamic_cast<const ELadderFunctionSegment*>(matrix->GetAt(cell.y, cell.x + 1))
                     : nullptr;
  return box ? box->GetInputOperandDetails() : nullptr;
}

const HOperandDetails* ELadderDataOutput::GetOperandDetails(const GMatrix* matrix, CPoint cell) const {
  auto* box = matrix ? dynamic_cast<const ELadderFunctionSegment*>(matrix->GetAt(cell.y, cell.x - 1))
                     : nullptr;
  return box ? box->GetOutputOperandDetails() : nullptr;
}
