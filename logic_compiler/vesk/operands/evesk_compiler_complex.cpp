// logic_compiler (library): EVesk_Compiler's complex operands: array
// elements with a constant or computed index and structure members, each
// compiled into an operand group in the staging buffer around its base
// operand, index or member location and width.
#include <memory>

#include "data/ladder.h"
#include "sorn/instructionset.h"
#include "tolvhelpers/tolvhelpers.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/operands/evesk_operandstaging.h"

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// Clears the discard-output flag on every way out of the enclosing
// reference's compile.
class DiscardOutput {
 public:
  explicit DiscardOutput(bool& flag) : flag_(flag) { flag_ = true; }
  ~DiscardOutput() { flag_ = false; }
  DiscardOutput(const DiscardOutput&) = delete;
  DiscardOutput& operator=(const DiscardOutput&) = delete;

 private:
  bool& flag_;
};

// An array chain longer than this has more indices than any declaration.
constexpr int kMaxIndexChain = 16;

}  // namespace

bool EVesk_Compiler::processOperandComplex(HVariable* variable, ELadderElementDeclared* element,
                                           bool general, int row, int column,
                                           MoxMemoryRangeEnum* areaOut, int* offsetOut) {
  bool discrete = false;
  bool bitFlag = false;
  const int errorsBefore = coordinator() ? coordinator()->errorCount : 0;
  if (HVariable* enclosing = variable->m_enclosing) {
    bool ok = false;
    {
      DiscardOutput discard(m_staging.discardOutput);
      VariableModifierGuard guard(element, enclosing);
      m_operands.lastReferenceWasBit = false;
      ok = processOperand(element, true, row, column, areaOut, offsetOut);
      if (ok && (!coordinator() || coordinator()->errorCount == errorsBefore)) {
        bool known = false;
        discrete = enclosing->IsDiscrete(known);
        bitFlag = enclosing->GetTypeText() == DT_BOOL ? false : m_operands.lastReferenceWasBit;
      }
    }
    if (!ok) return false;
    if (coordinator() && coordinator()->errorCount != errorsBefore) return true;
  } else if (element->GetKind() == LADDER_INDEX) {
    discrete = static_cast<ELadderIndex*>(element)->Details().IsDiscreteOnly();
  } else if (element->GetKind() == LADDER_COMPOSITE_HEAD) {
    discrete = static_cast<ELadderCompositeHead*>(element)->Details().IsDiscreteOnly();
  }
  if (!general) QorCompilerAssert(convertToGeneralForm());

  std::unique_ptr<OperandStagingBuffer> staging;
  if (!m_staging.stagingBuffer && !m_staging.discardOutput)
    staging = std::make_unique<OperandStagingBuffer>(this);

  const bool modifier = SornVarIndexIsModifier(variable->m_declIndex);
  std::unique_ptr<OperandGroupWriter> bitGroup;
  if (modifier || bitFlag) bitGroup = std::make_unique<OperandGroupWriter>(this, OperandGroup::kBit);
  variable->m_grouped = 1;

  bool result = false;
  if (auto* array = dynamic_cast<HVariableIndexArrayRef*>(variable))
    result = processOperandVarIndexArray(array, element, row, column, areaOut, offsetOut, discrete);
  else if (auto* member = dynamic_cast<HStructRef*>(variable))
    result = processOperandStructure(member, element, row, column, areaOut, offsetOut, discrete);
  else
    QorCompilerAssert(false);

  bool written = true;
  if (bitGroup) {
    const int bit = modifier ? element->GetModifier().bitNumber + 1 : 1;
    const BYTE b = static_cast<BYTE>(bit);
    WriteByteBuffer(&b, 1, false);
    written = bitGroup->Close(1);
  }
  if (staging) {
    // A refused operand (one whose compile failed or reported an error)
    // leaves nothing in the code.
    const bool refused = !result || (coordinator() && coordinator()->errorCount != errorsBefore);
    if (refused) m_staging.stagingOverflow = true;
    const bool flushed = written && staging->Flush();
    if (!flushed) {
      staging->Flush();  // releases the buffer; an overflowed one writes nothing
      if (!refused)
        ProcessError(true, nullptr, TOLV_12604_VIA_TOO_COMPLEX, row, column, -1,
                     VESK_BLOCK_LADDER, nullptr);
    }
    m_staging.stagingOverflow = false;
  }
  return result;
}

