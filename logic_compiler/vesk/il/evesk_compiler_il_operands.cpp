// logic_compiler (library): EVesk_Compiler's IL operands: the dispatcher
// that every operator operand and call argument of the IL reaches, the
// constant encoder (with the size reference some calls put before it), the
// variable encoder for declared, temporary and symbolic variables, and the
// operand proxies they are built from. Array elements, structure members
// and the block's own parameters are in evesk_compiler_il_compound.cpp.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

#include "base/ebin_ids.h"
#include "base/ebin_lexical.h"
#include "base/ebin_compilehelper.h"
#include "data/blockdoc.h"
#include "data/ilitems.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_il.h"
#include "sorn/sorn_vesk.h"
#include "vesk/operands/eqor_compilerhelper.h"
#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/operands/evesk_operandplace.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/il/evesk_il_reportedword.h"
#include "vesktypes/evesk_slotvalue.h"
#include "vesktypes/evesk_symbolsizes.h"

using logic_compiler::ebin_ids::IsSizedCopy;
using logic_compiler::ebin_ids::kIdCopyMemory;
using logic_compiler::ebin_ids::kIdCopyOutputAbove;

using namespace logic_compiler;
using namespace logic_compiler::vesk;
using namespace logic_compiler::ebin_ids::selectors;

namespace {

using logic_compiler::vesk::kSymbolicAreas;

// The byte size of an operand of an IL type code.
std::uint16_t ILOperandSize(unsigned long typeCode) {
  switch (typeCode) {
    case IL_TYPE_WORD:
    case IL_TYPE_INT:
    case IL_TYPE_UINT:
    case IL_TYPE_WORD_2:
      return 2;
    case IL_TYPE_DWORD:
    case IL_TYPE_DINT:
    case IL_TYPE_REAL:
      return 4;
    case IL_TYPE_LREAL:
      return 8;
    default:
      return 1;
  }
}

// The few bytes of a variable operand gathered for one write: flushed
// before anything that reads what is written so far (a size reference
// lifts the byte before it, a fix-up takes the position of its offset).
class OperandBytes {
 public:
  explicit OperandBytes(EVesk_Compiler& c) : c_(c) {}
  OperandBytes(const OperandBytes&) = delete;
  OperandBytes& operator=(const OperandBytes&) = delete;
  void Put8(std::uint8_t b) { bytes_[count_++] = b; }
  void Put32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Put8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void Flush() {
    if (count_) c_.WriteByteBuffer(bytes_, count_, false);
    count_ = 0;
  }

 private:
  EVesk_Compiler& c_;
  BYTE bytes_[16];  // form, segment, offset, mask, size: 11 at most
  unsigned count_ = 0;
};

}  // namespace

bool EVesk_Compiler::reportILOperandError(EILOperand* operand, long code) {
  // About the operand's word (a call's argument as an operator's operand).
  const ReportedWord reported(m_il.ilReportedWord, operand);
  const CString text = operand ? operand->GetText() : CString();
  const int at = operand ? operand->GetSourcePosition() : -1;
  CString message;
  SornFormatError(code, 0, message, "s", text.IsEmpty() ? "" : text.GetString());
  ProcessError(true, message, code, at, -1, at, BlockType(), &text);
  return false;
}

// ---- dispatcher ----------------------------------------------------------------------

