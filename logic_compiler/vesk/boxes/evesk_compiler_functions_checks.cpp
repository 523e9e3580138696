// logic_compiler (library): EVesk_Compiler, the rules of the newer family
// that the instruction database does not express: instructions inside
// function blocks and downloadable blocks, the left power connection of a
// box, and the operand placement rules of a few instructions.
#include <optional>

#include "base/ebin_ids.h"
#include "base/ebin_language.h"
#include "data/gmatrix.h"
#include "data/ladder.h"
#include "matrix/ebin_compilematrixwalker.h"
#include "sorn/hvariable_ref.h"
#include "sorn/instructionset.h"
#include "sorn/sorn_vesk.h"
#include "tolv/tolv.h"
#include "tolvhelpers/tolvhelpers.h"
#include "sorn/sorn.h"
#include "vesk/boxes/evesk_rungwalk.h"
#include "vesk/evesk_compiler.h"
#include "vesk/evesk_compiler_internal.h"
#include "vesk/report/evesk_report_helpers.h"

using logic_compiler::ebin_ids::IsBlockCallForm;
using logic_compiler::ebin_ids::IsIecTransition;
using logic_compiler::ebin_ids::IsInstanceTimerCounter;
using logic_compiler::ebin_ids::IsLegacyTimer;
using logic_compiler::ebin_ids::IsParameterizedBlockCall;
using logic_compiler::ebin_ids::kIdArgumentPresent;
using logic_compiler::ebin_ids::kIdBlockCall;
using logic_compiler::ebin_ids::kIdBlockCallInOut;
using logic_compiler::ebin_ids::kIdCall;
using logic_compiler::ebin_ids::kIdDoIo;
using logic_compiler::ebin_ids::kIdDrum;
using logic_compiler::ebin_ids::kIdMemberInstanceBox;
using logic_compiler::ebin_ids::kIdMemberInstanceBoxB;
using logic_compiler::ebin_ids::kIdPidA;
using logic_compiler::ebin_ids::kIdPidB;
using logic_compiler::ebin_ids::kIdSequenceRecord;
using logic_compiler::ebin_ids::kMessageCallText;

namespace {

constexpr logic_compiler::Fault kNoCheckedElement{"an operand check lacks its operand or box"};
using logic_compiler::vesk::kSymbolicAreas;
// The two top bits of an area value. checkDoIoOperand tests the same mask as a literal on the
// start's area, so the two have to change together.
constexpr std::uint32_t kSymbolicBits = 0xC0000000u;
constexpr std::uint32_t kByValueRegion = 0x100;  // invalid-region bit of a by-value input

}  // namespace

