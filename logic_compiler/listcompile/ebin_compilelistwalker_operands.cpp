// ebin_compilelistwalker_operands.cpp - EBin_CompileListWalker: the operand
// helpers of the builders: operands fetched from the current instruction and
// forced to the kind and size the encoding expects, sizes derived from a
// length operand, constants, and operand counts.
// Layer: library (logic_compiler).
#include <algorithm>
#include <string>

#include "base/ebin_compilehelper.h"
#include "base/ebin_datatypes.h"
#include "base/ebin_ids.h"
#include "base/ebin_operandcontract.h"
#include "listcompile/ebin_compilelistwalker.h"
#include "listcompile/ebin_compilelistwalker_faults.h"
#include "sorn/sorn.h"

using namespace logic_compiler::list_faults;

namespace {

constexpr std::uint32_t kOneByteConstantSize = 1;
constexpr std::uint32_t kTwoByteConstantSize = 2;
// Size of a two-byte binary constant filled from the document.
constexpr std::uint32_t kFilledBinaryConstantSize = 255;
// Size of a DINT or DWORD constant kept as filled.
constexpr std::uint32_t kKeptWideConstantSize = 65535;

}  // namespace

// ---- the operand contract --------------------------------------------------------

int EBin_CompileListWalker::ApplyOperandContract() {
  m_operands.pCheckedInstruction = nullptr;
  if (!CurrentInstruction() || !CurrentDefinition() || !Fill())
    return InternalError(kNoInstruction);
  EInstruction* instruction = CurrentInstruction();
  tagProxyFillPtrs* fill = Fill();
  const auto inputs = static_cast<std::size_t>(instruction->GetInputOperandCount());
  const auto outputs = static_cast<std::size_t>(instruction->GetOutputOperandCount());
  constexpr auto kKept = static_cast<std::size_t>(kMaxProxyOperands);
  const bool keep = inputs <= kKept && outputs <= kKept;
  auto& kept = m_operands.aCheckedOperands;
  // Each operand is filled once where it is kept (an instruction of more
  // operands than are kept: in one record, each in turn).
  _OperandProxy one;
  // Whether an untyped integer constant was fetched (the one operand that
  // FitOperand changes).
  bool untyped = false;
  const auto fetch = [instruction, fill, keep, &kept, &one, &untyped](
                         bool output, int k) -> const _OperandProxy* {
    _OperandProxy* p = keep ? &kept[output ? 1 : 0][k] : &one;
    if ((output ? instruction->FillinNthOutputOperandProxy(k, fill, p)
                : instruction->FillinNthInputOperandProxy(k, fill, p)) == 0)
      return nullptr;
    untyped |= p->area == MOX_CONST && p->kind == PROXY_OP_INT_CONST;
    return p;
  };
  const logic_compiler::InstructionSlots& slots =
      m_operands.slots.Of(*CurrentDefinition(), Generation2() ? 2 : 3);
  logic_compiler::ContractRefusal refusal;
  if (logic_compiler::CheckInstructionOperands(slots, inputs, outputs, fetch, refusal)) {
    // Operands meet no accumulator region where the block has none to meet.
    const bool guarded = RegionsGuarded();
    // Every operand was fetched for the check: kept as the builders take it.
    if (keep) {
      for (int side = 0; untyped && side < 2; ++side) {
        const std::size_t held = side ? outputs : inputs;
        for (std::size_t k = 0; k < held; ++k) {
          _OperandProxy& op = kept[side][k];
          // FitOperand changes an untyped integer constant only.
          if (op.area != MOX_CONST || op.kind != PROXY_OP_INT_CONST) continue;
          if (const logic_compiler::OperandSlot* contract =
                  logic_compiler::SlotOf(slots, inputs, outputs, side == 1, static_cast<int>(k)))
            logic_compiler::FitOperand(*contract, op);
        }
      }
      m_operands.pCheckedInstruction = instruction;
      m_operands.pCheckedDefinition = CurrentDefinition();
      for (int side = 0; guarded && side < 2; ++side) {
        const std::size_t held = side ? outputs : inputs;
        for (std::size_t k = 0; k < held; ++k)
          if (!RefuseOperandInRegions(
                  kept[side][k],
                  logic_compiler::SlotOf(slots, inputs, outputs, side == 1, static_cast<int>(k)),
                  side == 1, static_cast<int>(k))) {
            m_operands.pCheckedInstruction = nullptr;
            return 0;
          }
      }
    } else {
      // Too many operands to keep: fetched once more for the regions.
      for (int side = 0; guarded && side < 2; ++side) {
        const std::size_t held = side ? outputs : inputs;
        for (std::size_t k = 0; k < held; ++k) {
          const _OperandProxy* op = fetch(side == 1, static_cast<int>(k));
          if (!op) return InternalError(kOperandNotFilled);
          if (!RefuseOperandInRegions(
                  *op,
                  logic_compiler::SlotOf(slots, inputs, outputs, side == 1, static_cast<int>(k)),
                  side == 1, static_cast<int>(k)))
            return 0;
        }
      }
    }
    return 1;
  }
  if (refusal.number == 0) return InternalError(kContractWithoutNumber);
  // The host hears which operand the refusal concerns when the line comes.
  m_operands.iRefusedOperand = refusal.k;
  m_operands.bRefusedOutput = refusal.output ? 1 : 0;
  if (Reporter()) Reporter()->ReportError(refusal.number, refusal.text.c_str());
  return InternalError(kRefused);
}

