// ebin_decompilelistinserter_normal.cpp - the normal dispatch of the list
// inserter (instructions without an IL form) and its builders of the plain
// shapes: REAL and BOOL moves, the DINT searches, the block moves, the mask
// compares, the single-index control instructions, MOVEN and the
// instructions without operands.
// Layer: library (logic_compiler).
#include <memory>
#include <new>

#include "base/ebin_ids.h"
#include "decompile/ebin_decompilelistinserter.h"
#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"
#include "lumo/gfile.h"

namespace {

using namespace logic_compiler::decompile;
using namespace logic_compiler::ebin_ids;
using logic_compiler::blockfile::kLanguageIL;

// The end of a main block and of a subroutine: the compiler ends every
// block's code with one of them itself.
bool IsBlockEnd(MoxInstrId id) { return id == kIdEndMain || id == kIdEndSubroutine; }

}  // namespace

// Finds the builder through the row that BuildersOf gives for the definition's rule and calls it
// as a pointer to member, so no rule is named here. A row whose normal entry is null counts the
// same as no row: the instruction is reported and passed over with result 1.
int EBin_DecompileListInserter::CreateNormalInstruction(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition) return InternalError(kNoProxy);
  const RuleBuilders* row = BuildersOf(proxy->definition->GetProxyRule());
  if (row && row->normal) return (this->*row->normal)(proxy);
  // Rules the decompiler does not deal with: reported, counted, skipped.
  return ReportNotDealtWith(proxy);
}

// A hint record belongs to an IL block: the compiler writes none in any
// other, so one there is damage.
int EBin_DecompileListInserter::RefuseHintOutsideIl(_InstructionProxy*) { return kDamaged; }

// kRuleKvtc2JumpN: with an operand it reads as the other jumps, without
// one as an instruction of no operands.
int EBin_DecompileListInserter::CreateKvtc2JumpNInstruction(_InstructionProxy* proxy) {
  return proxy->operandCount >= 1 ? CreateSingleIndexControlInstruction(proxy)
                                  : CreateInstructionWithNoOperands(proxy);
}

// Returns 1 although nothing joins the list, so to the caller the instruction counts as dealt
// with. The definition is read without a test here: callers have checked it before they come.
int EBin_DecompileListInserter::ReportNotDealtWith(_InstructionProxy* proxy) {
  try {
    CString text;
    proxy->definition->GetMnemonic(text);
    text += m_nPlcType != 0 ? "  [ KVTC3 ] not dealt with by Decompiler in debug"
                            : "  [ KVTC2 ] not dealt with by Decompiler in debug";
    if (m_pReporter) m_pReporter->ReportError(text);
  } catch (const std::bad_alloc&) {
    return ReportCode(kErrOutOfMemory);
  }
  return 1;
}

// Turns four encoded operands into three: the two words of the REAL in slots 0 and 1, the length
// in 2 and the output in 3 become value, length and output in slots 0 to 2.
int EBin_DecompileListInserter::CreateMoveRealInstruction(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || !d[0] || !d[1] || !d[2] || !d[3] || proxy->operandCount != 4)
    return InternalError(kNotOfShape);
  // The join leaves the REAL in slot 0 and frees slot 1. The length has to move down to slot 1
  // before the output takes slot 2, or it would be overwritten.
  if (!CombineRealOperandProxies(d[0], d[1]) || !m_pHelper->MoveOperandProxyInfo(d[2], d[1]) ||
      !m_pHelper->MoveOperandProxyInfo(d[3], d[2]))
    return 0;
  // Slot 2 holds the output by now, so this test has to come after the moves. In an IL block a
  // REAL move into the integer accumulator is refused.
  if (m_byBlockLanguage == kLanguageIL && IsOperandAnIntegerAccumulator(d[2])) return kDamaged;
  if (!SetOperandProxyAsInput(d[0]) || !SetOperandProxyAsInput(d[1]) ||
      !SetOperandProxyAsOutput(d[2]) || !SetNumberOperandsForThisInstruction(proxy, 3))
    return 0;
  // The length sizes both ranges: plain.
  return AddWithPlainRanges(proxy, 0, 2);
}

