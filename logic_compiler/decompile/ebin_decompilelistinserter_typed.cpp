// ebin_decompilelistinserter_typed.cpp - the typed builders of the list
// inserter in their ladder (LD) form: INT, BYTE, DINT, DWORD and REAL shapes
// of both generations, with the word pairs of generation 3 joined into
// 32-bit operands and the single words of generation 2 made 32-bit; and
// their IL forms: in an IL block the operands that lie in the integer
// accumulator region choose the direct, accumulator or nested version of
// the instruction, or the IL load and store of an integer.
// Layer: library (logic_compiler).
#include <initializer_list>

#include "decompile/ebin_decompilelistinserter.h"
#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"
#include "base/ebin_ids.h"

namespace {

using namespace logic_compiler::decompile;
using logic_compiler::blockfile::kLanguageIL;
using namespace logic_compiler::ebin_ids;

// A ladder function whose direct IL version is itself: in an IL block it
// would come back as the box without its output, a line that does not
// compile.
bool WithoutIlFormOfItsOwn(const _InstructionProxy* proxy) {
  // A function that is its own direct version but has no output gives false, as there is no output
  // to lose. The definition is read untested, so callers run TypedShape with needDefinition first.
  return proxy->definition->GetIlDirectVersion() == proxy->definition->GetInstID() &&
         proxy->definition->GetOutputOperandCount() > 0;
}

bool IsConstantOne(const _OperandProxy* op) {
  return op->area == MOX_CONST && (op->value & 0xFFFF) == 1;
}

}  // namespace

// Demands the exact count and checks slots 0 to count - 1. Slots beyond the count are not looked
// at, so a builder that needs one has to test it itself, as CreateNestedInt2InIlInstruction does
// with slot 2.
int EBin_DecompileListInserter::TypedShape(_InstructionProxy* proxy, int count,
                                           int needDefinition) {
  if (!proxy || proxy->operandCount != count || (needDefinition && !proxy->definition))
    return InternalError(kNotOfShape);
  for (int i = 0; i < count; ++i)
    if (!proxy->operands[i]) return InternalError(kNotOfShape);
  return 1;
}

int EBin_DecompileListInserter::TypedIl() { return m_byBlockLanguage == kLanguageIL ? 1 : 0; }

// In an IL block a compare, range or bit test (a box whose result is its
// flow) may stand in its ladder form or in its IL-direct form; the IL-direct
// form loads its result from ENO behind it (the record of hint 33) where
// the next instruction takes the boolean accumulator, and is otherwise the
// same code. The ladder form comes back where no such record follows (the
// same bytes either way), unless the ladder form stands in ladder blocks
// only.
int EBin_DecompileListInserter::TypedIlDirectAsWritten(_InstructionProxy* proxy) {
  const MoxInstrId direct = proxy->definition->GetIlDirectVersion();
  if (direct == 0) return 1;
  const bool ladderOnly =
      proxy->definition->GetBlockColumn() == HInstructionDefinition::BlockColumn::kLd;
  // The look-ahead stands last because it decodes further records, so it runs just where its
  // answer decides between the two forms. Returning 1 here leaves the ladder id in place.
  if (proxy->definition->InstructionHasNonEnoFlowOutput() && !ladderOnly &&
      !FollowedByBooleanAccumulator())
    return 1;
  return TypedSwitch(proxy, direct);
}