// Runs from processFunction before the box emits any flow byte. Only a missing power connection on
// the left returns false and stops the box; the other rules just report, so the box is still
// compiled and its operands still get their own messages.
bool EVesk_Compiler::performSpecialInstructionChecks(HInstructionDefinition* def, int row,
                                                     int column) {
  if (!def) return true;
  const int id = def->GetInstID();
  // The first argument of ProcessError is false here: inside a function block these two
  // instruction groups draw a warning and the compile goes on.
  if (IsFunctionBlock()) {
    if (IsLegacyTimer(id))
      ProcessError(false, nullptr, TOLV_12501_LEGACY_TIMERS_IN_UDFB, row, column, -1,
                   VESK_BLOCK_LADDER, nullptr);
    if (IsIecTransition(id))
      ProcessError(false, nullptr, TOLV_12510_IEC_TRANS_IN_UDFB, row, column, -1,
                   VESK_BLOCK_LADDER, nullptr);
  }
  // A box in column 1 is not tested. From column 2 on, the cell to the left has to be connectable
  // and joined on its right side; the error is placed at that neighbour, not at the box.
  if (column > 1) {
    ELadderElementConnectable* left = m_boxes.rungWalk->ConnectableAt(row, column - 1);
    if (!left || !left->IsRightConnected()) {
      ProcessError(true, nullptr, TOLV_OPERAND_MUST_BE_FLOW, row, column - 1, -1,
                   VESK_BLOCK_LADDER, nullptr);
      return false;
    }
  }
  // The rules below hold for downloadable blocks alone; a compile without a coordinator passes as
  // well.
  if (!coordinator() || !coordinator()->downloadable) return true;
  CString insert;
  // The branches both select what is refused and choose the name the message shows: the ladder
  // text of a legacy timer, a CALL text for the call forms, or the called block's own name taken
  // from the head in this cell.
  if (IsLegacyTimer(id)) {
    insert = def->GetLDStr();
  } else if (id == kIdCall || id == kIdBlockCall || IsParameterizedBlockCall(id) ||
             IsBlockCallForm(id)) {
    insert = logic_compiler::FormatModuleMessage(kMessageCallText, "CALL", "");
  } else if (id == kIdBlockCallInOut) {
    auto* head = DYNAMIC_DOWNCAST(ELadderFunctionHead, CellAt(row, column));
    insert = head ? head->GetName() : def->GetLDStr();
  } else {
    return true;
  }
  CString text;
  SornFormatError(TOLV_12549_NOT_SUPPORTED_IN_DLB, 0, text, "s", insert.GetString());
  ProcessError(true, text, TOLV_12549_NOT_SUPPORTED_IN_DLB, row, column, -1, VESK_BLOCK_LADDER,
               nullptr);
  return true;
}