int EBin_CompileListWalker::RefuseOperandInRegions(const _OperandProxy& op,
                                                   const logic_compiler::OperandSlot* slot,
                                                   bool output, int k) {
  // As written, in the size its place gives a plain operand (a plain bit at
  // a DINT slot covers the DINT).
  _OperandProxy sized = op;
  if (slot) logic_compiler::SizePlainOperand(*slot, sized);
  // Where the instruction takes one bit (an IL block's own ENO bit may
  // stand there).
  const bool oneBit = slot && slot->type == DT_BIT && !slot->byLength;
  const std::string why = RegionsMetBy(logic_compiler::ReachOf(sized), oneBit);
  if (why.empty()) return 1;
  m_operands.iRefusedOperand = k;
  m_operands.bRefusedOutput = output ? 1 : 0;
  if (Reporter() && CurrentDefinition()) {
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, 0, text, "ss",
                    CurrentDefinition()->Mnemonic(), why.c_str());
    Reporter()->ReportError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, text.GetString());
  }
  return InternalError(kRefused);
}

int EBin_CompileListWalker::RefuseNotCompiled(const char* why) {
  // The instruction as the block names it (the working proxy may have
  // been switched to the form it is written with: ADD for ILADD2).
  const HInstructionDefinition* def =
      CurrentDefinition() ? CurrentDefinition() : Proxy() ? Proxy()->definition : nullptr;
  if (Reporter() && def) {
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, 0, text, "ss",
                    def->Mnemonic(), why);
    Reporter()->ReportError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, text.GetString());
  }
  return InternalError(kRefused);
}

void EBin_CompileListWalker::FitFetchedOperand(bool output, int n, _OperandProxy* slot) {
  if (!slot || !CurrentDefinition() || !CurrentInstruction()) return;
  const logic_compiler::OperandSlot* contract = logic_compiler::SlotOf(
      m_operands.slots.Of(*CurrentDefinition(), Generation2() ? 2 : 3),
      static_cast<std::size_t>(CurrentInstruction()->GetInputOperandCount()),
      static_cast<std::size_t>(CurrentInstruction()->GetOutputOperandCount()), output, n);
  if (contract) logic_compiler::FitOperand(*contract, *slot);
}

bool EBin_CompileListWalker::FetchOperand(bool output, int n, _OperandProxy* slot) {
  if (!slot || !CurrentInstruction()) return false;
  if (m_operands.pCheckedInstruction == CurrentInstruction() &&
      m_operands.pCheckedDefinition == CurrentDefinition() && n >= 0 &&
      n < (output ? CurrentInstruction()->GetOutputOperandCount()
                  : CurrentInstruction()->GetInputOperandCount())) {
    *slot = m_operands.aCheckedOperands[output ? 1 : 0][n];
  } else {
    if ((output ? CurrentInstruction()->FillinNthOutputOperandProxy(n, Fill(), slot)
                : CurrentInstruction()->FillinNthInputOperandProxy(n, Fill(), slot)) == 0)
      return false;
    FitFetchedOperand(output, n, slot);
  }
  if (n >= 0 && n < 32) m_operands.aFetched[output ? 1 : 0] |= 1u << n;
  return true;
}