int EBin_DecompileListInserter::FollowedByBooleanAccumulator() {
  // The look-ahead decodes into a proxy of its own, since the caller still has to finish the one
  // being built. Without such a proxy the answer is 0, the same as for no record found.
  _InstructionProxy* next = m_pLookAheadProxy;
  if (!next) return 0;
  // The ENO store behind the function, then the record after it. A read
  // that fails leaves the failure to the read of that record.
  DWORD at = 0;
  // Reading ahead moves the decoder, so the position is kept here and put back at the end;
  // otherwise decoding would go on behind the records that were merely looked at.
  if (!m_pDecoder->GetReadPosition(at)) return 0;
  // Reads one record and leaves its hint number in code. A record that is no hint, or a hint
  // without two operands and a constant first one, still counts as read but gives 0. False means
  // the end of the code or a failed decode.
  auto read = [&](unsigned& code) {
    code = 0;
    if (m_pDecoder->IsAtEndOfCode() || !m_pDecoder->DecodeNextInstruction(next)) return false;
    if (next->id == kIdHint && next->operandCount == 2 && next->operands[0] &&
        next->operands[0]->area == MOX_CONST)
      code = next->operands[0]->value & 0xFFFF;
    return true;
  };
  unsigned code = 0;
  int found = 0;
  if (read(code)) {
    // If the first record is the store hint, the second read passes over the ENO store itself and
    // the third gives the number to compare. When one of these reads fails, code is 0 and nothing
    // is found. If the first record is no store hint, its own number is compared.
    if (code == kHintStoreEnoAfterFunction && read(code)) read(code);
    found = code == kHintBoolAccumulatorFromEno ? 1 : 0;
  }
  return m_pDecoder->SetReadPosition(at) ? found : 0;
}

// An answer other than 1 becomes 0, so callers can combine the slots as plain flags. The slot has
// to be known to hold an operand, which TypedShape makes sure of.
int EBin_DecompileListInserter::TypedAcc(_InstructionProxy* proxy, int slot) {
  return IsOperandAnIntegerAccumulator(proxy->operands[slot]) == 1 ? 1 : 0;
}

// Many callers pass the definition's answer straight in, so an id of 0 is caught here for them.
// They test the result with !, and so rely on the failing codes being zero.
int EBin_DecompileListInserter::TypedSwitch(_InstructionProxy* proxy, MoxInstrId id) {
  // A code whose instruction has no IL form of this shape (id 0) is no
  // code the compile of an IL form writes.
  if (id == 0) return kDamaged;
  if (!m_pHelper->SetThisInstructionProxyForThisId(id, proxy)) return InternalError(kIdNotInSet);
  return 1;
}

// Last step of the typed builders: the operands must already lie in front, inputs first. With 2
// inputs and 1 output, slots 0 and 1 become inputs, slot 2 the output, and slots from 3 on fall
// away. Setting the directions after the moves replaces whatever mark a moved operand brought
// along.
int EBin_DecompileListInserter::TypedFinish(_InstructionProxy* proxy, int inputs, int outputs) {
  if (!SetNumberOperandsForThisInstruction(proxy, static_cast<BYTE>(inputs + outputs))) return 0;
  for (int i = 0; i < inputs + outputs; ++i) {
    const int ok = i < inputs ? SetOperandProxyAsInput(proxy->operands[i])
                              : SetOperandProxyAsOutput(proxy->operands[i]);
    if (!ok) return 0;
  }
  return AddAndList(proxy);
}

// The 32-bit operand ends up in slot low. Slot high is spent afterwards, and builders may move a
// later operand into it.
int EBin_DecompileListInserter::TypedJoin(_InstructionProxy* proxy, int low, int high, int form) {
  return CombineOperandProxies(proxy->operands[low], proxy->operands[high], form) ? 1 : 0;
}

// Takes the target slot first, while the helper takes the source first: TypedMove(proxy, 1, 2)
// puts slot 2 into slot 1.
int EBin_DecompileListInserter::TypedMove(_InstructionProxy* proxy, int to, int from) {
  return m_pHelper->MoveOperandProxyInfo(proxy->operands[from], proxy->operands[to]) ? 1 : 0;
}

// Sizes a range of words from its length: a count of 10 gives 20 bytes. The length must be a
// constant, since the size is fixed here. A constant target is no range and keeps its size.
int EBin_DecompileListInserter::SetOperand1Size16BitsTimesOp2Size(_OperandProxy*& target,
                                                                  _OperandProxy*& count) {
  if (!target || !count) return InternalError(kNoProxy);
  if (count->area != MOX_CONST) return kDamaged;
  if (target->area == MOX_CONST) return 1;
  return SetOperandSize(target, static_cast<WORD>(2 * (count->value & 0xFFFF)));
}

// ---- IL forms of the integer shapes ------------------------------------------

