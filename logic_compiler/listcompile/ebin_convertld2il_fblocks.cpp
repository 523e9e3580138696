// ebin_convertld2il_fblocks.cpp - EBin_CompileListWalker: the LD-to-IL
// converters of the function blocks that take more than one boolean input
// (PID, sequence-event record, bit sequencer, word shift, shift registers,
// timers and counters with reset, drum) and of the 16-bit scale. The
// further boolean inputs reach the box through the boolean temporaries:
// the first pass had each stored before the sub-expression after it began;
// the converter stores the last one, pops them into operand records, loads
// the oldest as the power flow and the others one after the other, then
// emits the box.
// Layer: library (logic_compiler), list compiler road.
#include <algorithm>
#include <initializer_list>

#include "base/ebin_compilehelper.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "base/ebin_ids.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::ebin_ids::kConvBitSequencer;
using logic_compiler::ebin_ids::kConvDrum;
using logic_compiler::ebin_ids::kConvKvtc2BitSequencer;
using logic_compiler::ebin_ids::kConvKvtc2Counter;
using logic_compiler::ebin_ids::kConvKvtc2CounterB;
using logic_compiler::ebin_ids::kConvKvtc2Pid;
using logic_compiler::ebin_ids::kConvKvtc2PidB;
using logic_compiler::ebin_ids::kConvKvtc2ResetTimer;
using logic_compiler::ebin_ids::kConvKvtc2ResetTimerB;
using logic_compiler::ebin_ids::kConvKvtc2ResetTimerC;
using logic_compiler::ebin_ids::kConvKvtc2Shift;
using logic_compiler::ebin_ids::kConvKvtc2ShiftB;
using logic_compiler::ebin_ids::kConvKvtc2ShiftRegisterBit;
using logic_compiler::ebin_ids::kConvKvtc2ShiftRegisterWord;
using logic_compiler::ebin_ids::kConvPid;
using logic_compiler::ebin_ids::kConvPidB;
using logic_compiler::ebin_ids::kConvResetTimerCounter;
using logic_compiler::ebin_ids::kConvResetTimerCounterB;
using logic_compiler::ebin_ids::kConvResetTimerCounterC;
using logic_compiler::ebin_ids::kConvResetTimerCounterD;
using logic_compiler::ebin_ids::kConvResetTimerCounterE;
using logic_compiler::ebin_ids::kConvScale;
using logic_compiler::ebin_ids::kConvSequenceRecord;
using logic_compiler::ebin_ids::kConvShift;
using logic_compiler::ebin_ids::kConvShiftB;
using logic_compiler::ebin_ids::kConvShiftRegisterBit;
using logic_compiler::ebin_ids::kConvShiftRegisterWord;
using logic_compiler::ebin_ids::kIdLoad;

enum class Member {
  kShiftLeftOrRight, kPid, kSeqEvRec, kBitSeq, kKvtc3ResetTimerCounter, kKvtc2Counter,
  kKvtc2ResetTimer, kShiftRegisterWord, kKvtc2ShiftRegisterBit, kKvtc3ShiftRegisterBit, kDrum,
};

enum Guard : int {
  kGuardNone = 0,
  kGuardProxy = 1,     // proxy and definition
  kGuardInstance = 2,  // instance size not 0
  kGuardEncoder = 4,
};

struct BlockForm {
  std::initializer_list<int> types;
  Member member;
  int guard;
  int pops;   // temporaries popped into op0.. op(pops-1)
  int jump;   // a conversion jump after the loads
  std::uint8_t hint;
};

