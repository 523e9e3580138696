// ebin_decompilelistinserter_typed.cpp - the typed builders of the list
// inserter in their ladder (LD) form: INT, BYTE, DINT, DWORD and REAL shapes
// of both generations, with the word pairs of generation 3 joined into
// 32-bit operands and the single words of generation 2 made 32-bit. Their
// IL forms (the accumulator versions) are not rebuilt here: in an IL block
// these builders refuse the instruction.
// Layer: library (logic_compiler).
#include <initializer_list>

#include "decompile/ebin_decompilelistinserter.h"

namespace {

constexpr BYTE kLanguageIL = 2;
enum JoinForm { kJoinReal = 0, kJoinDint = 1, kJoinDword = 2 };
// The block-clear-like instruction whose first operand is sized by its count.
constexpr MoxInstrId kIdSizedByCount = 266;

}  // namespace

int EBin_DecompileListInserter::TypedShape(_InstructionProxy* proxy, int count,
                                           int needDefinition) {
  if (!proxy || proxy->operandCount != count || (needDefinition && !proxy->definition))
    return InternalError(__LINE__);
  for (int i = 0; i < count; ++i)
    if (!proxy->operands[i]) return InternalError(__LINE__);
  // The IL forms need the accumulator regions of the IL hints.
  if (m_byBlockLanguage == kLanguageIL) return InternalError(__LINE__);
  return 1;
}

int EBin_DecompileListInserter::TypedFinish(_InstructionProxy* proxy, int inputs, int outputs) {
  if (!SetNumberOperandsForThisInstruction(proxy, static_cast<BYTE>(inputs + outputs)))
    return InternalError(__LINE__);
  for (int i = 0; i < inputs + outputs; ++i) {
    const int ok = i < inputs ? SetOperandProxyAsInput(proxy->operands[i])
                              : SetOperandProxyAsOutput(proxy->operands[i]);
    if (!ok) return InternalError(__LINE__);
  }
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::TypedJoin(_InstructionProxy* proxy, int low, int high, int form) {
  return CombineOperandProxies(proxy->operands[low], proxy->operands[high], form)
             ? 1
             : InternalError(__LINE__);
}

int EBin_DecompileListInserter::TypedMove(_InstructionProxy* proxy, int to, int from) {
  return m_pHelper->MoveOperandProxyInfo(proxy->operands[from], proxy->operands[to])
             ? 1
             : InternalError(__LINE__);
}

int EBin_DecompileListInserter::SetOperand1Size16BitsTimesOp2Size(_OperandProxy*& target,
                                                                  _OperandProxy*& count) {
  if (!target || !count || count->area != MOX_CONST) return InternalError(__LINE__);
  if (target->area == MOX_CONST) return 1;
  return SetOperandSize(target, static_cast<WORD>(2 * (count->value & 0xFFFF)));
}

// ---- integer shapes ---------------------------------------------------------

int EBin_DecompileListInserter::CreateInt1In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1)) return 0;
  return TypedFinish(proxy, 1, 1);
}

int EBin_DecompileListInserter::CreateInt2In0OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1)) return 0;
  if (proxy->id == kIdSizedByCount) {
    _OperandProxy* op = proxy->operands[0];
    if (!SetOperandSize(op, static_cast<WORD>(op->size * (proxy->operands[1]->value & 0xFFFF))))
      return InternalError(__LINE__);
  }
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateInt2In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 0)) return 0;
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateInt1InLen1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 0)) return 0;
  if (!SetOperand1Size16BitsTimesOp2Size(proxy->operands[0], proxy->operands[1]) ||
      !SetOperand1Size16BitsTimesOp2Size(proxy->operands[2], proxy->operands[1]))
    return InternalError(__LINE__);
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateInt3InInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  return TypedFinish(proxy, 3, 0);
}

int EBin_DecompileListInserter::CreateInt3In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 1)) return 0;
  return TypedFinish(proxy, 3, 1);
}

int EBin_DecompileListInserter::CreateInt4In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  return TypedFinish(proxy, 4, 1);
}

int EBin_DecompileListInserter::CreateByte4In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  _OperandProxy* op = proxy->operands[0];
  int n = proxy->operands[3]->value & 0xFFFF;
  if ((n & 1) && !EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(op->area)) ++n;
  if (!SetOperandProxyType(op, PROXY_OP_BYTE) || !SetOperandSize(op, static_cast<WORD>(n)))
    return InternalError(__LINE__);
  return TypedFinish(proxy, 4, 1);
}

// ---- 32-bit shapes, generation 3 ------------------------------------------

int EBin_DecompileListInserter::CreateDint1In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  if (!SetOperandSize(proxy->operands[2], 4) || !TypedJoin(proxy, 0, 1, kJoinDint) ||
      !TypedMove(proxy, 1, 2))
    return 0;
  return TypedFinish(proxy, 1, 1);
}