int EBin_DecompileListInserter::CreateInt1InDirectInstruction(_InstructionProxy* proxy) {
  // The id comes from GetILInstrId, where the 32-bit direct builders below use GetIlDirectVersion.
  // The output is the accumulator, which the IL form implies, so one input remains.
  if (!TypedShape(proxy, 2, 1) || !TypedSwitch(proxy, proxy->definition->GetILInstrId()))
    return 0;
  return TypedFinish(proxy, 1, 0);
}

int EBin_DecompileListInserter::CreateInt1InAccumulatorInIlInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1) || !TypedSwitch(proxy, proxy->definition->GetIlAccumulatorVersion()) ||
      !TypedMove(proxy, 0, 1))
    return 0;
  return TypedFinish(proxy, 1, 0);
}

int EBin_DecompileListInserter::CreateNestedInt2InIlInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1) || !proxy->operands[2]) return InternalError(kNotOfShape);
  if (!TypedAcc(proxy, 0) || !TypedAcc(proxy, 1)) return kDamaged;
  if (!TypedSwitch(proxy, proxy->definition->GetIlNestedVersion())) return 0;
  if (!SetNumberOperandsForThisInstruction(proxy, 0) || !NewInstructionAndAddToList(proxy))
    return 0;
  // The listing's answer does not decide this builder's result.
  ListInstruction(proxy);
  return 1;
}

int EBin_DecompileListInserter::CreateInt2InDirectOutIlInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1) || !TypedAcc(proxy, 2)) return kDamaged;
  // Tested before the switch: such a function is reported and left out of the list with result 1,
  // and is not treated as damage.
  if (WithoutIlFormOfItsOwn(proxy)) return ReportNotDealtWith(proxy);
  if (!TypedSwitch(proxy, proxy->definition->GetIlDirectVersion())) return 0;
  return TypedFinish(proxy, 2, 0);
}

// The operands (accumulator, x, accumulator) leave x alone: it moves over slot 0, and the count of
// one drops the output.
int EBin_DecompileListInserter::CreateInt1InAccumulatorIInOutlInstruction(
    _InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1) || !TypedAcc(proxy, 0) || !TypedAcc(proxy, 2)) return kDamaged;
  if (!TypedMove(proxy, 0, 1) || !TypedSwitch(proxy, proxy->definition->GetIlAccumulatorVersion()))
    return 0;
  return TypedFinish(proxy, 1, 0);
}

int EBin_DecompileListInserter::CreateIntNestedMathIlInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1) || !TypedAcc(proxy, 0) || !TypedAcc(proxy, 1) ||
      !TypedAcc(proxy, 2))
    return kDamaged;
  if (!TypedSwitch(proxy, proxy->definition->GetIlNestedVersion())) return 0;
  return TypedFinish(proxy, 0, 0);
}

// The operands are (accumulator, length 1, target). The target moves to slot 0 and is the one
// operand of the IL store, which implies the rest. A move of something other than an integer or a
// word has no store here and is refused.
int EBin_DecompileListInserter::CreateComplexIntegerStoreInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 0) || !TypedAcc(proxy, 0)) return kDamaged;
  const MoxInstrId id = proxy->id == kIdMoveInteger    ? kIdIlStoreInt
                        : proxy->id == kIdMoveWord ? kIdIlStoreWord
                                                   : 0;
  if (id == 0) return kDamaged;
  if (!TypedMove(proxy, 0, 2) || !TypedSwitch(proxy, id)) return 0;
  return TypedFinish(proxy, 0, 1);
}

// The mirror of the store: (source, length 1, accumulator) keeps slot 0 alone. The id is fixed,
// since TypedIl2In1Out sends integer moves here and no others.
int EBin_DecompileListInserter::CreateComplexIntegerLoadInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 0) || !TypedAcc(proxy, 2)) return kDamaged;
  if (!TypedSwitch(proxy, kIdIlLoadInt)) return 0;
  return TypedFinish(proxy, 1, 0);
}