// ORDER FUNCTION BLOCKS: the members, their conversion types and shapes.
const BlockForm kBlockForms[] = {
    {{kConvShift, kConvShiftB, kConvKvtc2Shift, kConvKvtc2ShiftB},
     Member::kShiftLeftOrRight, kGuardProxy | kGuardEncoder, 1, 1,
     kHintIlShiftWord},  // ConvertLdShiftLeftOrRightToIl
    {{kConvPid, kConvPidB, kConvKvtc2Pid, kConvKvtc2PidB},
     Member::kPid, kGuardProxy | kGuardInstance | kGuardEncoder, 3, 0,
     kHintIlPid},  // ConvertLDPidToIL
    {{kConvSequenceRecord},
     Member::kSeqEvRec, kGuardProxy | kGuardInstance | kGuardEncoder, 2, 1,
     kHintIlSer},  // ConvertLDSeqEvRecToIL
    {{kConvBitSequencer, kConvKvtc2BitSequencer},
     Member::kBitSeq, kGuardProxy | kGuardInstance | kGuardEncoder, 2, 0,
     kHintIlBitSequencer},  // ConvertLDBitSeqToIL
    {{kConvResetTimerCounter, kConvResetTimerCounterB, kConvResetTimerCounterC,
      kConvResetTimerCounterD, kConvResetTimerCounterE},
     Member::kKvtc3ResetTimerCounter, kGuardInstance, 1, 0,
     kHintIlTimerCounter},  // ConvertKvtc3LdResetTimerCounterToIl
    {{kConvKvtc2Counter, kConvKvtc2CounterB},
     Member::kKvtc2Counter, kGuardInstance, 1, 0,
     kHintIlTimerCounter},  // ConvertKvtc2LdCounterToIl
    {{kConvKvtc2ResetTimer, kConvKvtc2ResetTimerB, kConvKvtc2ResetTimerC},
     Member::kKvtc2ResetTimer, kGuardInstance, 1, 0,
     kHintIlTimerCounter},  // ConvertKvtc2LdResetTimerToIl
    {{kConvShiftRegisterWord, kConvKvtc2ShiftRegisterWord},
     Member::kShiftRegisterWord, kGuardNone, 1, 0,
     kHintIlShiftRegister},  // ConvertLdShiftRegisterWordToIl
    {{kConvKvtc2ShiftRegisterBit},
     Member::kKvtc2ShiftRegisterBit, kGuardNone, 1, 0,
     kHintIlShiftRegister},  // ConvertKvtc2LdShiftRegisterBitToIl
    {{kConvShiftRegisterBit},
     Member::kKvtc3ShiftRegisterBit, kGuardNone, 1, 0,
     kHintIlShiftRegister},  // ConvertKvtc3LdShiftRegisterBitToIl
    {{kConvDrum}, Member::kDrum, kGuardNone, 2, 0, kHintIlDrum},  // ConvertLDDrumToIL
};

}  // namespace

#define STEP(cond)                                    \
  do {                                                \
    if (!(cond)) return ConversionError(kStepFailed); \
  } while (0)

