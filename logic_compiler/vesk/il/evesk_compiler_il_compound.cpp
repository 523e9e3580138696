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
#include "vesk/operands/evesk_operandstaging.h"
#include "vesk/types/evesk_slotvalue.h"
#include "vesk/operands/evesk_proxies.h"
#include "vesk/report/evesk_report_helpers.h"

using namespace logic_compiler;
using namespace logic_compiler::vesk;
using namespace logic_compiler::ebin_ids::selectors;

namespace {

// The byte forms of a parameter are built in a buffer of the reference
// visitors' size; what reaches the code is at most this long.
constexpr std::uint32_t kParameterBytes = 50;
constexpr std::uint32_t kExtendedParameterBytes = 46;

bool Write8(EVesk_Compiler& c, std::uint8_t b) { return c.WriteByteBuffer(&b, 1, false); }

bool Write32(EVesk_Compiler& c, std::uint32_t v) {
  BYTE b[4];
  PutLe(b, 0, v, 4);
  return c.WriteByteBuffer(b, 4, false);
}

// Whether the operand or any array base below it is a structure member
// access.
bool ReachesMember(EILOperand* operand) {
  for (int depth = 0; operand && depth <= EVesk_Compiler::kMaxOperandNesting; ++depth) {
    if (operand->GetStructureMember()) return true;
    operand = DYNAMIC_DOWNCAST(EILOperand, operand->GetArrayBase());
  }
  return false;
}

// The frame of a compound operand (an array element or a structure
// member): the size-reference prefix, the staging buffer (unless one is
// attached or output is suppressed), the bit-modifier group around the
// operand's own group; Finish closes them in turn.
class CompoundFrame {
 public:
  CompoundFrame(EVesk_Compiler& c, EILOperand* operand, int size, HOperandDetails* details,
                std::uint8_t kind)
      : c_(c), operand_(operand), modifier_(SornVarIndexIsModifier(operand->GetVarIndex())) {
    if (details && details->m_sizeReference) {
      BYTE prefix[5] = {static_cast<BYTE>(operand->GetOperandType() == IL_TYPE_BOOL ? 0x11 : 0x12)};
      PutLe(prefix, 1, static_cast<std::uint32_t>(size), 4);
      c.WriteByteBuffer(prefix, 5, false);
    }
    if (!c.IsRedirected()) staging_.emplace(&c);
    if (modifier_) bitGroup_.emplace(&c, OperandGroup::kBit);
    group_.emplace(&c, kind);
  }
  // Closes the group with size (1 for the base of an outer operand or a
  // bit reference), the bit group, and flushes what this frame staged.
  void Finish(int size) {
    const bool single = operand_->IsArrayBase() || modifier_;
    bool written = group_->Close(single ? 1u : static_cast<std::uint32_t>(size));
    if (bitGroup_) {
      Write8(c_, static_cast<std::uint8_t>(operand_->GetModifier().bitNumber + 1));
      written = bitGroup_->Close(1) && written;
    }
    if (staging_) {
      const bool flushed = staging_->Flush();
      if (!written || !flushed) c_.reportILOperandError(operand_, TOLV_12604_VIA_TOO_COMPLEX);
    }
  }

 private:
  EVesk_Compiler& c_;
  EILOperand* operand_;
  bool modifier_;
  // Made in this order and closed in the reverse (on the stack: one frame
  // an element or member).
  std::optional<OperandStagingBuffer> staging_;
  std::optional<OperandGroupWriter> bitGroup_;
  std::optional<OperandGroupWriter> group_;
};

}  // namespace

int EVesk_Compiler::ApplyByteSizeHack(int size, EILOperand* operand) {
  if (!operand || operand->GetOperandType() != IL_TYPE_BYTE) return size;
  _OperandProxy proxy{};
  _OperandProxy* filled = &proxy;
  if (!GetOperandProxyForILOperand(operand, filled)) {
    reportILOperandError(operand, TOLV_BIN_COMP_EXT_EXCEPT);
    return size;
  }
  if (!ReachesMember(operand) && !isBitMemory(proxy.area)) return size * 2;
  return size;
}

