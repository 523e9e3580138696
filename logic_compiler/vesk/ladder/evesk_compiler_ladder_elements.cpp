// logic_compiler (library): EVesk_Compiler, contacts and coils of ladder
// rungs: their instruction bytes or call frames, their operands, the
// transition reference of IEC transitions, and the host's coil records.
#include <memory>
#include <string>

#include "base/ebin_ids.h"
#include "data/builddata.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "lumo/gfile.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "matrix/ebin_compilematrixwalker_inline.h"
#include "matrix/ebin_compilematrixwalker_kinds.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"

using logic_compiler::ebin_ids::kIdCoil;
using logic_compiler::ebin_ids::kIdContact;
using logic_compiler::ebin_ids::kIdContactNot;
using logic_compiler::ebin_ids::kIdContinuationCoil;
using logic_compiler::ebin_ids::kIdContinuationContact;
using logic_compiler::ebin_ids::kIdFallingContact;
using logic_compiler::ebin_ids::kIdFaultContact;
using logic_compiler::ebin_ids::kIdHighAlarmContact;
using logic_compiler::ebin_ids::kIdIecTransitionCoil;
using logic_compiler::ebin_ids::kIdIecTransitionCoilNot;
using logic_compiler::ebin_ids::kIdIecTransitionContact;
using logic_compiler::ebin_ids::kIdIecTransitionContactNot;
using logic_compiler::ebin_ids::kIdLowAlarmContact;
using logic_compiler::ebin_ids::kIdNoFaultContact;
using logic_compiler::ebin_ids::kIdReset;
using logic_compiler::ebin_ids::kIdRisingContact;
using logic_compiler::ebin_ids::kIdSet;
using logic_compiler::ebin_ids::kIdStore;
using logic_compiler::ebin_ids::kIdStoreFalling;
using logic_compiler::ebin_ids::kIdStoreNot;
using logic_compiler::ebin_ids::kIdStoreRising;

namespace {

// Symbolic areas whose coils go to the symbolic output-reference map.
constexpr std::uint32_t kAreaSymbolicNamed = 4096;
constexpr std::uint32_t kAreaSymbolic = 0x40000000u;

// The transition an IEC transition contact or coil stands for.
GUID* TransitionOf(ELadderElement* element) {
  // An element of another class gives null, which processTransitional reports as an internal
  // error.
  auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, element);
  return declared ? declared->GetTransitionID() : nullptr;
}


// Fault and alarm contacts test diagnostic bits of a few areas only; an
// operand elsewhere is the drawing's mistake (the operand layer would
// take it for one of its own faults).
bool DiagnosticAreaFits(EBin_CompileMatrixWalker* walker, ELadderElementDeclared* element) {
  const int kind = element->GetKind();
  // The range test needs the fault, no-fault and alarm kinds to stay next to each other in the
  // enumeration; contacts outside it pass unchecked.
  if (kind < LADDER_CONTACT_FAULT || kind > LADDER_CONTACT_LOALARM) return true;
  // A contact without an operand passes here because missingOperand reports it with a more fitting
  // message.
  if (element->GetDeclIndex() == kVarIndexNone || !walker) return true;
  _OperandProxy value{};
  _OperandProxy* proxy = &value;
  if (!walker->GetOperandProxyForOperand(element, proxy)) return true;
  const auto a = static_cast<std::uint32_t>(proxy->area);
  if (a == 0) return true;  // a symbolic variable, placed later
  // These areas suit all four diagnostic contacts. The line below widens the set for the fault
  // pair, so a fault contact on MOX_I is accepted and an alarm contact there is refused.
  bool fits = a == MOX_AI || a == MOX_AQ || a == MOX_SYM_8192;
  if (kind == LADDER_CONTACT_FAULT || kind == LADDER_CONTACT_NOFAULT)
    fits = fits || a == MOX_I || a == MOX_Q || a == MOX_SYM_4096 || a == MOX_FAULT;
  return fits;
}

}  // namespace

