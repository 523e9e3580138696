// ebin_compilehelper_address.cpp - EBin_Compile_Helper: memory-area address
// encoding and decoding of both coprocessor generations, and the readers of
// encoded addresses and function codes from a logic file.
// Layer: library (logic_compiler).
#include <algorithm>
#include <cstdint>
#include <string>

#include "base/ebin_addresstables.h"
#include "base/ebin_compilehelper.h"
#include "base/ebin_compilehelper_faults.h"
#include "base/ebin_ids.h"
#include "base/ebin_lowword.h"
#include "base/ebin_operandcontract.h"
#include "lumo/gfile.h"
#include "sorn/hvariable.h"
#include "sorn/sorn.h"

namespace {

using namespace logic_compiler::compile_helper;

namespace addr = logic_compiler::address;
using logic_compiler::lowword::Low16;
using logic_compiler::lowword::SetLow16;

// The %S bit 32 has a fixed address and never raises the %S slot.
constexpr int kFixedSystemBit = 32;

bool IsRegisterArea(std::uint32_t area) {
  return area == MOX_AI || area == MOX_AQ || area == MOX_R;
}


// Notes the operand as refused and, a reporter present, lets say report
// why; the operand fails.
template <typename Say>
int Refuse(const EBin_Compile_Helper& helper, const _OperandProxy* op, Say say) {
  EBin_ErrorReporter* reporter = helper.GetReporter();
  helper.NoteRefusedOperand(*op);
  if (reporter) say(*reporter);
  return Fail(reporter, kOperandRefused);
}

// Reports error number with its message filled from args (kinds as the
// message service reads them).
template <typename... Args>
void Report(EBin_ErrorReporter& reporter, unsigned number, const char* kinds, Args... args) {
  CString text;
  SornFormatError(number, 0, text, kinds, args...);
  reporter.ReportError(number, text.GetString());
}

using logic_compiler::AreaText;
using logic_compiler::ReferenceText;

// A reference past the end of its memory area would be encoded into the
// next area: refused with the area's size (count references of unit).
int RefusePastAreaEnd(const EBin_Compile_Helper& helper, const _OperandProxy* op,
                      std::uint32_t count, const char* unit) {
  return Refuse(helper, op, [&](EBin_ErrorReporter& reporter) {
    const std::string area = AreaText(op->area);
    const std::string ref = ReferenceText(op->area, Low16(op));
    Report(reporter, logic_compiler::ebin_ids::kErrReferencePastArea, "ssis", ref.c_str(),
           area.c_str(), static_cast<int>(count), unit);
  });
}

// A register where a bit is wanted (LD %R1): the user's mistake, named.
int RefuseWordForBit(const EBin_Compile_Helper& helper, const _OperandProxy* op) {
  return Refuse(helper, op, [&](EBin_ErrorReporter& reporter) {
    const std::string ref = ReferenceText(op->area, Low16(op));
    Report(reporter, logic_compiler::ebin_ids::kErrRegisterForBit, "s", ref.c_str());
  });
}

// An operand that starts inside its area and covers units past its end
// (%R10240:4 where %R ends at %R10241): refused, naming the last unit.
int RefuseRunPastAreaEnd(const EBin_Compile_Helper& helper, const _OperandProxy* op,
                         std::uint32_t last, std::uint32_t count, const char* unit) {
  return Refuse(helper, op, [&](EBin_ErrorReporter& reporter) {
    const std::string area = AreaText(op->area);
    const std::string ref = ReferenceText(op->area, Low16(op));
    const std::string end = ReferenceText(op->area, last);
    Report(reporter, logic_compiler::ebin_ids::kErrOperandRunsPastArea, "ssssis", ref.c_str(),
           unit, end.c_str(), area.c_str(), static_cast<int>(count), unit);
  });
}

// The highest reference an operand covers must be one the code can name
// (the header's 16-bit slots and the decoder read references 1 to 32767):
// an extent past it is refused, never wrapped or cut. The walker names the
// operand first (at its place); this keeps every other caller to it.
int RefuseBeyondCodeReferences(const EBin_Compile_Helper& helper, const _OperandProxy* op,
                               std::uint32_t last) {
  return Refuse(helper, op, [&](EBin_ErrorReporter& reporter) {
    logic_compiler::ContractRefusal refusal;
    logic_compiler::RefuseBeyondCodeReferences(*op, Low16(op), last, refusal);
    reporter.ReportError(refusal.number, refusal.text.c_str());
  });
}

// A constant the code cannot hold as written.
int RefuseConstant(const EBin_Compile_Helper& helper, const _OperandProxy* op, bool dint) {
  return Refuse(helper, op, [&](EBin_ErrorReporter& reporter) {
    const std::string constant = std::string(dint ? "DINT#" : "") + std::to_string(op->value);
    Report(reporter, logic_compiler::ebin_ids::kErrConstantTooWide, "ss", constant.c_str(),
           dint ? "-32768 to 32767" : "-32768 to 65535");
  });
}

// A bit-area operand read by bytes must start on the first bit of a byte.
int RefuseUnalignedBits(const EBin_Compile_Helper& helper, const _OperandProxy* op) {
  return Refuse(helper, op, [&](EBin_ErrorReporter& reporter) {
    const int r = Low16(op);
    const int below = r - (r - 1) % 8;
    const std::string ref = ReferenceText(op->area, r);
    const std::string lower = ReferenceText(op->area, below);
    const std::string upper = ReferenceText(op->area, below + 8);
    Report(reporter, logic_compiler::ebin_ids::kErrBitsNotOnByte, "sss", ref.c_str(),
           lower.c_str(), upper.c_str());
  });
}

// The %S area of generation 2 holds 128 bits (16 bytes), as %SA, %SB and %SC
// do: its bit addresses end where the 12-bit bit address space of that
// generation ends, and its bytes must end with them.
constexpr std::uint32_t kGen2SystemBits = 128;

// The end (one past the last unit) of the area of slot in a space, from the
// space's table of area ends (addr::AreaEnd of each slot).
std::uint32_t EndOfArea(const std::uint32_t* bases, const std::uint32_t* ends, std::size_t slots,
                        int slot, bool generation3) {
  const std::uint32_t end = ends[slot];
  if (generation3 || slot != addr::kSlotS) return end;
  const std::uint32_t units =
      slots == addr::kBitBaseSlots ? kGen2SystemBits : kGen2SystemBits / 8;
  return std::min(end, bases[slot] + units);
}

// The bit address of reference r of the operand's area; a reference past
// the area's end is refused, and so is a string of bits bits from it that
// runs past the end.
int BitAddressInArea(const EBin_Compile_Helper& helper, const std::uint32_t* bases,
                     const std::uint32_t* ends, const _OperandProxy* op, int r, std::uint32_t bits,
                     bool generation3, std::uint32_t& address) {
  if (!addr::HasBitBase(op->area)) return Fail(helper.GetReporter(), kAreaHasNoBits);
  const int slot = addr::SlotOfArea(op->area);
  address = bases[slot] + static_cast<std::uint32_t>(r - 1);
  const std::uint32_t end = EndOfArea(bases, ends, addr::kBitBaseSlots, slot, generation3);
  if (address >= end) return RefusePastAreaEnd(helper, op, end - bases[slot], "bits");
  if (bits > 1 && address + (bits - 1) >= end)
    return RefuseRunPastAreaEnd(helper, op, static_cast<std::uint32_t>(r) + bits - 1,
                                end - bases[slot], "bits");
  return 1;
}

}  // namespace

