// ebin_compilelistwalker_proxy1.cpp - EBin_CompileListWalker: builders of
// the generation-2 label, jump, MCR and call; the PID and bit sequencer with
// their control blocks; the shift registers of bits and words; the DINT
// searches in ladder and IL-direct form; the REAL accumulator form; the
// communication requests; the block moves and the block clear.
// Layer: library (logic_compiler).
#include "base/ebin_compilehelper.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "base/ebin_ids.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::listwalk::kInstanceSizeMask;
// Instruction ids some builders check: the MCR pair and the shift registers.
using logic_compiler::ebin_ids::kIdMcr;
using logic_compiler::ebin_ids::kIdEndMcr;
using logic_compiler::ebin_ids::kIdShiftRegisterWord;
using logic_compiler::ebin_ids::kIdShiftRegisterBit;
// The generation-2 MCR's extra constant: 4 opens, 3 closes.
constexpr short kMcrOpens = 4, kMcrCloses = 3;
// A ladder block move copies this many constants.
constexpr int kBlockMoveElements = 7;
// Destination sizes of the block moves, in bytes.
constexpr unsigned short kBlockOf16Bit = 2 * kBlockMoveElements;
// With seven elements this gives 28 bytes, against 14 for the 16-bit moves. The builders pass
// these sizes when they fetch the destination operand.
constexpr unsigned short kBlockOf32Bit = 4 * kBlockMoveElements;

}  // namespace

// Returns from the enclosing builder at the first step that yields zero, so later steps can rely
// on earlier ones. Slots already filled are not rolled back. The macro is a bare if: an else
// written after an unbraced STEP would bind to the macro's own if.
#define STEP(cond) \
  if (!(cond)) return InternalError(kStepFailed)

// Rebinds the current proxy to the IL id held in its definition. An id of 0 counts as having no IL
// form and fails before the helper is called.
int EBin_CompileListWalker::SwitchToIlInstructionId() {
  if (!Proxy() || !Proxy()->definition || !Helper()) return InternalError(kNotSetUp);
  const MoxInstrId il = Proxy()->definition->GetILInstrId();
  STEP(il != 0);
  STEP(Helper()->SetThisInstructionProxyForThisId(il, Proxy()));
  return 1;
}

// ---- generation-2 label, jump, MCR and call --------------------------------------------