int EBin_CompileListWalker::RefuseUnreadOperands() {
  EInstruction* instruction = CurrentInstruction();
  if (!instruction || !CurrentDefinition() || !Fill()) return InternalError(kNoInstruction);
  const auto inputs = static_cast<std::size_t>(instruction->GetInputOperandCount());
  const auto outputs = static_cast<std::size_t>(instruction->GetOutputOperandCount());
  // The common case: the builder fetched every operand.
  const auto all = [](std::size_t held) { return (std::uint32_t{1} << held) - 1; };
  if (inputs < 32 && outputs < 32 && (m_operands.aFetched[0] & all(inputs)) == all(inputs) &&
      (m_operands.aFetched[1] & all(outputs)) == all(outputs))
    return 1;
  const logic_compiler::InstructionSlots& slots =
      m_operands.slots.Of(*CurrentDefinition(), Generation2() ? 2 : 3);
  for (int side = 0; side < 2; ++side) {
    const std::size_t held = side ? outputs : inputs;
    for (std::size_t k = 0; k < held; ++k) {
      if (k < 32 && (m_operands.aFetched[side] >> k) & 1u) continue;
      _OperandProxy op{};
      _OperandProxy* p = &op;
      const int n = static_cast<int>(k);
      if ((side ? instruction->FillinNthOutputOperandProxy(n, Fill(), p)
                : instruction->FillinNthInputOperandProxy(n, Fill(), p)) == 0)
        return InternalError(kOperandNotFilled);
      // A power-flow place or a left-out operand holds no operand.
      if (op.area == MOX_WIRE || op.area == MOX_NONE) continue;
      const logic_compiler::OperandSlot* contract =
          logic_compiler::SlotOf(slots, inputs, outputs, side == 1, n);
      if (!contract) return InternalError(kNoContractSlot);
      logic_compiler::ContractRefusal refusal;
      logic_compiler::RefuseUnencoded(*CurrentDefinition(), *contract, op, refusal);
      m_operands.iRefusedOperand = n;
      m_operands.bRefusedOutput = side;
      if (Reporter()) Reporter()->ReportError(refusal.number, refusal.text.c_str());
      return InternalError(kRefused);
    }
  }
  return 1;
}

// ---- fetchers -------------------------------------------------------------------------

int EBin_CompileListWalker::GetNthInputOperandProxy(int n, _OperandProxy* slot) {
  if (!slot || !Fill() || !Fill()->pVarDecDoc || !Fill()->pInstructionSet ||
      !Fill()->pBlockDoc || !CurrentInstruction())
    return InternalError(kNoSlot);
  if (!FetchOperand(false, n, slot)) return InternalError(kStepFailed);
  NoteWrittenSize(slot, false, n);
  return 1;
}

int EBin_CompileListWalker::GetNthOutputOperandProxy(int n, _OperandProxy* slot) {
  if (!slot || !Fill() || !Fill()->pVarDecDoc || !Fill()->pInstructionSet ||
      !CurrentInstruction())
    return InternalError(kNoSlot);
  if (!FetchOperand(true, n, slot)) return InternalError(kStepFailed);
  NoteWrittenSize(slot, true, n);
  return 1;
}

namespace {

int IndexPastLeftOut(int n, int leftOut, int declared, int held) {
  return held == declared - 1 && n > leftOut ? n - 1 : n;
}

}  // namespace

int EBin_CompileListWalker::InputIndexPastLeftOut(int n, int leftOut) const {
  if (!CurrentInstruction() || !Proxy() || !Proxy()->definition) return n;
  return IndexPastLeftOut(n, leftOut, Proxy()->definition->GetInputOperandCount(),
                          CurrentInstruction()->GetInputOperandCount());
}

int EBin_CompileListWalker::OutputIndexPastLeftOut(int n, int leftOut) const {
  if (!CurrentInstruction() || !Proxy() || !Proxy()->definition) return n;
  return IndexPastLeftOut(n, leftOut, Proxy()->definition->GetOutputOperandCount(),
                          CurrentInstruction()->GetOutputOperandCount());
}

int EBin_CompileListWalker::GetNthInputWordAddressOperandProxy(int n, unsigned short size,
                                                               _OperandProxy* slot) {
  if (!slot) return InternalError(kNoSlot);
  if (!GetNthInputOperandProxy(n, slot)) return InternalError(kStepFailed);
  // The size asked for, whatever the document left: an instance block keeps
  // its byte count.
  slot->size = size;
  if (slot->kind == PROXY_OP_BOOL) slot->kind = PROXY_OP_WORD;
  if (Generation2() && size == 4 && slot->kind == PROXY_OP_DINT_CONST) {
    // The code holds 16 bits of the constant, which the decoder reads back
    // with their sign: a value outside them is the user's, refused.
    const std::int32_t v = slot->value;
    if (v < INT16_MIN || v > INT16_MAX) {
      // The report names the operand as written.
      m_operands.iRefusedOperand = n;
      m_operands.bRefusedOutput = 0;
      const std::string constant = "DINT#" + std::to_string(v);
      CString text;
      SornFormatError(logic_compiler::ebin_ids::kErrConstantTooWide, 0, text, "ss",
                      constant.c_str(), "-32768 to 32767");
      if (Reporter())
        Reporter()->ReportError(logic_compiler::ebin_ids::kErrConstantTooWide, text.GetString());
      return InternalError(kRefused);
    }
    slot->kind = PROXY_OP_WORD;
  }
  return 1;
}

