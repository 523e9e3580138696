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
#include "vesk/operands/evesk_operandplace_compound.h"
#include "vesk/operands/evesk_operandstaging.h"
#include "vesktypes/evesk_slotvalue.h"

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

  auto* array = dynamic_cast<HVariableIndexArrayRef*>(variable);
  auto* member = dynamic_cast<HStructRef*>(variable);
  if (!array && !member) {
    QorCompilerAssert(false);
    return false;
  }
  const bool modifier = SornVarIndexIsModifier(variable->m_declIndex);
  const std::uint8_t bit = modifier ? static_cast<std::uint8_t>(element->GetModifier().bitNumber + 1)
                           : bitFlag ? 1
                                     : 0;
  std::uint8_t group = OperandGroup::kMember;
  if (array) {
    int elementSize = 0;
    bool bits = false;
    if (array->m_base) array->m_base->GetElementSize(elementSize, bits);
    group = bits ? OperandGroup::kBitArrayElement : OperandGroup::kArrayElement;
  }
  variable->m_grouped = 1;
  CompoundFrame frame(*this, group, bit, complexSizeReference(variable, element, row, column));
  std::uint32_t width = 1;
  const bool result =
      array ? processOperandVarIndexArray(array, element, row, column, areaOut, offsetOut,
                                          discrete, frame, width)
            : processOperandStructure(member, element, row, column, areaOut, offsetOut, discrete,
                                      frame, width);
  const bool refused = !result || (coordinator() && coordinator()->errorCount != errorsBefore);
  if (!frame.Finish(width, !result) && !refused)
    ProcessError(true, nullptr, TOLV_12604_VIA_TOO_COMPLEX, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
  return result;
}

SizeReference EVesk_Compiler::complexSizeReference(HVariable* variable,
                                                   ELadderElementDeclared* element, int row,
                                                   int column) {
  SizeReference size;
  // The cell's own operand only (not the base of an outer one), at a pin.
  const int kind = element->GetKind();
  if (m_operands.operandDepth != 1 || (kind != LADDER_DATA_INPUT && kind != LADDER_DATA_OUTPUT))
    return size;
  auto* pin = dynamic_cast<ELadderFunctionSegment*>(
      CellAt(row, kind == LADDER_DATA_INPUT ? column + 1 : column - 1));
  const HOperandDetails* details = !pin                         ? nullptr
                                   : kind == LADDER_DATA_INPUT ? pin->GetInputOperandDetails()
                                                               : pin->GetOutputOperandDetails();
  if (!details || !details->m_sizeReference) return size;
  // The operand's own size as its road's reader gave it (a BOOL's in bits).
  int bytes = 0;
  bool bits = false;
  variable->GetElementSize(bytes, bits);
  size.wanted = true;
  size.boolOperand = bits;
  long long width = 0;
  if (auto* array = dynamic_cast<HVariableIndexArrayRef*>(variable)) width = array->m_width;
  else if (auto* member = dynamic_cast<HStructRef*>(variable)) width = member->m_width;
  size.size = static_cast<std::uint32_t>(
      width > 0 && !SornVarIndexIsModifier(variable->m_declIndex) ? width : bytes);
  return size;
}

bool EVesk_Compiler::processOperandVarIndexArray(HVariableIndexArrayRef* reference,
                                                 ELadderElementDeclared* element, int row,
                                                 int column, MoxMemoryRangeEnum* areaOut,
                                                 int* offsetOut, bool discrete,
                                                 CompoundFrame& frame, std::uint32_t& width) {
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
  if (SornVarIndexIsIndirectReference(base->m_declIndex)) report(TOLV_12605_VIA_WITH_INDIRECT);

  bool result = true;
  bool baseCompiled = false;
  int count = 0;
  WORD d1 = 0, d2 = 0;
  base->GetDimensions(count, d1, d2);
  const ElementStep step = ResolveElementStep(bits, static_cast<std::uint32_t>(elementSize), d1);
  const bool mismatch = reference->m_dimensionCheck && arrayIndexCountMismatch(reference, row, column);
  if (!mismatch) {
    frame.WriteElementHead(step);
    bool known = false;
    const bool own = reference->IsDiscrete(known);
    // The base of bit-sized elements is a bit reference: its first bit's
    // mask, so that an array starting inside a byte keeps that bit.
    result = processGroupBase(base, element, known ? own : discrete, bits, row, column, areaOut,
                              offsetOut);
    baseCompiled = result;
  }
  const HOperandData& index = reference->m_index;
  if (index.sizeCode == IL_INDEX_NONE)
    report(TOLV_12600_VIA_INVALID_INDEX_TYPE);
  else
    frame.WriteIndexType(index.sizeCode);
  if (index.kind == HOperandData::kVariable) {
    if (SornVarIndexIsIndirectReference(index.index)) {
      report(TOLV_12605_VIA_WITH_INDIRECT);
    } else if (SornVarIndexIsModifier(index.index)) {
      report(TOLV_12606_VIA_INDEX_IS_BITREF);
    } else if (index.isArray) {
      report(TOLV_12601_VIA_INDEX_IS_ARRAY);
    } else if (baseCompiled) {
      // An index that is an element or member is compiled as any such
      // operand, its group nested in this one (as the IL's index).
      ELadderIndex indexElement;
      indexElement.SetDeclIndex(index.index);
      indexElement.SetExEntry(index.compound);
      indexElement.SetModifier(index.modifier);
      result = processOperand(&indexElement, true, row, column, nullptr, nullptr);
    }
  } else if (index.kind == HOperandData::kConstant) {
    // Nothing of the element is written after a dimension mismatch.
    if (!mismatch && index.sizeCode != IL_INDEX_NONE) {
      const IndexStep constant = ResolveConstantIndex(index.sizeCode, index.constant.GetData(), step.last);
      if (constant.refusal == TOLV_ARRAY_REFERENCE_OUT_OF_RANGE) {
        CString text;
        text.Format("%lld", constant.value);
        ProcessError(text.GetString(), TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, row, column, -1);
      } else if (constant.refusal) {
        report(constant.refusal);
      }
      frame.WriteConstantIndex(constant);
    }
  } else {
    report(TOLV_12600_VIA_INVALID_INDEX_TYPE);
  }
  width = static_cast<std::uint32_t>(arrayElementWidth(reference, element, elementSize, row, column));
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
  const long refusal = IndexCountRefusal(count, indices);
  if (!refusal) return false;
  ProcessError(true, nullptr, refusal, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  return true;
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
                                             int* offsetOut, bool discrete, CompoundFrame& frame,
                                             std::uint32_t& width) {
  HVariable* base = reference->m_base;
  if (!base) {
    ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return true;
  }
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
    // The member's place as the host answers it: the mask of a BOOL, else 1.
    frame.WriteMember({offset, mask});
  }
  long long w = reference->m_width;
  if (w <= 0) {
    int size = 0;
    bool bits = false;
    reference->GetElementSize(size, bits);
    int count = 0;
    WORD d1 = 0, d2 = 0;
    reference->GetDimensions(count, d1, d2);
    w = count > 0 ? static_cast<long long>(size) * count : size;
  }
  width = static_cast<std::uint32_t>(w);
  return result;
}