bool EVesk_Compiler::processILOperand(ELogic* operand, unsigned long typeCode, bool general) {
  // A missing operand where the rule wants one stops the compile with a
  // report (nothing else would say why).
  if (!operand) return reportILFailure();
  if (OperandNesting() >= kMaxOperandNesting) {
    // A compound operand nested past any declaration the host makes.
    return reportILOperandError(DYNAMIC_DOWNCAST(EILOperand, operand), TOLV_12604_VIA_TOO_COMPLEX);
  }
  const OperandDepth depth = nestOperand();
  const ReportedWord reported(m_il.ilReportedWord, operand);
  switch (operand->GetClassType()) {
    case IL_CLASS_CONSTANT:
      if (auto* constant = DYNAMIC_DOWNCAST(EConstant, operand)) {
        // Under an operator of an elementary type the constant is a value
        // of that type.
        if (const int slot = DataTypeOfILTypeCode(typeCode); slot >= 0)
          return processILSlotConstant(constant, slot);
        return processILConstant(constant, typeCode == IL_TYPE_BOOL);
      }
      return reportILFailure();
    case IL_CLASS_OPERAND: {
      auto* variable = DYNAMIC_DOWNCAST(EILOperand, operand);
      if (!variable) return reportILFailure();
      if (variable->GetArrayBase() && variable->GetArrayIndex())
        return processILVariableIndexedArrayOperand(variable, general, nullptr, nullptr);
      if (variable->GetStructureMember())
        return processILVariableIndexedStructureOperand(variable, general, nullptr, nullptr);
      const std::uint16_t size = ILOperandSize(typeCode);
      const HVARINDEX v = variable->GetVarIndex();
      // A temporary holds the type it was allocated with (the text's
      // reader asks the same rule).
      if (variable->IsTemporaryMemory())
        if (const EILTempMemoryEntry* held = m_il.ilTemps.Newest(v >> 8);
            held && TemporaryUseRefusal(held->type, static_cast<std::uint32_t>(typeCode)))
          return reportILOperandError(variable, TOLV_FORMAL_PARM_TYPE_MISMATCH);
      if (SornVarIndexIsPSBRef(v)) {
        // A pointer is read through word memory only, never through a
        // parameter; under a BOOL operator it has no bit form first.
        if (const long outside = IndirectPlaceRefusal(SornVarIndexIsIndirectReference(v), MOX_PARAM,
                                                      typeCode == IL_TYPE_BOOL))
          return reportILOperandError(variable, outside);
        if (SornVarIndexIsExtended(v))
          return processExtendedILParameter(variable, general, size, typeCode == IL_TYPE_BOOL,
                                            nullptr);
        return processILParameter(variable, general, size, typeCode == IL_TYPE_BOOL, nullptr);
      }
      return processILVariable(variable, general, size, nullptr, nullptr);
    }
    default:
      return reportILFailure();
  }
}


// ---- constants -----------------------------------------------------------------------

bool EVesk_Compiler::processILConstant(EConstant* constant, bool isBool, HOperandDetails* details,
                                       EInstruction* instruction) {
  if (!constant) return reportILFailure();
  int size = constant->GetSize();
  const MoxInstrId id = instruction ? instruction->GetInstructionIndex() : -1;
  if (details && details->m_sizeReference && instruction &&
      (id == kIdCopyMemory || id == kIdCopyOutputAbove) &&
      logic_compiler::lexical::SameNoCase(details->GetIdentifier(), "IN")) {
    // The size of what output 1 names goes ahead of the constant.
    unsigned long bits = 0, bytes = 0;
    auto* target = DYNAMIC_DOWNCAST(EILOperand, instruction->GetNthILOutput(1));
    const HVARINDEX v = target ? target->GetVarIndex() : 0;
    if (!target) {
      // Nothing to take a size from.
    } else if (!SornVarIndexIsPSBRef(v) &&
               (target->GetStructureMember() || (target->GetArrayBase() && target->GetArrayIndex()))) {
      // An element or member is the size of what it names, not of the
      // variable it lies in (a BOOL one has no size in bytes; an array
      // member named whole or a row all its elements).
      const int own = static_cast<int>(target->GetExpectedType());
      WORD first = 0, second = 0;
      const int dimensions = target->GetArrayDimensions(first, second);
      if (own == DT_BOOL || own == DT_BIT)
        bits = 1;
      else if (dimensions > 0)
        bytes = static_cast<unsigned long>(
            MeasuredSize(std::max(target->GetElementSize(), 0), dimensions, first, second));
      else
        bytes = static_cast<unsigned long>(std::max(target->GetBaseElementSize(), 0));
    } else {
      sizedCopyOutputSize(v, target->GetExEntry(), bits, bytes);
    }
    if ((bits != 0) == (bytes != 0) || bits % 8 != 0) {
      // Output 1 gives no size for the constant: name it, at the constant
      // (as the ladder names the constant's cell).
      const ReportedWord reported(m_il.ilReportedWord, constant);
      const CString what = target ? target->GetText() : CString("-");
      CString message;
      SornFormatError(TOLV_INVALID_REFERENCE, 0, message, "s", what.GetString());
      ProcessError(true, message, TOLV_INVALID_REFERENCE, -1, -1, -1, BlockType(), nullptr);
      return false;
    }
    // The memory the reference measures is the constant: as wide as it,
    // never read past it or cut (the ladder's rule).
    if (const unsigned long measured = bits ? bits / 8 : bytes;
        measured != static_cast<unsigned long>(size)) {
      const ReportedWord reported(m_il.ilReportedWord, constant);
      const SlotValue held = SlotValueOfBits(constant->GetData(), size, constant->GetFormat(),
                                             constant->IsSigned());
      const std::string what = SizedCopyConstantText(SlotValueText(held), size, measured);
      CString message;
      SornFormatError(TOLV_CONSTANT_WRONG_TYPE, 0, message, "s", what.c_str());
      ProcessError(true, message, TOLV_CONSTANT_WRONG_TYPE, -1, -1, -1, BlockType(), nullptr);
      return false;
    }
    writeSizeRefByte(bits, bytes);
  }
  // Constants are tagged by their size: 1, 2, 4 or 8 bytes.
  if (size != 1 && size != 2 && size != 4 && size != 8) return reportILFailure();
  return writeConstant(constant->GetData(), size, isBool) || reportILFailure();
}

