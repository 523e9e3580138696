// logic_compiler (library): EVesk_Compiler's simple operands: the dispatch
// between simple, parameter-structure and complex operands, the reference
// type, segment selector, offset, bit mask, auxiliary byte and length of a
// simple operand, the checks against downloadable blocks and the
// highest-address bookkeeping.
#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>

#include "base/ebin_ids.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_language.h"
#include "data/blockdoc.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "vesk/operands/eqor_compilerhelper.h"
#include "vesk/operands/eudfb_operandcompiler.h"
#include "vesk/operands/evesk_operandplace.h"
#include "vesk/operands/evesk_operandplace_compound.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesktypes/evesk_symbolsizes.h"
#include "vesk/report/evesk_report_helpers.h"

using logic_compiler::ebin_ids::IsContactKind;
using logic_compiler::ebin_ids::kIdBlockCallInOut;
using logic_compiler::ebin_ids::kIdDoIo;
using logic_compiler::ebin_ids::kIdFaultContact;
using logic_compiler::ebin_ids::kIdNoFaultContact;
using logic_compiler::ebin_ids::kIdMoveFlatToStruct;
using logic_compiler::ebin_ids::kIdMoveStructToFlat;
using namespace logic_compiler::ebin_ids::selectors;

using namespace logic_compiler;
using namespace logic_compiler::vesk;