// The index is the input's place: 0 the start, 1 the end, 2 the destination. A broken rule is
// reported and still returns true; false comes back only when a symbolic start cannot be placed.
bool EVesk_Compiler::checkDoIoOperand(ELadderElement* operandElement, int index, int row,
                                      int column, MoxMemoryRangeEnum area, int offset,
                                      const HOperandDetails* details) {
  // DO_IO: a byte-aligned start on bit memory; an end in the start's area,
  // not before it; a destination of the start's kind of memory.
  auto report = [&](long code) {
    ProcessError(true, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  };
  // The proxy pointer goes in by reference, so the lookup may turn it to another object. Callers
  // therefore read through the pointer and not from the local value it first points to.
  auto proxyOf = [this](ELadderElement* e, _OperandProxy*& proxy) {
    auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, e);
    return declared && MatrixWalker() && MatrixWalker()->GetOperandProxyForOperand(declared, proxy);
  };
  if (index == 0 && !(area & kSymbolicAreas) && logic_compiler::vesk::IsBitMemoryArea(area)) {
    auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, operandElement);
    // An operand of a word type on bit memory was held to the same
    // rule by the operand checks, which have named it already.
    const bool namedAlready = area != MOX_FAULT && !isSizeInBits(details) &&
                              resolvedDataType(details, false) != DT_BYTE_BITS;
    // Bit offsets count from 1, so a byte begins at 1, 9, 17 and so on: offset 9 leaves 1 and
    // passes, offset 10 leaves 2 and is refused. An operand with the partial flag is refused at
    // any offset.
    if ((offset % 8 != 1 || (declared && declared->GetPartialFlag())) && !namedAlready)
      report(TOLV_MUST_BE_BYTE_ALIGNED);
  } else if (index == 1 || index == 2) {
    _OperandProxy value{};
    _OperandProxy* start = &value;
    // The inputs stand in consecutive rows of one column, so going up by the index reaches the
    // start: one row from the end, two from the destination. Without a proxy for the start there
    // is nothing to compare with, and the check passes.
    if (!proxyOf(CellAt(row - index, column), start)) return true;
    auto* startCell = DYNAMIC_DOWNCAST(ELadderElementDeclared, CellAt(row - index, column));
    // A symbolic start the host has not placed yet is placed first, as
    // its own compile places it.
    _OperandProxy placed{};
    const bool placedStart = start->area == MOX_NONE && startCell;
    if (placedStart) {
      // The placement is written to a copy, so the proxy found by the lookup stays as it was. From
      // here on, the area and reference of the start are those of the copy.
      placed = *start;
      std::optional<HVariableEntry> spare;
      if (!symbolicEntry(SornVarIndexGetSignedIndex(startCell->GetDeclIndex()), &placed, spare, row,
                         column))
        return false;
      start = &placed;
    }
    // The end of a placed start is compared in the host's places too (the
    // operand's own offset is the one its fix-up links); -1 when it has
    // none.
    auto placedOffset = [&](ELadderElementDeclared* cell, long fallback) -> long {
      _OperandProxy value{};
      _OperandProxy* end = &value;
      if (!cell || !proxyOf(cell, end)) return fallback;
      // An end that already has an area gives its own reference; only one without an area is
      // placed, again in a copy.
      if (end->area != MOX_NONE) return static_cast<long>(end->Reference());
      _OperandProxy own = *end;
      std::optional<HVariableEntry> spare;
      // The -1 makes the order test below skip this end, so a failed placement here does not stop
      // the box as it does for the start.
      if (!symbolicEntry(SornVarIndexGetSignedIndex(cell->GetDeclIndex()), &own, spare, row, column))
        return -1;
      return static_cast<long>(own.Reference());
    };
    // The three tests form one chain, so an end gets at most one of these messages. The area
    // comparison applies only to a start outside the symbolic areas. In the order test an equal
    // end is allowed: with the start at 101, an end at 101 passes and one at 100 is refused.
    if (index == 1) {
      auto* endCell = DYNAMIC_DOWNCAST(ELadderElementDeclared, operandElement);
      if (!(start->area & 0xC0000000u) && start->area != area)
        report(TOLV_DOIO_ST_END_DIFF_AREA);
      else if ((start->area & (MOX_SYM_4096 | MOX_SYM_8192)) && startCell && endCell &&
               SornVarIndexGetIndex(startCell->GetDeclIndex()) !=
                   SornVarIndexGetIndex(endCell->GetDeclIndex()))
        // Start and end in one of the unnamed symbolic areas name two
        // variables: the range has no meaning.
        report(TOLV_DOIO_ST_NOT_SAME_AS_END);
      else if (const long end = placedStart ? placedOffset(endCell, offset) : offset;
               end >= 0 && end < static_cast<long>(start->Reference()))
        report(TOLV_DOIO_ST_BEFORE_END);
      // Recorded while the end is checked, so the three operands of one box do not each record the
      // feature.
      if (start->area == MOX_M || start->area == MOX_R) {
        CString text = TolvFldMgrHelper::FormatErrorContext(
            coordinator() ? coordinator()->blockName.GetString() : "", row, column, 0);
        usingFeature(58, BlockIndex(), text, BlockType());
      }
    } else if (logic_compiler::vesk::IsBitMemoryArea(start->area) != logic_compiler::vesk::IsBitMemoryArea(area)) {
      // Start and destination may lie in different areas, as long as both are bit memory or
      // neither is.
      report(TOLV_DOIO_DST_WRONG_AREA);
    }
  }
  return true;
}

void EVesk_Compiler::checkArgumentPresentOperand(ELadderElement* operandElement, int row,
                                                 int column) {
  auto report = [&](long code) {
    ProcessError(true, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  };
  // The argument of the presence test must be a parameter of the block
  // named directly (not through an indirect reference), and an array
  // only by its head.
  if (auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, operandElement)) {
    const HVARINDEX vi = declared->GetDeclIndex();
    if (SornVarIndexIsPSBRef(vi) && !SornVarIndexIsIndirectReference(vi)) {
      short parameter = 0, element = 0;
      unsigned char size = 0, kind = 0;
      // The two reference forms are decoded differently. The function block form takes the whole
      // index; the other drops the low byte and keeps the next 16 bits, so 0x345678 is passed as
      // 0x3456. Only the element number is used afterwards.
      const bool decoded =
          SornVarIndexIsUDFBRef(vi)
              ? decodePsbRefParam(vi, parameter, element, size, kind, nullptr)
              : decodePsbRef(static_cast<std::uint16_t>(vi >> 8), parameter, element, size, kind);
      // Element 1 is the head of an array; a parameter named whole has
      // element 0 in our reference encoding.
      if (!decoded || element > 1) report(TOLV_12533_ARGPRES_ARRAYHEADONLY);
    } else {
      report(TOLV_12529_INPUT_OR_OUTPUT_PARAM_ONLY);
    }
  }
}