// The IL paths of the two-inputs-one-output shapes (ORDER: a0 a1 a2), the
// length form loading and storing integers through the accumulator.
int EBin_DecompileListInserter::TypedIl2In1Out(_InstructionProxy* proxy, int lengthForm) {
  // The answer is -1 when no operand lies in the accumulator, which tells the caller to go on with
  // the ladder shape. The other results are final, and the callers tell the two apart by built >=
  // 0.
  const int a0 = TypedAcc(proxy, 0), a1 = TypedAcc(proxy, 1), a2 = TypedAcc(proxy, 2);
  const bool one = IsConstantOne(proxy->operands[1]);
  if (!a0 && !a1 && !a2) {
    // The compile writes a one-element move of the ladder as MOVEN: this
    // code of one element is an IL load's or store's, and names the
    // accumulator.
    if (one && (proxy->id == kIdMoveInteger || proxy->id == kIdMoveWord)) return kDamaged;
    return -1;  // the ladder shape
  }
  if (!a0 && !a1 && a2) {
    // A one-element integer move into the accumulator is a load. A word move, a longer move or a
    // shape without a length takes the direct form instead.
    if (lengthForm && one && proxy->id == kIdMoveInteger)
      return CreateComplexIntegerLoadInstruction(proxy);
    return CreateInt2InDirectOutIlInstruction(proxy);
  }
  if (a0 && !a1 && a2) return CreateInt1InAccumulatorIInOutlInstruction(proxy);
  if (a0 && !a1 && !a2) {
    // The compile's store moves one element.
    const bool store = one && (lengthForm || proxy->id == kIdMoveWord);
    // In the length form (accumulator, 1, target) goes to the store builder, which then checks the
    // id, while the same with length 2 is refused. Without the length form just the word move can
    // be a store.
    return store ? CreateComplexIntegerStoreInstruction(proxy) : kDamaged;
  }
  if (a0 && a1 && a2) return CreateIntNestedMathIlInstruction(proxy);
  // Left over are the shapes with slot 1 in the accumulator but not both other slots: 010, 011 and
  // 110, read as a0 a1 a2.
  return kDamaged;
}

// ---- integer shapes ---------------------------------------------------------

int EBin_DecompileListInserter::CreateInt1In1OutInstruction(_InstructionProxy* proxy) {
  // In an IL block the one shape accepted is an input outside the accumulator with the output in
  // it; the three other combinations are refused.
  if (!TypedShape(proxy, 2, 1)) return 0;
  if (TypedIl())
    return !TypedAcc(proxy, 0) && TypedAcc(proxy, 1) ? CreateInt1InDirectInstruction(proxy)
                                                     : kDamaged;
  return TypedFinish(proxy, 1, 1);
}

int EBin_DecompileListInserter::CreateInt2In0OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1)) return 0;
  // The accumulator picks the IL form: both slots give the nested one, slot 0 alone the
  // accumulator one, and slot 1 alone is refused. With neither, the code behind the instruction
  // decides between direct and ladder form.
  if (TypedIl()) {
    const int a0 = TypedAcc(proxy, 0), a1 = TypedAcc(proxy, 1);
    if (a0 && a1) return CreateNestedInt2InIlInstruction(proxy);
    if (a0) return CreateInt1InAccumulatorInIlInstruction(proxy);
    if (a1) return kDamaged;
    if (!TypedIlDirectAsWritten(proxy)) return 0;
    return TypedFinish(proxy, 2, 0);
  }
  // The decoded size is multiplied by the count: size 2 with a count of 10 becomes 20. IL blocks
  // have returned above and do not reach this.
  if (proxy->id == kIdSizedByCount) {
    _OperandProxy* op = proxy->operands[0];
    if (!SetOperandSize(op, static_cast<WORD>(op->size * (proxy->operands[1]->value & 0xFFFF))))
      return 0;
  }
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateInt2In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 0)) return 0;
  if (TypedIl()) {
    const int built = TypedIl2In1Out(proxy, 0);
    if (built >= 0) return built;
  }
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateInt1InLen1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 0)) return 0;
  if (TypedIl()) {
    const int built = TypedIl2In1Out(proxy, 1);
    if (built >= 0) return built;
  }
  // The length sizes the ranges (the compile sizes them from it again):
  // both plain; an output of one word (a bit position) keeps its word.
  GivePlainForm(proxy->operands[0]);
  // An output for which the definition has no details is treated like one whose length is checked:
  // it gets the plain form.
  const HOperandDetails* out = proxy->definition->GetOutputOperandDetails(0);
  if (!out || out->ArrayLengthCheckBasedOnLen()) GivePlainForm(proxy->operands[2]);
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateInt3InInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  if (TypedIl() && !TypedIlDirectAsWritten(proxy)) return 0;
  return TypedFinish(proxy, 3, 0);
}