int EBin_Compile_Helper::ComputeBitOffsetForPlc(_OperandProxy* operand, std::uint32_t& address,
                                                int track) {
  if (!operand) return Fail(m_pReporter.get(), kNoOperand);
  if (!m_pBitBases) return Fail(m_pReporter.get(), kNotInitialized);
  const int r = Low16(operand);
  if (r <= 0) return Fail(m_pReporter.get(), kNoReference);
  if (operand->area == MOX_S && r == kFixedSystemBit) {
    address = m_pBitBases[addr::kSlotS] + kFixedSystemBit - 1;
    return 1;
  }
  if (track && !SetHighestReferenceUsed(operand->area, static_cast<std::uint32_t>(r)))
    return Fail(m_pReporter.get(), kHighestReferenceNotKept);
  if (!addr::HasBitBase(operand->area) && IsRegisterArea(operand->area))
    return RefuseWordForBit(*this, operand);
  return BitAddressInArea(*this, m_pBitBases.get(), m_dwBitEnds, operand, r, 1,
                          m_bGeneration3, address);
}

int EBin_Compile_Helper::ComputeBitOffsetFunctionForPlc(_OperandProxy* operand,
                                                        std::uint32_t& address, int track) {
  if (!operand) return Fail(m_pReporter.get(), kNoOperand);
  if (!m_pBitBases) return Fail(m_pReporter.get(), kNotInitialized);
  const int r = Low16(operand);
  if (r <= 0) return Fail(m_pReporter.get(), kNoReference);
  // The function uses the bits of its bit string from this address on.
  const std::int64_t last = logic_compiler::ReachOf(*operand).last;
  if (track) {
    if (last > addr::kMaxReference)
      return RefuseBeyondCodeReferences(*this, operand, static_cast<std::uint32_t>(last));
    if (!SetHighestReferenceUsed(operand->area, static_cast<std::uint32_t>(last)))
      return Fail(m_pReporter.get(), kHighestReferenceNotKept);
  }
  return BitAddressInArea(*this, m_pBitBases.get(), m_dwBitEnds, operand, r,
                          static_cast<std::uint32_t>(last - r + 1), m_bGeneration3, address);
}

