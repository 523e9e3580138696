// logic_compiler (library): EVesk_Compiler's compound IL operands: an array
// element with a constant or computed index and a structure member, each
// written as operand groups around the encoding of their base and index
// (collected in the operand staging buffer), a parameter of the block
// itself, and an extended reference into a structured parameter.
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/ebin_ids.h"
#include "data/ilitems.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/operands/eqor_compilerhelper.h"
#include "vesk/operands/eqor_paramrefcompiler.h"
#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/operands/evesk_operandplace_compound.h"
#include "vesk/operands/evesk_operandstaging.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesk/operands/evesk_proxies.h"
#include "vesk/report/evesk_report_helpers.h"

using namespace logic_compiler;
using namespace logic_compiler::vesk;
using namespace logic_compiler::ebin_ids::selectors;

namespace {

// Whether the operand or any array base below it is a structure member
// access.
bool ReachesMember(EILOperand* operand) {
  // Walks from the operand down its chain of array bases, so a member anywhere below counts. The
  // depth limit ends the walk even if the chain is longer than the dispatcher would accept;
  // running out of bases or of depth answers false.
  for (int depth = 0; operand && depth <= EVesk_Compiler::kMaxOperandNesting; ++depth) {
    if (operand->GetStructureMember()) return true;
    operand = DYNAMIC_DOWNCAST(EILOperand, operand->GetArrayBase());
  }
  return false;
}

// The size reference of a compound operand at a pin that measures it.
SizeReference ILSizeReference(EILOperand* operand, const HOperandDetails* details, int size) {
  // A pin that asks for no size gets the default-constructed reference, so callers pass the result
  // on without checking details themselves.
  SizeReference r;
  if (!details || !details->m_sizeReference) return r;
  r.wanted = true;
  r.boolOperand = operand->GetOperandType() == IL_TYPE_BOOL;
  r.size = static_cast<std::uint32_t>(size);
  return r;
}

// The bit group's byte of a bit of operand (0: none).
std::uint8_t ILBit(EILOperand* operand) {
  // The bit number is shifted by one so that 0 stays free for "no bit": bit 0 gives 1 and bit 7
  // gives 8.
  return SornVarIndexIsModifier(operand->GetVarIndex())
             ? static_cast<std::uint8_t>(operand->GetModifier().bitNumber + 1)
             : 0;
}

// What an element's or member's group closes with: 1 for the base of an
// outer operand or a bit of it, else its size.
std::uint32_t ILWidth(EILOperand* operand, int size) {
  // Only the outermost operand closes with its real size. A base counts as 1 here, which is why
  // the callers mark it with SetArrayBase before they encode it.
  return operand->IsArrayBase() || SornVarIndexIsModifier(operand->GetVarIndex())
             ? 1u
             : static_cast<std::uint32_t>(size);
}

}  // namespace

// Doubles the size of a BYTE operand that neither goes through a structure member nor lies in a
// bit memory area: size 1 becomes 2 there and stays 1 otherwise. Other types come back unchanged.
// If no proxy can be made, the error is reported and the size returned as it came, so a caller
// cannot tell that failure from the result.
int EVesk_Compiler::ApplyByteSizeHack(int size, EILOperand* operand) {
  if (!operand || operand->GetOperandType() != IL_TYPE_BYTE) return size;
  _OperandProxy proxy{};
  _OperandProxy* filled = &proxy;
  if (!GetOperandProxyForILOperand(operand, filled)) {
    reportILOperandError(operand, TOLV_BIN_COMP_EXT_EXCEPT);
    return size;
  }
  if (!ReachesMember(operand) && !IsBitMemoryArea(proxy.area)) return size * 2;
  return size;
}

// ---- array elements ------------------------------------------------------------------