int EBin_CompileListWalker::GetNthOutputWordAddressOperandProxy(int n, unsigned short size,
                                                                _OperandProxy* slot) {
  if (!slot) return InternalError(kNoSlot);
  if (!GetNthOutputOperandProxy(n, slot)) return InternalError(kStepFailed);
  slot->size = size;
  if (slot->kind == PROXY_OP_BOOL) slot->kind = PROXY_OP_WORD;
  return 1;
}

int EBin_CompileListWalker::GetNthInputIntegerConstantOperandProxy(int n, _OperandProxy* slot) {
  if (!slot) return InternalError(kNoSlot);
  slot->size = 2;
  if (!GetNthInputOperandProxy(n, slot)) return InternalError(kStepFailed);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_INT_CONST;
  slot->size = 2;
  return 1;
}

int EBin_CompileListWalker::GetNthInputByteAddressOperandProxy(int n, _OperandProxy* slot) {
  if (!slot || !Fill() || !CurrentInstruction()) return InternalError(kNoSlot);
  if (!FetchOperand(false, n, slot)) return InternalError(kStepFailed);
  NoteWrittenSize(slot, false, n);
  slot->kind = PROXY_OP_BYTE;
  slot->size = 1;
  return 1;
}

int EBin_CompileListWalker::GetNthInputBitAddressOperandProxy(int n, _OperandProxy* slot) {
  if (!slot || !Fill() || !CurrentInstruction()) return InternalError(kNoSlot);
  if (!FetchOperand(false, n, slot)) return InternalError(kStepFailed);
  NoteWrittenSize(slot, false, n);
  if (slot->kind != PROXY_OP_INT_CONST) {
    slot->kind = PROXY_OP_BOOL;
    slot->size = 1;
  }
  return 1;
}

int EBin_CompileListWalker::GetNthOutputBitAddressOperandProxy(int n, _OperandProxy* slot) {
  if (!slot || !Fill() || !Fill()->pVarDecDoc || !Fill()->pInstructionSet ||
      !CurrentInstruction())
    return InternalError(kNoSlot);
  if (!FetchOperand(true, n, slot)) return InternalError(kStepFailed);
  NoteWrittenSize(slot, true, n);
  if (slot->kind != PROXY_OP_INT_CONST) {
    slot->kind = PROXY_OP_BOOL;
    slot->size = 1;
  }
  return 1;
}

// ---- written sizes ---------------------------------------------------------------

namespace {

bool IsMemoryReference(const _OperandProxy& op) {
  return op.area != MOX_CONST && op.area != MOX_WIRE && op.area != MOX_NONE;
}

// A bit string counts bits: a bit range, a single bit, and generation 3's
// function operand of bits in bit memory (a BOOL range a length sizes).
bool CountsBits(const _OperandProxy& op) {
  return op.kind == PROXY_OP_BOOL || op.kind == PROXY_OP_FUNC_BIT_OR_WORD;
}

// A bit string's size in bits; words and bytes count bytes.
std::uint32_t SizeInBits(const _OperandProxy& op) {
  return CountsBits(op) ? op.size : op.size * 8u;
}

const char* Unit(std::uint32_t n, bool bits) {
  if (bits) return n == 1 ? "bit" : "bits";
  return n == 1 ? "byte" : "bytes";
}

}  // namespace

void EBin_CompileListWalker::NoteWrittenSize(const _OperandProxy* slot, bool output, int n) {
  if (!slot || !IsMemoryReference(*slot)) return;
  // The plain spellings: a bit of a bit area, a word of a word area.
  const bool bitArea = EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(slot->area) != 0;
  bool sized = slot->bitIndex == 0;
  if (bitArea ? (slot->kind == PROXY_OP_BOOL && slot->size == 1)
              : (slot->kind == PROXY_OP_WORD && slot->size == 2))
    sized = false;
  // A word of a bit area (%M1:2) is the document's word reference there,
  // which a byte, bit or range place takes as its start.
  if (bitArea && slot->kind == PROXY_OP_WORD && slot->size == 2) sized = false;
  int at = 0;
  while (at < m_operands.iWrittenSizes && m_operands.aWrittenSizes[static_cast<std::size_t>(at)].slot != slot) ++at;
  if (at == m_operands.iWrittenSizes) {
    if (m_operands.iWrittenSizes == static_cast<int>(m_operands.aWrittenSizes.size())) return;
    ++m_operands.iWrittenSizes;
  }
  m_operands.aWrittenSizes[static_cast<std::size_t>(at)] = {
      slot, slot->area, slot->value, SizeInBits(*slot), slot->size, slot->kind == PROXY_OP_BOOL,
      false, output, n, sized};
  m_operands.iSizedNoted += sized ? 1 : 0;
  m_operands.iHighestFirst =
      std::max(m_operands.iHighestFirst, static_cast<int>(static_cast<std::int16_t>(slot->value & 0xFFFF)));
}