bool EVesk_Compiler::processILSlotConstant(EConstant* constant, int slot) {
  if (!constant) return reportILFailure();
  const ReportedWord reported(m_il.ilReportedWord, constant);
  const SlotValue value = SlotValueOfBits(constant->GetData(), constant->GetSize(),
                                          constant->GetFormat(), constant->IsSigned());
  std::uint64_t bits = 0;
  int width = 0;
  if (FitSlotValue(slot, value, bits, width) != SlotFit::kFits) {
    const std::string what = SlotValueText(value) + " (" + SlotTypeName(slot) + ")";
    CString message;
    SornFormatError(TOLV_CONSTANT_WRONG_TYPE, 0, message, "s", what.c_str());
    ProcessError(true, message, TOLV_CONSTANT_WRONG_TYPE, -1, -1, -1, BlockType(), nullptr);
    return false;
  }
  // A bit is written in the one-byte form of a BOOL (its tag 0x02).
  return writeConstant(bits, width, slot == 2) || reportILFailure();
}

// ---- proxies -------------------------------------------------------------------------

bool EVesk_Compiler::GetOperandProxyForILOperand(ELogic* operand, _OperandProxy*& proxy) {
  if (!operand || !proxy) return false;
  switch (operand->GetClassType()) {
    case IL_CLASS_CONSTANT:
    case IL_CLASS_CONSTANT_2:
      if (auto* constant = DYNAMIC_DOWNCAST(EConstant, operand))
        return GetOperandProxyForILConstant(constant, proxy);
      return false;
    case IL_CLASS_OPERAND:
      if (auto* variable = DYNAMIC_DOWNCAST(EILOperand, operand))
        return GetOperandProxyForILVariable(variable, proxy);
      return false;
    default:
      return false;
  }
}

