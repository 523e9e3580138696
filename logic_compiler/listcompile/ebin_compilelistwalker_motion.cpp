// ebin_compilelistwalker_motion.cpp - EBin_CompileListWalker: builders of
// the motion function blocks (find home, go home, blending, jogging, stop
// motion) and of the Modbus TCP read/write block, each in its ladder form
// and its IL form. Both forms hand over the same operand layout; the IL
// form adds a hint record and loads of the boolean inputs that take power
// flow in a ladder.
// Layer: library (logic_compiler).
#include <iterator>

#include "base/ebin_compilehelper.h"
#include "codegen/ebin_compiler.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "base/ebin_ids.h"
#include "listcompile/ebin_compilelistwalker_faults.h"

using namespace logic_compiler::list_faults;

namespace {

using logic_compiler::listwalk::kInstanceSizeMask;
// The boolean load the IL forms hand over for their enable inputs.
using logic_compiler::ebin_ids::kIdLoad;
// The most operands a layout has: the holding slot after it must exist.
constexpr int kMaxLayoutItems = 14;

}  // namespace

// How a layout slot is fetched.
enum class EBinMotionFetch { kByte, kBit, kWord, kDint, kBlock };

struct EBinMotionItem {
  EBinMotionFetch fetch;
  int output;           // 0 input, 1 output
  int n;                // input or output number of the block
  int slot;             // first slot (a DINT takes slot and slot + 1)
  unsigned short size;  // word fetches only
};

struct EBinMotionLayout {
  std::uint8_t hint;
  int count;           // operands handed over; also the IL form's holding slot
  int enables[2];      // the IL form's enable inputs (-1 none)
  int items;
  EBinMotionItem item[kMaxLayoutItems];
};

namespace {

using Fetch = EBinMotionFetch;
using Item = EBinMotionItem;
using Layout = EBinMotionLayout;

constexpr Item In(Fetch f, int n, int slot, unsigned short size = 0) {
  return Item{f, 0, n, slot, size};
}
constexpr Item Out(Fetch f, int n, int slot, unsigned short size = 0) {
  return Item{f, 1, n, slot, size};
}

// The coprocessor's operand order. Fetch order: the block (input 0), the
// inputs ascending, the outputs ascending.
constexpr Layout kFindHome = {
    kHintFindHome, 14, {2, -1}, 12,
    {In(Fetch::kBlock, 0, 7), In(Fetch::kByte, 1, 0), In(Fetch::kWord, 3, 1, 10),
     In(Fetch::kDint, 4, 2), In(Fetch::kDint, 5, 4), In(Fetch::kBit, 6, 6), Out(Fetch::kBit, 0, 8),
     Out(Fetch::kBit, 1, 9), Out(Fetch::kBit, 2, 10), Out(Fetch::kBit, 3, 11),
     Out(Fetch::kWord, 4, 12, 2), Out(Fetch::kBit, 5, 13)}};

constexpr Layout kGoHome = {
    kHintGoHome, 14, {2, -1}, 11,
    {In(Fetch::kBlock, 0, 7), In(Fetch::kByte, 1, 0), In(Fetch::kDint, 3, 1),
     In(Fetch::kDint, 4, 3), In(Fetch::kDint, 5, 5), Out(Fetch::kBit, 0, 8), Out(Fetch::kBit, 1, 9),
     Out(Fetch::kBit, 2, 10), Out(Fetch::kBit, 3, 11), Out(Fetch::kWord, 4, 12, 2),
     Out(Fetch::kBit, 5, 13)}};

constexpr Layout kBlending = {
    kHintBlending, 11, {2, -1}, 11,
    {In(Fetch::kBlock, 0, 4), In(Fetch::kByte, 1, 0), In(Fetch::kByte, 3, 1), In(Fetch::kBit, 4, 2),
     In(Fetch::kWord, 5, 3, 2), Out(Fetch::kBit, 0, 5), Out(Fetch::kBit, 1, 6),
     Out(Fetch::kBit, 2, 7), Out(Fetch::kBit, 3, 8), Out(Fetch::kWord, 4, 9, 2),
     Out(Fetch::kBit, 5, 10)}};

constexpr Layout kJogging = {
    kHintJogging, 13, {2, 3}, 10,
    {In(Fetch::kBlock, 0, 7), In(Fetch::kByte, 1, 0), In(Fetch::kDint, 4, 1),
     In(Fetch::kDint, 5, 3), In(Fetch::kDint, 6, 5), Out(Fetch::kBit, 0, 8), Out(Fetch::kBit, 1, 9),
     Out(Fetch::kBit, 2, 10), Out(Fetch::kWord, 3, 11, 2), Out(Fetch::kBit, 4, 12)}};

constexpr Layout kStopMotion = {
    kHintStopMotion, 10, {2, -1}, 9,
    {In(Fetch::kBlock, 0, 4), In(Fetch::kByte, 1, 0), In(Fetch::kBit, 3, 1), In(Fetch::kDint, 4, 2),
     Out(Fetch::kBit, 0, 5), Out(Fetch::kBit, 1, 6), Out(Fetch::kBit, 2, 7),
     Out(Fetch::kWord, 3, 8, 2), Out(Fetch::kBit, 4, 9)}};

constexpr Layout kModbusTcp = {
    kHintModbusTcp, 13, {1, -1}, 13,
    {In(Fetch::kBlock, 0, 8), In(Fetch::kWord, 2, 0, 2), In(Fetch::kWord, 3, 1, 2),
     In(Fetch::kWord, 4, 2, 2), In(Fetch::kWord, 5, 3, 2), In(Fetch::kWord, 6, 4, 2),
     In(Fetch::kWord, 7, 5, 2), In(Fetch::kWord, 8, 6, 2), In(Fetch::kWord, 9, 7, 2),
     Out(Fetch::kBit, 0, 9), Out(Fetch::kBit, 1, 10), Out(Fetch::kBit, 2, 11),
     Out(Fetch::kWord, 3, 12, 2)}};

// The layouts by block, in the order of MotionBlock.
constexpr const Layout* kLayouts[] = {&kFindHome, &kGoHome, &kBlending,
                                      &kJogging,  &kStopMotion, &kModbusTcp};
static_assert(std::size(kLayouts) ==
                  static_cast<std::size_t>(logic_compiler::listwalk::MotionBlock::kCount),
              "one layout a block");

// The layout of a motion block (null: none).
const Layout* LayoutOf(logic_compiler::listwalk::MotionBlock block) {
  const auto at = static_cast<std::size_t>(block);
  return at < std::size(kLayouts) ? kLayouts[at] : nullptr;
}

}  // namespace