void EBin_CompileListWalker::MoveWrittenSize(const _OperandProxy* from, const _OperandProxy* to) {
  for (int k = 0; k < m_operands.iWrittenSizes; ++k)
    if (m_operands.aWrittenSizes[static_cast<std::size_t>(k)].slot == from)
      m_operands.aWrittenSizes[static_cast<std::size_t>(k)].slot = to;
}

void EBin_CompileListWalker::NoteSplitOperand(const _OperandProxy* slot) {
  for (int k = 0; k < m_operands.iWrittenSizes; ++k)
    if (m_operands.aWrittenSizes[static_cast<std::size_t>(k)].slot == slot)
      m_operands.aWrittenSizes[static_cast<std::size_t>(k)].split = true;
}

const _OperandProxy* EBin_CompileListWalker::StillFetched(const _InstructionProxy* proxy,
                                                          const WrittenSize& w) const {
  const int count =
      proxy->operandCount < kMaxProxyOperands ? proxy->operandCount : kMaxProxyOperands;
  for (int i = 0; i < count; ++i)
    if (proxy->operands[i] == w.slot) {
      // An operand the builder has since turned into something else is no
      // longer the fetched one.
      const _OperandProxy* op = proxy->operands[i];
      return op->area == w.area && op->value == w.value ? op : nullptr;
    }
  return nullptr;
}

int EBin_CompileListWalker::CheckWrittenSizes(const _InstructionProxy* proxy) {
  // Also where a length operand sizes the code's operands: a size written
  // there is the one the length gives, or the text means another range.
  if (!proxy || m_operands.iSizedNoted == 0) return 1;
  for (int k = 0; k < m_operands.iWrittenSizes; ++k) {
    const WrittenSize& w = m_operands.aWrittenSizes[static_cast<std::size_t>(k)];
    const _OperandProxy* op = w.sized ? StillFetched(proxy, w) : nullptr;
    if (!op) continue;
    // The first word of a split DINT or REAL stands for both words.
    std::uint32_t bits = SizeInBits(*op);
    if (w.split && op->kind == PROXY_OP_WORD && op->size == 2) bits = 32;
    if (bits == w.bits) continue;
    const bool inBits = w.bitRange || CountsBits(*op);
    const std::uint32_t addressed = inBits ? bits : bits / 8;
    const std::string ref =
        logic_compiler::ReferenceText(w.area, static_cast<std::int16_t>(w.value & 0xFFFF));
    const std::uint32_t written = inBits ? w.bits : w.size;
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrSizeNotAsWritten, 0, text, "sisis", ref.c_str(),
                    static_cast<int>(written), Unit(written, inBits), static_cast<int>(addressed),
                    Unit(addressed, inBits));
    // The report names the operand as written.
    m_operands.iRefusedOperand = w.n;
    m_operands.bRefusedOutput = w.output ? 1 : 0;
    if (Reporter())
      Reporter()->ReportError(logic_compiler::ebin_ids::kErrSizeNotAsWritten, text.GetString());
    return InternalError(kRefused);
  }
  return 1;
}