int EBin_DecompileListInserter::CreateMoveBoolInstruction(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || !d[0] || !d[1] || !d[2] || proxy->operandCount != 3)
    return InternalError(kNotOfShape);
  // Slots 0 and 2 are the bit strings; slot 1, the length, stays as decoded. An operand in a
  // bit-addressable area that came as something other than PROXY_OP_BOOL is converted to a bit
  // first; in another area it keeps its kind.
  for (int i : {0, 2}) {
    if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(d[i]->area) &&
        d[i]->kind != PROXY_OP_BOOL && !m_pHelper->ConvertKvtc3WordProxyToBit(d[i]))
      return 0;
    GivePlainForm(d[i]);  // the bit string: its length sizes it
  }
  if (!SetOperandProxyAsInput(d[0]) || !SetOperandProxyAsInput(d[1]) ||
      !SetOperandProxyAsOutput(d[2]))
    return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateKvtc2DintSearchInstruction(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || proxy->operandCount != 5) return InternalError(kNotOfShape);
  for (int i = 0; i < 5; ++i)
    if (!d[i]) return InternalError(kNotOfShape);
  if (m_byBlockLanguage == kLanguageIL) return CreateKvtc2IlDirectDintSearchInstruction(proxy);
  for (int i = 0; i < 4; ++i)
    if (!SetOperandProxyAsInput(d[i])) return 0;
  if (!SetOperandProxyAsOutput(d[4]) || !ResetKvtc2DintOperand(d[2])) return 0;
  return AddAndList(proxy);
}

// The operands end up as in the ladder form; what differs is the id, taken from GetILInstrId,
// which is why the definition is demanded here. An id of 0 means there is no IL form to switch to.
int EBin_DecompileListInserter::CreateKvtc2IlDirectDintSearchInstruction(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || !proxy->definition || proxy->operandCount != 5) return InternalError(kNotOfShape);
  for (int i = 0; i < 5; ++i)
    if (!d[i]) return InternalError(kNotOfShape);
  for (int i = 0; i < 4; ++i)
    if (!SetOperandProxyAsInput(d[i])) return 0;
  const MoxInstrId il = proxy->definition->GetILInstrId();
  if (!SetOperandProxyAsOutput(d[4]) || il == 0 ||
      !m_pHelper->SetThisInstructionProxyForThisId(il, proxy) || !ResetKvtc2DintOperand(d[2]))
    return InternalError(kIdNotInSet);
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateDintSearchInstruction(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || proxy->operandCount != 6) return InternalError(kNotOfShape);
  for (int i = 0; i < 6; ++i)
    if (!d[i]) return InternalError(kNotOfShape);
  if (m_byBlockLanguage == kLanguageIL) return CreateIlDirectDintSearchInstruction(proxy);
  // The directions are set on the encoded slots, before the operands move, so MoveOperandProxyInfo
  // has to carry them along: slot 4 is marked as input here and receives the output from slot 5
  // below.
  for (int i = 0; i < 5; ++i)
    if (!SetOperandProxyAsInput(d[i])) return 0;
  // Slots 2 and 3 are the two words of the DINT, joined into slot 2. Then old slot 4 moves to 3
  // and old slot 5 to 4, in that order so that neither is overwritten unread. Six encoded operands
  // leave five.
  if (!SetOperandProxyAsOutput(d[5]) || !SetNumberOperandsForThisInstruction(proxy, 5) ||
      !CombineDintOperandProxies(d[2], d[3]) || !m_pHelper->MoveOperandProxyInfo(d[4], d[3]) ||
      !m_pHelper->MoveOperandProxyInfo(d[5], d[4]))
    return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateIlDirectDintSearchInstruction(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || !proxy->definition || proxy->operandCount != 6) return InternalError(kNotOfShape);
  for (int i = 0; i < 6; ++i)
    if (!d[i]) return InternalError(kNotOfShape);
  for (int i = 0; i < 5; ++i)
    if (!SetOperandProxyAsInput(d[i])) return 0;
  const MoxInstrId il = proxy->definition->GetILInstrId();
  if (il == 0) return InternalError(kIdNotInSet);
  if (!SetOperandProxyAsOutput(d[5]) || !SetNumberOperandsForThisInstruction(proxy, 5) ||
      !m_pHelper->SetThisInstructionProxyForThisId(il, proxy) ||
      !CombineDintOperandProxies(d[2], d[3]) || !m_pHelper->MoveOperandProxyInfo(d[4], d[3]) ||
      !m_pHelper->MoveOperandProxyInfo(d[5], d[4]))
    return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateBlockMove15(_InstructionProxy* proxy, int form) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || proxy->operandCount != 15) return InternalError(kNotOfShape);
  for (int i = 0; i < 15; ++i)
    if (!d[i]) return InternalError(kNotOfShape);
  // The pairs are (1,2), (3,4) up to (13,14), so the joined values lie in the odd slots. The loop
  // that closes the gaps must run upwards: 3 moves to 2, 5 to 3, and at last 13 to 7, so that a
  // slot is read before it is written over.
  for (int low = 1; low < 15; low += 2)
    if (!CombineOperandProxies(d[low], d[low + 1], form)) return 0;
  // The joined values into slots 1..7: slot k := d(2k - 1).
  for (int k = 2; k <= 7; ++k)
    if (!m_pHelper->MoveOperandProxyInfo(d[2 * k - 1], d[k])) return 0;
  // Seven values of 4 bytes make a destination of 28 bytes. Slot 0 has held it from the start, so
  // it takes no part in the moves.
  if (!SetOperandSize(d[0], 28) || !SetOperandProxyAsOutput(d[0])) return 0;
  for (int k = 1; k <= 7; ++k)
    if (!SetOperandProxyAsInput(d[k])) return 0;
  if (!SetNumberOperandsForThisInstruction(proxy, 8)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateRealBlockMoveInstruction(_InstructionProxy* proxy) {
  return CreateBlockMove15(proxy, kJoinReal);
}

int EBin_DecompileListInserter::CreateDWordBlockMoveInstruction(_InstructionProxy* proxy) {
  return CreateBlockMove15(proxy, kJoinDword);
}

int EBin_DecompileListInserter::CreateDIntBlockMoveInstruction(_InstructionProxy* proxy) {
  return CreateBlockMove15(proxy, kJoinDint);
}

int EBin_DecompileListInserter::CreateKvtc2IntegerBlockMoveInstruction(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || proxy->operandCount != 8) return InternalError(kNotOfShape);
  for (int i = 0; i < 8; ++i)
    if (!d[i]) return InternalError(kNotOfShape);
  // Seven words of 2 bytes make 14. Generation 2 has the destination last, in slot 7, where
  // CreateIntegerBlockMoveInstruction has it first, in slot 0; neither builder reorders its
  // operands.
  if (!SetOperandSize(d[7], 14)) return 0;
  for (int i = 0; i < 7; ++i)
    if (!SetOperandProxyAsInput(d[i])) return 0;
  if (!SetOperandProxyAsOutput(d[7])) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateIntegerBlockMoveInstruction(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || proxy->operandCount != 8) return InternalError(kNotOfShape);
  for (int i = 0; i < 8; ++i)
    if (!d[i]) return InternalError(kNotOfShape);
  if (!SetOperandSize(d[0], 14) || !SetOperandProxyAsOutput(d[0])) return 0;
  for (int i = 1; i < 8; ++i)
    if (!SetOperandProxyAsInput(d[i])) return 0;
  return AddAndList(proxy);
}

