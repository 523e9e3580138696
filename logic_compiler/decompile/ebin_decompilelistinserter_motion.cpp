// ebin_decompilelistinserter_motion.cpp - the list inserter's builders of
// the motion blocks (find home, go home, blending, jogging, stop motion)
// and of Modbus TCP read/write: the ladder form from one encoded
// instruction, the IL form from a hint, the load(s) of its enable
// input(s) and the instruction, folded into one instruction. The decoded
// operands come back in the order of the document instruction, word
// references into bit areas as bits and word pairs joined.
// Layer: library (logic_compiler).
#include "decompile/ebin_decompilelistinserter.h"

#include "decompile/ebin_decompilelistinserter_faults.h"
#include "decompile/ebin_decompiler.h"
#include "base/ebin_ids.h"

namespace {

using namespace logic_compiler::decompile;

// The load the IL forms are preceded by.
using logic_compiler::ebin_ids::kIdLoad;
// A hint proxy: the code and its value.
constexpr int kHintOperands = 2;
// Stop motion keeps the constant -1 on an optional input unjoined.
constexpr std::uint16_t kMinusOne = 0xFFFF;
constexpr int kStopMotionOptionalInput = 3;
// Lists of a shape end at the first kEnd.
constexpr int kEnd = -1;
constexpr int kMaxList = 12;

enum JoinForm { kDword = 2 };

}  // namespace

struct EBinMotionJoin {
  int low, high, form;
};

struct EBinMotionShape {
  int count;             // decoded operands of the ladder form
  int spares[2];         // the IL form's slots for the load operands (kEnd: none)
  int bits[kMaxList];    // slots converted to bits, in order
  EBinMotionJoin joins[3];         // low kEnd: none
  int inputs[kMaxList];  // slots of the built inputs
  int outputs[kMaxList];
};

namespace {

using MotionShape = EBinMotionShape;

// Ladder forms. (Find home's d4, d5 are its input 5, a DINT in the
// instruction set and to the compiler, as in its IL form: joined as one.)
constexpr MotionShape kFindHome = {
    14, {kEnd, kEnd}, {6, 8, 9, 10, 11, 13, kEnd},
    {{2, 3, kDword}, {4, 5, kDword}, {kEnd, kEnd, 0}},
    {7, 0, 1, 2, 4, 6, kEnd}, {8, 9, 10, 11, 12, 13, kEnd}};
constexpr MotionShape kGoHome = {
    14, {kEnd, kEnd}, {8, 9, 10, 11, 13, kEnd},
    {{1, 2, kDword}, {3, 4, kDword}, {5, 6, kDword}},
    {7, 0, 1, 3, 5, kEnd}, {8, 9, 10, 11, 12, 13, kEnd}};
constexpr MotionShape kBlending = {
    11, {kEnd, kEnd}, {2, 5, 6, 7, 8, 10, kEnd}, {{kEnd, kEnd, 0}},
    {4, 0, 1, 2, 3, kEnd}, {5, 6, 7, 8, 9, 10, kEnd}};
constexpr MotionShape kJogging = {
    13, {kEnd, kEnd}, {8, 9, 10, 12, kEnd},
    {{1, 2, kDword}, {3, 4, kDword}, {5, 6, kDword}},
    {7, 0, 1, 3, 5, kEnd}, {8, 9, 10, 11, 12, kEnd}};
constexpr MotionShape kStopMotion = {
    10, {kEnd, kEnd}, {1, 5, 6, 7, 9, kEnd}, {{2, 3, kDword}, {kEnd, kEnd, 0}},
    {4, 0, 1, 2, kEnd}, {5, 6, 7, 8, 9, kEnd}};
constexpr MotionShape kModbusTcp = {
    13, {kEnd, kEnd}, {9, 10, 11, kEnd}, {{kEnd, kEnd, 0}},
    {8, 0, 1, 2, 3, 4, 5, 6, 7, kEnd}, {9, 10, 11, 12, kEnd}};

// IL forms: the load operands (E, or E1 and E2) sit in the spare slots.
constexpr MotionShape kIlFindHome = {
    0, {14, kEnd}, {14, 6, 8, 9, 10, 11, 13, kEnd},
    {{2, 3, kDword}, {4, 5, kDword}, {kEnd, kEnd, 0}},
    {7, 0, 14, 1, 2, 4, 6, kEnd}, {8, 9, 10, 11, 12, 13, kEnd}};
constexpr MotionShape kIlGoHome = {
    0, {14, kEnd}, {14, 8, 9, 10, 11, 13, kEnd},
    {{1, 2, kDword}, {3, 4, kDword}, {5, 6, kDword}},
    {7, 0, 14, 1, 3, 5, kEnd}, {8, 9, 10, 11, 12, 13, kEnd}};
constexpr MotionShape kIlBlending = {
    0, {12, kEnd}, {12, 2, 5, 6, 7, 8, 10, kEnd}, {{kEnd, kEnd, 0}},
    {4, 0, 12, 1, 2, 3, kEnd}, {5, 6, 7, 8, 9, 10, kEnd}};
constexpr MotionShape kIlJogging = {
    0, {13, 14}, {13, 14, 8, 9, 10, 12, kEnd},
    {{1, 2, kDword}, {3, 4, kDword}, {5, 6, kDword}},
    {7, 0, 13, 14, 1, 3, 5, kEnd}, {8, 9, 10, 11, 12, kEnd}};
constexpr MotionShape kIlStopMotion = {
    0, {10, kEnd}, {10, 1, 5, 6, 7, 9, kEnd}, {{2, 3, kDword}, {kEnd, kEnd, 0}},
    {4, 0, 10, 1, 2, kEnd}, {5, 6, 7, 8, 9, kEnd}};
constexpr MotionShape kIlModbusTcp = {
    0, {14, kEnd}, {14, 9, 10, 11, kEnd}, {{kEnd, kEnd, 0}},
    {8, 14, 0, 1, 2, 3, 4, 5, 6, 7, kEnd}, {9, 10, 11, 12, kEnd}};

// IL ids the hint of each IL form names.
constexpr MoxInstrId kIlIdFindHome = 725, kIlIdGoHome = 726, kIlIdBlending = 727,
                     kIlIdJogging = 728, kIlIdStopMotion = 730, kIlIdModbusTcp = 744;

}  // namespace