int EBin_CompileListWalker::CheckFetchedExtents(const _InstructionProxy* proxy) {
  if (!proxy) return 1;
  // Every fetched operand still held is one of the proxy's, and names a
  // first reference at most the highest noted: when that one is far enough
  // below the last reference with the largest size the proxy holds, so is
  // each (the test below, for all at once).
  if (m_operands.iHighestFirst < 1) return 1;
  std::uint32_t largest = 4;
  const int count =
      proxy->operandCount < kMaxProxyOperands ? proxy->operandCount : kMaxProxyOperands;
  for (int i = 0; i < count; ++i)
    if (proxy->operands[i]) largest = std::max(largest, proxy->operands[i]->size);
  if (m_operands.iHighestFirst + 8 * static_cast<std::int64_t>(largest) <=
      static_cast<std::int64_t>(logic_compiler::kMaxCodeReference) + 1)
    return 1;
  for (int k = 0; k < m_operands.iWrittenSizes; ++k) {
    const WrittenSize& w = m_operands.aWrittenSizes[static_cast<std::size_t>(k)];
    const _OperandProxy* op = StillFetched(proxy, w);
    if (!op) continue;
    const std::int64_t first = static_cast<std::int16_t>(op->value & 0xFFFF);
    // Far enough below the last reference whatever its units (at most eight
    // a byte of at least four): nothing more to work out.
    if (first < 1 || first + 8 * static_cast<std::int64_t>(std::max<std::uint32_t>(op->size, 4)) <=
                         static_cast<std::int64_t>(logic_compiler::kMaxCodeReference) + 1)
      continue;
    // The units the code addresses from the operand on, as the header's
    // highest references count them (the first word of a split DINT or
    // REAL stands for both).
    _OperandProxy whole = *op;
    if (w.split && op->kind == PROXY_OP_WORD && op->size == 2) whole.size = 4;
    const std::int64_t last = logic_compiler::ReachOf(whole).last;
    if (last <= static_cast<std::int64_t>(logic_compiler::kMaxCodeReference)) continue;
    logic_compiler::ContractRefusal refusal;
    logic_compiler::RefuseBeyondCodeReferences(*op, first, last, refusal);
    m_operands.iRefusedOperand = w.n;
    m_operands.bRefusedOutput = w.output ? 1 : 0;
    if (Reporter()) Reporter()->ReportError(refusal.number, refusal.text.c_str());
    return InternalError(kRefused);
  }
  return 1;
}

// ---- counts ---------------------------------------------------------------------

int EBin_CompileListWalker::SetNumberOfOperands(_InstructionProxy* proxy, unsigned char n) {
  if (!proxy || n > kMaxProxyOperands) return InternalError(kNoSlot);
  proxy->operandCount = n;
  return 1;
}

int EBin_CompileListWalker::SetNumberOfFunctionOperands(_InstructionProxy* proxy, unsigned char n) {
  if (!proxy) return InternalError(kNoProxy);
  if (Generation2() && (n & 1)) return SetNumberOfOperandsAndAddZeroByte(proxy, n);
  return SetNumberOfOperands(proxy, n);
}

int EBin_CompileListWalker::SetNumberOfOperandsAndAddZeroByte(_InstructionProxy* proxy,
                                                              unsigned char n) {
  if (!proxy || n >= kMaxProxyOperands || !proxy->operands[n]) return InternalError(kNoSlot);
  if (!SetOperandProxyFor1ByteBinaryConst(proxy->operands[n], 0)) return InternalError(kStepFailed);
  proxy->operandCount = n + 1;
  return 1;
}

// ---- sizes ----------------------------------------------------------------------

int EBin_CompileListWalker::SetOperandSize(_OperandProxy* slot, unsigned short size) {
  if (!slot) return InternalError(kNoSlot);
  slot->size = size;
  return 1;
}

int EBin_CompileListWalker::LengthValue(_OperandProxy* one, _OperandProxy* two,
                                        std::uint16_t& v) {
  if (!one || !two) return InternalError(kNoSlot);
  if (two->area != MOX_CONST) {
    // The code sizes operand one from this length when it is compiled: a
    // length in memory is known only when the block runs.
    const std::string ref =
        logic_compiler::ReferenceText(two->area, static_cast<std::int16_t>(two->value & 0xFFFF));
    const char* mnemonic =
        Proxy() && Proxy()->definition ? Proxy()->definition->Mnemonic() : "this instruction";
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrLengthNotConstant, 0, text, "ss", ref.c_str(),
                    mnemonic);
    LocateRefusedOperand(*two);
    if (Reporter())
      Reporter()->ReportError(logic_compiler::ebin_ids::kErrLengthNotConstant, text.GetString());
    return InternalError(kRefused);
  }
  v = static_cast<std::uint16_t>(two->value & 0xFFFF);
  return 1;
}

namespace {
// Bits rounded up to whole 16-bit words, in bytes.
std::uint32_t BitsToWordBytes(std::uint32_t v) {
  return (v % 16 == 0) ? v / 8 : ((v & ~0xFu) + 16) / 8;
}
std::uint32_t Low16(std::uint32_t v) { return v & 0xFFFF; }
}  // namespace

int EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwo(_OperandProxy* one,
                                                                 _OperandProxy* two) {
  std::uint16_t v = 0;
  if (!LengthValue(one, two, v)) return 0;
  one->size = v;
  return 1;
}

int EBin_CompileListWalker::SetByteSizeOperandOneTwiceValueOperandTwo(_OperandProxy* one,
                                                                      _OperandProxy* two) {
  std::uint16_t v = 0;
  if (!LengthValue(one, two, v)) return 0;
  one->size = Low16(2u * v);
  return 1;
}