// Holds the placement rules of single instructions, then the member rules of symbolic operands.
// processFunctionInstance calls it for the instance with the head as both elements, isInput false,
// index -1 and no details, so a case has to test index or isInput before it treats the operand as
// a pin. Rule breaks are only reported; false comes from the DO_IO check alone.
bool EVesk_Compiler::performSpecialOperandChecks(ELadderElement* operandElement,
                                                 ELadderElement* functionElement, MoxInstrId id,
                                                 bool isInput, int index, int row, int column,
                                                 MoxMemoryRangeEnum area, int offset,
                                                 const HOperandDetails* details) {
  if (!operandElement || !functionElement)
    VerifyFailed(logic_compiler::kUnitVeskFunctions, kNoCheckedElement);
  auto report = [&](long code) {
    ProcessError(true, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  };
  auto proxyOf = [this](ELadderElement* e, _OperandProxy*& proxy) {
    auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, e);
    return declared && MatrixWalker() && MatrixWalker()->GetOperandProxyForOperand(declared, proxy);
  };
  // Reports an operand that begins inside the span places starting at the instance, except at the
  // one place its pin may share. With the instance at 100, span 40 and except 15, offsets 100 to
  // 139 are refused but 115 passes. Only the operand's first place is compared, and a different
  // area or a negative offset ends the test.
  auto instanceOverlap = [&](int span, int except) {
    _OperandProxy value{};
    _OperandProxy* instance = &value;
    if (!proxyOf(functionElement, instance)) return;
    if (instance->area != area || offset < 0) return;
    const long base = static_cast<long>(instance->Reference());
    if (offset >= base && offset < base + span && offset != base + except)
      report(TOLV_OVERLAP_FB_IMPLICIT_AREA);
  };
  switch (id) {
    case kIdDoIo:
      if (!checkDoIoOperand(operandElement, index, row, column, area, offset, details))
        return false;
      break;
    case kIdSequenceRecord:
      // Both bounds are strict: with the instance at 100, offsets 101 and 102 are refused while
      // 100 itself is allowed.
      if (isInput && index == 3) {
        _OperandProxy value{};
        _OperandProxy* instance = &value;
        if (proxyOf(functionElement, instance) && instance->area == area &&
            static_cast<long>(instance->Reference()) < offset &&
            offset < static_cast<long>(instance->Reference()) + 3)
          report(TOLV_OVERLAP_FB_IMPLICIT_AREA);
      }
      break;
    case kIdPidA:
    case kIdPidB:
      // Each of these pins has its own permitted place in the instance. With the instance at 100,
      // input 1 may use 115, input 2 may use 117 and output 0 may use 116; any other place from
      // 100 to 139 is refused.
      if (isInput && index == 1) instanceOverlap(40, 15);
      if (isInput && index == 2) instanceOverlap(40, 17);
      if (!isInput && index == 0) instanceOverlap(40, 16);
      break;
    case kIdDrum: {
      const bool input = isInput && (index == 4 || index == 5);
      const bool output = !isInput && (index == 2 || index == 3);
      if (input || output) {
        // Input 4 pairs with output 2, and input 5 with output 3. The partner lies across the box,
        // two columns away and one row off, and an empty cell (kind 0) counts as missing. Testing
        // from both sides finds the gap whichever of the two is given.
        ELadderElement* partner = input ? CellAt(row - 1, column + 2) : CellAt(row + 1, column - 2);
        if (!partner || partner->GetKind() == 0)
          report((input ? index == 4 : index == 2) ? TOLV_DRUM_DWELL_JOINT_OPTIONALITY
                                                   : TOLV_DRUM_FAULT_JOINT_OPTIONALITY);
      }
      break;
    }
    case kIdArgumentPresent:
      if (isInput) checkArgumentPresentOperand(operandElement, row, column);
      break;
    case kIdMemberInstanceBox:
    case kIdMemberInstanceBoxB:
      // A negative index marks the instance itself. Inside a function block, an instance that is
      // no reference to the block's own parameters gets a warning, not an error.
      if (!isInput && index < 0 && IsFunctionBlock()) {
        auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, operandElement);
        if (!(declared && SornVarIndexIsPSBRef(declared->GetDeclIndex())))
          ProcessError(false, nullptr, TOLV_12530_WRN_INSTANCE_NOT_MEMBER, row, column, -1,
                       VESK_BLOCK_LADDER, nullptr);
      }
      break;
    default:
      // The index test leaves out the instance, which would overlap itself. With the instance at
      // 200, an input may begin at 201 and an output at 200; the other places from 200 to 202 are
      // refused.
      if (IsInstanceTimerCounter(id) && index >= 0 && !(area & kSymbolicAreas))
        instanceOverlap(3, isInput ? 1 : 0);
      break;
  }
  // Only an operand in a symbolic area is asked for its class.
  if (!(static_cast<std::uint32_t>(area) & kSymbolicBits)) return true;
  // An index that is both extended and a parameter reference skips the member rules; one that is
  // only one of the two is still checked.
  if (auto* declared = DYNAMIC_DOWNCAST(ELadderElementDeclared, operandElement);
      declared && !(SornVarIndexIsExtended(declared->GetDeclIndex()) &&
                    SornVarIndexIsPSBRef(declared->GetDeclIndex())))
    checkInstanceMemberAccess(declared, id, isInput, row, column, details);
  return true;
}