bool EVesk_Compiler::processILVariableIndexedArrayOperand(EILOperand* operand, bool general,
                                                          HOperandDetails* details,
                                                          EInstruction*) {
  auto* base = operand ? DYNAMIC_DOWNCAST(EILOperand, operand->GetArrayBase()) : nullptr;
  ELogic* index = operand ? operand->GetArrayIndex() : nullptr;
  // This exit writes and reports nothing, so it has to come before the frame is made.
  if (!base || !index || !general) return false;
  const int elementSize = ApplyByteSizeHack(operand->GetBaseElementSize(), operand);
  CompoundFrame frame(*this,
                      base->GetOperandType() == IL_TYPE_BOOL ? OperandGroup::kBitArrayElement
                                                             : OperandGroup::kArrayElement,
                      ILBit(operand), ILSizeReference(operand, details, elementSize));

  // A refusal is reported but does not end the encoding. Base and index are still processed, so
  // their own errors are reported too, and the return value does not reflect this refusal.
  if (const long refusal = ILIndexCountRefusal(operand)) reportILOperandError(operand, refusal);
  WORD first = 0, second = 0;
  base->GetArrayDimensions(first, second);
  const ElementStep step =
      ResolveElementStep(base->GetOperandType() == IL_TYPE_BOOL,
                         static_cast<std::uint32_t>(ApplyByteSizeHack(base->GetElementSize(), base)),
                         first);
  // The head goes ahead of the base and the index. It needs the step, which is computed from the
  // base's element size (with the BYTE rule applied) and its first dimension; step.last serves
  // again below to check a constant index.
  frame.WriteElementHead(step);

  // The mark must be set before the recursive call: ILWidth reads it to close a nested group with
  // 1, and processILVariable reads it to count the whole declared variable towards the highest
  // reference, since the index may pick any element.
  base->SetArrayBase(true);
  base->SetIndexCheck(false);
  // Goes back through the dispatcher, so a base that is itself an element or a member opens its
  // own group inside this one. The dispatcher's nesting limit bounds the recursion.
  const bool baseDone = processILOperand(base, base->GetOperandType(), general);
  if (SornVarIndexIsIndirectReference(base->GetVarIndex()))
    reportILOperandError(operand, TOLV_12605_VIA_WITH_INDIRECT);

  // Stays false on each path that encodes no index, which makes the whole operand fail at the end.
  bool indexDone = false;
  const BYTE indexType = index->GetIndexType();
  if (indexType == IL_INDEX_NONE) {
    reportILOperandError(operand, TOLV_12600_VIA_INVALID_INDEX_TYPE);
  } else {
    // The index type precedes the index, whether that is a variable or a constant.
    frame.WriteIndexType(indexType);
    if (auto* variable = DYNAMIC_DOWNCAST(EILOperand, index);
        variable && index->GetClassType() == IL_CLASS_OPERAND) {
      WORD a = 0, b = 0;
      // An index must be a single value; a variable that still has dimensions names an array.
      if (variable->GetArrayDimensions(a, b) > 0)
        reportILOperandError(operand, TOLV_12601_VIA_INDEX_IS_ARRAY);
      if (SornVarIndexIsIndirectReference(variable->GetVarIndex()))
        reportILOperandError(operand, TOLV_12605_VIA_WITH_INDIRECT);
      // The index is encoded only behind a complete base, but the checks above run either way, so
      // faults of the index are reported even when the base failed.
      if (baseDone) indexDone = processILOperand(index, variable->GetOperandType(), general);
    } else if (auto* constant = DYNAMIC_DOWNCAST(EConstant, index);
               constant && index->GetClassType() == IL_CLASS_CONSTANT) {
      // The index as its type reads it: an INT or DINT index may be negative.
      const IndexStep value = ResolveConstantIndex(indexType, constant->GetData(), step.last);
      // This refusal is worded with the index value, for example -1, instead of the operand's text
      // that reportILOperandError would put in the message. The operand still supplies the
      // position.
      if (value.refusal == TOLV_ARRAY_REFERENCE_OUT_OF_RANGE) {
        CString text;
        text.Format("%lld", value.value);
        CString message;
        SornFormatError(TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, 0, message, "s", text.GetString());
        const int at = operand->GetSourcePosition();
        const CString operandText = operand->GetText();
        ProcessError(true, message, TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, at, -1, at, BlockType(),
                     &operandText);
      } else if (value.refusal) {
        reportILOperandError(operand, value.refusal);
      }
      // A refused constant is written all the same: the error is already reported, and indexDone
      // follows the base alone.
      if (baseDone) frame.WriteConstantIndex(value);
      indexDone = baseDone;
    } else {
      reportILOperandError(operand, 3);
    }
  }

  // Finish closes the group after base and index are in place; its failure is reported as a too
  // complex operand and leaves the return value as it is.
  if (!frame.Finish(ILWidth(operand, elementSize), false))
    reportILOperandError(operand, TOLV_12604_VIA_TOO_COMPLEX);
  reportILFeature(83);
  return baseDone && indexDone;
}

// ---- structure members ---------------------------------------------------------------