int EBin_CompileListWalker::SetByteSizeOperandOneFourTimesValueOperandTwo(_OperandProxy* one,
                                                                          _OperandProxy* two) {
  std::uint16_t v = 0;
  if (!LengthValue(one, two, v)) return 0;
  one->size = Low16(4u * v);
  return 1;
}

bool EBin_CompileListWalker::SizeByElements(int dataType, _OperandProxy* one,
                                            _OperandProxy* two, int& ok) {
  switch (logic_compiler::datatypes::RoadElementBytes(dataType,
                                                      logic_compiler::datatypes::kListElements)) {
    case 4:
      ok = SetByteSizeOperandOneFourTimesValueOperandTwo(one, two);
      return true;
    case 2:
      ok = SetByteSizeOperandOneTwiceValueOperandTwo(one, two);
      return true;
    default:
      return false;
  }
}

int EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwoForBits(_OperandProxy* one,
                                                                        _OperandProxy* two) {
  std::uint16_t v = 0;
  if (!LengthValue(one, two, v)) return 0;
  one->size = Low16(BitsToWordBytes(v));
  return 1;
}

int EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwoForWordBit(_OperandProxy* one,
                                                                           _OperandProxy* two) {
  std::uint16_t v = 0;
  if (!LengthValue(one, two, v)) return 0;
  const auto s = static_cast<std::int16_t>(v);
  const int words = s / 16 + (s % 16 != 0 ? 1 : 0);
  one->size = Low16(static_cast<std::uint32_t>(2 * words));
  return 1;
}

int EBin_CompileListWalker::SetByteSizeArrayOperandOneValueOperandTwoForBits(_OperandProxy* one,
                                                                             _OperandProxy* two) {
  std::uint16_t v = 0;
  if (!LengthValue(one, two, v)) return 0;
  one->size = Low16(v / 8u + (v % 8 != 0 ? 1u : 0u));
  return 1;
}

int EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwoForBytes(_OperandProxy* one,
                                                                         _OperandProxy* two) {
  std::uint16_t v = 0;
  if (!LengthValue(one, two, v)) return 0;
  std::uint32_t size = v;
  if ((v & 1) && !EBin_Compile_Helper::IsThisMemoryAreaBitAddressable(one->area)) ++size;
  one->size = Low16(size);
  return 1;
}

int EBin_CompileListWalker::SetByteSizeOperandOneValueOperandTwoForBitBytes(_OperandProxy* one,
                                                                            _OperandProxy* two) {
  std::uint16_t v = 0;
  if (!LengthValue(one, two, v)) return 0;
  one->size = 2;
  return 1;
}

// ---- constants ------------------------------------------------------------------

int EBin_CompileListWalker::SetOperandProxyFor1ByteBinaryConst(_OperandProxy* slot, short value) {
  if (!slot) return InternalError(kNoSlot);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_BIN_CONST_1BYTE;
  slot->size = kOneByteConstantSize;
  slot->value = value;
  return 1;
}

int EBin_CompileListWalker::SetOperandProxyFor2ByteBinaryConst(_OperandProxy* slot, short value) {
  if (!slot) return InternalError(kNoSlot);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_BIN_CONST_2BYTE;
  slot->size = kTwoByteConstantSize;
  slot->value = value;
  return 1;
}

int EBin_CompileListWalker::SetOperandProxyFor2ByteBinaryConst(_OperandProxy* slot) {
  if (!slot) return InternalError(kNoSlot);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_BIN_CONST_2BYTE;
  slot->size = kFilledBinaryConstantSize;
  return 1;
}

int EBin_CompileListWalker::SetOperandProxyFor3ByteBinaryConst(_OperandProxy* slot, short value) {
  if (!slot) return InternalError(kNoSlot);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_INT_CONST;
  slot->size = kTwoByteConstantSize;
  slot->value = value;
  return 1;
}

int EBin_CompileListWalker::SetOperandProxyForDINTConst(_OperandProxy* slot) {
  if (!slot) return InternalError(kNoSlot);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_DINT_CONST;
  slot->size = kKeptWideConstantSize;
  return 1;
}

int EBin_CompileListWalker::SetOperandProxyForDWORDConst(_OperandProxy* slot) {
  if (!slot) return InternalError(kNoSlot);
  slot->area = MOX_CONST;
  slot->kind = PROXY_OP_DWORD_CONST;
  slot->size = kKeptWideConstantSize;
  return 1;
}

