// logic_compiler (library): EVesk_Compiler's simple operands: the dispatch
// between simple, parameter-structure and complex operands, the reference
// type, segment selector, offset, bit mask, auxiliary byte and length of a
// simple operand, the checks against downloadable blocks and the
// highest-address bookkeeping.
#include <cstring>
#include <memory>

#include "base/ebin_ids.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_language.h"
#include "data/blockdoc.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "vesk/operands/eqor_compilerhelper.h"
#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/types/evesk_symbolsizes.h"

using logic_compiler::ebin_ids::kIdBlockCallInOut;
using logic_compiler::ebin_ids::kIdMoveFlatToStruct;
using logic_compiler::ebin_ids::kIdMoveStructToFlat;

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// Areas whose offsets are registered as symbolic fix-ups.
constexpr std::uint32_t kSymbolicAreas = 0xC0003000u;
constexpr std::uint32_t kSymbolicWordAreas = 0x80002000u;

bool Write8(EVesk_Compiler& c, std::uint8_t b) { return c.WriteByteBuffer(&b, 1, false); }

bool Write32(EVesk_Compiler& c, std::uint32_t v) {
  const BYTE b[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                     static_cast<BYTE>(v >> 24)};
  return c.WriteByteBuffer(b, 4, false);
}

}  // namespace