int EBin_DecompileListInserter::CreateDint2InInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 1)) return 0;
  if (!TypedJoin(proxy, 0, 2, kJoinDint) || !TypedJoin(proxy, 1, 3, kJoinDint)) return 0;
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateDint2In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  if (!SetOperandSize(proxy->operands[4], 4) || !TypedJoin(proxy, 0, 2, kJoinDint) ||
      !TypedJoin(proxy, 1, 3, kJoinDint) || !TypedMove(proxy, 2, 4))
    return 0;
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateDintMulDivMovInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  if (!SetOperandSize(proxy->operands[4], 4) || !TypedJoin(proxy, 0, 1, kJoinDint) ||
      !TypedJoin(proxy, 2, 3, kJoinDint) || !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 4))
    return 0;
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateDint3InInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 6, 1)) return 0;
  // Encoded: first input (0, 2), third input (1, 3), second input (4, 5).
  if (!TypedJoin(proxy, 0, 2, kJoinDint) || !TypedJoin(proxy, 1, 3, kJoinDint) ||
      !TypedMove(proxy, 2, 1) || !TypedJoin(proxy, 4, 5, kJoinDint) || !TypedMove(proxy, 1, 4))
    return 0;
  return TypedFinish(proxy, 3, 0);
}

int EBin_DecompileListInserter::CreateDINT1InLen1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 0)) return 0;
  if (!TypedJoin(proxy, 0, 1, kJoinDint) || !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 3) ||
      !SetOperandSize(proxy->operands[2], 4))
    return InternalError(__LINE__);
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateDWORD1InLen1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 0)) return 0;
  if (!TypedJoin(proxy, 0, 1, kJoinDword) || !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 3) ||
      !SetOperandSize(proxy->operands[2], 4))
    return InternalError(__LINE__);
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateReal1In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  if (!SetOperandSize(proxy->operands[2], 4) || !TypedJoin(proxy, 0, 1, kJoinReal) ||
      !TypedMove(proxy, 1, 2))
    return 0;
  return TypedFinish(proxy, 1, 1);
}

int EBin_DecompileListInserter::CreateRealIn16BitOutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  if (!SetOperandSize(proxy->operands[2], 2) || !TypedJoin(proxy, 0, 1, kJoinReal) ||
      !TypedMove(proxy, 1, 2))
    return 0;
  return TypedFinish(proxy, 1, 1);
}

int EBin_DecompileListInserter::CreateReal2In0OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 1)) return 0;
  if (!TypedJoin(proxy, 0, 1, kJoinReal) || !TypedJoin(proxy, 2, 3, kJoinReal) ||
      !TypedMove(proxy, 1, 2))
    return 0;
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateReal2In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 5, 1)) return 0;
  if (!SetOperandSize(proxy->operands[4], 4) || !TypedJoin(proxy, 0, 1, kJoinReal) ||
      !TypedJoin(proxy, 2, 3, kJoinReal) || !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 4))
    return 0;
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateReal1InLen1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 4, 1)) return 0;
  if (!SetOperandSize(proxy->operands[3], 4) || !TypedJoin(proxy, 0, 1, kJoinReal) ||
      !TypedMove(proxy, 1, 2) || !TypedMove(proxy, 2, 3))
    return 0;
  return TypedFinish(proxy, 2, 1);
}

// ---- 32-bit shapes, generation 2 ------------------------------------------

int EBin_DecompileListInserter::CreateKvtc2Dint1In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1)) return 0;
  if (!SetOperandSize(proxy->operands[1], 4) || !ResetKvtc2DintOperand(proxy->operands[0]))
    return InternalError(__LINE__);
  return TypedFinish(proxy, 1, 1);
}

int EBin_DecompileListInserter::CreateKvtc2Dint2InInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 2, 1)) return 0;
  if (!ResetKvtc2DintOperand(proxy->operands[0]) || !ResetKvtc2DintOperand(proxy->operands[1]))
    return InternalError(__LINE__);
  return TypedFinish(proxy, 2, 0);
}

int EBin_DecompileListInserter::CreateKvtc2Dint2In1OutInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 0)) return 0;
  for (int i = 0; i < 3; ++i)
    if (!ResetKvtc2DintOperand(proxy->operands[i])) return InternalError(__LINE__);
  return TypedFinish(proxy, 2, 1);
}

int EBin_DecompileListInserter::CreateKvtc2Dint3InInstruction(_InstructionProxy* proxy) {
  if (!TypedShape(proxy, 3, 1)) return 0;
  for (int i = 0; i < 3; ++i)
    if (!ResetKvtc2DintOperand(proxy->operands[i])) return InternalError(__LINE__);
  return TypedFinish(proxy, 3, 0);
}