// The shape both generations' mask compares share: seven operands (slot 7
// serves as scratch), the IL id in an IL block, five inputs and two outputs.
int EBin_DecompileListInserter::ShapeMaskCompare(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || !proxy->definition || proxy->operandCount != 7) return InternalError(kNotOfShape);
  // Slot 7 is tested although the count is 7, because CreateMaskCompareInstruction parks an
  // operand there. Generation 2 shares the check, so its proxies need that slot as well.
  for (int i = 0; i < 8; ++i)
    if (!d[i]) return InternalError(kNotOfShape);
  if (m_byBlockLanguage == kLanguageIL) {
    const MoxInstrId il = proxy->definition->GetILInstrId();
    if (il == 0 || !m_pHelper->SetThisInstructionProxyForThisId(il, proxy))
      return InternalError(kIdNotInSet);
  }
  for (int i = 0; i < 5; ++i)
    if (!SetOperandProxyAsInput(d[i])) return 0;
  if (!SetOperandProxyAsOutput(d[5]) || !SetOperandProxyAsOutput(d[6])) return 0;
  return 1;
}

int EBin_DecompileListInserter::CreateMaskCompareInstruction(_InstructionProxy* proxy) {
  if (!ShapeMaskCompare(proxy)) return 0;
  // Generation 3 stores the two outputs the other way round.
  _OperandProxy** d = proxy->operands;
  // A swap through slot 7: old 5 goes to 7, old 6 to 5, and 7 back to 6. Both are marked as
  // outputs already, so their directions hold, and the count stays 7, which keeps the scratch slot
  // out of the instruction.
  if (!m_pHelper->MoveOperandProxyInfo(d[5], d[7]) ||
      !m_pHelper->MoveOperandProxyInfo(d[6], d[5]) || !m_pHelper->MoveOperandProxyInfo(d[7], d[6]))
    return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateKvtc2MaskCompareInstruction(_InstructionProxy* proxy) {
  return ShapeMaskCompare(proxy) ? AddAndList(proxy) : 0;
}

// Appends the instruction itself instead of going through AddAndList, because its operand is set
// by SetNthInputOperandFromProxySpecial with the help of the indexers and the block document. The
// entry therefore has to be in the list before its operand is set.
int EBin_DecompileListInserter::CreateSingleIndexControlInstruction(_InstructionProxy* proxy) {
  if (!proxy || proxy->operandCount != 1 || !proxy->operands[0] || !m_pIndexList || !m_pBlockDoc ||
      !m_pBlockIndexer || !m_pProgramList)
    return InternalError(kNotOfShape);
  EInstruction* instruction = nullptr;
  switch (AppendInstruction(proxy->id, instruction)) {
    case Appended::kDone:
      break;
    case Appended::kNoMemory:
      return ReportCode(kErrOutOfMemory);
    case Appended::kNotListed:
      if (m_pReporter) m_pReporter->ReportError("Adding Instruction Failed");
      return InternalError(kNotAddedToList);
  }
  if (!instruction->SetNthInputOperandFromProxySpecial(0, &m_ProxySetInfo, m_pControlTextIndexer,
                                                       m_pBlockIndexer, m_pBlockDoc,
                                                       proxy->operands[0]))
    return InternalError(kNotAddedToList);
  return ListInstruction(proxy);
}

// Turns a one-element move into the general move with a length: source and target in slots 0 and 1
// become source, constant 1, target. Slots 2 and 3 lie outside the count of 2 but have to exist,
// as room for the regrouping.
int EBin_DecompileListInserter::CreateMovenInstruction(_InstructionProxy* proxy) {
  _OperandProxy** d = proxy ? proxy->operands : nullptr;
  if (!proxy || proxy->operandCount != 2 || !d[0] || !d[1] || !d[2] || !d[3])
    return InternalError(kNotOfShape);
  const MoxInstrId id = proxy->id == kIdMoveOneInteger      ? kIdMoveInteger
                        : proxy->id == kIdMoveOneWord ? kIdMoveWord
                                                   : 0;
  // Any other id has no MOVEN form: appending it as id 0 would lose the
  // instruction without a word.
  if (id == 0) return InternalError(kRuleHasNoBuilder);
  // The length is built in slot 3 because slot 1 still holds the target and slot 2 is about to
  // receive it. It is a one-word integer constant, and not an output, since it becomes the second
  // input.
  d[3]->area = MOX_CONST;
  d[3]->kind = PROXY_OP_INT_CONST;
  d[3]->size = 2;
  d[3]->value = 1;
  d[3]->output = 0;
  // The target must leave slot 1 for slot 2 before the constant moves from slot 3 to 1. It is
  // marked as output while still in slot 1, so the move has to take the mark along.
  if (!SetOperandProxyAsInput(d[0]) || !SetOperandProxyAsOutput(d[1]) ||
      !m_pHelper->SetThisInstructionProxyForThisId(id, proxy) ||
      !m_pHelper->MoveOperandProxyInfo(d[1], d[2]) ||
      !m_pHelper->MoveOperandProxyInfo(d[3], d[1]) ||
      !SetNumberOperandsForThisInstruction(proxy, 3))
    return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateInstructionWithNoOperands(_InstructionProxy* proxy) {
  if (!proxy || proxy->operandCount != 0) return InternalError(kNotOfShape);
  const bool listing = m_nDecompTextFile && m_pDebugWriter && m_pDebugMemFile;
  // A NOP is never added to the list. Of the ends, only the one the
  // compiler added, the last instruction of the code, is left out: an end
  // anywhere else is the list's own and is kept, or the code behind it
  // would run once the list is compiled again.
  const bool compilersEnd = IsBlockEnd(proxy->id) && m_pDecoder && m_pDecoder->IsAtEndOfCode();
  if (proxy->id == kIdNop || compilersEnd) {
    if (listing &&
        (!m_pHelper->DebugTextOutput(m_pDebugWriter.get(), " Did not add to Tarvik List ") ||
         !m_pHelper->DebugTextInstructionOutput(m_pDebugWriter.get(), proxy, 0, 0)))
      return InternalError(kListingNotWritten);
    return 1;
  }
  EInstruction* added = NewInstructionAndAddToList(proxy);
  // The listing line is written before the result of the add is looked at, so an instruction that
  // could not be added is listed too, and the builder then returns 0.
  if (listing && !m_pHelper->DebugTextInstructionOutput(m_pDebugWriter.get(), proxy, 0, 0))
    return InternalError(kListingNotWritten);
  return added ? 1 : 0;
}