int EBin_DecompileListInserter::CreateInt3In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 1)) return 0;
  if (TypedIl() && !TypedSwitch(proxy, proxy->definition->GetILInstrId())) return 0;
  return TypedFinish(proxy, 3, 1);
}

int EBin_DecompileListInserter::CreateInt4In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  if (TypedIl() && !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion())) return 0;
  GivePlainForm(proxy->operands[0]);  // the searched array: its length sizes it
  return TypedFinish(proxy, 4, 1);
}

int EBin_DecompileListInserter::CreateByte4In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  if (TypedIl() && !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion())) return 0;
  GivePlainForm(proxy->operands[0]);  // the searched array: its length sizes it
  return TypedFinish(proxy, 4, 1);
}

// ---- 32-bit shapes, generation 3 ------------------------------------------

int EBin_DecompileListInserter::CreateDint1In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  if (TypedIl())
    return !TypedAcc(proxy, 0) && !TypedAcc(proxy, 1) && TypedAcc(proxy, 2)
               ? CreateDint1InDirectInstruction(proxy)
               : kDamaged;
  // The output gets its 4 bytes while still in slot 2 and then moves into slot 1, which the join
  // has freed: (low, high, output) becomes (DINT, output).
  if (!SetOperandSize(proxy->operands[2], 4) || !TypedJoin(proxy, 0, 1, kJoinDint) ||
      !TypedMove(proxy, 1, 2))
    return 0;
  return TypedFinish(proxy, 1, 1);
}

int EBin_DecompileListInserter::CreateDint1InDirectInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1) || !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion()) ||
      !TypedJoin(proxy, 0, 1, kJoinDint))
    return 0;
  return TypedFinish(proxy, 1, 0);
}

int EBin_DecompileListInserter::CreateDint2InInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 1)) return 0;
  if (TypedIl() && !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion())) return 0;
  // The words are interleaved: the low words lie in slots 0 and 1, the high words in 2 and 3. The
  // joins leave the two DINTs in slots 0 and 1, so no move is needed.
  if (!TypedJoin(proxy, 0, 2, kJoinDint) || !TypedJoin(proxy, 1, 3, kJoinDint)) return 0;
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateDint2In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  if (TypedIl())
    return !TypedAcc(proxy, 0) && !TypedAcc(proxy, 1) && TypedAcc(proxy, 4)
               ? CreateDint2InDirectInstruction(proxy)
               : kDamaged;
  if (!SetOperandSize(proxy->operands[4], 4) || !TypedJoin(proxy, 0, 2, kJoinDint) ||
      !TypedJoin(proxy, 1, 3, kJoinDint) || !TypedMove(proxy, 2, 4))
    return 0;
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateDint2InDirectInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1) || !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion()) ||
      !TypedJoin(proxy, 0, 2, kJoinDint) || !TypedJoin(proxy, 1, 3, kJoinDint))
    return 0;
  return TypedFinish(proxy, 2, 0);
}