int EBin_CompileListWalker::ConvertLdToIlFunctionBlock(int type, int& found) {
  found = 0;
  if (type == kConvScale) {
    found = 1;
    return ConvertLDScale16ToLDirect();
  }
  const BlockForm* form = nullptr;
  for (const auto& f : kBlockForms)
    if (std::find(f.types.begin(), f.types.end(), type) != f.types.end()) form = &f;
  if (!form) return 0;
  found = 1;

  // A timer or counter whose rung gives no reset (its set has no reset
  // pin) runs without one: its plain form, as an IL block compiles it.
  if ((form->member == Member::kKvtc3ResetTimerCounter ||
       form->member == Member::kKvtc2ResetTimer) &&
      ConvertedWithoutFurtherInput())
    return ConvertBoxAsIlBlockCompilesIt();

  // 1. Guard.
  if ((form->guard & kGuardProxy) && (!Proxy() || !Proxy()->definition))
    return ConversionError(kNoProxy);
  if (!Proxy() || !Proxy()->definition || !Helper()) return ConversionError(kNotSetUp);
  WORD instance = Proxy()->definition->GetInstanceSize();
  // A box its set gives no control block is the user's choice of
  // instruction: refused with its number, as the ladder compile refuses it.
  if ((form->guard & kGuardInstance) && !InstanceSize(instance)) return 0;
  if ((form->guard & kGuardEncoder) && !Encoder()) return ConversionError(kNotSetUp);
  if (!Encoder()) return ConversionError(kNotSetUp);
  // 2. The ids.
  const MoxInstrId ilId = Proxy()->definition->GetILInstrId();
  const MoxInstrId own = CurrentId();
  const auto instanceBytes = static_cast<unsigned short>(instance & 0xFF);
  const Member m = form->member;

  // The preset word: input 2 behind a power-flow input 1 (TON, TMRB), else
  // input 1 (the counters and the timers of the sets without a reset pin,
  // whose reset is their second boolean input and no operand), as the block
  // compile takes it. (A set without an IL form of the box writes hint
  // value 0: the decompiler, which reads the IL form the hint names, does
  // not take the block back.)
  const int preset = Proxy()->definition->DoesThisInputOperandRequireFlow(1) ? 2 : 1;
  // The timer type constant of the generation-2 timer with reset.
  if (m == Member::kKvtc2ResetTimer) STEP(SetTimerTypeConstant(Slot(4)));
  // The timers and counters hand their ENO on as the power flow (the
  // generation-3 ones where their set gives them a flow output, whose ENO
  // the hand-over stores; behind one without, the flow stays as the timer
  // left it).
  if ((m == Member::kKvtc3ResetTimerCounter && StoresEnoBehind(Proxy()->definition)) ||
      m == Member::kKvtc2Counter || m == Member::kKvtc2ResetTimer)
    m_conversion.bEnoReload = 1;

  // 3.-9. The boolean inputs.
  if (!LoadConvertedBlockInputs(form->pops, form->jump, form->hint, ilId,
                                m == Member::kShiftLeftOrRight))
    return 0;

  // 10. The box's operands, its own id, the hand-over.
  int noEno = 0;
  if (!FetchConvertedBlockOperands(static_cast<int>(m), instanceBytes, preset, noEno)) return 0;
  SwitchCurrentId(own);
  STEP(Helper()->SetThisInstructionProxyForThisId(own, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), noEno));

  // 11. The member's tail.
  return FinishConvertedBlock(static_cast<int>(m));
}

// 3.-9. of a function block: the boolean inputs reach the box through the
// temporaries, the hint names the IL form (ilId); alwaysOn loads an
// always-on flow behind the hint (the word shift's).
int EBin_CompileListWalker::LoadConvertedBlockInputs(int pops, int jump, std::uint8_t hint,
                                                     MoxInstrId ilId, bool alwaysOn) {
  // 3.-5. The last boolean input pushed; the newest temporaries popped into
  // the highest records; the oldest loaded as the power flow.
  STEP(CreateByProxyNextBooleanStoreConversionTemp());
  for (int k = pops - 1; k >= 0; --k)
    STEP(DecrementConversionBooleanTempAfterSetOperandProxy(Slot(k)));
  STEP(CreateByProxyCurrentBooleanLoadConversionTemp());
  // 6.-8.
  if (jump) STEP(CreateConversionJMPCNHere());
  STEP(Encoder()->EmitHintWithWordValue(hint, static_cast<std::uint16_t>(ilId), 1));
  if (alwaysOn) STEP(CreateIlLdAlwaysOn());
  // 9. The popped temporaries loaded, oldest first.
  STEP(Helper()->SetThisInstructionProxyForThisId(kIdLoad, Proxy()));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  for (int k = 1; k < pops; ++k) {
    STEP(Helper()->MoveOperandProxyInfo(Slot(k), Slot(0)));
    STEP(PassOffTheInstructionProxy(Proxy(), 0));
  }
  return 1;
}