// ---- array elements ------------------------------------------------------------------

bool EVesk_Compiler::processILVariableIndexedArrayOperand(EILOperand* operand, bool general,
                                                          HOperandDetails* details,
                                                          EInstruction*) {
  auto* base = operand ? DYNAMIC_DOWNCAST(EILOperand, operand->GetArrayBase()) : nullptr;
  ELogic* index = operand ? operand->GetArrayIndex() : nullptr;
  if (!base || !index || !general) return false;
  const int elementSize = ApplyByteSizeHack(operand->GetBaseElementSize(), operand);
  CompoundFrame frame(*this, operand, elementSize, details,
                      base->GetOperandType() == IL_TYPE_BOOL ? OperandGroup::kBitArrayElement
                                                             : OperandGroup::kArrayElement);

  if (operand->GetIndexCheck()) {
    int indices = 1;
    EILOperand* innermost = base;
    while (indices <= kMaxOperandNesting) {
      auto* deeper = DYNAMIC_DOWNCAST(EILOperand, innermost->GetArrayBase());
      if (!deeper || !innermost->GetArrayIndex()) break;
      innermost = deeper;
      ++indices;
    }
    WORD first = 0, second = 0;
    const int dimensions = innermost->GetArrayDimensions(first, second);
    if (dimensions > indices)
      reportILOperandError(operand, TOLV_12603_VIA_INSUFFICIENT_INDICES);
    else if (dimensions < indices)
      reportILOperandError(operand, TOLV_12602_VIA_TOO_MANY_INDICES);
  }
  WORD first = 0, second = 0;
  base->GetArrayDimensions(first, second);
  const std::uint32_t highest = static_cast<std::uint32_t>(first) - 1;
  Write32(*this, static_cast<std::uint32_t>(ApplyByteSizeHack(base->GetElementSize(), base)));
  Write32(*this, highest);

  base->SetArrayBase(true);
  base->SetIndexCheck(false);
  const bool baseDone = processILOperand(base, base->GetOperandType(), general);
  if (SornVarIndexIsIndirectReference(base->GetVarIndex()))
    reportILOperandError(operand, TOLV_12605_VIA_WITH_INDIRECT);

  bool indexDone = false;
  const BYTE indexType = index->GetIndexType();
  if (indexType == IL_INDEX_NONE) {
    reportILOperandError(operand, TOLV_12600_VIA_INVALID_INDEX_TYPE);
  } else {
    Write8(*this, indexType);
    unsigned long typeCode = 0;
    if (auto* variable = DYNAMIC_DOWNCAST(EILOperand, index);
        variable && index->GetClassType() == IL_CLASS_OPERAND) {
      typeCode = variable->GetOperandType();
      WORD a = 0, b = 0;
      if (variable->GetArrayDimensions(a, b) > 0)
        reportILOperandError(operand, TOLV_12601_VIA_INDEX_IS_ARRAY);
      if (SornVarIndexIsIndirectReference(variable->GetVarIndex()))
        reportILOperandError(operand, TOLV_12605_VIA_WITH_INDIRECT);
    } else if (auto* constant = DYNAMIC_DOWNCAST(EConstant, index);
               constant && index->GetClassType() == IL_CLASS_CONSTANT) {
      typeCode = constant->GetConstantType();
      // The index as its type reads it: an INT or DINT index may be negative.
      const std::uint64_t data = constant->GetData();
      const long long value = indexType == IL_INDEX_INT    ? static_cast<std::int16_t>(data)
                              : indexType == IL_INDEX_DINT ? static_cast<std::int32_t>(data)
                                                           : static_cast<long long>(data);
      if (value < 0 || static_cast<std::uint64_t>(value) > highest) {
        CString text;
        text.Format("%lld", value);
        CString message;
        SornFormatError(TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, 0, message, "s", text.GetString());
        const int at = operand->GetSourcePosition();
        const CString operandText = operand->GetText();
        ProcessError(true, message, TOLV_ARRAY_REFERENCE_OUT_OF_RANGE, at, -1, at, BlockType(),
                     &operandText);
      }
    } else {
      reportILOperandError(operand, 3);
    }
    if (baseDone) indexDone = processILOperand(index, typeCode, general);
  }

  frame.Finish(elementSize);
  reportILFeature(83);
  return baseDone && indexDone;
}