int EBin_CompileListWalker::CreatProxyForKvtc2Label() {
  // The only operand is the integer constant read from input 0. The proxy is passed off last, once
  // the slot and the operand count are set.
  STEP(GetNthInputIntegerConstantOperandProxy(0, Slot(0)));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreatProxyForKvtc2Jump() {
  // Only IL mode needs the extra load, and it is created before the jump's own proxy is passed
  // off.
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  STEP(GetNthInputIntegerConstantOperandProxy(0, Slot(0)));
  STEP(SetNumberOfOperands(Proxy(), 1));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// Builds both ends of the MCR pair from one routine. The proxy's id picks the second operand: with
// constant N on input 0, the opening form carries N and 4, the closing form N and 3. Any other id
// fails before an operand is touched.
int EBin_CompileListWalker::CreateProxyForKVTC2McrN() {
  if (!Proxy()) return InternalError(kNoProxy);
  short extra = 0;
  if (Proxy()->id == kIdMcr) {
    extra = kMcrOpens;
    // Only the opening form gets the load in IL mode; the closing form goes without it.
    if (IlMode()) STEP(CreateIlLdAlwaysOn());
  } else if (Proxy()->id == kIdEndMcr) {
    extra = kMcrCloses;
  } else {
    return InternalError(kIdNotHandled);
  }
  STEP(SetOperandProxyFor1ByteBinaryConst(Slot(1), extra));
  STEP(SetNumberOfOperands(Proxy(), 2));
  STEP(GetNthInputIntegerConstantOperandProxy(0, Slot(0)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// ---- control-block instructions --------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForLdPid() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  // Masking drops the bits that do not belong to the size, so the result can serve directly as the
  // operand's byte size.
  const auto block = static_cast<unsigned short>(instance & kInstanceSizeMask);
  // Slot order differs from input order: input 0, the instance block, goes to slot 2, while inputs
  // 1 and 2 take slots 0 and 1.
  STEP(GetNthInputWordAddressOperandProxy(0, block, Slot(2)));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(2, 2, Slot(1)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(3)));
  STEP(SetNumberOfOperands(Proxy(), 4));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForLDBitSequencer() {
  WORD instance = 0;
  STEP(InstanceSize(instance));
  // Inputs 3, 4 and 5 fill slots 0 to 2, and the instance block from input 0 comes last in slot 3.
  // Inputs 1 and 2 are not fetched here.
  STEP(GetNthInputWordAddressOperandProxy(3, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(4, 2, Slot(1)));
  STEP(GetNthInputWordAddressOperandProxy(5, 2, Slot(2)));
  STEP(GetNthInputWordAddressOperandProxy(
      0, static_cast<unsigned short>(instance & kInstanceSizeMask), Slot(3)));
  // The memory area of slot 1 selects the sizing rule, and slot 2 supplies the value for it. Both
  // slots must therefore be fetched before this point.
  const int sized = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(Slot(1)->area)
                        ? SetByteSizeOperandOneValueOperandTwoForBits(Slot(1), Slot(2))
                        : SetByteSizeOperandOneValueOperandTwoForWordBit(Slot(1), Slot(2));
  STEP(sized);
  STEP(SetNumberOfOperands(Proxy(), 4));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// ---- shift registers -----------------------------------------------------------------

int EBin_CompileListWalker::TypeShiftRegisterBitSlot(_OperandProxy* slot, _OperandProxy* length,
                                                     int isRegister) {
  if (!slot) return InternalError(kNoSlot);
  if (EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(slot->area)) {
    // Only the register itself spans a length, so only it is sized from the length operand. A
    // single bit gets size 1 in place of the 2 requested at the fetch.
    if (isRegister) {
      STEP(SetByteSizeOperandOneValueOperandTwo(slot, length));
    } else {
      slot->size = 1;
    }
    slot->kind = Generation2() ? PROXY_OP_BOOL : PROXY_OP_FUNC_BIT_OR_WORD;
    return 1;
  }
  // For an area that is not bit addressable, a non-register slot keeps its fetched size, and
  // outside generation 2 the kind also stays as fetched.
  if (isRegister) STEP(SetByteSizeOperandOneValueOperandTwoForBits(slot, length));
  if (Generation2()) slot->kind = PROXY_OP_WORD_AREA_BITS;
  return 1;
}

int EBin_CompileListWalker::CreateProxyForShiftRegisterBit() {
  if (!Proxy() || Proxy()->id != kIdShiftRegisterBit) return InternalError(kIdNotHandled);
  // Slots are filled from input 1 onwards; input 0 gets no operand.
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(2, 2, Slot(1)));
  STEP(GetNthInputWordAddressOperandProxy(3, 2, Slot(2)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(3)));
  STEP(TypeShiftRegisterBitSlot(Slot(0), Slot(2), 0));
  // Slot 1 is the register, the only slot whose size depends on the length in slot 2. This is why
  // typing starts after all four fetches.
  STEP(TypeShiftRegisterBitSlot(Slot(1), Slot(2), 1));
  STEP(TypeShiftRegisterBitSlot(Slot(3), Slot(2), 0));
  STEP(SetNumberOfOperands(Proxy(), 4));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForShiftRegisterWord() {
  if (!Proxy() || Proxy()->id != kIdShiftRegisterWord) return InternalError(kIdNotHandled);
  // Inputs 1 to 3 land in slots 0 to 2, so input 0 is skipped as in the bit form.
  for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(k + 1, 2, Slot(k)));
  STEP(GetNthOutputWordAddressOperandProxy(0, 2, Slot(3)));
  STEP(SetNumberOfOperands(Proxy(), 4));
  // Replaces the 2-byte size given at the fetch with one derived from slot 2, which must already
  // be filled.
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(1), Slot(2)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// ---- DINT searches -----------------------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForDintSearchForm(int ilDirect) {
  if (!Proxy() || !Proxy()->definition) return InternalError(kNoProxy);
  // Checked up front so that a definition without an IL id fails before any slot is written or the
  // load is created.
  if (ilDirect) STEP(Proxy()->definition->GetILInstrId() != 0);
  // The ladder form's output 0 (its power flow) is not in the code: a
  // decompiled search holds the index output only.
  const int output = ilDirect ? 0 : OutputIndexPastLeftOut(1, 0);
  STEP(GetNthInputWordAddressOperandProxy(0, 2, Slot(0)));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  // Generation 2 keeps the DINT of input 2 in one 4-byte slot. Otherwise it is split over slots 2
  // and 3, which moves the length from slot 3 to 4, the output from slot 4 to 5, and the operand
  // count from 5 to 6.
  if (Generation2()) {
    STEP(GetNthInputWordAddressOperandProxy(2, 4, Slot(2)));
    STEP(GetNthInputWordAddressOperandProxy(3, 2, Slot(3)));
    STEP(GetNthOutputWordAddressOperandProxy(output, 2, Slot(4)));
    STEP(SetByteSizeOperandOneFourTimesValueOperandTwo(Slot(0), Slot(3)));
    STEP(SetNumberOfOperandsAndAddZeroByte(Proxy(), 5));
  } else {
    STEP(FetchSplitDint(2, 2, 3));
    STEP(GetNthInputWordAddressOperandProxy(3, 2, Slot(4)));
    STEP(GetNthOutputWordAddressOperandProxy(output, 2, Slot(5)));
    STEP(SetByteSizeOperandOneFourTimesValueOperandTwo(Slot(0), Slot(4)));
    STEP(SetNumberOfOperands(Proxy(), 6));
  }
  // The operands are complete by now. The load and the id switch must precede the pass-off, and
  // the boolean accumulator follows it.
  if (ilDirect) {
    STEP(CreateIlLdAlwaysOn());
    STEP(SwitchToIlInstructionId());
  }
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  if (ilDirect) STEP(CreateAnIlBooleanAccumulator());
  return 1;
}

// ---- REAL into the integer accumulator ------------------------------------------------

// ---- communication requests (the service request and the sequential event
// record are rows of the function shapes) ------------------------------------

int EBin_CompileListWalker::CreateProxyForCommunicationRequestForm() {
  if (!Proxy() || !Helper()) return InternalError(kNotSetUp);
  if (IlMode()) {
    STEP(CreateIlLdAlwaysOn());
    STEP(Proxy()->definition && Helper()->SetThisInstructionProxyForThisId(
                                     Proxy()->definition->GetILInstrId(), Proxy()));
  }
  for (int k = 0; k < 3; ++k) STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  // Overrides the 2 bytes requested for slot 2 in the loop above.
  STEP(SetOperandSize(Slot(2), kCommunicationStatusSize));
  STEP(Generation2() ? SetNumberOfOperandsAndAddZeroByte(Proxy(), 3)
                     : SetNumberOfOperands(Proxy(), 3));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  if (IlMode()) STEP(CreateAnIlBooleanAccumulator());
  return 1;
}

// ---- block moves and block clear ---------------------------------------------------------

int EBin_CompileListWalker::CreateProxyForLDIntegerBlockMove() {
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  STEP(SetNumberOfOperands(Proxy(), kBlockMoveElements + 1));
  STEP(GetNthOutputWordAddressOperandProxy(0, kBlockOf16Bit, Slot(0)));
  for (int k = 0; k < kBlockMoveElements; ++k) {
    // Slot 0 holds the destination, so input k goes to slot k + 1: input 0 to slot 1, input 6 to
    // slot 7. The fetched operand is then turned into a 2-byte constant in place.
    STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k + 1)));
    STEP(SetOperandProxyFor2ByteBinaryConst(Slot(k + 1)));
  }
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

// Serves DINT and REAL alike; the flag only selects how each constant is split. Seven constants of
// two halves plus the destination make 15 operands.
int EBin_CompileListWalker::CreateProxyForBlockMoveOf32Bit(int real) {
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  STEP(SetNumberOfOperands(Proxy(), 2 * kBlockMoveElements + 1));
  STEP(GetNthOutputWordAddressOperandProxy(0, kBlockOf32Bit, Slot(0)));
  for (int k = 0; k < kBlockMoveElements; ++k) {
    // Each element takes two neighbouring slots after the destination: k = 0 uses slots 1 and 2, k
    // = 6 uses 13 and 14.
    const int lo = 2 * k + 1, hi = 2 * k + 2;
    STEP(real ? FetchSplitReal(k, lo, hi) : FetchSplitDint(k, lo, hi));
    STEP(SetOperandProxyFor2ByteBinaryConst(Slot(lo)));
    STEP(SetOperandProxyFor2ByteBinaryConst(Slot(hi)));
  }
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForKvtc2LDIntegerBlockMove() {
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  STEP(SetNumberOfOperands(Proxy(), kBlockMoveElements + 1));
  for (int k = 0; k < kBlockMoveElements; ++k)
    STEP(GetNthInputWordAddressOperandProxy(k, 2, Slot(k)));
  // Here the destination comes last, in slot 7 after the seven sources in slots 0 to 6, and the
  // sources stay as fetched instead of being turned into 2-byte constants.
  STEP(GetNthOutputWordAddressOperandProxy(0, kBlockOf16Bit, Slot(kBlockMoveElements)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForBlockClear() {
  if (IlMode()) STEP(CreateIlLdAlwaysOn());
  STEP(SetNumberOfOperands(Proxy(), 3));
  // The leading operand is a constant 0 that comes from no input.
  STEP(SetOperandProxyFor3ByteBinaryConst(Slot(0), 0));
  STEP(GetNthInputWordAddressOperandProxy(1, 2, Slot(1)));
  STEP(SetOperandProxyFor2ByteBinaryConst(Slot(1)));
  STEP(GetNthInputWordAddressOperandProxy(0, 2, Slot(2)));
  // The inputs are swapped: input 1 sits in slot 1 and input 0 in slot 2. Slot 2 takes its size
  // from slot 1, so slot 1 has to be prepared first.
  STEP(SetByteSizeOperandOneTwiceValueOperandTwo(Slot(2), Slot(1)));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

#undef STEP