// Here the words of a DINT lie side by side, (0,1) and (2,3), unlike the interleaved pairs of
// CreateDint2In1OutInstruction; using that layout here would mix the halves of two values. The
// second value must leave slot 2 for slot 1 before the output moves from 4 to 2.
int EBin_DecompileListInserter::CreateDintMulDivMovInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  if (TypedIl())
    return !TypedAcc(proxy, 0) && !TypedAcc(proxy, 2) && TypedAcc(proxy, 4)
               ? CreateDint2InDirectMulDivModInstruction(proxy)
               : kDamaged;
  if (!SetOperandSize(proxy->operands[4], 4) || !TypedJoin(proxy, 0, 1, kJoinDint) ||
      !TypedJoin(proxy, 2, 3, kJoinDint) || !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 4))
    return 0;
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateDint2InDirectMulDivModInstruction(
    _InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1) || !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion()) ||
      !TypedJoin(proxy, 0, 1, kJoinDint) || !TypedJoin(proxy, 2, 3, kJoinDint) ||
      !TypedMove(proxy, 1, 2))
    return 0;
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateDint3InInstruction(_InstructionProxy* proxy) {
  // The steps are: (0,2) into 0; (1,3) into 1 and on to 2; (4,5) into 4 and down to 1. The third
  // input has to clear slot 1 before the second comes in, and slots 0 to 2 then hold first, second
  // and third.
  if (!TypedShape(proxy, 6, 1)) return 0;
  if (TypedIl() && !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion())) return 0;
  // Encoded: first input (0, 2), third input (1, 3), second input (4, 5).
  if (!TypedJoin(proxy, 0, 2, kJoinDint) || !TypedJoin(proxy, 1, 3, kJoinDint) ||
      !TypedMove(proxy, 2, 1) || !TypedJoin(proxy, 4, 5, kJoinDint) || !TypedMove(proxy, 1, 4))
    return 0;
  return TypedFinish(proxy, 3, 0);
}

int EBin_DecompileListInserter::CreateDINT1InLen1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 0)) return 0;
  if (!TypedJoin(proxy, 0, 1, kJoinDint) || !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 3))
    return 0;
  // The output has reached slot 2 by now, so that is the slot to test. With an output elsewhere
  // the instruction keeps its id in an IL block too, as there is no switch here.
  if (TypedIl() && TypedAcc(proxy, 2)) return kDamaged;
  // The length sizes both ranges: plain.
  if (!SetNumberOperandsForThisInstruction(proxy, 3) ||
      !SetOperandProxyAsInput(proxy->operands[0]) || !SetOperandProxyAsInput(proxy->operands[1]) ||
      !SetOperandProxyAsOutput(proxy->operands[2]))
    return 0;
  return AddWithPlainRanges(proxy, 0, 2);
}

int EBin_DecompileListInserter::CreateDWORD1InLen1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 0)) return 0;
  // The output is sized after the moves, in its final slot. It gets the 4 bytes of one value here,
  // where the DINT form gives its ranges the plain form.
  if (!TypedJoin(proxy, 0, 1, kJoinDword) || !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 3) ||
      !SetOperandSize(proxy->operands[2], 4))
    return 0;
  if (TypedIl() && TypedAcc(proxy, 2)) return kDamaged;
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateReal1In1OutInstruction(_InstructionProxy* proxy) {
  return TypedReal1In1Out(proxy, 4);
}

int EBin_DecompileListInserter::CreateRealIn16BitOutInstruction(_InstructionProxy* proxy) {
  return TypedReal1In1Out(proxy, 2);
}

// outputSize is 4 for a REAL result and 2 for a 16-bit one. It matters in the ladder form alone,
// because the IL form drops the output operand.
int EBin_DecompileListInserter::TypedReal1In1Out(_InstructionProxy* proxy, WORD outputSize) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  if (TypedIl())
    return !TypedAcc(proxy, 0) && !TypedAcc(proxy, 1) && TypedAcc(proxy, 2)
               ? CreateReal1InDirectInstruction(proxy)
               : kDamaged;
  if (!SetOperandSize(proxy->operands[2], outputSize) || !TypedJoin(proxy, 0, 1, kJoinReal) ||
      !TypedMove(proxy, 1, 2))
    return 0;
  return TypedFinish(proxy, 1, 1);
}

int EBin_DecompileListInserter::CreateReal1InDirectInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  if (WithoutIlFormOfItsOwn(proxy)) return ReportNotDealtWith(proxy);
  if (!TypedSwitch(proxy, proxy->definition->GetIlDirectVersion()) ||
      !TypedJoin(proxy, 0, 1, kJoinReal))
    return 0;
  return TypedFinish(proxy, 1, 0);
}