// True means the mismatch has been reported and the operand must not be processed; false means
// there is nothing to report, which includes an element whose definition is unknown.
bool EVesk_Compiler::missingOperand(ELadderElementDeclared* element, int row, int column) {
  // A contact or coil drawn without its operand, or a continuation
  // contact or coil (which takes none) drawn with one: named as such at
  // its cell (the operand layer would judge the reference by its size, or
  // look for a variable the element has no use for).
  const HInstructionDefinition* def = walkDefinition(element->GetInstructionIndex());
  // Inputs and outputs are added because contacts read their operand and coils write it. Without a
  // definition this is false, so the null test below keeps a drawn operand from being called
  // superfluous.
  const bool takesOne = def && def->GetInputOperandCount() + def->GetOutputOperandCount() != 0;
  if (element->GetDeclIndex() != kVarIndexNone || element->GetExEntry()) {
    if (!def || takesOne) return false;
    ProcessError(true, nullptr, TOLV_VESK_OPERAND_NOT_TAKEN, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return true;
  }
  if (!takesOne) return false;
  ProcessError(true, nullptr, TOLV_VESK_NO_OPERAND, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  return true;
}

// Writes the bytes that precede the operand. def is set only for contacts that open a call frame,
// and lengthAt then marks the length field writeContact has to patch. False means the id is no
// contact or the stack check failed.
bool EVesk_Compiler::emitContactCode(MoxInstrId id, int row, int column,
                                     HInstructionDefinition*& def, std::uint32_t& lengthAt) {
  switch (id) {
    case kIdContact:
    case kIdFaultContact:
    case kIdHighAlarmContact:
    case kIdLowAlarmContact:
      // Fault and alarm contacts share the byte of the plain contact; their difference lies in the
      // operand that follows.
      emitFlowByte(0x1C, 0, 0);
      return true;
    case kIdContactNot:
    case kIdNoFaultContact:
      emitFlowByte(0x1E, 0, 0);
      return true;
    case kIdContinuationContact:
      emitFlowByte(0x07, +1, 0);
      // Checked between the two bytes because the +1 has just raised the depth and the next byte
      // lowers it again.
      if (!checkStacks(row, column)) return false;
      emitFlowByte(0x22, -1, 0);
      m_ladder.contContactSeen = true;
      return true;
    case kIdRisingContact:
    case kIdFallingContact:
    case kIdIecTransitionContact:
    case kIdIecTransitionContactNot: {
      def = ladderDefinition(id, row, column);
      // The unsupported instruction has been reported; def stays null, so the caller treats the
      // contact as having no frame and still processes its operand.
      if (!def) return true;
      // Relies on both IEC transition contact ids being numbered above the rising and falling
      // ones.
      emitFlowByte(id >= kIdIecTransitionContact ? 0x3D : 0x3A, 0, 0);
      writeBinaryCode(def);
      // Must be read before the two zero bytes are written, since it is their address that gets
      // patched with the frame length.
      lengthAt = logic_compiler::vesk::WriterPosition(codeWriter());
      const BYTE zero[2] = {0, 0};
      // The depth is lowered by hand because the opcode was emitted with no change; writeContact
      // raises it again with its 0x07 byte once the operands are written.
      m_ladder.flowDepth = static_cast<std::uint16_t>(m_ladder.flowDepth - 1);
      WriteByteBuffer(zero, 2, false);
      if (id >= kIdIecTransitionContact) emitFlowByte(0x06, 0, 0);
      return true;
    }
    default:
      return false;
  }
}

// The return value tells whether the element was handled as a contact, result carries the outcome
// of its operand, and stopped is set when the stack check after a frame fails.
bool EVesk_Compiler::writeContact(ELadderElement* element, int row, int column, bool& result,
                                  bool& stopped) {
  const MoxInstrId id = logic_compiler::matrix_kinds::InstructionIdOf(element);
  HInstructionDefinition* def = nullptr;
  std::uint32_t lengthAt = 0;
  if (!emitContactCode(id, row, column, def, lengthAt)) return false;
  // A transition contact's call frame is open: closed below.
  const bool frame = def != nullptr;
  result = true;

  MoxMemoryRangeEnum area = static_cast<MoxMemoryRangeEnum>(0);
  int offset = -1;
  auto* declared = logic_compiler::matrix_kinds::AsDeclared(element);
  if (declared && !DiagnosticAreaFits(m_ladder.matrixWalker, declared)) {
    ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  if (declared) {
    // A reported operand mismatch counts as success and skips processOperand, so one mistake in
    // the drawing gives one message.
    result = missingOperand(declared, row, column) ||
             processOperand(declared, frame, row, column, &area, &offset);
    // Runs only when there is a declared variable, because area and offset are filled in by
    // processOperand.
    if (result && declared->GetDeclIndex() != kVarIndexNone)
      result = performSpecialOperandChecks(element, element, id, true, 0, row, column, area, offset,
                                           nullptr);
  }
  if (frame) {
    if (id >= kIdIecTransitionContact) {
      // Both calls are made before their results are combined; inside the || expression a true
      // result would skip them, and the transition reference would be missing from the frame.
      const bool a = processTransitional(TransitionOf(element), row, column);
      const bool b = performSpecialInstructionChecks(def, row, column);
      result = result || a || b;
    }
    emitFlowByte(0x07, +1, 0);
    // The stacks are checked at the next column, to the right of the contact, where the restored
    // flow arrives.
    if (!checkStacks(row, column + 1)) {
      stopped = true;
      return true;
    }
    // Done last: the end position can only be read after the operand, the transition reference and
    // the 0x07 byte are written.
    logic_compiler::vesk::PatchFrameLength(codeWriter(), lengthAt,
                                           logic_compiler::vesk::WriterPosition(codeWriter()));
  }

  return true;
}

// Writes the opcode, then the operand, then for framed coils the transition and the patched
// length. An id that is no coil returns false before anything is written.
bool EVesk_Compiler::processCoil(ELadderElement* element, int row, int column) {
  const MoxInstrId id = logic_compiler::matrix_kinds::InstructionIdOf(element);
  bool frame = false;
  std::uint32_t lengthAt = 0;
  HInstructionDefinition* def = nullptr;
  switch (id) {
    case kIdStore:
      emitFlowByte(0x0D, -1, 0);
      break;
    case kIdStoreNot:
      emitFlowByte(0x11, -1, 0);
      break;
    case kIdSet:
      emitFlowByte(0x13, -1, 0);
      break;
    case kIdReset:
      emitFlowByte(0x14, -1, 0);
      break;
    case kIdContinuationCoil:
      // A second continuation coil on the rung raises the error at the earlier coil's cell. The
      // fields below are then overwritten, so a third coil would point at the second.
      if (m_ladder.contCoilRow != -1 && m_ladder.contCoilRung == CurrentRung())
        ProcessError(true, nullptr, TOLV_MULTI_CONT_ON_RUNG, m_ladder.contCoilRow,
                     m_ladder.contCoilColumn, m_ladder.contCoilRung, VESK_BLOCK_LADDER, nullptr);
      m_ladder.contCoilRow = row;
      m_ladder.contCoilColumn = column;
      m_ladder.contCoilRung = CurrentRung();
      // Cleared by each continuation coil and set again by emitContactCode when a continuation
      // contact follows.
      m_ladder.contContactSeen = false;
      emitFlowByte(0x12, -1, 0);
      break;
    case kIdStoreRising:
    case kIdStoreFalling:
    case kIdIecTransitionCoil:
    case kIdIecTransitionCoilNot:
      def = ladderDefinition(id, row, column);
      // The refusal has been reported; frame stays false, so the operand is still checked but no
      // length is patched.
      if (!def) break;
      {
        emitFlowByte(0x3D, -1, 0);
        writeBinaryCode(def);
        lengthAt = logic_compiler::vesk::WriterPosition(codeWriter());
        // Two bytes for the frame length, patched at the end, and then the 0x06 that
        // emitContactCode also writes for IEC transition contacts.
        const BYTE tail[3] = {0, 0, 0x06};
        WriteByteBuffer(tail, 3, false);
        frame = true;
      }
      break;
    default:
      return false;
  }

  bool result = true;
  MoxMemoryRangeEnum area = static_cast<MoxMemoryRangeEnum>(0);
  int offset = -1;
  if (auto* declared = logic_compiler::matrix_kinds::AsDeclared(element)) {
    // The mismatch is already reported, so the coil ends here and is entered in no usage map.
    if (missingOperand(declared, row, column)) return true;
    result = processOperand(declared, frame, row, column, &area, &offset);
    // Level 0 turns off both the conflict map and the usage map.
    const int coilUseLevel = SornGetSettings()->GetMultipleCoilUseCheckingLevel();
    if (result && coilUseLevel != 0) {
      updateCoilConflictMap(declared, row, column,
                            id == kIdSet     ? kIdSet
                            : id == kIdReset ? kIdReset
                                             : kIdCoil);
      result = updateCoilMap(element, row, column, id, area, offset, 1);
    }
  }
  if (result) {
    // Writing to an input is judged by the configured level: 0 accepts it, 1 warns and anything
    // higher is an error.
    if (area == MOX_I && CoilInputCheckLevel() > 0) {
      if (CoilInputCheckLevel() > 1)
        ProcessError(true, nullptr, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                     nullptr);
      else
        ProcessError(false, nullptr, TOLV_12573_WRN_INVALID_MEM_AREA, row, column, -1,
                     VESK_BLOCK_LADDER, nullptr);
    }
    result = performSpecialOperandChecks(element, element, id, false, 0, row, column, area, offset,
                                         nullptr);
  }
  if (frame) {
    if (id >= kIdIecTransitionCoil) {
      // As in writeContact, both calls run before the results are combined, so the reference bytes
      // are written even when result is already true.
      const bool a = processTransitional(TransitionOf(element), row, column);
      const bool b = performSpecialInstructionChecks(def, row, column);
      result = result || a || b;
    }
    logic_compiler::vesk::PatchFrameLength(codeWriter(), lengthAt,
                                           logic_compiler::vesk::WriterPosition(codeWriter()));
  }
  return result;
}

// Writes the reference to a transition inside the frame that the calling contact or coil has
// opened. On false nothing has been written and the error has been reported.
bool EVesk_Compiler::processTransitional(GUID* transition, int row, int column) {
  std::uint32_t id = 0;
  // The pointer is tested here as well because the text is built before the null check below.
  const std::string text = transition ? GuidToString(*transition) : std::string();
  const bool downloadable = coordinator() && coordinator()->downloadable;
  logic_compiler::vesk::Bstr guid(text.c_str());
  if (!transition || !iSymbolics()) {
    ProcessError(true, nullptr, TOLV_VESK_INTERNAL_ERROR, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  if (FAILED(iSymbolics()->GetTransitionSymbolId(guid.get(), downloadable, &id))) {
    // A transition the project does not know is the ladder's mistake, named
    // at its cell.
    CString message;
    SornFormatError(TOLV_INVALID_REFERENCE, 0, message, "s", text.c_str());
    ProcessError(true, message, TOLV_INVALID_REFERENCE, row, column, -1, VESK_BLOCK_LADDER,
                 nullptr);
    return false;
  }
  // Direct bit-typed reference (0x08) in segment 31: the symbol id, linked
  // through the fix-up file.
  BYTE reference[7] = {0x08, 0x1F, 0, 0, 0, 0, 0x00};
  // The id fills bytes 2 to 5, low byte first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) reference[2 + i] = static_cast<BYTE>(id >> (8 * i));
  WriteByteBuffer(reference, 7, false);
  const std::uint32_t position = ByteCount() - 4 + StagingUsed();
  // Discarded output has no final position, so a fix-up for it would refer to bytes that do not
  // exist.
  if (!DiscardsOutput()) addFixup(id, position, 1, 0xFF);
  EBuildData* build = coordinator() ? coordinator()->pBuildData : nullptr;
  // The host's transition list receives only transitions of blocks that are not downloadable.
  if (!downloadable && build) build->AddIECtransitionToList(text.c_str());
  return true;
}

// Records one more use of the coil's address in the map of its area. It returns true in every
// case; coils in areas without a map are simply not counted.
bool EVesk_Compiler::updateCoilMap(ELadderElement* element, int, int, int id,
                                   MoxMemoryRangeEnum area, int offset, int count) {
  EBuildData* build = coordinator() ? coordinator()->pBuildData : nullptr;
  if (!build) return true;  // the host keeps no maps
  const auto bits = static_cast<std::uint32_t>(area);
  // Tested as bits rather than as equal values, so an area that carries other bits as well still
  // counts as symbolic.
  const bool symbolic = (bits & (kAreaSymbolicNamed | kAreaSymbolic)) != 0;
  EOutputReferenceMap* map = area == MOX_M   ? &build->GetMOutputReferenceMap()
                             : area == MOX_Q ? &build->GetQOutputReferenceMap()
                             : symbolic      ? &build->GetSymbolicOutputReferenceMap()
                                             : nullptr;
  if (!map) return true;
  // Indexing creates an empty pointer on first use, which the next line fills; later coils at the
  // same offset add to the same record.
  std::unique_ptr<ECoilUsageData>& usage = (*map)[offset];
  if (!usage) usage = std::make_unique<ECoilUsageData>();
  if (id == kIdSet)
    usage->UseSetCoil();
  else if (id == kIdReset)
    usage->UseResetCoil();
  else
    usage->UseOutput(count);
  // The first coil at an offset gives the name; later ones do not replace it.
  if (symbolic && !build->GetSYMCoilNameMap().count(offset)) {
    auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, element);
    const HVariableEntry* entry = declared ? VariableEntryOf(declared->GetDeclIndex()) : nullptr;
    if (entry) build->GetSYMCoilNameMap()[offset] = entry->m_name;
  }
  return true;
}

// Builds the key under which coils on the same variable or address meet: area, offset, display
// text and bit. Nothing is recorded for block parameters, extended indexes, unknown variables or
// operands the walker cannot resolve.
void EVesk_Compiler::updateCoilConflictMap(ELadderElementDeclared* element, int row, int column,
                                           int coilKind) {
  EBuildData* build = coordinator() ? coordinator()->pBuildData : nullptr;
  if (!element || !build) return;
  const HVARINDEX index = element->GetDeclIndex();
  if (SornVarIndexIsPSBRef(index) || SornVarIndexIsExtended(index)) return;
  const HVariableEntry* entry = VariableEntryOf(index);
  if (!entry) return;
  const int modifier = element->GetModifier().bitNumber;
  std::string variable = entry->m_name.GetString();
  // Bit 3 of a variable Word becomes Word.X[3], so the text names the bit and not just the word.
  if (SornVarIndexIsModifier(index) && modifier >= 0)
    variable += ".X[" + std::to_string(modifier) + "]";
  // An offset of -1 means not yet known; the operand proxy supplies it further down when the
  // variable has no reference address.
  int offset = -1, bit = 0;
  bool bitReferenced = false;
  std::string display;
  if (HVariableEntry::AreaLetters(entry->m_area)) {
    // The reference address: a modifier makes it a bit of the word.
    const int refBit = SornVarIndexIsModifier(index) && modifier >= 0 ? modifier : entry->m_bit;
    display = HVariableEntry::AddressText(entry->m_area, entry->m_offset, refBit).GetString();
    offset = static_cast<int>(entry->m_offset);
    if (refBit >= 0) {
      const std::size_t dot = display.rfind('.');
      // The bit is cut from the text and kept in its own variable: an address ending in .3 loses
      // that ending and bit becomes 3. Coils on different bits of a word therefore share the
      // display text and differ in bit.
      if (dot != std::string::npos) display.erase(dot);
      bit = refBit;
      bitReferenced = true;
    }
  } else {
    display = entry->m_name.GetString();
  }
  _OperandProxy value{};
  _OperandProxy* proxy = &value;
  if (!m_ladder.matrixWalker || !m_ladder.matrixWalker->GetOperandProxyForOperand(element, proxy))
    return;
  // Area 0 marks a symbolic variable the walker has not placed, so the symbol service is asked to
  // complete the proxy before its area is used.
  if (proxy->area == 0 && iSymbolics()) iSymbolics()->FillOperandProxy(entry, proxy);
  if (offset == -1) offset = static_cast<int>(proxy->Reference());
  const auto area = static_cast<std::uint32_t>(proxy->area);
  // The mask covers bits 12, 13, 30 and 31, two more than the symbolic test in updateCoilMap,
  // which takes bits 12 and 30.
  const bool symbolic = (area & 0xC0003000u) != 0;
  if (symbolic) {
    // A subscript without a digit 1 to 9 ([0], [i]) names the whole array.
    const std::size_t open = display.find('[');
    // When there is no opening bracket, close also becomes npos, so the single test below covers
    // both.
    const std::size_t close = open == std::string::npos ? open : display.find(']', open);
    if (close != std::string::npos &&
        display.substr(open + 1, close - open - 1).find_first_of("123456789") == std::string::npos)
      display.erase(open, close - open + 1);
    std::uint32_t id = 0;
    if (iSymbolics()) {
      logic_compiler::vesk::Bstr owner(entry->m_ownerText.GetString());
      logic_compiler::vesk::Bstr name(display.c_str());
      // The symbol's id replaces the offset only when the lookup succeeds; otherwise the offset
      // found so far is kept.
      if (SUCCEEDED(iSymbolics()->GetSymbolValue(owner.get(), name.get(), &id)))
        offset = static_cast<int>(id);
    }
  }
  // With area 0 the bit found above stands unchanged.
  if (area != 0) {
    if (symbolic)
      bit = modifier;
    else if (!logic_compiler::vesk::IsBitMemoryArea(proxy->area) && !bitReferenced)
      bit = modifier % 16;
  }
  // CPoint takes x before y, so the column comes first, unlike the row and column order used
  // elsewhere here.
  build->AddToConflictMap(area, offset, display.c_str(), bit, CPoint{column, row}, variable.c_str(),
                          coilKind);
}

// Null means the error has already been reported, so a caller only has to leave out the
// instruction's code.
HInstructionDefinition* EVesk_Compiler::ladderDefinition(MoxInstrId id, int row, int column) {
  HInstructionDefinition* def = walkDefinition(id);
  if (def && def->IsSupportedInLD()) return def;
  ProcessError(true, nullptr, TOLV_INST_NOT_SUPPORTED, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  return nullptr;
}

// Writes the low 16 bits of the code, low byte first: 0x1234 goes out as 34 12.
void EVesk_Compiler::writeBinaryCode(const HInstructionDefinition* def) {
  const std::uint16_t code = static_cast<std::uint16_t>(def->GetBinaryCode() & 0xFFFF);
  const BYTE bytes[2] = {static_cast<BYTE>(code & 0xFF), static_cast<BYTE>(code >> 8)};
  WriteByteBuffer(bytes, 2, false);
}