bool EVesk_Compiler::processOperandVarIndexArray(HVariableIndexArrayRef* reference,
                                                 ELadderElementDeclared* element, int row,
                                                 int column, MoxMemoryRangeEnum* areaOut,
                                                 int* offsetOut, bool discrete) {
  auto report = [&](long code) {
    ProcessError(true, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  };
  HVariable* base = reference->m_base;
  if (!base) {
    report(TOLV_INVALID_ASSOCIATED_VARIALBE);
    return true;
  }
  int elementSize = 0;
  bool bits = false;
  base->GetElementSize(elementSize, bits);
  OperandGroupWriter group(this,
                           bits ? OperandGroup::kBitArrayElement : OperandGroup::kArrayElement);
  if (SornVarIndexIsIndirectReference(base->m_declIndex)) report(TOLV_12605_VIA_WITH_INDIRECT);

  bool result = true;
  bool baseCompiled = false;
  long long lastIndex = -1;
  const bool mismatch = reference->m_dimensionCheck && arrayIndexCountMismatch(reference, row, column);
  if (!mismatch) {
    int count = 0;
    WORD d1 = 0, d2 = 0;
    base->GetDimensions(count, d1, d2);
    lastIndex = static_cast<long long>(d1) - 1;
    BYTE head[8];
    for (int i = 0; i < 4; ++i) head[i] = static_cast<BYTE>(static_cast<std::uint32_t>(elementSize) >> (8 * i));
    for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<BYTE>(static_cast<std::uint32_t>(lastIndex) >> (8 * i));
    WriteByteBuffer(head, 8, false);
    bool known = false;
    const bool own = reference->IsDiscrete(known);
    // The base of bit-sized elements is a bit reference: its first bit's
    // mask, so that an array starting inside a byte keeps that bit.
    result = processGroupBase(base, element, known ? own : discrete, bits, row, column, areaOut,
                              offsetOut);
    baseCompiled = result;
  }
  const HOperandData& index = reference->m_index;
  if (index.sizeCode == 0xFF) {
    report(TOLV_12600_VIA_INVALID_INDEX_TYPE);
  } else {
    const BYTE type = index.sizeCode;
    WriteByteBuffer(&type, 1, false);
  }
  if (index.kind == HOperandData::kVariable) {
    if (SornVarIndexIsIndirectReference(index.index)) {
      report(TOLV_12605_VIA_WITH_INDIRECT);
    } else if (SornVarIndexIsModifier(index.index)) {
      report(TOLV_12606_VIA_INDEX_IS_BITREF);
    } else if (index.isArray) {
      report(TOLV_12601_VIA_INDEX_IS_ARRAY);
    } else if (baseCompiled) {
      ELadderIndex indexElement;
      indexElement.SetDeclIndex(index.index);
      indexElement.SetModifier(index.modifier);
      result = processOperand(&indexElement, true, row, column, nullptr, nullptr);
    }
  } else if (index.kind == HOperandData::kConstant) {
    // Nothing of the element is written after a dimension mismatch.
    if (!mismatch) processConstantArrayIndex(index, lastIndex, row, column);
  } else {
    report(TOLV_12600_VIA_INVALID_INDEX_TYPE);
  }
  group.Close(static_cast<std::uint32_t>(arrayElementWidth(reference, element, elementSize, row,
                                                           column)));
  CString context = TolvFldMgrHelper::GetTolvBlockContextString(
      7, coordinator() ? coordinator()->blockName.GetString() : "", true);
  usingFeature(83, BlockIndex(), context, BlockType());
  return result;
}

// The number of indices of an array chain against its innermost array's
// dimensions; true (reported) when they differ. The chain's links are not
// checked again.
bool EVesk_Compiler::arrayIndexCountMismatch(HVariableIndexArrayRef* reference, int row,
                                             int column) {
  int indices = 0;
  HVariable* innermost = reference;
  for (auto* a = reference; a && indices <= kMaxIndexChain;
       a = dynamic_cast<HVariableIndexArrayRef*>(a->m_base)) {
    a->m_dimensionCheck = false;
    ++indices;
    innermost = a->m_base;
  }
  int count = 0;
  WORD d1 = 0, d2 = 0;
  if (innermost) innermost->GetDimensions(count, d1, d2);
  if (count == indices) return false;
  ProcessError(true, nullptr,
               count > indices ? TOLV_12603_VIA_INSUFFICIENT_INDICES : TOLV_12602_VIA_TOO_MANY_INDICES,
               row, column, -1, VESK_BLOCK_LADDER, nullptr);
  return true;
}

// A constant index of an array element, of its width; refused when out
// of range (below 0 as much as above the last index).
void EVesk_Compiler::processConstantArrayIndex(const HOperandData& index, long long lastIndex,
                                               int row, int column) {
  // The index is a signed value of its width.
  const std::uint64_t raw = index.constant.GetData();
  long long value = 0;
  switch (index.constant.GetSize()) {
    case 1:
      value = static_cast<std::int8_t>(raw);
      break;
    case 2:
      value = index.constant.IsSigned() ? static_cast<long long>(static_cast<std::int16_t>(raw))
                                        : static_cast<long long>(static_cast<std::uint16_t>(raw));
      break;
    default:
      value = index.constant.IsSigned() ? static_cast<long long>(static_cast<std::int32_t>(raw))
                                        : static_cast<long long>(static_cast<std::uint32_t>(raw));
      break;
  }
  if (value < 0 || value > lastIndex) {
    CString text;
    text.Format("%lld", value);
    ProcessError(text.GetString(), TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, row, column, -1);
    return;
  }
  const int width = index.sizeCode == 4 || index.sizeCode == 6 ? 2 : index.sizeCode == 5 ? 4 : 0;
  writeConstant(static_cast<std::uint64_t>(value), width, false);
}

// The width of an array element's group: the reference's own, else for a
// structure base the length its box asks for, else the element size.
long long EVesk_Compiler::arrayElementWidth(HVariableIndexArrayRef* reference,
                                            ELadderElementDeclared* element, int elementSize,
                                            int row, int column) {
  long long width = reference->m_width;
  if (width == 0 && reference->m_base->GetTypeText() == DT_STRUCTURE) {
    const int neighbour = element->GetKind() == LADDER_DATA_OUTPUT ? column - 1 : column + 1;
    if (auto* segment = dynamic_cast<ELadderFunctionSegment*>(CellAt(row, neighbour))) {
      ELadderFunctionHead* head = segment->GetParent();
      if (head && head->RequiresArrayLength() && head->GetLengthConstant())
        width = static_cast<long long>(static_cast<std::uint32_t>(head->GetLengthConstant()->GetData())) *
                elementSize;
    }
  }
  if (width <= 0) width = elementSize;
  return width;
}

// The base operand of an operand group (an array's or a structure's): a
// composite head standing for the base variable, of the memory kind
// `discrete` says, compiled in the general form. bitBase: the base of
// bit-sized elements, a bit reference.
bool EVesk_Compiler::processGroupBase(HVariable* base, ELadderElementDeclared* element,
                                      bool discrete, bool bitBase, int row, int column,
                                      MoxMemoryRangeEnum* areaOut, int* offsetOut) {
  base->m_grouped = 1;
  ELadderCompositeHead composite;
  composite.SetDeclIndex(base->m_declIndex);
  composite.SetExEntry(SornVarIndexIsExtended(base->m_declIndex) ? base : nullptr);
  composite.SetFBFlag(element->GetFBFlag());
  composite.Details().SetMemoryKind(discrete, false);
  if (bitBase) composite.Details().SetDataType(DT_BIT);
  return processOperand(&composite, true, row, column, areaOut, offsetOut);
}

bool EVesk_Compiler::processOperandStructure(HStructRef* reference, ELadderElementDeclared* element,
                                             int row, int column, MoxMemoryRangeEnum* areaOut,
                                             int* offsetOut, bool discrete) {
  HVariable* base = reference->m_base;
  if (!base) {
    ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return true;
  }
  OperandGroupWriter group(this, OperandGroup::kMember);
  if (SornVarIndexIsIndirectReference(base->m_declIndex))
    ProcessError(true, nullptr, TOLV_12605_VIA_WITH_INDIRECT, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
  bool known = false;
  const bool own = reference->IsDiscrete(known);
  if (known) discrete = own;
  bool result = processGroupBase(base, element, discrete, false, row, column, areaOut, offsetOut);
  std::uint32_t offset = 0xFFFFFFFFu;
  std::uint8_t mask = 0;
  if (!getOffsetAndBitMaskForPossibleDualSegmentParameter(
          reference->m_structureType, reference->m_memberName, offset, mask, &discrete)) {
    if (reference->m_memberKnown == 0) {
      ProcessError(true, nullptr, TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS, row, column, -1,
                   VESK_BLOCK_LADDER, nullptr);
      result = true;
    } else {
      ProcessError(true, nullptr, TOLV_VESK_INTERNAL_ERROR, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      result = false;
    }
  } else {
    BYTE place[5] = {static_cast<BYTE>(offset), static_cast<BYTE>(offset >> 8),
                     static_cast<BYTE>(offset >> 16), static_cast<BYTE>(offset >> 24), mask};
    WriteByteBuffer(place, 5, false);
  }
  long long width = reference->m_width;
  if (width <= 0) {
    int size = 0;
    bool bits = false;
    reference->GetElementSize(size, bits);
    int count = 0;
    WORD d1 = 0, d2 = 0;
    reference->GetDimensions(count, d1, d2);
    width = count > 0 ? static_cast<long long>(size) * count : size;
  }
  group.Close(static_cast<std::uint32_t>(width));
  return result;
}