int EBin_Compile_Helper::ComputeWordOffsetForPlc(_OperandProxy* operand, std::uint32_t& address,
                                                 int track) {
  if (!operand) return Fail(m_pReporter.get(), kNoOperand);
  if (!m_pWordBases) return Fail(m_pReporter.get(), kNotInitialized);
  const std::uint32_t area = operand->area;
  const int r = Low16(operand);
  if (r <= 0 && area != MOX_CONST) return Fail(m_pReporter.get(), kNoReference);
  if (area == MOX_CONST) {
    // The code holds 16 bits of a constant: a DINT of generation 2, passed
    // whole, is read back from them with their sign, so a value they do not
    // hold as written is refused, never cut. (Generation 3 passes a DINT as
    // its two words, each operand naming the whole value and the encoding
    // taking its word.)
    const std::int32_t v = operand->value;
    if (operand->kind == PROXY_OP_DINT_CONST && !m_bGeneration3 &&
        (v < INT16_MIN || v > INT16_MAX))
      return RefuseConstant(*this, operand, true);
    address = m_pWordBases[addr::kSlotConstant] + (operand->value & 0xFFFF);
    return 1;
  }
  const std::uint32_t ref = static_cast<std::uint32_t>(r);
  std::uint32_t part;
  if (addr::HasBitBase(area)) {
    // An operand read by bytes (not a bit of a function, whose position in
    // its byte the code keeps) must start a byte: a reference inside a byte
    // would read from the byte's first bit. Checked where an operand is
    // compiled (tracked).
    if (track && operand->kind != PROXY_OP_BOOL && (ref - 1) % 8 != 0)
      return RefuseUnalignedBits(*this, operand);
    part = (ref - 1) / 8;
  } else if (IsRegisterArea(area)) {
    part = 2 * (ref - 1);
  } else {
    return 0;  // no word address for this area; the caller decides
  }
  if (part >= addr::kMaxAreaSpan) return Fail(m_pReporter.get(), kOutsideAddressSpace);
  const int slot = addr::SlotOfArea(area);
  address = m_pWordBases[slot] + part;
  const std::uint32_t end =
      EndOfArea(m_pWordBases.get(), m_dwWordEnds, addr::kWordBaseSlots, slot, m_bGeneration3);
  const std::uint32_t bytes = end - m_pWordBases[slot];
  if (address >= end)
    return IsRegisterArea(area) ? RefusePastAreaEnd(*this, operand, bytes / 2, "registers")
                                : RefusePastAreaEnd(*this, operand, bytes * 8, "bits");
  if (!track) return 1;
  // The last unit the operand covers must lie in the area too, and be one
  // the code can name; the header's highest reference reaches it.
  const std::int64_t last = logic_compiler::ReachOf(*operand).last;
  const std::uint32_t units = IsRegisterArea(area) ? bytes / 2 : bytes * 8;
  if (last > static_cast<std::int64_t>(units))
    return IsRegisterArea(area)
               ? RefuseRunPastAreaEnd(*this, operand, static_cast<std::uint32_t>(last), units,
                                      "registers")
               : RefuseRunPastAreaEnd(*this, operand, static_cast<std::uint32_t>(last), units,
                                      "bits");
  if (last > addr::kMaxReference)
    return RefuseBeyondCodeReferences(*this, operand, static_cast<std::uint32_t>(last));
  if (!SetHighestReferenceUsed(operand->area, static_cast<std::uint32_t>(last)))
    return Fail(m_pReporter.get(), kHighestReferenceNotKept);
  return 1;
}