void EBin_CompileListWalker::RefuseMissingDefinition(MoxInstrId id) {
  // Only for the instruction of the item the walk stands at (the host
  // names that item's place), and not for a lookup of its own id.
  if (!Reporter() || !CurrentInstruction() || CurrentItem() != CurrentInstruction() ||
      !Fill() || !Fill()->pInstructionSet)
    return;
  const MoxInstrId own = CurrentInstruction()->GetInstructionIndex();
  HInstructionDefinition* def = nullptr;
  if (own == id || !Fill()->pInstructionSet->QueryByID(own, def) || !def) return;
  const std::string why =
      std::string(CompileType3() ? "converted to IL, it takes" : "its code for this CPU takes") +
      " an instruction (id " + std::to_string(id) + ") that this CPU's instruction set lacks";
  CString text;
  SornFormatError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, 0, text, "ss", def->Mnemonic(),
                  why.c_str());
  Reporter()->ReportError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, text.GetString());
}

void EBin_CompileListWalker::LocateRefusedOperand(const _OperandProxy& refused) {
  // The host names the place of the item the walk stands at: only its own
  // operands are looked at.
  EInstruction* instruction = CurrentInstruction();
  if (!instruction || CurrentItem() != instruction || !Fill()) return;
  const bool kept = m_operands.pCheckedInstruction == instruction;
  const std::int64_t reference = static_cast<std::int16_t>(refused.value & 0xFFFF);
  int found = -1;
  bool foundOutput = false;
  for (int side = 0; side < 2; ++side) {
    const bool output = side == 1;
    const int held =
        output ? instruction->GetOutputOperandCount() : instruction->GetInputOperandCount();
    for (int k = 0; k < held; ++k) {
      _OperandProxy op{};
      if (kept && k < kMaxProxyOperands) {
        op = m_operands.aCheckedOperands[side][k];
      } else {
        _OperandProxy* p = &op;
        if ((output ? instruction->FillinNthOutputOperandProxy(k, Fill(), p)
                    : instruction->FillinNthInputOperandProxy(k, Fill(), p)) == 0)
          continue;
      }
      if (op.area != refused.area) continue;
      // A constant by its value; memory by its reference, the operand
      // written there first, else one whose units reach the reference (the
      // high word of a split DINT).
      const std::int64_t start = static_cast<std::int16_t>(op.value & 0xFFFF);
      const bool exact = refused.area == MOX_CONST ? op.value == refused.value : start == reference;
      if (exact || (found < 0 && refused.area != MOX_CONST && start < reference &&
                    reference <= logic_compiler::ReachOf(op).last)) {
        found = k;
        foundOutput = output;
        if (exact) {
          m_operands.iRefusedOperand = found;
          m_operands.bRefusedOutput = foundOutput ? 1 : 0;
          return;
        }
      }
    }
  }
  if (found < 0) return;
  m_operands.iRefusedOperand = found;
  m_operands.bRefusedOutput = foundOutput ? 1 : 0;
}

// The set's empty instruction (id 0) has no code to convert: refused by
// its number at its place, as the whole compile refuses it.
int EBin_CompileListWalker::HasCodeToConvert(const HInstructionDefinition& def) {
  if (def.GetInstID() != 0) return 1;
  if (Reporter()) {
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, 0, text, "ss", def.Mnemonic(),
                    "it has no code of its own in this CPU's instruction set");
    Reporter()->ReportError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, text.GetString());
  }
  return 0;
}

int EBin_CompileListWalker::RefuseIntegerNesting(logic_compiler::Fault why, int line) {
  if (Reporter() && CurrentDefinition()) {
    const char* why =
        IntLevel() < 0 ? "it works on the integer accumulator, and no integer is loaded before it"
        : CompileType2()
            ? "it takes the integer accumulator of an enclosing nesting, and compile type 2 "
              "leaves out the nesting hints that open one"
            : "it takes the integer accumulator of an enclosing nesting, and none is open "
              "('hint 0 6' to 'hint 0 15' before its inner load opens one)";
    CString text;
    SornFormatError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, 0, text, "ss",
                    CurrentDefinition()->Mnemonic(), why);
    Reporter()->ReportError(logic_compiler::ebin_ids::kErrNotCompiledForCpu, text.GetString());
  }
  return InternalError(why, line);
}

// ---- the operand state of the current item -------------------------------------------

void EBin_CompileListWalker::ForgetCheckedOperands() { m_operands.pCheckedInstruction = nullptr; }

void EBin_CompileListWalker::ConcernOperand(int k, int output) {
  m_operands.iRefusedOperand = k;
  m_operands.bRefusedOutput = output;
}

void EBin_CompileListWalker::ConcernNoOperand() { m_operands.iRefusedOperand = -1; }