bool EVesk_Compiler::processOperand(ELadderElementDeclared* element, bool general, int row,
                                    int column, MoxMemoryRangeEnum* areaOut, int* offsetOut) {
  if (!element) {
    ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return true;
  }
  if (m_operandDepth >= kMaxOperandNesting) {
    ProcessError(true, nullptr, TOLV_12604_VIA_TOO_COMPLEX, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  OperandDepth depth(m_operandDepth);
  const HVARINDEX index = element->GetDeclIndex();
  if (!SornVarIndexIsExtended(index))
    return processOperandSimple(index, element, general, row, column, areaOut, offsetOut);
  HVariable* extended = element->GetExEntry();
  if (!extended) {
    // An extended index whose declaration the document does not hold.
    ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return true;
  }
  extended->m_declIndex = index;
  if (auto* structure = dynamic_cast<HParamStructRef*>(extended))
    return processOperandPSBStructure(structure, element, general, row, column, areaOut,
                                      offsetOut);
  return processOperandComplex(extended, element, general, row, column, areaOut, offsetOut);
}

bool EVesk_Compiler::processOperandSimple(HVARINDEX index, ELadderElementDeclared* element,
                                          bool general, int row, int column,
                                          MoxMemoryRangeEnum* areaOut, int* offsetOut) {
  const int variable = SornVarIndexGetSignedIndex(index);
  _OperandProxy proxy{};
  _OperandProxy* filled = &proxy;
  if (!m_matrixWalker || !m_matrixWalker->GetOperandProxyForOperand(element, filled)) {
    // A constant of a size no operand kind has (an integer of 3, 5 to 8
    // bytes) is a constant still: its check refuses it by its type.
    if (auto* data = dynamic_cast<ELadderData*>(element); data && data->IsConstant()) {
      if (areaOut) *areaOut = MOX_CONST;
      return processConstant(element, row, column);
    }
    ProcessError(true, nullptr, TOLV_INVALID_ASSOCIATED_VARIALBE, row, column, -1,
                 VESK_BLOCK_LADDER, nullptr);
    return true;
  }
  HVariableEntry entry;
  const HVariableEntry* declared = VariableEntryOf(index);
  if (declared) entry = *declared;
  if (m_resolveSymbolics && proxy.area == MOX_NONE) {
    if (!initializeVarEntryForSymbolic(variable, entry, &proxy, row, column)) return false;
    declared = &entry;
  }
  if (proxy.area == MOX_CONST) {
    if (areaOut) *areaOut = MOX_CONST;
    return processConstant(element, row, column);
  }
  const HVariableEntry* entryPtr = declared ? &entry : nullptr;
  EQorCompilerHelper::AdjustProxyForBitFieldBOOL(&proxy, entryPtr);
  const HOperandDetails* details = nullptr;
  bool boxParameter = false, blockCallParameter = false;
  std::uint32_t length = 0;
  const bool checked = checkOperand(element, &proxy, row, column, details, boxParameter,
                                    blockCallParameter, entryPtr, &length);
  if (areaOut) *areaOut = proxy.area;
  if (offsetOut) *offsetOut = proxy.value;
  if (!checked) return true;
  // A missing operand that its place allows has nothing to encode.
  if (proxy.area == MOX_MISSING) return true;

  // A bit of an operand in bit memory is counted from its byte's first bit
  // by the code and from the operand's own bit by its name: the two agree
  // only on an operand that starts a byte, so one that does not is refused
  // (nothing written).
  if (proxy.bitIndex > 0 && isBitMemory(proxy.area) && !(proxy.area & kSymbolicAreas) &&
      !BitBaseStartsByte(proxy.value)) {
    const std::string name = (declared ? std::string(entry.m_name.GetString()) : std::string()) +
                             "." + std::to_string(proxy.bitIndex - 1);
    CString message;
    SornFormatError(TOLV_MUST_BE_BYTE_ALIGNED, 0, message, "s", name.c_str());
    ProcessError(true, message, TOLV_MUST_BE_BYTE_ALIGNED, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return true;
  }

  bool maskFollows = true;
  unsigned char selector = 0xFF, auxiliary = 0;
  if (!processOperandGetSegmentSelector(element, &proxy, entryPtr, selector, auxiliary))
    return false;
  // The function-block instance check comes before any byte is written,
  // so that a refused operand leaves nothing behind.
  if (element->GetKind() == LADDER_FUNCTION_HEAD &&
      !element->IsKindOf(RUNTIME_CLASS(ELadderIECFunctionBlockHead)) &&
      element->GetInstructionIndex() != kIdBlockCallInOut && entry.m_varKind == kVarKindFunctionBlockInstance) {
    ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  if (selector == 2 && !general) {
    QorCompilerAssert(convertToGeneralForm());
    general = true;
  }
  const bool isBit = isBitMemory(proxy.area) || proxy.bitIndex != 0;
  if (proxy.area == MOX_S && (proxy.value == 121 || proxy.value == 8) && declared &&
      entry.m_name == "FST_EXE") {
    selector = 1;
    proxy.value = 1;
  }
  processOperandDLBChecks(selector, row, column);

  unsigned char refType = VESK_REF_WORD;
  if (general) {
    refType = determineRefType(proxy.indirect != 0, isBit, boxParameter, blockCallParameter,
                               maskFollows, proxy.area, proxy.bitIndex, details);
    if (selector != 2) Write8(*this, refType);
    m_lastReferenceWasBit = refType == VESK_REF_BIT;
  }

  const CString typeName = getStructureTypeName(element, details, selector);
  std::unique_ptr<EUDFBOperandCompiler> compiler;
  ComPtr<ITolvFBInstanceProxy> instance;
  if (!typeName.IsEmpty() || (details && details->m_sizeReference)) {
    FBProxyFromUDFBType holder(typeName, m_document);
    instance = ComPtr<ITolvFBInstanceProxy>(holder.Get());
    if (entry.m_dataTypeCode == HDT_ENUMERATION || entry.m_dataTypeCode == HDT_ENUMERATION_PAIR) {
      compiler = std::make_unique<EUDFBOperandCompiler>(
          static_cast<IElementCollectionDefinition*>(nullptr), m_document, selector, details);
    } else {
      compiler = std::make_unique<EUDFBOperandCompiler>(instance.Get(), m_document, details);
      processMoveFlatOperand(details, m_currentFunctionId, proxy.size, compiler.get());
    }
  }
  if (selector == 2) {
    bool errorFlag = false;
    if (!processOperandPSBParam(&proxy, compiler.get(), refType, errorFlag)) {
      ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return errorFlag;
    }
    return true;
  }

  if (compiler && (selector == 5 || (details && details->m_sizeReference))) {
    CompileGeneralEUDFBOperand head(this);
    if (selector != 5) head.m_nonDiscreteSelector = selector;
    compiler->CompileOperand(head);
  } else {
    Write8(*this, selector);
  }

  const std::uint32_t position = m_byteCount + m_stagingUsed + 1;
  if (isBit) {
    std::uint32_t offset = static_cast<std::uint32_t>(proxy.value);
    std::uint8_t mask = 0;
    processBitOperandGetOffsetAndBitMask(&proxy, offset, mask);
    if (proxy.area & kSymbolicAreas) {
      offset = AddEntryToFixupTable(&entry, &proxy, position, maskFollows, false, compiler.get());
      proxy.value = static_cast<std::int32_t>(offset);
      if (offsetOut) *offsetOut = proxy.value;
      CheckSymbolicSizeForOperand(&entry, &proxy, details, row, column);
    }
    Write32(*this, offset);
    if (maskFollows) Write8(*this, mask);
  } else {
    const long long words = static_cast<long long>(proxy.value) - 1;
    std::uint32_t offset = static_cast<std::uint32_t>(isDiagnosticMemory(selector) ? words : 2 * words);
    if (refType == VESK_REF_BIT && auxiliary == 0) auxiliary = 1;
    if (proxy.area & kSymbolicWordAreas) {
      const bool first = auxiliary != 0 && selector != 47;
      const bool second = selector == 47;
      offset = AddEntryToFixupTable(&entry, &proxy, position, first, second, compiler.get());
      proxy.value = static_cast<std::int32_t>(offset);
      if (offsetOut) *offsetOut = proxy.value;
      if (entry.m_varKind == kVarKindFunctionBlockInstance)
        CheckSymbolicSizeForFBOperand(&entry, length, row, column);
      else
        CheckSymbolicSizeForOperand(&entry, &proxy, details, row, column);
    }
    Write32(*this, offset);
    if (auxiliary) Write8(*this, auxiliary);
    if (proxy.indirect) {
      std::uint32_t size = proxy.size;
      if (isSizeInBits(details)) size = size / 8 + (size % 16 ? 1 : 0);
      Write32(*this, size);
    }
    if (selector == 5 && compiler) {
      QorCompilerAssert(!IsRedirected() || !compiler->IsPlainLayout());
      CompileGeneralEUDFBOperand visitor(this);
      visitor.m_instanceOffset = offset;
      compiler->CompileParameterInstanceData(visitor);
    }
  }
  processOperandHighestAddressUsed(&proxy, details, selector, refType, isBit, instance.Get());
  return true;
}

void EVesk_Compiler::processBitOperandGetOffsetAndBitMask(const _OperandProxy* proxy,
                                                          std::uint32_t& offset,
                                                          std::uint8_t& mask) {
  const int b = proxy->bitIndex;
  if (b == -1) return;
  // Offsets are 1-based; an offset of 0 (no place) is taken as the first.
  const std::uint64_t from = offset > 0 ? offset - 1 : 0;
  std::uint64_t base = 0;
  if (b == 0 || (isBitMemory(proxy->area) && !(proxy->area & kSymbolicAreas)))
    base = from;  // bits
  else
    base = from * 16;  // words, counted in bits
  if (b == 0) {
    offset = static_cast<std::uint32_t>(base / 8);
    mask = static_cast<std::uint8_t>(1u << (base % 8));
    return;
  }
  EQorCompilerHelper::BitReferenceToByteAndMask(static_cast<std::uint32_t>(base), b, offset, mask);
}

void EVesk_Compiler::processMoveFlatOperand(const HOperandDetails* details, MoxInstrId id,
                                            unsigned long size, EUDFBOperandCompiler* compiler) {
  if (!details || !compiler || (id != kIdMoveStructToFlat && id != kIdMoveFlatToStruct)) return;
  const int dt = details->GetDataType();
  if (dt != DT_WORD && dt != DT_BYTE) return;
  compiler->m_byteSize = static_cast<std::uint32_t>(size);
  compiler->m_bitSize = static_cast<std::uint32_t>(8 * size);
  compiler->m_byteSized = true;
}

void EVesk_Compiler::processOperandDLBChecks(unsigned char selector, int row, int column) {
  if (!m_coordinator || !m_coordinator->downloadable) return;
  unsigned id = 0;
  switch (selector) {
    case 1:
      id = ebin_ids::kMessageDlbFirstScanBit;
      break;
    case 0:
      id = ebin_ids::kMessageDlbSystemVariable;
      break;
    case 4:
      id = ebin_ids::kMessageDlbMemoryArea;
      break;
    default:
      return;
  }
  CString area;
  if (!LoadModuleString(id, area)) area.Format("%u", id);
  if (area.GetLength() > 256) area = area.Left(256);
  CString message;
  SornFormatError(TOLV_12549_NOT_SUPPORTED_IN_DLB, 0, message, "s", area.GetString());
  ProcessError(true, message, TOLV_12549_NOT_SUPPORTED_IN_DLB, row, column, -1, VESK_BLOCK_LADDER,
               nullptr);
}

void EVesk_Compiler::processOperandHighestAddressUsed(const _OperandProxy* proxy,
                                                      const HOperandDetails* details,
                                                      unsigned char selector,
                                                      unsigned char refType, bool isBit,
                                                      ITolvFBInstanceProxy* instance) {
  if (!m_helper || selector == 1 || isDiagnosticMemory(selector) || proxy->bitIndex == -1) return;
  long long last = proxy->value;
  const long long size = proxy->size;
  const int bitIndex = proxy->bitIndex;
  if (proxy->indirect && proxy->area == MOX_W) last += 1;
  if (isBit) {
    if (!isSizeInBits(details)) {
      if (!details || details->GetDataType() != DT_BYTE_BITS) last += 8 * size - 1;
    } else {
      if (bitIndex != 0 && !(proxy->area & kSymbolicWordAreas) && isBitMemory(proxy->area))
        last += bitIndex - 1;
      if (isBitMemory(proxy->area))
        last += size - 1;
      else
        last += (size + bitIndex - 2) / 16;
    }
  } else if (size > 1) {
    auto bitWords = [&] { last += size / 16 - 1 + (size % 16 ? 1 : 0); };
    if (!details || !details->ArrayLengthCheckBasedOnBitLen()) {
      if (refType == VESK_REF_BIT) {
        bitWords();
      } else {
        last += size / 2 - 1;
        if (proxy->kind == PROXY_OP_BYTE && size % 2 && size > 2) last += 1;
      }
    } else if (refType == VESK_REF_BIT || isBitMemory(proxy->area)) {
      bitWords();
    } else if (proxy->kind == PROXY_OP_BYTE) {
      last += (size - 1) / 2;
    } else {
      last += size + (size % 2 && size > 2 ? 1 : 0);
    }
  }
  // A reference the table cannot hold (none, or beyond 32 bits) is not
  // recorded.
  if (last < 1 || last > 0xFFFFFFFFll) return;
  auto record = [&](MoxMemoryRangeEnum area) {
    if (EBin_Compile_Helper::HighestReferenceSlot(area) >= 0)
      m_helper->SetHighestReferenceUsed(area, static_cast<DWORD>(last));
  };
  if (selector != 5) {
    record(proxy->area);
    return;
  }
  bool second = false, first = false;
  if (!instance || FAILED(instance->HasSecondInstanceSegment(&second)) || !second)
    record(proxy->area);
  // The instance data of a function block lies in the 0x40000000 segment
  // unless the type keeps it in an instance segment of its own.
  if (!instance || FAILED(instance->HasFirstInstanceSegment(&first)) || !first)
    record(MOX_SYM_40000000);
}

bool EVesk_Compiler::processOperandGetSegmentSelector(ELadderElement* element,
                                                      const _OperandProxy* proxy,
                                                      const HVariableEntry* entry,
                                                      unsigned char& selector,
                                                      unsigned char& auxiliary) {
  selector = entry && entry->m_varKind == kVarKindFunctionBlockInstance ? 5 : getSegSelector(proxy->area);
  const int kind = element->GetKind();
  if (kind == 7 || kind == 8) {
    switch (static_cast<std::uint32_t>(proxy->area)) {
      case MOX_AI:
        selector = 40;
        break;
      case MOX_AQ:
        selector = 42;
        break;
      case MOX_SYM_8192:
        selector = 47;
        break;
      default:
        ReportInternalError(__LINE__, kUnitVeskCompiler);
        return false;
    }
    auxiliary = kind == 7 ? 1 : 2;
    m_diagnosticReference = true;
  } else if (kind == 5 || kind == 6) {
    struct Row {
      std::uint32_t area;
      unsigned char selector, auxiliary;
    };
    static constexpr Row kDiagnostic[] = {{MOX_I, 110, 0},       {MOX_Q, 112, 0},
                                          {MOX_AI, 40, 252},     {MOX_AQ, 42, 252},
                                          {MOX_SYM_4096, 45, 0}, {MOX_SYM_8192, 47, 252},
                                          {MOX_FAULT, 188, 0}};
    const Row* found = nullptr;
    for (const Row& r : kDiagnostic)
      if (r.area == static_cast<std::uint32_t>(proxy->area)) found = &r;
    if (!found) {
      ReportInternalError(__LINE__, kUnitVeskCompiler);
      return false;
    }
    selector = found->selector;
    auxiliary = found->auxiliary;
    if (selector != 188) m_diagnosticReference = true;
  }
  if (selector == 0xFF) {
    ReportInternalError(__LINE__, kUnitVeskCompiler);
    return false;
  }
  return true;
}

int EVesk_Compiler::resolvedDataType(const HOperandDetails* details, bool resolve) {
  if (!details) return 0;
  int dt = details->GetDataType();
  if ((dt == DT_FROM_CALLED_BLOCK || resolve) && m_matrixWalker)
    dt = m_matrixWalker->ResolveSubrParamDataType(m_calledBlockIndex, details->GetIdentifier());
  return dt;
}

unsigned char EVesk_Compiler::determineRefType(bool indirect, bool isBit, bool boxParameter,
                                               bool blockCallParameter, bool& maskFollows,
                                               MoxMemoryRangeEnum area, int bitIndex,
                                               const HOperandDetails* details) {
  unsigned char type = VESK_REF_WORD;
  if (indirect) {
    type = isBit ? VESK_REF_INDIRECT_BIT : area == MOX_W ? VESK_REF_INDIRECT_W : VESK_REF_INDIRECT;
  } else {
    const int dt = resolvedDataType(details, boxParameter && !blockCallParameter);
    if (bitIndex != 0 || dt == DT_BIT || dt == DT_BOOL) type = VESK_REF_BIT;
  }
  if (isBit && type != VESK_REF_BIT) maskFollows = false;
  return type;
}

bool EVesk_Compiler::convertToGeneralForm() {
  if (m_discardOutput) return true;
  unsigned char last = 0;
  if (!RemoveLastByte(&last)) return false;
  static constexpr unsigned char kForms[][2] = {{0x1C, 0x26}, {0x1E, 0x28}, {0x0D, 0x15},
                                                {0x11, 0x19}, {0x13, 0x1A}, {0x14, 0x1B}};
  bool converted = false;
  for (const auto& f : kForms) {
    if (f[0] == last) {
      last = f[1];
      converted = true;
      break;
    }
  }
  return WriteByteBuffer(&last, 1, false) && converted;
}

bool EVesk_Compiler::isSizeInBits(const HOperandDetails* details) {
  if (!details) return false;
  const int dt = resolvedDataType(details, false);
  return dt == DT_BIT || dt == DT_BOOL || dt == DT_BIT_STRING;
}

CString EVesk_Compiler::getStructureTypeName(ELadderElement* element,
                                             const HOperandDetails* details,
                                             unsigned char selector) {
  if (element->GetKind() == LADDER_FUNCTION_HEAD) {
    auto* head = dynamic_cast<ELadderFunctionHead*>(element);
    if (head && (head->GetInstructionIndex() == kIdBlockCallInOut ||
                 head->IsKindOf(RUNTIME_CLASS(ELadderIECFunctionBlockHead))))
      return head->GetName();
  }
  if (!details || (selector != 5 && selector != 2)) return CString();
  if (element->GetKind() == LADDER_DATA_INPUT && details->GetDataType() == DT_FROM_CALLED_BLOCK) {
    CString name;
    if (m_matrixWalker)
      m_matrixWalker->ResolveSubrParamDataType(m_calledBlockIndex, details->GetIdentifier(),
                                               nullptr, nullptr, &name);
    return name;
  }
  return CString(details->m_structureTypeName.c_str());
}

bool EVesk_Compiler::isDiagnosticMemory(unsigned char selector) {
  switch (selector) {
    case 40:
    case 42:
    case 45:
    case 47:
    case 110:
    case 112:
    case 188:
      return true;
    default:
      return false;
  }
}

bool EVesk_Compiler::isPassedByValue(unsigned char code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
      return true;
    default:
      return false;
  }
}