int EBin_DecompileListInserter::ConvertMotionBit(_OperandProxy*& operand) {
  if (!operand || !m_pHelper) return InternalError(kNoProxy);
  if (!EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(operand->area) ||
      operand->kind == PROXY_OP_BOOL)
    return 1;
  return m_pHelper->ConvertKvtc3WordProxyToBit(operand) ? 1 : 0;
}

int EBin_DecompileListInserter::BuildMotionInstruction(_InstructionProxy* proxy,
                                                       const EBinMotionShape& shape, int keepSingle) {
  if (!proxy || !m_pHelper) return InternalError(kNoProxy);
  for (int i = 0; i < kMaxList && shape.bits[i] != kEnd; ++i)
    if (!ConvertMotionBit(proxy->operands[shape.bits[i]])) return 0;
  for (const EBinMotionJoin& j : shape.joins) {
    if (j.low == kEnd) break;
    if (keepSingle && j.low == 2) continue;
    if (!CombineOperandProxies(proxy->operands[j.low], proxy->operands[j.high], j.form)) return 0;
  }
  // Every record the built list takes, saved before the slots are refilled.
  _OperandProxy saved[kMaxProxyOperands] = {};
  for (int i = 0; i < kMaxProxyOperands; ++i)
    if (proxy->operands[i]) saved[i] = *proxy->operands[i];
  int slot = 0;
  auto place = [&](const int* list, int output) {
    for (int i = 0; i < kMaxList && list[i] != kEnd; ++i, ++slot) {
      if (slot >= kMaxProxyOperands || !proxy->operands[list[i]] ||
          !m_pHelper->MoveOperandProxyInfo(&saved[list[i]], proxy->operands[slot]))
        return 0;
      const int marked = output ? SetOperandProxyAsOutput(proxy->operands[slot])
                                : SetOperandProxyAsInput(proxy->operands[slot]);
      if (!marked) return 0;
    }
    return 1;
  };
  if (!place(shape.inputs, 0) || !place(shape.outputs, 1)) return InternalError(kNotOfShape);
  if (!SetNumberOperandsForThisInstruction(proxy, static_cast<BYTE>(slot))) return 0;
  // The control block (the first input) comes back with its instance size,
  // the size its code addresses.
  if (!SetThisInstructionOperandSizeInstance(proxy, 0)) return 0;
  return AddAndList(proxy);
}

int EBin_DecompileListInserter::CreateMotionLadder(_InstructionProxy* proxy,
                                                   const EBinMotionShape& shape) {
  if (!proxy || !proxy->definition || proxy->operandCount != shape.count)
    return InternalError(kNotOfShape);
  for (int i = 0; i < shape.count; ++i)
    if (!proxy->operands[i]) return InternalError(kNotOfShape);
  return BuildMotionInstruction(proxy, shape, 0);
}