bool EVesk_Compiler::GetOperandProxyForILConstant(EConstant* constant, _OperandProxy*& proxy) {
  if (!constant || !proxy) return false;
  _OperandProxy& p = *proxy;
  const std::uint64_t value = constant->GetData();
  p.area = MOX_CONST;
  p.kind = PROXY_OP_INT_CONST;
  p.size = static_cast<std::uint32_t>(constant->GetSize());
  auto wide = [&] {
    p.kind = PROXY_OP_LREAL_CONST;
    p.value = static_cast<std::int32_t>(value & 0xFFFFFFFFu);
    p.valueHigh = static_cast<std::int32_t>(value >> 32);
  };
  auto narrow16 = [&](EProxyOperandType kind) {
    p.kind = kind;
    p.value = static_cast<std::int32_t>(value & 0xFFFF);
  };
  switch (constant->GetFormat()) {
    case 5:
      if (p.size == 4) {
        p.kind = PROXY_OP_REAL_CONST;
        p.value = static_cast<std::int32_t>(value & 0xFFFFFFFFu);
      } else {
        wide();
      }
      return true;
    case 4:
      p.kind = PROXY_OP_REAL_CONST;
      p.value = static_cast<std::int32_t>(value & 0xFFFFFFFFu);
      return true;
    case 9:
      wide();
      return true;
    case 10:
      narrow16(PROXY_OP_WORD_CONST);
      return true;
    default:
      break;
  }
  switch (p.size) {
    case 1:
      narrow16(PROXY_OP_BYTE_CONST);
      return true;
    case 2:
      narrow16((value & 0xFFFF) > 0x7FFF && !constant->IsSigned() ? PROXY_OP_WORD_CONST
                                                                   : PROXY_OP_INT_CONST);
      return true;
    case 4:
      p.value = static_cast<std::int32_t>(value & 0xFFFFFFFFu);
      p.kind = !constant->IsSigned() && (value & 0xFFFFFFFFu) > 0x7FFFFFFFu ? PROXY_OP_DWORD_CONST
                                                                           : PROXY_OP_DINT_CONST;
      return true;
    default:
      return false;
  }
}

bool EVesk_Compiler::GetOperandProxyForILVariable(EILOperand* operand, _OperandProxy*& proxy) {
  if (!operand || !proxy) return false;
  _OperandProxy& p = *proxy;
  const HVARINDEX v = operand->GetVarIndex();
  p.indirect = SornVarIndexIsIndirectReference(v) ? 1 : 0;
  if (SornVarIndexIsPSBRef(v)) {
    p.area = MOX_PARAM;
    p.kind = PROXY_OP_NONE;
    if (SornVarIndexIsUDFBRef(v)) {
      p.value = static_cast<std::int32_t>(v);
      p.fbReference = 1;
    } else {
      p.value = static_cast<std::int32_t>((v >> 8) & 0xFFFF);
      p.fbReference = 0;
    }
  } else if (operand->IsTemporaryMemory()) {
    std::uint16_t offset = 0;
    if (!m_il.ilTemps.Find(v >> 8, offset)) return false;
    p.kind = PROXY_OP_WORD;
    p.area = MOX_WIRE;
    p.value = offset;
    p.bitIndex = 0;
  } else {
    EVarDecDoc* vars = coordinator() ? coordinator()->pVarDecDoc : nullptr;
    const int index = SornVarIndexGetSignedIndex(v);
    // While a list is compiled its declarations stay as they are: the
    // place of a variable is asked of them once.
    constexpr int kMemoVariables = 1 << 16;
    if (m_il.ilCurrentItem && vars && index >= 0 && index < kMemoVariables) {
      if (m_il.ilPlacesOf != vars) {
        m_il.ilPlaces.clear();
        m_il.ilPlacesOf = vars;
      }
      if (static_cast<std::size_t>(index) >= m_il.ilPlaces.size())
        m_il.ilPlaces.resize(static_cast<std::size_t>(index) + 1);
      ILPlaceMemo& memo = m_il.ilPlaces[static_cast<std::size_t>(index)];
      if (!memo.known) {
        memo.known = true;
        memo.declared = VariableEntryOf(v) != nullptr;
        if (memo.declared) {
          _OperandProxy placed{};
          EQorCompilerHelper::SetQorMemoryLocation(vars, index, &placed);
          memo.area = placed.area;
          memo.value = placed.value;
          memo.kind = placed.kind;
          memo.bitIndex = placed.bitIndex;
        }
      }
      // A reference that names no declaration has no place to take.
      if (!memo.declared) return false;
      p.area = memo.area;
      p.value = memo.value;
      p.kind = memo.kind;
      p.bitIndex = memo.bitIndex;
    } else {
      // A reference that names no declaration has no place to take.
      if (!VariableEntryOf(v)) return false;
      EQorCompilerHelper::SetQorMemoryLocation(vars, index, &p);
    }
  }
  EQorCompilerHelper::AdjustProxyForBitReference(v, operand->GetModifier(), &p);
  return true;
}