// 10. of a function block: the box's operands into the records, by member;
// noEno set for the members that hand on no ENO.
int EBin_CompileListWalker::FetchConvertedBlockOperands(int member, unsigned short instanceBytes,
                                                        int preset, int& noEno) {
  const auto m = static_cast<Member>(member);
  switch (m) {
    case Member::kShiftLeftOrRight:
      for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
      STEP(GetNthOutputWordAddressOperandProxy(1, 2, Slot(3)));
      STEP(SetNumberOfFunctionOperands(Proxy(), 4));
      break;
    case Member::kPid:
      STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(0)));
      STEP(GetNthInputWordAddressOperandProxy(2, 2, Slot(1)));
      STEP(GetNthInputWordAddressOperandProxy(0, instanceBytes, Slot(2)));
      STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(3), 2));
      STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(5)));
      STEP(SetNumberOfOperands(Proxy(), 4));
      break;
    case Member::kSeqEvRec:
      // The record's control block takes the instance's size, as in the IL
      // form.
      STEP(GetNthInputWordAddressOperandProxy(0, instanceBytes, Slot(0)));
      STEP(SetNumberOfOperands(Proxy(), 1));
      break;
    case Member::kBitSeq:
      STEP(GetNthInputWordAddressOperandProxy(3, 2, Slot(0)));
      STEP(GetNthInputWordAddressOperandProxy(4, 2, Slot(1)));
      // The control block (input 0) takes the instance's size, as in the IL
      // form: the header's highest reference then covers all of it.
      STEP(GetNthInputWordAddressOperandProxy(5, 2, Slot(2)));
      STEP(GetNthInputWordAddressOperandProxy(0, instanceBytes, Slot(3)));
      STEP(SetNumberOfOperands(Proxy(), 4));
      break;
    // The control block is fetched with its instance size, as the block
    // compile fetches it: the header's highest reference covers all of it.
    case Member::kKvtc3ResetTimerCounter:
      STEP(GetNthInputWordAddressOperandProxy(0, instanceBytes, Slot(0)));
      STEP(GetNthInputWordAddressOperandProxy(preset, 2, Slot(1)));
      STEP(Helper()->MoveOperandProxyInfo(Slot(0), Slot(2)));
      STEP(SetNumberOfOperands(Proxy(), 3));
      break;
    case Member::kKvtc2Counter:
      STEP(GetNthInputWordAddressOperandProxy(2, 2, Slot(0)));
      STEP(GetNthInputWordAddressOperandProxy(0, instanceBytes, Slot(1)));
      STEP(SetNumberOfOperands(Proxy(), 2));
      noEno = 1;
      break;
    case Member::kKvtc2ResetTimer:
      STEP(GetNthInputWordAddressOperandProxy(preset, 2, Slot(1)));
      STEP(GetNthInputWordAddressOperandProxy(0, instanceBytes, Slot(2)));
      STEP(SetNumberOfOperandsAndAddZeroByte(Proxy(), 3));
      STEP(Helper()->MoveOperandProxyInfo(Slot(4), Slot(0)));
      noEno = 1;
      break;
    case Member::kShiftRegisterWord:
    case Member::kKvtc2ShiftRegisterBit:
    case Member::kKvtc3ShiftRegisterBit:
      for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(k + 1, 2, Slot(k)));
      STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(3)));
      // The register (input 2) takes the length, as in the ladder and IL
      // forms; the value shifted in (input 1) and the one shifted out
      // (output 0) are one word or one bit. The header's highest references
      // are then those of the other forms.
      if (m == Member::kShiftRegisterWord) {
        STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(1), Slot(2)));
      } else {
        // A failing setter has reported; the conversion goes on.
        const EProxyOperandType wordKind =
            m == Member::kKvtc2ShiftRegisterBit ? PROXY_OP_WORD_AREA_BITS : PROXY_OP_NONE;
        MarkShiftRegisterBitSlot(0, 0, PROXY_OP_BOOL, wordKind);
        MarkShiftRegisterBitSlot(1, 1, PROXY_OP_BOOL, wordKind);
        MarkShiftRegisterBitSlot(3, 0, PROXY_OP_BOOL, wordKind);
      }
      STEP(SetNumberOfOperands(Proxy(), 4));
      break;
    case Member::kDrum: {
      const int inputs[] = {3, 0, 4, 5, 6};
      for (int k = 0; k < 5; ++k)
        STEP(GetNthInputWordAddressOperandProxy(inputs[k], 2, Slot(k)));
      STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(5), 2));
      for (int k = 1; k <= 3; ++k) STEP(GetNthOutputBitAddressOperandProxy(k, Slot(5 + k)));
      STEP(GetNthOutputWordAddressOperandProxy(4, 2, Slot(9)));
      STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(15)));
      STEP(SetNumberOfOperands(Proxy(), 10));
      STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(0), Slot(4)));
      STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(2), Slot(4)));
      STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(3), Slot(4)));
      STEP(SetByteSizeArrayOperandOneValueOperandTwoForBits(Slot(9), Slot(4)));
      break;
    }
  }
  return 1;
}