int EBin_Compile_Helper::IsFunctionBitAddressReadable(std::uint32_t address) {
  if (!m_pWordBases || !m_pBitBases) return 0;
  const auto word = addr::DecodeWordAddress(
      std::span<const std::uint32_t, addr::kWordBaseSlots>(m_pWordBases.get(), addr::kWordBaseSlots),
      address);
  if (word.area == MOX_NONE || word.area == MOX_CONST || word.reference < 1 ||
      word.reference > addr::kMaxReference)
    return 0;
  _OperandProxy probe{};
  probe.area = word.area;
  probe.kind = PROXY_OP_WORD;
  probe.size = 2;
  probe.value = static_cast<std::int32_t>(word.reference);
  std::uint32_t again = 0;
  if (!addr::HasBitBase(word.area) || !ComputeWordOffsetForPlc(&probe, again, 0) || again != address)
    return 0;
  const auto bit = addr::DecodeBitAddress(
      std::span<const std::uint32_t, addr::kBitBaseSlots>(m_pBitBases.get(), addr::kBitBaseSlots),
      address);
  return bit.area != MOX_NONE && bit.reference >= 1 && bit.reference <= addr::kMaxReference ? 1
                                                                                            : 0;
}

int EBin_Compile_Helper::DecipherBitOffsetFromPlc(_OperandProxy* operand, std::uint32_t address) {
  if (!operand) return Fail(m_pReporter.get(), kNoOperand);
  if (!m_pBitBases) return Fail(m_pReporter.get(), kNotInitialized);
  operand->kind = PROXY_OP_BOOL;
  operand->size = 1;
  const auto d = addr::DecodeBitAddress(
      std::span<const std::uint32_t, addr::kBitBaseSlots>(m_pBitBases.get(), addr::kBitBaseSlots),
      address);
  operand->area = static_cast<MoxMemoryRangeEnum>(d.area);
  SetLow16(operand, d.reference);
  // Block files come from disk: the reference must be one an operand can
  // carry, as for word addresses.
  if (d.area == 0 || d.reference < 1 || d.reference > addr::kMaxReference)
    return Fail(m_pReporter.get(), kAddressNamesNoReference);
  return 1;
}