// ---- variables -----------------------------------------------------------------------

namespace {

// The data type a size reference takes from the variable it names: its
// enumeration, WORD, BYTE (an array too) or structure.
void RetypeSizeReference(HOperandDetails* details, const HVariableEntry& typed) {
  switch (typed.m_dataTypeCode) {
    case HDT_ENUMERATION:
    case HDT_ENUMERATION_PAIR: {
      details->SetDataType(DT_ENUMERATION);
      CString subtype;
      if (typed.m_typeArgument) subtype.Format("%d", typed.m_typeArgument);
      details->SetEnumSubType(subtype.GetString());
      details->m_structureTypeName.clear();
      break;
    }
    case HDT_WORD:
    case HDT_WORD_PAIR:
      details->SetDataType(DT_WORD);
      break;
    case HDT_BYTE:
    case HDT_BYTE_PAIR:
    case HDT_ARRAY:
    case HDT_ARRAY_PAIR:
      details->SetDataType(DT_BYTE);
      break;
    case HDT_BY_NAME:
      details->SetDataType(DT_STRUCTURE);
      details->SetEnumSubType("");
      details->m_structureTypeName = typed.m_typeName.GetString();
      break;
    default:
      break;
  }
}


}  // namespace

// Long by design: an IL variable from its proxy to its code in the order the
// code is written (its entry, segment, checks, then its bytes), each step
// using the proxy and the entry the one before it made.
bool EVesk_Compiler::processILVariable(EILOperand* operand, bool general, std::uint16_t size,
                                       HOperandDetails* details, EInstruction* instruction) {
  if (!operand) return reportILFailure();
  const HVARINDEX v = operand->GetVarIndex();
  const int index = SornVarIndexGetSignedIndex(v);
  _OperandProxy proxy{};
  _OperandProxy* filled = &proxy;
  if (!GetOperandProxyForILOperand(operand, filled))
    return reportILOperandError(operand, TOLV_BIN_COMP_EXT_EXCEPT);
  // Whatever reads a temporary (an operator, a call's argument) moves no
  // more bytes than the temporary holds: the next one lies after it.
  if (operand->IsTemporaryMemory())
    if (const EILTempMemoryEntry* held = m_il.ilTemps.Newest(v >> 8); held && size > held->size)
      return reportILOperandError(operand, TOLV_FORMAL_PARM_TYPE_MISMATCH);

  // A symbolic variable's entry comes from the host; a located one's
  // stays empty (one made once serves them all).
  static const HVariableEntry kLocated;
  std::optional<HVariableEntry> spare;
  HVariableEntry* found = nullptr;
  bool symbolic = false;
  if (proxy.area == MOX_NONE) {
    if (!(found = symbolicEntry(index, &proxy, spare, -1, -1))) return false;
    symbolic = true;
  }
  const HVariableEntry& entry = found ? *found : kLocated;
  // The place: one resolver with the ladder's cells. The operand is read
  // as one bit when its own type is a bit's; an indirect operand under a
  // BOOL operator would be one too (and is refused).
  MarkBitField(proxy, &entry);
  const int expected = static_cast<int>(operand->GetExpectedType());
  OperandPlaceQuery query;
  query.declared = proxy.area == MOX_S ? VariableEntryOf(v) : nullptr;
  query.bit = expected == DT_BIT || expected == DT_BOOL ||
              (proxy.indirect && operand->GetOperandType() == IL_TYPE_BOOL);
  const OperandPlace place = ResolveOperandPlace(proxy, query);
  // Memory no selector names is the user's mistake, refused as the
  // ladder's cell is (13040).
  if (place.refusal) return reportILOperandError(operand, place.refusal);
  if (IndirectThroughWordWarns(proxy, VariableEntryOf(v))) {
    // A warning at the operand, as at the ladder's cell; the compile goes on.
    const CString text = operand->GetText();
    const int at = operand->GetSourcePosition();
    CString message;
    SornFormatError(TOLV_WRN_NON_DWORD_INDIRECT_IN_W, 0, message, "s", text.GetString());
    ProcessError(false, message, TOLV_WRN_NON_DWORD_INDIRECT_IN_W, at, -1, at, BlockType(), &text);
  }
  const unsigned char seg = place.selector;
  const bool isBool = place.maskFollows;
  const bool bitArea = place.bitArea;

  OperandBytes bytes(*this);
  if (general) bytes.Put8(place.form);

  const MoxInstrId id = instruction ? instruction->GetInstructionIndex() : -1;
  if (details && instruction && (details->m_sizeReference || IsSizedCopy(id)) &&
      !logic_compiler::lexical::SameNoCase(details->GetIdentifier(), "length")) {
    if (const HVariableEntry* typed = symbolic ? &entry : VariableEntryOf(v))
      RetypeSizeReference(details, *typed);
  }

  // Only a symbolic variable's entry names a symbol: a located one's stays
  // empty, and the host has no instance of it.
  ComPtr<ITolvFBInstanceProxy> instanceProxy;
  if (symbolic) instanceProxy = symbolicInstance(index, *found);
  // The operand compiler writes a size reference the host's declaration
  // sizes. An instance is one reference at its memory's selector
  // (OperandSelector), its fix-up flagged as an instance's alone, as the
  // ladder's cell: no instance-data reference follows it.
  const bool sized = details && details->m_sizeReference;
  std::optional<EUDFBOperandCompiler> compiler;
  if (sized) {
    if (entry.m_dataTypeCode == HDT_ENUMERATION || entry.m_dataTypeCode == HDT_ENUMERATION_PAIR) {
      compiler.emplace(static_cast<IElementCollectionDefinition*>(nullptr), iDoc(), seg, details);
    } else {
      compiler.emplace(instanceProxy.Get(), iDoc(), details);
      if (instruction) processMoveFlatOperand(details, id, size, &*compiler);
    }
    SizeFromDeclaration(*compiler, symbolic ? &entry : VariableEntryOf(v), entry, symbolic, details,
                        iSymbolics());
  }
  if (!sized) {
    bytes.Put8(seg);
  } else {
    bytes.Flush();
    CompileGeneralEUDFBOperand visitor(this);
    visitor.m_nonDiscreteSelector = seg;
    compiler->CompileOperand(visitor);
  }

  // Offset and mask.
  std::uint32_t offset = place.offset;
  const std::uint8_t mask = place.mask;
  if (proxy.area & kSymbolicAreas) {
    bytes.Flush();
    offset = AddEntryToFixupTable(&entry, &proxy, ByteCount() + StagingUsed() + 1, isBool, false,
                                  compiler ? &*compiler : nullptr);
    proxy.value = static_cast<std::int32_t>(offset);
  }
  bytes.Put32(offset);
  if (isBool) bytes.Put8(mask);
  if (proxy.indirect) bytes.Put32(size);
  bytes.Flush();

  // The highest reference used: the operator's bytes (a BOOL's bits), and
  // all of a variable named whole or of the base of an element or member,
  // whichever element the index picks; a bit of a value that bit.
  std::uint64_t bits = isBool ? size : 8ull * size;
  if (const HVariableEntry* own = symbolic ? &entry : VariableEntryOf(v);
      own && !proxy.indirect && (operand->IsArrayBase() || proxy.bitIndex <= 0))
    bits = std::max(bits, DeclaredReachBits(*own, bitArea));
  // The instance of a box reaches the box's instance bytes (at whichever
  // selector its memory gives it).
  bits = std::max<std::uint64_t>(bits, 8ull * m_il.ilInstanceBytes);
  std::string reach;
  if (const long refusal =
          recordHighestReach(proxy, seg, bitArea, bits, instanceProxy.Get(), reach)) {
    // Its bytes run past the area's last reference: named by the operand
    // as written and the units it reaches.
    const ReportedWord reported(m_il.ilReportedWord, operand);
    const CString text = operand->GetText();
    const int at = operand->GetSourcePosition();
    if (!text.IsEmpty()) reach += std::string(" (") + text.GetString() + ")";
    CString message;
    SornFormatError(refusal, 0, message, "s", reach.c_str());
    ProcessError(true, message, refusal, at, -1, at, BlockType(), &text);
    return false;
  }
  return true;
}