// 11. of a function block: the member's tail. The store of a result from
// the integer accumulator loads %S7 first: the box's ENO is reloaded behind
// it (CloseConvertedBoxFlow), whatever follows, as behind a timer. Only the
// next instruction asked, a sub-expression after the box (joined to the
// flow by ANDBLK or ORBLK) would find %S7 as the flow. The bit shift
// register ends as the other shift registers do: its ENO store leaves its
// flow in the accumulator, and its IL form, which the block reads back as,
// loads no ENO behind it (a load there would compile to other bytes).
int EBin_CompileListWalker::FinishConvertedBlock(int member) {
  switch (static_cast<Member>(member)) {
    case Member::kPid:
      STEP(Generation2() ? CreateKvtc2IlStoreInt(Slot(5)) : CreateKvtc3IlStoreInt(Slot(5)));
      m_conversion.bEnoReload = 1;
      m_conversion.bEnoReloadBehindStore = 1;
      break;
    case Member::kSeqEvRec:
    case Member::kBitSeq:
      STEP(AddLoadEnoIfNecessary());
      break;
    case Member::kKvtc2Counter:
    case Member::kKvtc2ResetTimer:
      STEP(CreateKvtc2AndAlwaysOn());
      STEP(CreateAnIlStoreEno());
      break;
    case Member::kDrum:
      STEP(CreateKvtc3IlStoreWord(Slot(15)));
      m_conversion.bEnoReload = 1;
      m_conversion.bEnoReloadBehindStore = 1;
      break;
    default:
      break;
  }
  return 1;
}

int EBin_CompileListWalker::ConvertLDScale16ToLDirect() {
  if (!Proxy() || !Proxy()->definition || !Encoder()) return ConversionError(kNotSetUp);
  const MoxInstrId ilId = Proxy()->definition->GetILInstrId();
  STEP(CreateConversionJMPCNHere());
  STEP(Encoder()->EmitHintWithWordValue(kHintIlScale, static_cast<std::uint16_t>(ilId),
                                         HintEnable()));
  STEP(CreateIlLdAlwaysOn());
  for (int k = 0; k < 5; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(6)));
  STEP(SetOperandProxyForCurrentIntegerAccumulator(Slot(5), 2));
  STEP(SetNumberOfFunctionOperands(Proxy(), 6));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  switch (Proxy()->definition->GetDataType()) {
    case DT_INT:
      if (!CreateKvtc3IlStoreInt(Slot(6))) return 0;
      break;
    case DT_WORD:
      if (!CreateKvtc3IlStoreWord(Slot(6))) return 0;
      break;
    default:
      return ConversionError(kTypeNotHandled);
  }
  STEP(AddLoadEnoIfNecessary());
  return 1;
}

#undef STEP