int EBin_Compile_Helper::DecipherWordOffsetFromPlc(_OperandProxy* operand, std::uint32_t address) {
  if (!operand) return Fail(m_pReporter.get(), kNoOperand);
  if (!m_pWordBases) return Fail(m_pReporter.get(), kNotInitialized);
  operand->kind = PROXY_OP_WORD;
  operand->size = 2;
  const auto d = addr::DecodeWordAddress(
      std::span<const std::uint32_t, addr::kWordBaseSlots>(m_pWordBases.get(), addr::kWordBaseSlots),
      address);
  operand->area = static_cast<MoxMemoryRangeEnum>(d.area);
  SetLow16(operand, d.reference);
  if (d.area == MOX_CONST) {
    operand->kind = PROXY_OP_INT_CONST;
    // The code holds a constant's 16 bits above the constants' base: an
    // address past them names none (it would read as its low 16 bits).
    return address - m_pWordBases[addr::kSlotConstant] <= 0xFFFF
               ? 1
               : Fail(m_pReporter.get(), kAddressNamesNoReference);
  }
  if (d.area == 0 || d.reference < 1 || d.reference > addr::kMaxReference)
    return Fail(m_pReporter.get(), kAddressNamesNoReference);
  // A register is addressed by its first byte: an odd byte of a register
  // area names none (the encoder writes none).
  if (IsRegisterArea(d.area) &&
      (address - m_pWordBases[addr::SlotOfArea(static_cast<std::uint32_t>(d.area))]) % 2 != 0)
    return Fail(m_pReporter.get(), kAddressNamesNoReference);
  // Generation 2's %S ends with its 128 bits, as the encoder has it.
  if (!m_bGeneration3 && d.area == MOX_S && d.reference > kGen2SystemBits)
    return Fail(m_pReporter.get(), kAddressNamesNoReference);
  return 1;
}

int EBin_Compile_Helper::Assemble3ByteAddressDword(std::uint8_t high, std::uint16_t low,
                                                   std::uint32_t& address) {
  address = std::uint32_t{high} * 65536u + low;
  return 1;
}

int EBin_Compile_Helper::Assemble2ByteAddressDword(std::uint8_t high, std::uint8_t low,
                                                   std::uint32_t& address) {
  address = std::uint32_t{high} * 256u + low;
  return 1;
}

int EBin_Compile_Helper::GetAddressDwordFromPdt(std::uint8_t first, GFileReaderWriter* reader,
                                                std::uint32_t& address) {
  std::uint16_t low = 0;
  if (!reader) return Fail(m_pReporter.get(), kNoArgument);
  if (!reader->ReadTwoByteWordByteSwapped(low)) return Fail(m_pReporter.get(), kFileEndsEarly);
  return Assemble3ByteAddressDword(first, low, address);
}

int EBin_Compile_Helper::GetBitAddressDwordFromPdt(std::uint8_t first, GFileReaderWriter* reader,
                                                   std::uint32_t& address) {
  if (!reader) return Fail(m_pReporter.get(), kNoArgument);
  if (WeAreWorkingWithKVTC3()) return GetAddressDwordFromPdt(first, reader, address);
  std::uint8_t low = 0;
  if (!reader->ReadOneByte(low)) return Fail(m_pReporter.get(), kFileEndsEarly);
  return Assemble2ByteAddressDword(first, low, address);
}

int EBin_Compile_Helper::GetFunctionBinaryDwordFromPdt(std::uint8_t first,
                                                       GFileReaderWriter* reader,
                                                       std::uint32_t& code) {
  if (!reader) return Fail(m_pReporter.get(), kNoArgument);
  if (!(first & 0x80)) return Fail(m_pReporter.get(), kNotAFunctionCode);
  code = 0xFFFFFFFF;
  const int more = WeAreWorkingWithKVTC3() ? 3 : 2;
  std::uint32_t value = first;
  for (int i = 0; i < more; ++i) {
    std::uint8_t b = 0;
    if (!reader->ReadOneByte(b)) return Fail(m_pReporter.get(), kFileEndsEarly);
    value = (value << 8) | b;
  }
  code = value;
  return 1;
}