bool EVesk_Compiler::processILVariableIndexedStructureOperand(EILOperand* operand, bool general,
                                                              HOperandDetails* details,
                                                              EInstruction*) {
  auto* member = operand ? DYNAMIC_DOWNCAST(EILOperand, operand->GetStructureMember()) : nullptr;
  if (!member || !general) return false;
  // The operand itself has a structure member, so ReachesMember is true at once and a BYTE keeps
  // its size here. The call can still report an operand without a proxy.
  const int size = ApplyByteSizeHack(operand->GetBaseElementSize(), operand);
  CompoundFrame frame(*this, OperandGroup::kMember, ILBit(operand),
                      ILSizeReference(operand, details, size));

  // As with an array base, the inner operand is marked first so that its own group closes with 1
  // and only the outermost one carries the size.
  member->SetArrayBase(true);
  const bool done = processILOperand(member, member->GetOperandType(), general);
  if (SornVarIndexIsIndirectReference(member->GetVarIndex()))
    reportILOperandError(operand, TOLV_12605_VIA_WITH_INDIRECT);
  // The member step follows the encoding of the structure it lies in, unlike an array element,
  // whose step goes ahead of its base. The bit matters for a BOOL member.
  frame.WriteMember(ResolveMemberStep(operand->GetMemberOffset(),
                                      operand->GetOperandType() == IL_TYPE_BOOL,
                                      operand->GetMemberBit()));

  if (!frame.Finish(ILWidth(operand, size), false))
    reportILOperandError(operand, TOLV_12604_VIA_TOO_COMPLEX);
  return done;
}

// ---- the block's own parameters ------------------------------------------------------

bool EVesk_Compiler::processILParameter(EILOperand* operand, bool, std::uint16_t size, bool isBool,
                                        HOperandDetails* details) {
  _OperandProxy proxy{};
  _OperandProxy* filled = &proxy;
  if (!GetOperandProxyForILOperand(operand, filled))
    return reportILOperandError(operand, TOLV_BIN_COMP_EXT_EXCEPT);
  // The proxy of a parameter reference has the area MOX_PARAM; an operand whose area leads to
  // another selector cannot be written as a parameter and is refused.
  if (getSegSelector(proxy.area) != kSelectorParameter) return reportILOperandError(operand, TOLV_BIN_COMP_EXT_EXCEPT);
  short index = 0, element = 0;
  unsigned char elementSize = 0, kind = 0;
  if (!decodeParameterReference(operand->GetVarIndex(), index, element, elementSize, kind)) {
    // Reported; the parameter counts as done.
    reportILOperandError(operand, TOLV_PSB_INDEX_OUT_OF_RANGE);
    return true;
  }
  unsigned char type = 0xFF;
  GetOperandTypeFromInstructionDetails(kind, index, type, nullptr);
  // Details are optional: processILOperand passes null, and then there is no type to correct.
  if (details) {
    if (type == VESK_PARAM_STRUCT && details->GetDataType() != DT_ENUMERATION)
      details->SetDataType(DT_ENUMERATION);
    if (type == VESK_PARAM_FB && details->GetDataType() != DT_STRUCTURE)
      details->SetDataType(DT_STRUCTURE);
  }
  const char* block = coordinator() ? coordinator()->blockName.GetString() : "";
  // A parameter's type name is asked of the document once a list.
  std::string key = block;
  // The block name comes from a C string and cannot contain a NUL, so the separator keeps it apart
  // from the numbers. The space does the same between them: kind 1 with index 12 gives "1 12",
  // kind 11 with index 2 gives "11 2".
  key += '\0';
  key += std::to_string(kind) + ' ' + std::to_string(index);
  auto& known = m_il.ilParameterTypes;
  auto typeName = known.find(key);
  // The key is moved into the map on a miss and must not be used afterwards; block still points at
  // the coordinator's string, not at the key.
  if (typeName == known.end())
    typeName = known.emplace(std::move(key), GetBlockParameterTypeName(block, kind, index)).first;
  // The holder is declared before the compiler that takes its pointer, so it is destroyed after
  // it.
  FBProxyFromUDFBType holder(typeName->second, iDoc());
  EUDFBOperandCompiler compiler(holder.Get(), iDoc(), details);
  // The one writer of a parameter reference (the ladder's cell writes
  // through it too): the operand's place is as wide as the IL's size, a
  // bit of it one bit.
  proxy.size = proxy.bitIndex != 0 ? (proxy.size ? proxy.size : 1u) : size;
  bool errorFlag = false;
  if (!processOperandPSBParam(&proxy, &compiler, ReferenceForm(false, isBool), errorFlag))
    return reportILOperandError(operand, TOLV_INVALID_REFERENCE);
  return true;
}