namespace {

// The selectors named in ebin_ids that are areas' own are the table's.
constexpr unsigned char SelectorOfArea(MoxMemoryRangeEnum area) {
  return vesk::blockfile::kSelectorOfBit[static_cast<std::size_t>(
      std::countr_zero(static_cast<std::uint32_t>(area)))];
}
static_assert(SelectorOfArea(MOX_L) == kSelectorL && SelectorOfArea(MOX_P) == kSelectorP &&
              SelectorOfArea(MOX_PARAM) == kSelectorParameter &&
              SelectorOfArea(MOX_WIRE) == kSelectorWire &&
              SelectorOfArea(MOX_SYM_40000000) == kSelectorSymbolicBits &&
              SelectorOfArea(MOX_SYM_80000000) == kSelectorSymbolicBytes &&
              SelectorOfArea(MOX_FAULT) == kSelectorFault &&
              vesk::blockfile::kNoSelector == kSelectorNone);

using logic_compiler::vesk::kSymbolicAreas;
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
  if (m_operands.operandDepth >= kMaxOperandNesting) {
    ProcessError(true, nullptr, TOLV_12604_VIA_TOO_COMPLEX, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  // The operand of the cell itself (not the base of its element or
  // member) is of the type its place takes.
  if (m_operands.operandDepth == 0 &&
      (!checkOperandBit(element, row, column) || !checkOperandType(element, row, column)))
    return false;
  OperandDepth depth(m_operands.operandDepth);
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

// The state of one simple operand, shared by the steps of
// processOperandSimple.
struct EVesk_Compiler::SimpleOperand {
  SimpleOperand(ELadderElementDeclared* e, int r, int c, int* out)
      : element(e), row(r), column(c), offsetOut(out) {}
  ELadderElementDeclared* element;
  int row, column;
  int* offsetOut;
  _OperandProxy proxy{};
  // The operand's declaration as the steps read it: the document's own
  // (the declarations do not change while a block compiles), the one a
  // symbolic operand resolves to, or an empty one.
  const HVariableEntry* entry = nullptr;
  std::optional<HVariableEntry> resolved;    // a symbolic operand's declaration
  const HVariableEntry* declared = nullptr;  // entry when the operand has a declaration
  const HOperandDetails* details = nullptr;
  bool boxParameter = false, blockCallParameter = false;
  std::uint32_t length = 0;
  unsigned char selector = kSelectorNone, auxiliary = 0;
  unsigned char refType = VESK_REF_WORD;
  bool maskFollows = true;
  bool isBit = false;
  // The reference type byte and the segment selector are written with the
  // operand's place (one write) when the code goes straight to its file.
  bool refTypePending = false;
  bool selectorPending = false;
  std::unique_ptr<EUDFBOperandCompiler> compiler;
  ComPtr<ITolvFBInstanceProxy> instance;
  OperandPlace place;           // the place the resolver answers
  HVARINDEX index = 0;
  bool hasDeclaration = false;  // the document declares the operand
  bool encoded = false;         // the place was written to its end
};

namespace {

// The class of a contact's or coil's kind as the operand steps tell them
// apart (0: an operand not kept): the checks single out the transition
// kinds 3, 4, 24 and 25 and read a contact's input details but a coil's
// output details; frames, diagnostic memory and IEC transitions are not
// kept.
int MemoKindClass(int kind) {
  switch (kind) {
    case LADDER_CONTACT_NO:
    case LADDER_CONTACT_NC:
      return 1;
    case LADDER_CONTACT_PTRANS:
    case LADDER_CONTACT_NTRANS:
      return 3;
    case LADDER_COIL_NO:
    case LADDER_COIL_NC:
    case LADDER_COIL_SET:
    case LADDER_COIL_NTRANS:
      return 21;
    case LADDER_COIL_RESET:
    case LADDER_COIL_PTRANS:
      return 24;
    default:
      return 0;
  }
}

// Whether two operand details are equal field by field.
bool SameDetails(const HOperandDetails& a, const HOperandDetails& b) {
  return a.GetDataType() == b.GetDataType() && a.RequiresFlow() == b.RequiresFlow() &&
         std::strcmp(a.GetIdentifier(), b.GetIdentifier()) == 0 &&
         a.ArrayLengthCheckBasedOnLen() == b.ArrayLengthCheckBasedOnLen() &&
         a.CanBeConstant() == b.CanBeConstant() && a.MustBeConstant() == b.MustBeConstant() &&
         a.CanBeIndirect() == b.CanBeIndirect() && a.GetConstantCheck() == b.GetConstantCheck() &&
         std::strcmp(a.GetEnumSubType(), b.GetEnumSubType()) == 0 &&
         a.GetInvalidRegion() == b.GetInvalidRegion() &&
         a.IsLengthMultiplerRequired() == b.IsLengthMultiplerRequired() &&
         a.ArrayLengthCheckBasedOnBitLen() == b.ArrayLengthCheckBasedOnBitLen() &&
         a.ArrayLengthCheckBasedOnParam() == b.ArrayLengthCheckBasedOnParam() &&
         a.IsDiscreteOnly() == b.IsDiscreteOnly() && a.IsNonDiscreteOnly() == b.IsNonDiscreteOnly() &&
         a.IsVirtual() == b.IsVirtual() && a.IsRequired() == b.IsRequired() &&
         a.IsVarInOut() == b.IsVarInOut() && a.CanBeFlow() == b.CanBeFlow() &&
         a.ArrayLengthSevenCheck() == b.ArrayLengthSevenCheck() && a.GetLength() == b.GetLength() &&
         a.m_structureTypeName == b.m_structureTypeName && a.m_sizeReference == b.m_sizeReference &&
         a.m_parameterLength == b.m_parameterLength && a.m_typeGUID == b.m_typeGUID &&
         a.m_passingMode == b.m_passingMode;
}

// The operand details a contact or coil of an instruction is checked
// against (checkOperandContactOrCoil).
const HOperandDetails* SlotDetails(int kind, MoxInstrId instruction) {
  const HInstructionDefinition* def = SornGetInstructionDef(instruction);
  if (!def) return nullptr;
  return IsContactKind(kind) ? def->GetInputOperandDetails(0) : def->GetOutputOperandDetails(0);
}

// The slot of a kept operand's key in the table (the key's fields packed
// and mixed; a template, as the key is the compiler's private record).
template <class Key>
std::size_t operandMemoHash(const Key& k) {
  const std::uint64_t packed = k.index | static_cast<std::uint64_t>(k.slot) << 32 |
                               static_cast<std::uint64_t>(k.flags) << 40 |
                               static_cast<std::uint64_t>(k.fbFlag) << 48 |
                               static_cast<std::uint64_t>(k.partial) << 56;
  const std::uint64_t h = packed * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

namespace {

// The instructions the memory-area rules single out by their id: their
// operands are kept under slots of their own.
bool MemoByInstruction(MoxInstrId instruction) {
  return instruction == kIdDoIo || instruction == kIdFaultContact ||
         instruction == kIdNoFaultContact || IsFunctionBlockInstruction(instruction);
}

}  // namespace

std::uint8_t EVesk_Compiler::operandMemoSlot(int kind, MoxInstrId instruction) {
  const int kindClass = MemoKindClass(kind);
  if (!kindClass || kind >= kMemoKinds) return 0;
  OperandMemoSlot& last = m_operands.operandMemoLastSlot[kind];
  if (last.kind == kind && last.instruction == instruction) return last.slot;
  for (const OperandMemoSlot& s : m_operands.operandMemoSlots)
    if (s.instruction == instruction && s.kind == kind) {
      last = s;
      return s.slot;
    }
  OperandMemoSlot added{kind, instruction, SlotDetails(kind, instruction), 0};
  // Details typed by a called block are resolved against it: not kept.
  if (added.details && added.details->GetDataType() != DT_FROM_CALLED_BLOCK &&
      m_operands.operandMemoSlots.size() < 200) {
    const bool byInstruction = MemoByInstruction(instruction);
    std::uint8_t next = 0;
    for (const OperandMemoSlot& s : m_operands.operandMemoSlots) {
      next = std::max(next, s.slot);
      if (s.slot && MemoKindClass(s.kind) == kindClass &&
          (byInstruction ? s.instruction == instruction : !MemoByInstruction(s.instruction)) &&
          SameDetails(*s.details, *added.details)) {
        added.slot = s.slot;
        break;
      }
    }
    if (!added.slot) added.slot = static_cast<std::uint8_t>(next + 1);
  }
  m_operands.operandMemoSlots.push_back(added);
  last = added;
  return added.slot;
}

const EVesk_Compiler::OperandMemoCell* EVesk_Compiler::operandMemoFind(const OperandMemoKey& key) {
  if (m_operands.operandMemo.empty()) return nullptr;
  const std::size_t mask = m_operands.operandMemo.size() - 1;
  for (std::size_t i = operandMemoHash(key) & mask;; i = (i + 1) & mask) {
    const std::uint32_t number = m_operands.operandMemo[i];
    if (number == 0) return nullptr;
    const OperandMemoCell& cell = operandMemoCell(number - 1);
    if (cell.key == key) return &cell;
  }
}

void EVesk_Compiler::operandMemoPlace(std::uint32_t number) {
  const std::size_t mask = m_operands.operandMemo.size() - 1;
  for (std::size_t i = operandMemoHash(operandMemoCell(number).key) & mask;; i = (i + 1) & mask)
    if (m_operands.operandMemo[i] == 0) {
      m_operands.operandMemo[i] = number + 1;
      return;
    }
}

void EVesk_Compiler::operandMemoKeep(const OperandMemoCell& kept) {
  const std::uint32_t number = m_operands.operandMemoUsed;
  if ((number >> kMemoChunkShift) == m_operands.operandMemoChunks.size())
    m_operands.operandMemoChunks.push_back(
        std::make_unique_for_overwrite<OperandMemoCell[]>(1u << kMemoChunkShift));
  operandMemoCell(number) = kept;
  ++m_operands.operandMemoUsed;
  // Kept at half full at most; the table doubles when it would be more
  // (its cells are four bytes; the kept operands stay in their chunks).
  if (2 * static_cast<std::size_t>(m_operands.operandMemoUsed) > m_operands.operandMemo.size()) {
    std::size_t size = 2 * m_operands.operandMemo.size();
    if (size == 0) {
      // At first room for as many operands as the block has declarations,
      // or cells when it has fewer (within bounds): most blocks keep about
      // that many.
      const EVarDecDoc* vars = coordinator() ? coordinator()->pVarDecDoc : nullptr;
      const std::size_t cells = Matrix() ? static_cast<std::size_t>(Matrix()->GetRows()) *
                                               static_cast<std::size_t>(Matrix()->GetCols())
                                         : 0;
      const std::size_t declared =
          vars ? static_cast<std::size_t>(std::max(vars->GetVariableCount(), 0)) : 0;
      const std::size_t expected = std::clamp<std::size_t>(std::min(declared, cells), 256, 1 << 15);
      size = std::bit_ceil(2 * expected);
    }
    m_operands.operandMemo.assign(size, 0);
    for (std::uint32_t n = 0; n < m_operands.operandMemoUsed; ++n) operandMemoPlace(n);
    return;
  }
  operandMemoPlace(number);
}

MoxInstrId EVesk_Compiler::CurrentFunctionId() const { return m_operands.currentFunctionId; }

void EVesk_Compiler::setCurrentFunction(MoxInstrId id) { m_operands.currentFunctionId = id; }

int EVesk_Compiler::CalledBlockIndex() const { return m_operands.calledBlockIndex; }

void EVesk_Compiler::setCalledBlock(int index) { m_operands.calledBlockIndex = index; }

void EVesk_Compiler::forgetOperandAnswers() {
  operandMemoForget();
  m_operands.outputRestricted.clear();
}

OperandDepth EVesk_Compiler::nestOperand() { return OperandDepth(m_operands.operandDepth); }

int EVesk_Compiler::OperandNesting() const { return m_operands.operandDepth; }

void EVesk_Compiler::operandMemoForget() {
  std::vector<std::uint32_t>().swap(m_operands.operandMemo);
  std::vector<std::unique_ptr<OperandMemoCell[]>>().swap(m_operands.operandMemoChunks);
  m_operands.operandMemoUsed = 0;
  m_operands.operandMemoSlots.clear();
  for (OperandMemoSlot& last : m_operands.operandMemoLastSlot) last = OperandMemoSlot{};
  for (OperandDefinition& known : m_operands.operandDefinitions) known = OperandDefinition{};
}

bool EVesk_Compiler::processOperandSimple(HVARINDEX index, ELadderElementDeclared* element,
                                          bool general, int row, int column,
                                          MoxMemoryRangeEnum* areaOut, int* offsetOut) {
  // A plain contact's or coil's operand encodes as the block's first one
  // of the same slot, declaration and element marks did: its kept bytes
  // and answers stand for the steps below. The key holds what those steps
  // read of the operand (its place follows from the declaration index and
  // the element's attribute); what else they read is fixed for the block,
  // or the operand is not kept.
  CMemFile* code = codeFile();
  const int elementKind = element->GetKind();
  OperandMemoKey key{};
  if (MemoKindClass(elementKind) && !SornVarIndexIsModifier(index) &&
      m_operands.currentFunctionId != kIdMoveFlatToStruct &&
      m_operands.currentFunctionId != kIdMoveStructToFlat &&
      !(coordinator() && coordinator()->downloadable) && !IsRedirected() && code && codeWriter() &&
      codeWriter()->CurrentFile() == code) {
    // The kind's last slot first, without the call.
    const MoxInstrId instruction = element->GetInstructionIndex();
    const OperandMemoSlot* last =
        elementKind < kMemoKinds ? &m_operands.operandMemoLastSlot[elementKind] : nullptr;
    key.slot = last && last->kind == elementKind && last->instruction == instruction
                   ? last->slot
                   : operandMemoSlot(elementKind, instruction);
    if (key.slot) {
      key.index = index;
      key.flags = general ? kMemoGeneral : 0;
      key.fbFlag = element->GetFBFlag();
      key.partial = element->GetPartialFlag();
      if (const OperandMemoCell* kept = operandMemoFind(key)) {
        const std::uint8_t count = kept->count & ~kMemoBitReference;
        if (count) WriteByteBuffer(kept->bytes, count, false);
        if (general) m_operands.lastReferenceWasBit = (kept->count & kMemoBitReference) != 0;
        if (areaOut) *areaOut = static_cast<MoxMemoryRangeEnum>(kept->area);
        if (offsetOut) *offsetOut = kept->value;
        return true;
      }
    }
  }

  SimpleOperand s{element, row, column, offsetOut};
  _OperandProxy* filled = &s.proxy;
  if (!MatrixWalker() || !MatrixWalker()->GetOperandProxyForOperand(element, filled)) {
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
  static const HVariableEntry kNoEntry;
  const HVariableEntry* declared = VariableEntryOf(index);
  s.entry = declared ? declared : &kNoEntry;
  s.hasDeclaration = declared != nullptr;
  s.index = index;

  const _OperandProxy& p = s.proxy;
  const bool plainPlace = p.buffer == nullptr && p.valueHigh == 0 && p.output <= 1 &&
                          p.indirect <= 1 && p.fbReference <= 1 && p.fbFlag < 256 &&
                          p.size <= 0xFFFF && static_cast<std::uint32_t>(p.kind) < 256 &&
                          p.area != MOX_CONST &&
                          !(m_operands.resolveSymbolics && p.area == MOX_NONE);
  if (!key.slot || !declared || !plainPlace)
    return simpleOperandEncode(s, general, areaOut, offsetOut);
  const auto placeArea = static_cast<std::uint32_t>(p.area);
  const std::int32_t placeValue = p.value;
  const unsigned long diagnostics = DiagnosticCount();
  const bool diagnosticReference = NamesDiagnosticMemory();
  const std::uint64_t start = code->GetLength();
  const bool atEnd = code->GetPosition() == start;
  MoxMemoryRangeEnum area = areaOut ? *areaOut : static_cast<MoxMemoryRangeEnum>(0);
  int offset = offsetOut ? *offsetOut : -1;
  s.offsetOut = &offset;
  const bool result = simpleOperandEncode(s, general, &area, &offset);
  if (areaOut) *areaOut = area;
  if (offsetOut) *offsetOut = offset;
  const std::uint64_t end = code->GetLength();
  const auto reached = static_cast<std::uint32_t>(s.proxy.area);
  if (result && s.encoded && atEnd && DiagnosticCount() == diagnostics && !s.compiler &&
      !s.instance && s.selector != kSelectorParameter && s.selector != kSelectorInstance &&
      !s.resolved && !(reached & (kSymbolicAreas | kSymbolicWordAreas | kSymbolicBitAreas)) &&
      NamesDiagnosticMemory() == diagnosticReference && !IsRedirected() &&
      codeWriter()->CurrentFile() == code && end >= start && end - start <= kMemoBytes &&
      code->GetPosition() == end && static_cast<std::uint32_t>(area) == placeArea &&
      offset == placeValue) {
    OperandMemoCell cell{};
    cell.key = key;
    cell.area = placeArea;
    cell.value = placeValue;
    cell.count = static_cast<std::uint8_t>(end - start);
    if (cell.count) std::memcpy(cell.bytes, code->Data().data() + start, cell.count);
    if (m_operands.lastReferenceWasBit) cell.count |= kMemoBitReference;
    operandMemoKeep(cell);
  }
  return result;
}

// The steps of a simple operand after its place is known: a symbolic
// operand's declaration, the checks, the reference, the place and the
// highest address it reaches.
bool EVesk_Compiler::simpleOperandEncode(SimpleOperand& s, bool general,
                                         MoxMemoryRangeEnum* areaOut, int* offsetOut) {
  const int variable = SornVarIndexGetSignedIndex(s.index);
  ELadderElementDeclared* element = s.element;
  const int row = s.row, column = s.column;
  const HVariableEntry* declared = s.hasDeclaration ? s.entry : nullptr;
  if (m_operands.resolveSymbolics && s.proxy.area == MOX_NONE) {
    s.resolved.emplace(*s.entry);
    if (!initializeVarEntryForSymbolic(variable, *s.resolved, &s.proxy, row, column)) return false;
    s.entry = declared = &*s.resolved;
  }
  if (s.proxy.area == MOX_CONST) {
    if (areaOut) *areaOut = MOX_CONST;
    return processConstant(element, row, column);
  }
  s.declared = declared ? s.entry : nullptr;
  MarkBitField(s.proxy, s.declared);
  const bool checked = checkOperand(element, &s.proxy, row, column, s.details, s.boxParameter,
                                    s.blockCallParameter, s.declared, &s.length);
  if (areaOut) *areaOut = s.proxy.area;
  if (offsetOut) *offsetOut = s.proxy.value;
  if (!checked) return true;
  // A missing operand that its place allows has nothing to encode.
  if (s.proxy.area == MOX_MISSING) return true;
  bool refused = false;
  if (!simpleOperandReference(s, general, refused)) return false;
  if (refused) return true;
  simpleOperandCompiler(s);
  // A size its host never gave (an instance of a type it does not size,
  // measured by a copy's size reference) is refused at the cell before
  // any byte of it, never written.
  if (s.compiler && s.selector != kSelectorParameter) {
    UnresolvedSizeProbe probe;
    s.compiler->CompileOperand(probe);
    if (s.selector == kSelectorInstance) s.compiler->CompileParameterInstanceData(probe);
    if (probe.unresolved) {
      ProcessError(true, nullptr, TOLV_UNKNOWN_VALIDATION_ERROR, row, column, -1,
                   VESK_BLOCK_LADDER, nullptr);
      return true;
    }
  }
  if (s.selector == kSelectorParameter) {
    // An element of a parameter named by a subscript (Pa[2]) is as wide as
    // its type at every pin, as the IL's operand is (a measured pin would
    // give it the pin's one byte).
    if (short index = 0, elementIndex = 0; SornVarIndexIsNamedParameter(s.index) &&
                                           !SornVarIndexIsModifier(s.index)) {
      unsigned char size = 0, kind = 0;
      if (decodeParameterReference(s.index, index, elementIndex, size, kind) &&
          elementIndex != 0 && size != 0 && size != 255)
        s.proxy.size = size;
    }
    bool errorFlag = false;
    if (!processOperandPSBParam(&s.proxy, s.compiler.get(), s.refType, errorFlag)) {
      ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                   nullptr);
      return errorFlag;
    }
    return true;
  }

  if (s.compiler && s.details && s.details->m_sizeReference) {
    // The operand compiler writes the size reference and the selector
    // after the reference type.
    simpleOperandWriteSelector(s);
    CompileGeneralEUDFBOperand head(this);
    head.m_nonDiscreteSelector = s.selector;
    s.compiler->CompileOperand(head);
  } else {
    s.selectorPending = true;
  }
  if (s.isBit)
    simpleOperandWriteBitPlace(s);
  else
    simpleOperandWriteWordPlace(s);
  // The base of an element (an operand nested in the cell's) covers its
  // whole variable in the highest-used map, whichever element the index
  // picks.
  if (!processOperandHighestAddressUsed(&s.proxy, s.details, s.selector, s.refType, s.isBit,
                                        s.instance.Get(), row, column, s.declared,
                                        m_operands.operandDepth >= 2))
    return true;  // refused at the cell
  s.encoded = true;
  return true;
}

// The segment selector and auxiliary byte, the place the resolver answers
// (evesk_operandplace.h), the general form of the instruction's byte when
// the selector asks for it, and the reference type byte of the general
// form. False (reported) when the operand cannot be encoded; refused
// (reported, true) when it is refused as a check would, before any byte.
bool EVesk_Compiler::simpleOperandReference(SimpleOperand& s, bool general, bool& refused) {
  _OperandProxy& proxy = s.proxy;
  ELadderElementDeclared* element = s.element;
  // Memory no segment selector names (%SYS, %GA to %GE), whole or a bit of
  // it: the code cannot address it.
  // A function block's instance is written at its memory's selector, as
  // its IL operand (OperandSelector).
  const HInstructionDefinition* box = element->GetKind() == LADDER_FUNCTION_HEAD
                                          ? SornGetInstructionDef(element->GetInstructionIndex())
                                          : nullptr;
  const bool setBlockInstance = box && box->NeedsInstanceStructure();
  s.selector = OperandSelector(proxy.area);
  if (s.selector == kSelectorNone) {
    ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, s.row, s.column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  // A diagnostic or alarm contact (kinds 5 to 8) chooses its own selector.
  if (const int kind = element->GetKind(); kind >= 5 && kind <= 8 &&
                                           !processOperandGetSegmentSelector(element, &proxy,
                                                                             s.selector, s.auxiliary))
    return false;
  // The function-block instance check comes before any byte is written,
  // so that a refused operand leaves nothing behind. A box of the set that
  // needs an instance structure (a function block's) takes one, as its IL
  // call does (functionBlockInstanceRefusal).
  if (element->GetKind() == LADDER_FUNCTION_HEAD &&
      !element->IsKindOf(RUNTIME_CLASS(ELadderIECFunctionBlockHead)) && !setBlockInstance &&
      element->GetInstructionIndex() != kIdBlockCallInOut && s.entry->m_varKind == kVarKindFunctionBlockInstance) {
    ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, s.row, s.column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  // A parameter is written in the general form (its byte is converted
  // once nothing refuses the operand).
  const bool convert = s.selector == kSelectorParameter && !general;
  if (convert) general = true;
  // The operand is read as one bit: in the general form when it names a
  // bit or its place's type is a bit's (an indirect operand there is the
  // bits its length counts), outside it when its area or bit index says so
  // or its element reads one bit (a contact's or coil's operand in word
  // memory carries its mask too: the instruction's own byte tells a bit).
  s.isBit = IsBitMemoryArea(proxy.area) || proxy.bitIndex != 0 ||
            CellReadsOneBit(element->GetKind());
  bool bit = s.isBit;
  if (general) {
    const int dt = resolvedDataType(s.details, s.boxParameter && !s.blockCallParameter);
    bit = proxy.bitIndex != 0 || (!proxy.indirect && (dt == DT_BIT || dt == DT_BOOL));
  }
  OperandPlaceQuery query;
  query.declared = s.declared;
  query.bit = bit;
  query.selector = s.selector;
  s.place = ResolveOperandPlace(proxy, query);
  if (s.place.refusal) {
    // A bit of an operand is named by the declaration's name and its bit.
    CString message;
    if (s.place.refusal == TOLV_MUST_BE_BYTE_ALIGNED && proxy.bitIndex > 0) {
      const std::string name =
          (s.declared ? std::string(s.entry->m_name.GetString()) : std::string()) + "." +
          std::to_string(proxy.bitIndex - 1);
      SornFormatError(TOLV_MUST_BE_BYTE_ALIGNED, 0, message, "s", name.c_str());
    }
    ProcessError(true, message.IsEmpty() ? nullptr : message.GetString(), s.place.refusal, s.row,
                 s.column, -1, VESK_BLOCK_LADDER, nullptr);
    refused = true;
    return true;
  }
  if (convert) QorCompilerAssert(convertToGeneralForm());
  s.selector = s.place.selector;
  s.maskFollows = s.place.maskFollows || !general;
  if (coordinator() && coordinator()->downloadable)
    processOperandDLBChecks(s.selector, s.row, s.column);

  if (general) {
    s.refType = s.place.form;
    if (s.selector != kSelectorParameter) {
      if (IsRedirected())
        Write8(*this, s.refType);
      else
        s.refTypePending = true;
    }
    m_operands.lastReferenceWasBit = s.refType == VESK_REF_BIT;
  }
  return true;
}

// The operand compiler of a structure or function-block operand, with the
// instance proxy of its type; none for any other operand.
void EVesk_Compiler::simpleOperandCompiler(SimpleOperand& s) {
  // Only a function head, a parameter (selector 2) or a place sized by
  // reference has one: the plain operand asks no names.
  if (s.element->GetKind() != LADDER_FUNCTION_HEAD &&
      (!s.details || s.selector != kSelectorParameter) &&
      !(s.details && s.details->m_sizeReference))
    return;
  const CString typeName = getStructureTypeName(s.element, s.details, s.selector);
  if (typeName.IsEmpty() && !(s.details && s.details->m_sizeReference)) return;
  FBProxyFromUDFBType holder(typeName, iDoc());
  s.instance = ComPtr<ITolvFBInstanceProxy>(holder.Get());
  if (s.entry->m_dataTypeCode == HDT_ENUMERATION || s.entry->m_dataTypeCode == HDT_ENUMERATION_PAIR) {
    s.compiler = std::make_unique<EUDFBOperandCompiler>(
        static_cast<IElementCollectionDefinition*>(nullptr), iDoc(), s.selector, s.details);
  } else {
    s.compiler = std::make_unique<EUDFBOperandCompiler>(s.instance.Get(), iDoc(), s.details);
    processMoveFlatOperand(s.details, m_operands.currentFunctionId, s.proxy.size, s.compiler.get());
  }
  // A size reference tells the whole operand's bytes, as the IL's does.
  if (s.details && s.details->m_sizeReference && s.entry)
    SizeFromDeclaration(*s.compiler, s.declared, *s.entry, s.resolved.has_value(), s.details,
                        iSymbolics());
}

// The place of a bit operand: its byte offset (a fix-up in the symbolic
// areas) and, when it follows, the bit's mask.
void EVesk_Compiler::simpleOperandWriteBitPlace(SimpleOperand& s) {
  _OperandProxy& proxy = s.proxy;
  std::uint32_t offset = s.place.offset;
  const std::uint8_t mask = s.place.mask;
  if (proxy.area & kSymbolicAreas) {
    offset = simpleOperandFixup(s, s.maskFollows, false);
    CheckSymbolicSizeForOperand(s.entry, &proxy, s.details, s.row, s.column);
  }
  simpleOperandWriteOffset(s, offset, s.maskFollows, mask);
}

// The fix-up of a symbolic operand's place, registered at the offset's
// position (the selector written first: the fix-up names the place's first
// byte), with the bytes after the offset that it covers; the offset it gives.
std::uint32_t EVesk_Compiler::simpleOperandFixup(SimpleOperand& s, bool first, bool second) {
  simpleOperandWriteSelector(s);
  const std::uint32_t position = ByteCount() + m_staging.stagingUsed + 1;
  const std::uint32_t offset =
      AddEntryToFixupTable(s.entry, &s.proxy, position, first, second, s.compiler.get());
  s.proxy.value = static_cast<std::int32_t>(offset);
  if (s.offsetOut) *s.offsetOut = s.proxy.value;
  return offset;
}

// The reference type and selector (when they are still to come), the
// offset and, when `follows`, the byte after it (a bit's mask, a word's
// auxiliary byte) in one write.
void EVesk_Compiler::simpleOperandWriteOffset(SimpleOperand& s, std::uint32_t offset, bool follows,
                                              BYTE after) {
  BYTE place[7];
  unsigned n = 0;
  if (s.refTypePending) place[n++] = s.refType;
  if (s.selectorPending) place[n++] = s.selector;
  s.refTypePending = s.selectorPending = false;
  for (int i = 0; i < 4; ++i) place[n++] = static_cast<BYTE>(offset >> (8 * i));
  if (follows) place[n++] = after;
  WriteByteBuffer(place, n, false);
}

// The reference type and the segment selector when they are still to come.
void EVesk_Compiler::simpleOperandWriteSelector(SimpleOperand& s) {
  BYTE head[2];
  unsigned n = 0;
  if (s.refTypePending) head[n++] = s.refType;
  if (s.selectorPending) head[n++] = s.selector;
  s.refTypePending = s.selectorPending = false;
  if (n) WriteByteBuffer(head, n, false);
}

// The place of a word operand: its offset (a fix-up in the symbolic
// areas), the auxiliary byte and the size of an indirect operand (a
// function block's instance is its memory's reference, OperandSelector:
// no instance data follows it).
void EVesk_Compiler::simpleOperandWriteWordPlace(SimpleOperand& s) {
  _OperandProxy& proxy = s.proxy;
  const unsigned char selector = s.selector;
  std::uint32_t offset = s.place.offset;
  // A bit of a word read whole: its mask stands where the auxiliary byte does.
  if (s.place.maskFollows && s.auxiliary == 0) s.auxiliary = s.place.mask;
  if (proxy.area & kSymbolicWordAreas) {
    offset = simpleOperandFixup(s, s.auxiliary != 0 && selector != kSelectorAlarm8192,
                                selector == kSelectorAlarm8192);
    if (s.entry->m_varKind == kVarKindFunctionBlockInstance)
      CheckSymbolicSizeForFBOperand(s.entry, s.length, s.row, s.column);
    else
      CheckSymbolicSizeForOperand(s.entry, &proxy, s.details, s.row, s.column);
  }
  simpleOperandWriteOffset(s, offset, s.auxiliary != 0, s.auxiliary);
  if (proxy.indirect) {
    std::uint32_t size = proxy.size;
    if (isSizeInBits(s.details)) size = size / 8 + (size % 16 ? 1 : 0);
    Write32(*this, size);
  }
}

void processMoveFlatOperand(const HOperandDetails* details, MoxInstrId id, unsigned long size,
                            EUDFBOperandCompiler* compiler) {
  if (!details || !compiler || (id != kIdMoveStructToFlat && id != kIdMoveFlatToStruct)) return;
  const int dt = details->GetDataType();
  if (dt != DT_WORD && dt != DT_BYTE) return;
  compiler->m_byteSize = static_cast<std::uint32_t>(size);
  compiler->m_bitSize = static_cast<std::uint32_t>(8 * size);
  compiler->m_byteSized = true;
}

void EVesk_Compiler::processOperandDLBChecks(unsigned char selector, int row, int column) {
  if (!coordinator() || !coordinator()->downloadable) return;
  unsigned id = 0;
  switch (selector) {
    case kSelectorFirstScan:
      id = ebin_ids::kMessageDlbFirstScanBit;
      break;
    case kSelectorL:
      id = ebin_ids::kMessageDlbSystemVariable;
      break;
    case kSelectorP:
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

bool EVesk_Compiler::processOperandHighestAddressUsed(const _OperandProxy* proxy,
                                                      const HOperandDetails* details,
                                                      unsigned char selector, unsigned char refType,
                                                      bool isBit, ITolvFBInstanceProxy* instance,
                                                      int row, int column,
                                                      const HVariableEntry* declared, bool base) {
  // The bits the pin moves: its size counts bits (a bit pin, a bit
  // reference, bit memory measured by bit length) or bytes; a pin measured
  // by a length in words reaches a word past it, as it always did.
  const bool bitArea = IsBitMemoryArea(proxy->area);
  const std::uint64_t size = proxy->size > 0 ? static_cast<std::uint64_t>(proxy->size) : 0;
  std::uint64_t bits = 8 * size;
  if (isBit) {
    if (isSizeInBits(details))
      bits = size;
    else if (details && details->GetDataType() == DT_BYTE_BITS)
      bits = 1;
  } else if (refType == VESK_REF_BIT) {
    bits = size;
  } else if (details && details->ArrayLengthCheckBasedOnBitLen() && size > 1) {
    if (bitArea)
      bits = size;
    else if (proxy->kind != PROXY_OP_BYTE)
      bits = 16 * (size + 1 + (size % 2 && size > 2 ? 1 : 0));
  }
  // A variable named whole (or the base of its element or member) reaches
  // all of its own bytes too; a bit of it only that bit.
  if (declared && !proxy->indirect && (base || proxy->bitIndex <= 0))
    bits = std::max(bits, DeclaredReachBits(*declared, bitArea));
  std::string reach;
  const long refusal = recordHighestReach(*proxy, selector, bitArea, bits, instance, reach);
  if (!refusal) return true;
  // Named by the operand when it has a name, and the units it reaches.
  // (a plain reference's declaration is named by its reference).
  if (declared && !declared->m_name.IsEmpty() && declared->m_name.GetString()[0] != '%')
    reach += std::string(" (") + declared->m_name.GetString() + ")";
  CString message;
  SornFormatError(refusal, 0, message, "s", reach.c_str());
  ProcessError(true, message, refusal, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  return false;
}

long EVesk_Compiler::recordHighestReach(const _OperandProxy& proxy, unsigned char selector,
                                        bool bitArea, std::uint64_t bits,
                                        ITolvFBInstanceProxy* instance, std::string& reach) {
  if (!helper() || selector == kSelectorFirstScan || selector == kSelectorWire ||
      isDiagnosticMemory(selector))
    return 0;
  std::int64_t last = -1;
  if (const long refusal = OperandReachRefusal(proxy, bitArea, bits, last)) {
    reach = OperandReachText(proxy, last);
    return refusal;
  }
  if (last < 0) return 0;
  auto record = [&](MoxMemoryRangeEnum area) {
    if (EBin_Compile_Helper::HighestReferenceSlot(area) >= 0)
      helper()->SetHighestReferenceUsed(area, static_cast<DWORD>(last));
  };
  if (selector != kSelectorInstance) {
    record(proxy.area);
    return 0;
  }
  // A function block's instance lies where its type answers: in its
  // memory when the non-discrete query answers 0, in the 0x40000000
  // segment when the discrete one does; without a proxy, in its memory.
  std::int32_t nonDiscrete = 0, discrete = 1;
  if (instance && FAILED(instance->QueryNonDiscrete(&nonDiscrete))) nonDiscrete = 1;
  if (instance && FAILED(instance->QueryDiscrete(&discrete))) discrete = 1;
  if (nonDiscrete == 0) record(proxy.area);
  if (discrete == 0) record(MOX_SYM_40000000);
  return 0;
}

bool EVesk_Compiler::processOperandGetSegmentSelector(ELadderElement* element,
                                                      const _OperandProxy* proxy,
                                                      unsigned char& selector,
                                                      unsigned char& auxiliary) {
  // The selector comes in as the operand's own (OperandSelector): a
  // diagnostic or alarm contact chooses its own.
  const int kind = element->GetKind();
  if (kind == 7 || kind == 8) {
    switch (static_cast<std::uint32_t>(proxy->area)) {
      case MOX_AI:
        selector = kSelectorAlarmAI;
        break;
      case MOX_AQ:
        selector = kSelectorAlarmAQ;
        break;
      case MOX_SYM_8192:
        selector = kSelectorAlarm8192;
        break;
      default:
        ReportInternalError(__LINE__, kUnitVeskCompiler);  // no alarm area
        return false;
    }
    auxiliary = kind == 7 ? 1 : 2;
    markDiagnosticMemory();
  } else if (kind == 5 || kind == 6) {
    struct Row {
      std::uint32_t area;
      unsigned char selector, auxiliary;
    };
    static constexpr Row kDiagnostic[] = {
        {MOX_I, kSelectorDiagnosticI, 0},           {MOX_Q, kSelectorDiagnosticQ, 0},
        {MOX_AI, kSelectorAlarmAI, 252},            {MOX_AQ, kSelectorAlarmAQ, 252},
        {MOX_SYM_4096, kSelectorDiagnostic4096, 0}, {MOX_SYM_8192, kSelectorAlarm8192, 252},
        {MOX_FAULT, kSelectorFault, 0}};
    const Row* found = nullptr;
    for (const Row& r : kDiagnostic)
      if (r.area == static_cast<std::uint32_t>(proxy->area)) found = &r;
    if (!found) {
      ReportInternalError(__LINE__, kUnitVeskCompiler);  // no diagnostic area
      return false;
    }
    selector = found->selector;
    auxiliary = found->auxiliary;
    if (selector != kSelectorFault) markDiagnosticMemory();
  }
  if (selector == kSelectorNone) {
    ReportInternalError(__LINE__, kUnitVeskCompiler);  // no segment selector
    return false;
  }
  return true;
}

EDataType EVesk_Compiler::calledParameterType(const char* identifier, CString* name, int* length,
                                        CString* typeName, unsigned char* mode, CString* guid) {
  if (CalledBlockIndex() < 0 || !identifier) return static_cast<EDataType>(DT_UNRESOLVED);
  if (MatrixWalker())
    return MatrixWalker()->ResolveSubrParamDataType(CalledBlockIndex(), identifier, name, length,
                                                    typeName, mode, guid);
  // An IL call has no rung walker: the header is read as a ladder call's.
  tagProxyFillPtrs fill{};
  fill.pVarDecDoc = coordinator() ? coordinator()->pVarDecDoc : nullptr;
  fill.pInstructionSet = SornGetInstructionSet();
  fill.pBlockIndexer = coordinator() ? coordinator()->pBlockIndexer : nullptr;
  fill.pControlTextIndexer = coordinator() ? coordinator()->pControlTextIndexer : nullptr;
  fill.pFolderDoc = coordinator() ? coordinator()->pFolderDoc : nullptr;
  fill.pBlockDoc = coordinator() ? coordinator()->pBlockDoc : nullptr;
  EBin_CompileMatrixWalker walker(&fill);
  return walker.ResolveSubrParamDataType(CalledBlockIndex(), identifier, name, length, typeName,
                                         mode, guid);
}

int EVesk_Compiler::resolvedDataType(const HOperandDetails* details, bool resolve) {
  if (!details) return 0;
  int dt = details->GetDataType();
  // Details that name no pin (a group's base, whose own details carry the
  // base's type: the pin's type is its element's) keep their own type.
  const bool namesPin = details->GetIdentifier() && *details->GetIdentifier();
  if ((dt == DT_FROM_CALLED_BLOCK || (resolve && namesPin)) && MatrixWalker())
    dt = calledParameterType(details->GetIdentifier());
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
    type = ReferenceForm(bitIndex != 0, dt == DT_BIT || dt == DT_BOOL);
  }
  if (isBit && type != VESK_REF_BIT) maskFollows = false;
  return type;
}

bool EVesk_Compiler::convertToGeneralForm() {
  if (m_staging.discardOutput) return true;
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
  if (!details || (selector != kSelectorInstance && selector != kSelectorParameter)) return CString();
  if (element->GetKind() == LADDER_DATA_INPUT && details->GetDataType() == DT_FROM_CALLED_BLOCK) {
    CString name;
    if (MatrixWalker())
      calledParameterType(details->GetIdentifier(), nullptr, nullptr, &name);
    return name;
  }
  return CString(details->m_structureTypeName.c_str());
}