// ---- structure members ---------------------------------------------------------------

bool EVesk_Compiler::processILVariableIndexedStructureOperand(EILOperand* operand, bool general,
                                                              HOperandDetails* details,
                                                              EInstruction*) {
  auto* member = operand ? DYNAMIC_DOWNCAST(EILOperand, operand->GetStructureMember()) : nullptr;
  if (!member || !general) return false;
  const int size = ApplyByteSizeHack(operand->GetBaseElementSize(), operand);
  CompoundFrame frame(*this, operand, size, details, OperandGroup::kMember);

  member->SetArrayBase(true);
  const bool done = processILOperand(member, member->GetOperandType(), general);
  if (SornVarIndexIsIndirectReference(member->GetVarIndex()))
    reportILOperandError(operand, TOLV_12605_VIA_WITH_INDIRECT);
  Write32(*this, operand->GetMemberOffset());
  Write8(*this, operand->GetOperandType() == IL_TYPE_BOOL ? operand->GetMemberBit() : 1);

  frame.Finish(size);
  return done;
}

// ---- the block's own parameters ------------------------------------------------------

bool EVesk_Compiler::decodeILParameter(HVARINDEX reference, short& index, short& element,
                                       unsigned char& size, unsigned char& kind) {
  if (SornVarIndexIsUDFBRef(reference))
    return decodePsbRefParam(reference, index, element, size, kind, nullptr);
  return decodePsbRef(static_cast<std::uint16_t>((reference >> 8) & 0xFFFF), index, element, size,
                      kind);
}

bool EVesk_Compiler::processILParameter(EILOperand* operand, bool, std::uint16_t size, bool isBool,
                                        HOperandDetails* details) {
  _OperandProxy proxy{};
  _OperandProxy* filled = &proxy;
  if (!GetOperandProxyForILOperand(operand, filled))
    return reportILOperandError(operand, TOLV_BIN_COMP_EXT_EXCEPT);
  if (getSegSelector(proxy.area) != kSelectorParameter) return reportILOperandError(operand, TOLV_BIN_COMP_EXT_EXCEPT);
  short index = 0, element = 0;
  unsigned char elementSize = 0, kind = 0;
  if (!decodeILParameter(operand->GetVarIndex(), index, element, elementSize, kind)) {
    // Reported; the parameter counts as done.
    reportILOperandError(operand, TOLV_PSB_INDEX_OUT_OF_RANGE);
    return true;
  }
  unsigned char type = 0xFF;
  GetOperandTypeFromInstructionDetails(kind, index, type, nullptr);
  if (details) {
    if (type == VESK_PARAM_STRUCT && details->GetDataType() != DT_ENUMERATION)
      details->SetDataType(DT_ENUMERATION);
    if (type == VESK_PARAM_FB && details->GetDataType() != DT_STRUCTURE)
      details->SetDataType(DT_STRUCTURE);
  }
  const char* block = coordinator() ? coordinator()->blockName.GetString() : "";
  // A parameter's type name is asked of the document once a block.
  std::string key = block;
  key += '\0';
  key += std::to_string(kind) + ' ' + std::to_string(index);
  auto& known = featureTexts().symbolic.parameterTypes;
  auto typeName = known.find(key);
  if (typeName == known.end())
    typeName = known.emplace(std::move(key), GetBlockParameterTypeName(block, kind, index)).first;
  FBProxyFromUDFBType holder(typeName->second, iDoc());
  EUDFBOperandCompiler compiler(holder.Get(), iDoc(), details);
  // A bit of a parameter is one bit wide: its group closes with 1, as a
  // ladder cell's does.
  if (proxy.bitIndex != 0 && proxy.size == 0) proxy.size = 1;
  BYTE buffer[EUDFBCompileReferenceOperand::kBufferBytes] = {};
  std::uint32_t count = 0;
  const bool built =
      proxy.bitIndex == 0
          ? processOperandPSBParamNoModifier(buffer, count, isBool ? VESK_REF_BIT : VESK_REF_WORD,
                                             kind, index, element, elementSize, size, &compiler)
          : processOperandPSBParamWithBitRef(buffer, count, &proxy, kind, index, element,
                                             elementSize, size, &compiler);
  if (!built) return reportILOperandError(operand, TOLV_INVALID_REFERENCE);
  // Checked before anything reaches the code.
  if (count > kParameterBytes) {
    QorCompilerAssert(false);
    return false;
  }
  return WriteByteBuffer(buffer, count, false);
}