// Resolves a reference chain to segment, offset and mask; an errorCode of 0 is success. The
// optional width and bitMember are set to 0 and false when the resolver fails, but a null
// reference returns before touching them, so callers should initialise them.
bool EVesk_Compiler::getParamRefElemOffset(HParamStructRef* reference, bool, std::uint32_t& offset,
                                           std::uint8_t& mask, std::uint8_t& segment,
                                           int& errorCode, std::uint32_t* width,
                                           bool* bitMember) {
  if (!reference) {
    errorCode = TOLV_INVALID_REFERENCE;
    return false;
  }
  EQorParamRefCompiler resolver(this);
  errorCode = static_cast<int>(resolver.GetParamOffsetInfo(reference->m_list, segment, offset, mask, nullptr));
  if (width) *width = errorCode == 0 ? resolver.GetMemberWidth() : 0;
  if (bitMember) *bitMember = errorCode == 0 && resolver.GetParameterType() == VESK_PARAM_BIT;
  return errorCode == 0;
}

bool EVesk_Compiler::processExtendedILParameter(EILOperand* operand, bool, std::uint16_t size,
                                                bool isBool, HOperandDetails* details) {
  HParamStructRef* reference = operand ? operand->GetExEntry() : nullptr;
  // The list must have an entry, because its first and last ones are read below without another
  // check.
  if (!reference || reference->m_list.empty())
    return reportILOperandError(operand, TOLV_INVALID_REFERENCE);
  std::uint32_t offset = 0;
  std::uint8_t mask = 0, segment = 0xFF;
  int code = 0;
  std::uint32_t width = 0;
  bool bitMember = false;
  if (!getParamRefElemOffset(reference, false, offset, mask, segment, code, &width, &bitMember))
    return reportILOperandError(operand, code);
  const bool modifier = SornVarIndexIsModifier(operand->GetVarIndex());
  const _tagPARAM_STRUCT_REF_ENTRY& last = reference->m_list.back();
  // This lookup only refines the data type in details. If the document or the proxy gives no
  // answer, the type stays as it was and the operand is still written.
  if (details && iDoc()) {
    Bstr typeName(last.structureType);
    ComPtr<ITolvFBInstanceProxy> proxy;
    std::int32_t dataType = 0, count = 0;
    BSTR name = nullptr;
    if (SUCCEEDED(iDoc()->GetInstanceProxyOfType(typeName.get(), proxy.ReleaseAndGetAddressOf())) &&
        proxy && SUCCEEDED(proxy->GetMemberInfo(last.kind, last.id, &dataType, &count, &name))) {
      if (dataType == DT_ENUMERATION && details->GetDataType() != DT_ENUMERATION)
        details->SetDataType(DT_ENUMERATION);
      if (dataType == DT_STRUCTURE && details->GetDataType() != DT_STRUCTURE)
        details->SetDataType(DT_STRUCTURE);
    }
    // The name is not used, but the string belongs to the caller and is freed even when the call
    // reported a failure after setting it.
    if (name) SysFreeString(name);
  }

  ParameterChain chain;
  chain.selector = segment;
  chain.offset = offset;
  chain.mask = mask;
  chain.memberWidth = width;
  chain.bitMember = bitMember;
  // Only a chain whose first entry has kind 0 needs a parameter index; 255 is the lookup's answer
  // for none, so it must be refused before it is stored as an index.
  if (reference->m_list.front().kind == 0) {
    const unsigned char parameter = getParameterIndexCheckSegSel(reference->m_list, segment, -1, -1);
    if (parameter == 255) return reportILOperandError(operand, TOLV_INVALID_REFERENCE);
    chain.parameter = parameter;
  }
  BYTE buffer[kParameterChainBytes] = {};
  // The bit number is -1 when the operand names no bit. The size argument depends on whether
  // details or the reference require a size, and n is the number of buffer bytes that are then
  // written in one go.
  const std::uint32_t n =
      ParameterChainBytes(buffer, chain, ReferenceForm(modifier, isBool),
                          modifier ? operand->GetModifier().bitNumber : -1, size,
                          ParameterChainSize(chain, getRefSizeRequired(details, nullptr, reference) != 0));
  return WriteByteBuffer(buffer, n, false);
}