// Splits the operand's name into owner, outer instance and member, asks the host document about
// them, and applies one set of rules to inputs and another to the rest. An operand whose name has
// no dot, or whose owner has no instance proxy, is left without a message.
void EVesk_Compiler::checkInstanceMemberAccess(ELadderElementDeclared* operand, MoxInstrId id,
                                               bool isInput, int row, int column,
                                               const HOperandDetails* details) {
  using logic_compiler::vesk::Bstr;
  using logic_compiler::vesk::TakeBstr;
  if (!iDoc()) return;
  // instance.member: the owner is the instance the member belongs to, the
  // outer instance the first one of the name. A member the cell names
  // through its member chain ("Inst.a", an extended operand) has the
  // chain's name; one the host declared as a variable of its own, the
  // variable's with its scope.
  std::string name, scope;
  const HVARINDEX index = operand->GetDeclIndex();
  const HVariableEntry* entry = VariableEntryOf(index);
  if (const HVariable* chain = operand->GetExEntry(); chain && SornVarIndexIsExtended(index))
    name = chain->GetNameWithLocalScope().GetString();
  else if (entry)
    name = entry->m_name.GetString();
  else
    return;
  // The scope is the variable's (a chain's: its base variable's).
  if (entry && !entry->m_localScope.IsEmpty())
    scope = std::string(entry->m_localScope.GetString()) + ".";
  // The search begins at the second character, so a leading dot does not count as a separator.
  const std::size_t firstDot = name.find('.', 1);
  if (firstDot == std::string::npos) return;
  const std::size_t lastDot = name.rfind('.');
  // For "Inst.sub.a" with scope "Prog." the owner is "Prog.Inst.sub", the outer instance
  // "Prog.Inst" and the member "a". With a single dot both paths are equal and the owner's proxy
  // is used again.
  const std::string ownerPath = scope + name.substr(0, lastDot);
  const std::string outerPath = scope + name.substr(0, firstDot);
  auto proxyOf = [this](const std::string& path) {
    ComPtr<ITolvFBInstanceProxy> proxy;
    if (ComPtr<IUnknown> symbol = LookupSymbol(path.c_str()))
      if (FAILED(iDoc()->GetInstanceProxyOfSymbol(symbol.Get(), proxy.ReleaseAndGetAddressOf())))
        proxy.Reset();
    return proxy;
  };
  ComPtr<ITolvFBInstanceProxy> owner = proxyOf(ownerPath);
  if (!owner) return;
  ComPtr<ITolvFBInstanceProxy> outer = outerPath == ownerPath ? owner : proxyOf(outerPath);
  // Only an exact S_OK counts, since S_FALSE is a success code too. An outer instance without a
  // proxy counts as not sealed.
  const bool sealed = outer && outer->QueryTypeGUID(kTolvSealedInstanceType) == S_OK;

  std::string member = name.substr(lastDot + 1);
  // The member is looked up by its bare name, so a suffix from "~" or "[" on is cut: "a[3]"
  // becomes "a". A mark in first position is left, so the name is never cut to nothing.
  if (const std::size_t tilde = member.find('~'); tilde != std::string::npos && tilde > 0)
    member.resize(tilde);
  if (const std::size_t bracket = member.find('['); bracket != std::string::npos && bracket > 0)
    member.resize(bracket);
  BSTR typeText = nullptr;
  owner->GetTypeName(&typeText);
  const std::string ownerType = TakeBstr(typeText);
  std::int32_t count = 0;
  {
    Bstr type(ownerType.c_str()), m(member.c_str());
    // A failed query counts as 0, which meets neither exception for opened private access below.
    if (FAILED(iDoc()->GetInstanceCount(type.get(), m.get(), &count))) count = 0;
  }
  // The host may open a private member to this block.
  const bool privateOpen = owner->QueryPrivateAccess(0, 0) == S_OK && StrictPrivateAccess() == 0;
  auto report = [&](bool isError, long code) {
    ProcessError(isError, nullptr, code, row, column, -1, VESK_BLOCK_LADDER, nullptr);
  };
  // Access level 2 makes the finding an error, level 1 a warning, and at any other level nothing
  // is reported.
  auto byLevel = [&](long error, long warning) {
    if (InstanceAccessLevel() == 2)
      report(true, error);
    else if (InstanceAccessLevel() == 1)
      report(false, warning);
  };
  if (isInput) {
    // A private member is refused whatever the access level, unless the host opened it and the
    // count is at least 1. The by-value rule is reached only by members that are not private, and
    // it follows the level.
    if (SornIsFBElementPrivate(ownerType.c_str(), member.c_str())) {
      if (!(privateOpen && count >= 1)) report(true, TOLV_UDFB_NO_PRIVATE_INSTANCE_ACCESS);
    } else if (!sealed && id == kIdBlockCallInOut && details &&
               (details->GetInvalidRegion() & kByValueRegion)) {
      byLevel(TOLV_PUBLIC_MEMBER_ON_BYVAL_INPUT, TOLV_12571_WRN_PUB_MBR_ON_BYVAL_INPUT);
    }
    return;
  }
  std::int32_t instance = 0;
  if (FAILED(owner->QueryInstance(&instance))) instance = 0;
  // In a sealed instance, or one with a nonzero instance value, the host's answer about the member
  // decides and the finding is always an error. A failed QueryMember reports nothing.
  if (sealed || instance != 0) {
    Bstr m(member.c_str());
    std::int32_t answer = 0;
    if (SUCCEEDED(owner->QueryMember(m.get(), &answer)) && answer != 0)
      report(true, TOLV_UDFB_INSTANCE_ON_OUTPUT);
  } else if (!(privateOpen && count == 2)) {
    // Other instances follow the access level; with private access opened, only a count of exactly
    // 2 is let through.
    byLevel(TOLV_UDFB_INSTANCE_ON_OUTPUT, TOLV_12562_WRN_FB_INSTANCE_ON_OUTPUT);
  }
}