bool EVesk_Compiler::getParamRefElemOffset(HParamStructRef* reference, bool, std::uint32_t& offset,
                                           std::uint8_t& mask, std::uint8_t& segment,
                                           int& errorCode, std::uint32_t* width) {
  if (!reference) {
    errorCode = TOLV_INVALID_REFERENCE;
    return false;
  }
  EQorParamRefCompiler resolver(this);
  errorCode = static_cast<int>(resolver.GetParamOffsetInfo(reference->m_list, segment, offset, mask, nullptr));
  if (width) *width = errorCode == 0 ? resolver.GetMemberWidth() : 0;
  return errorCode == 0;
}

bool EVesk_Compiler::processExtendedILParameter(EILOperand* operand, bool, std::uint16_t size,
                                                bool isBool, HOperandDetails* details) {
  HParamStructRef* reference = operand ? operand->GetExEntry() : nullptr;
  if (!reference || reference->m_list.empty())
    return reportILOperandError(operand, TOLV_INVALID_REFERENCE);
  std::uint32_t offset = 0;
  std::uint8_t mask = 0, segment = 0xFF;
  int code = 0;
  std::uint32_t width = 0;
  if (!getParamRefElemOffset(reference, false, offset, mask, segment, code, &width))
    return reportILOperandError(operand, code);
  const bool modifier = SornVarIndexIsModifier(operand->GetVarIndex());
  const std::uint8_t form = isBool || modifier ? VESK_REF_BIT : VESK_REF_WORD;
  const int bit = modifier ? operand->GetModifier().bitNumber + 1 : 0;

  const _tagPARAM_STRUCT_REF_ENTRY& last = reference->m_list.back();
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
    if (name) SysFreeString(name);
  }

  BYTE buffer[EUDFBCompileReferenceOperand::kBufferBytes] = {};
  std::uint32_t n = 0;
  if (const std::uint32_t required = getRefSizeRequired(details, nullptr, reference)) {
    buffer[n++] = 0x12;
    n = PutLe(buffer, n, required, 4);
  }
  if (reference->m_list.front().kind != 0) {
    if (modifier) {
      // The bit number counts on from the member's first bit, as every
      // bit reference does.
      mask = 1;
      SornAdvanceOffsetAndBitMask(offset, mask, bit - 1, true);
    }
    buffer[n++] = form;
    buffer[n++] = segment;
    n = PutLe(buffer, n, offset, 4);
    if (form == 0x08) buffer[n++] = mask ? mask : 1;
  } else {
    const unsigned char parameter = getParameterIndexCheckSegSel(reference->m_list, segment, -1, -1);
    if (parameter == 255) return reportILOperandError(operand, TOLV_INVALID_REFERENCE);
    // A member is as wide as its own type, whatever the place: a
    // structure pin measures it by that.
    if (bit == 0 && width > 0 && width < 0x10000) size = static_cast<std::uint16_t>(width);
    // A bit of a member selects its byte and mask, one bit wide, as the
    // ladder's cell does (a bit group around one byte misses bits 8 up).
    if (modifier) {
      mask = 1;
      SornAdvanceOffsetAndBitMask(offset, mask, bit - 1, true);
    }
    n += fillBufferForElementSelect(buffer + n, parameter, modifier ? 1 : size, offset, mask, 0);
  }
  if (n > kExtendedParameterBytes) {
    QorCompilerAssert(false);
    return false;
  }
  return WriteByteBuffer(buffer, n, false);
}