#define STEP(cond) \
  if (!(cond)) return InternalError(kStepFailed)

int EBin_CompileListWalker::FetchMotionItem(const EBinMotionItem& it, int slot, WORD instance) {
  if (slot < 0 || slot + 1 >= kMaxProxyOperands) return InternalError(kNoSlot);
  switch (it.fetch) {
    case Fetch::kByte:
      STEP(GetNthInputByteAddressOperandProxy(it.n, Slot(slot)));
      return 1;
    case Fetch::kBit:
      STEP(it.output ? GetNthOutputBitAddressOperandProxy(it.n, Slot(slot))
                     : GetNthInputBitAddressOperandProxy(it.n, Slot(slot)));
      return 1;
    case Fetch::kWord:
      STEP(it.output ? GetNthOutputWordAddressOperandProxy(it.n, it.size, Slot(slot))
                     : GetNthInputWordAddressOperandProxy(it.n, it.size, Slot(slot)));
      return 1;
    case Fetch::kDint:
      STEP(GetNthInputWordAddressOperandProxy(it.n, 4, Slot(slot)));
      STEP(SplitDintOperandProxy(Slot(slot), Slot(slot + 1)));
      return 1;
    case Fetch::kBlock:
      STEP(GetNthInputWordAddressOperandProxy(
          it.n, static_cast<unsigned short>(instance & kInstanceSizeMask), Slot(slot)));
      return 1;
  }
  return InternalError(kIdNotHandled);
}

int EBin_CompileListWalker::CreateProxyForMotionLadder(logic_compiler::listwalk::MotionBlock block) {
  const EBinMotionLayout* const layout = LayoutOf(block);
  if (!layout) return InternalError(kIdNotHandled);
  const EBinMotionLayout& l = *layout;
  WORD instance = 0;
  STEP(InstanceSize(instance));
  STEP(SetNumberOfOperands(Proxy(), static_cast<unsigned char>(l.count)));
  for (int i = 0; i < l.items; ++i) STEP(FetchMotionItem(l.item[i], l.item[i].slot, instance));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

int EBin_CompileListWalker::CreateProxyForMotionIl(logic_compiler::listwalk::MotionBlock block) {
  const EBinMotionLayout* const layout = LayoutOf(block);
  if (!layout) return InternalError(kIdNotHandled);
  const EBinMotionLayout& l = *layout;
  if (!Proxy() || !Proxy()->definition || !Encoder() || !Helper())
    return InternalError(kNotSetUp);
  const MoxInstrId ownId = Proxy()->definition->GetInstID();
  const MoxInstrId ilId = Proxy()->definition->GetILInstrId();
  const WORD instance = Proxy()->definition->GetInstanceSize();
  STEP(instance != 0);
  STEP(ilId != 0);
  // The holding slot parks slot 0's operand while slot 0 carries a load.
  const int holding = l.count;
  STEP(holding < kMaxProxyOperands);
  STEP(Encoder()->EmitHintWithWordValue(l.hint, static_cast<std::uint16_t>(ownId), HintEnable()));
  STEP(GetNthInputBitAddressOperandProxy(l.enables[0], Slot(0)));
  const int twoEnables = l.enables[1] >= 0;
  if (twoEnables) {
    // Both loads go out before any other operand is fetched.
    STEP(SetNumberOfOperands(Proxy(), 1));
    STEP(Helper()->SetThisInstructionProxyForThisId(kIdLoad, Proxy()));
    STEP(PassOffTheInstructionProxy(Proxy(), 0));
    STEP(GetNthInputBitAddressOperandProxy(l.enables[1], Slot(0)));
    STEP(SetNumberOfOperands(Proxy(), 1));
    STEP(Helper()->SetThisInstructionProxyForThisId(kIdLoad, Proxy()));
    STEP(PassOffTheInstructionProxy(Proxy(), 0));
  }
  for (int i = 0; i < l.items; ++i) {
    const int slot = l.item[i].slot == 0 ? holding : l.item[i].slot;
    STEP(FetchMotionItem(l.item[i], slot, instance));
  }
  if (!twoEnables) {
    STEP(SetNumberOfOperands(Proxy(), 1));
    STEP(Helper()->SetThisInstructionProxyForThisId(kIdLoad, Proxy()));
    STEP(PassOffTheInstructionProxy(Proxy(), 0));
  }
  STEP(SetNumberOfOperands(Proxy(), static_cast<unsigned char>(l.count)));
  STEP(Helper()->MoveOperandProxyInfo(Slot(holding), Slot(0)));
  MoveWrittenSize(Slot(holding), Slot(0));
  STEP(Helper()->SetThisInstructionProxyForThisId(ilId, Proxy()));
  STEP(PassOffTheInstructionProxy(Proxy(), 0));
  return 1;
}

#undef STEP