int EBin_DecompileListInserter::CreateMotionIl(_InstructionProxy* proxy, const EBinMotionShape& shape,
                                               MoxInstrId ilId) {
  if (!m_pLookAheadProxy || !m_pLookAheadProxy->operands[0] || !m_pDecoder || !m_pHelper)
    return InternalError(kNotSetUp);
  if (!proxy || !proxy->operands[1]) return InternalError(kNoProxy);
  if (proxy->operandCount != kHintOperands || proxy->operands[1]->area != MOX_CONST)
    return kDamaged;
  if (static_cast<MoxInstrId>(proxy->operands[1]->value & 0xFFFF) != ilId) return kDamaged;
  for (int spare : shape.spares) {
    if (spare == kEnd) break;
    if (!m_pDecoder->DecodeNextInstruction(proxy)) return 0;
    if (!proxy->definition || proxy->id != kIdLoad || proxy->operandCount != 1 ||
        !proxy->operands[0] || !proxy->operands[spare] ||
        !m_pHelper->MoveOperandProxyInfo(proxy->operands[0], proxy->operands[spare]))
      return kDamaged;
  }
  if (!m_pDecoder->DecodeNextInstruction(proxy) || !proxy->definition ||
      proxy->definition->GetILInstrId() != ilId ||
      !m_pHelper->SetThisInstructionProxyForThisId(ilId, proxy))
    return kDamaged;
  // The decoder fills the instruction's own operands only: the spare slots
  // keep the loads' operands.
  return BuildMotionInstruction(proxy, shape, 0);
}

int EBin_DecompileListInserter::CreateFindHomeInstruction(_InstructionProxy* proxy) {
  return CreateMotionLadder(proxy, kFindHome);
}
int EBin_DecompileListInserter::CreateGoHomeInstruction(_InstructionProxy* proxy) {
  return CreateMotionLadder(proxy, kGoHome);
}
int EBin_DecompileListInserter::CreateBlendingInstruction(_InstructionProxy* proxy) {
  return CreateMotionLadder(proxy, kBlending);
}
int EBin_DecompileListInserter::CreateJoggingInstruction(_InstructionProxy* proxy) {
  return CreateMotionLadder(proxy, kJogging);
}
int EBin_DecompileListInserter::CreateModbusTCPRWInstruction(_InstructionProxy* proxy) {
  return CreateMotionLadder(proxy, kModbusTcp);
}

int EBin_DecompileListInserter::CreateStopMotionInstruction(_InstructionProxy* proxy) {
  if (!proxy || !proxy->definition || proxy->operandCount != kStopMotion.count)
    return InternalError(kNotOfShape);
  for (int i = 0; i < kStopMotion.count; ++i)
    if (!proxy->operands[i]) return InternalError(kNotOfShape);
  // The constant -1 on an optional input stands for "not given": kept as
  // it is, its high word dropped.
  // Both words are 0xFFFF: a low word 0xFFFF under another high word is
  // another DINT (DINT#65535), joined as any.
  _OperandProxy* d2 = proxy->operands[2];
  const _OperandProxy* d3 = proxy->operands[3];
  const int keep = d2->kind == PROXY_OP_INT_CONST &&
                   static_cast<std::uint16_t>(d2->value) == kMinusOne &&
                   d3->kind == PROXY_OP_INT_CONST &&
                   static_cast<std::uint16_t>(d3->value) == kMinusOne &&
                   proxy->definition->IsThisInputOperandOptional(kStopMotionOptionalInput);
  // The input is a DINT: the kept word stands for the DINT -1, as the
  // compiler writes it (both words 0xFFFF).
  if (keep) {
    d2->kind = PROXY_OP_DINT_CONST;
    d2->value = -1;
    d2->size = 4;
  }
  return BuildMotionInstruction(proxy, kStopMotion, keep);
}

int EBin_DecompileListInserter::CreateILFindHomeInstruction(_InstructionProxy* proxy) {
  return CreateMotionIl(proxy, kIlFindHome, kIlIdFindHome);
}
int EBin_DecompileListInserter::CreateILGoHomeInstruction(_InstructionProxy* proxy) {
  return CreateMotionIl(proxy, kIlGoHome, kIlIdGoHome);
}
int EBin_DecompileListInserter::CreateILBlendingInstruction(_InstructionProxy* proxy) {
  return CreateMotionIl(proxy, kIlBlending, kIlIdBlending);
}
int EBin_DecompileListInserter::CreateILJoggingInstruction(_InstructionProxy* proxy) {
  return CreateMotionIl(proxy, kIlJogging, kIlIdJogging);
}
int EBin_DecompileListInserter::CreateILStopMotionInstruction(_InstructionProxy* proxy) {
  return CreateMotionIl(proxy, kIlStopMotion, kIlIdStopMotion);
}
int EBin_DecompileListInserter::CreateILModbusTCPRWInstruction(_InstructionProxy* proxy) {
  return CreateMotionIl(proxy, kIlModbusTcp, kIlIdModbusTcp);
}