int EBin_DecompileListInserter::CreateReal2In0OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 1)) return 0;
  if (TypedIl() && !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion())) return 0;
  // The words of a REAL lie side by side, so the second value is joined in slot 2 and moved to 1,
  // a step the interleaved DINT pairs of CreateDint2InInstruction do not need.
  if (!TypedJoin(proxy, 0, 1, kJoinReal) || !TypedJoin(proxy, 2, 3, kJoinReal) ||
      !TypedMove(proxy, 1, 2))
    return 0;
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateReal2In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  if (TypedIl())
    return !TypedAcc(proxy, 0) && !TypedAcc(proxy, 2) && TypedAcc(proxy, 4)
               ? CreateReal2InDirectInstruction(proxy)
               : kDamaged;
  if (!SetOperandSize(proxy->operands[4], 4) || !TypedJoin(proxy, 0, 1, kJoinReal) ||
      !TypedJoin(proxy, 2, 3, kJoinReal) || !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 4))
    return 0;
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateReal2InDirectInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1) || !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion()) ||
      !TypedJoin(proxy, 0, 1, kJoinReal) || !TypedJoin(proxy, 2, 3, kJoinReal) ||
      !TypedMove(proxy, 1, 2))
    return 0;
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateReal1InLen1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 1)) return 0;
  // This shape has no IL builder, so in an IL block it ends in an internal error and not in
  // kDamaged.
  if (TypedIl()) return InternalError(kRuleHasNoBuilder);
  if (!SetOperandSize(proxy->operands[3], 4) || !TypedJoin(proxy, 0, 1, kJoinReal) ||
      !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 3))
    return 0;
  return TypedFinish(proxy, 2, 1);
}

// ---- 32-bit shapes, generation 2 ------------------------------------------

int EBin_DecompileListInserter::CreateKvtc2Dint1In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1)) return 0;
  if (TypedIl())
    return !TypedAcc(proxy, 0) && TypedAcc(proxy, 1) ? CreateKvtc2Dint1InDirectInstruction(proxy)
                                                     : kDamaged;
  // Generation 2 holds a DINT in one operand, so nothing is joined or moved: the input is reset to
  // a DINT and the output sized to 4 bytes.
  if (!SetOperandSize(proxy->operands[1], 4) || !ResetKvtc2DintOperand(proxy->operands[0]))
    return 0;
  return TypedFinish(proxy, 1, 1);
}

int EBin_DecompileListInserter::CreateKvtc2Dint1InDirectInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1) || !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion()))
    return 0;
  if (!ResetKvtc2DintOperand(proxy->operands[0])) return 0;
  return TypedFinish(proxy, 1, 0);
}

int EBin_DecompileListInserter::CreateKvtc2Dint2InInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1)) return 0;
  if (TypedIl() && !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion())) return 0;
  if (!ResetKvtc2DintOperand(proxy->operands[0]) || !ResetKvtc2DintOperand(proxy->operands[1]))
    return 0;
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateKvtc2Dint2In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 0)) return 0;
  if (TypedIl()) {
    const int a0 = TypedAcc(proxy, 0), a1 = TypedAcc(proxy, 1), a2 = TypedAcc(proxy, 2);
    if (!a0 && !a1 && a2) return CreateKvtc2Dint2InDirectInstruction(proxy);
    // Every other shape with an operand in the accumulator is none the
    // compiler writes: refused rather than left out of the list.
    if (a0 || a1 || a2) return kDamaged;
  }
  // The output is reset along with the two inputs, where CreateKvtc2Dint1In1OutInstruction sets
  // the output's size instead.
  for (int i = 0; i < 3; ++i)
    if (!ResetKvtc2DintOperand(proxy->operands[i])) return 0;
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateKvtc2Dint2InDirectInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1) || !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion()))
    return 0;
  // The output in slot 2 is the accumulator and is left out by the count of two, so just the
  // inputs are reset.
  if (!ResetKvtc2DintOperand(proxy->operands[0]) || !ResetKvtc2DintOperand(proxy->operands[1]))
    return 0;
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateKvtc2Dint3InInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  if (TypedIl() && !TypedSwitch(proxy, proxy->definition->GetIlDirectVersion())) return 0;
  for (int i = 0; i < 3; ++i)
    if (!ResetKvtc2DintOperand(proxy->operands[i])) return 0;
  return TypedFinish(proxy, 3, 0);
}
