// logic_compiler (library): the place of an operand (evesk_operandplace.h),
// one answer for the ladder's simple operands and the IL's variables.
#include "vesk/operands/evesk_operandplace.h"

#include <algorithm>

#include "vesk/evesk_compiler_internal.h"
#include "vesktypes/evesk_symbolsizes.h"

namespace logic_compiler::vesk {

std::uint64_t DeclaredReachBits(const HVariableEntry& entry, bool bitArea) {
  int dimensions = 0;
  WORD first = 0, second = 0;
  entry.GetArrayDimensions(dimensions, first, second);
  const std::uint64_t count =
      dimensions == 0 ? 0 : dimensions == 1 ? first : std::uint64_t{first} * second;
  if (entry.m_kind == PROXY_OP_BOOL) return count ? count : 1;
  if (count) return entry.m_typeCode == 2 && !bitArea ? 16 * count : 8ull * entry.m_size;
  // A structure or an instance has its size in words; an elementary value
  // is as wide as the place that reads it (its pin's or operator's bits).
  return entry.m_dataTypeCode == HDT_BY_NAME ? 16ull * entry.m_size : 0;
}

namespace {

// The last unit an operand reaches, uncapped (a bit count of up to 2^62
// stays exact); -1 for a BOOL bit field (its fix-up places it).
std::int64_t ReachedUnit(const _OperandProxy& proxy, bool bitArea, std::uint64_t bits) {
  const int b = proxy.bitIndex;
  if (b == -1) return -1;
  std::int64_t last = proxy.value;
  if (proxy.indirect) {
    if (proxy.area == MOX_W) last += 1;
  } else {
    // The bits from the operand's first unit: a bit of a value starts at
    // the value's bit b - 1.
    const std::uint64_t from = b > 0 ? static_cast<std::uint64_t>(b - 1) : 0;
    const std::uint64_t lastBit =
        from + std::min<std::uint64_t>(std::max<std::uint64_t>(bits, 1), 1ull << 62) - 1;
    last += static_cast<std::int64_t>(bitArea ? lastBit : lastBit / 16);
  }
  return last;
}

// Areas whose offsets are no references of the user's: the host's
// symbolic areas, a parameter, a wire, a constant.
constexpr std::uint32_t kNoReferences =
    kSymbolicAreas | MOX_PARAM | MOX_WIRE | MOX_CONST | MOX_MISSING;

}  // namespace

std::int64_t OperandReachLast(const _OperandProxy& proxy, bool bitArea, std::uint64_t bits) {
  const std::int64_t last = ReachedUnit(proxy, bitArea, bits);
  return last >= 1 && last <= 0xFFFFFFFFll ? last : -1;
}

long OperandReachRefusal(const _OperandProxy& proxy, bool bitArea, std::uint64_t bits,
                         std::int64_t& last) {
  const std::int64_t reached = ReachedUnit(proxy, bitArea, bits);
  const auto area = static_cast<std::uint32_t>(proxy.area);
  if (area != 0 && !(area & kNoReferences) && proxy.value >= 1 && reached > kLastReference) {
    last = reached;
    return TOLV_ADDRESS_OUT_OF_RANGE;
  }
  last = OperandReachLast(proxy, bitArea, bits);
  return 0;
}

std::string OperandReachText(const _OperandProxy& proxy, std::int64_t last) {
  const char* letters = HVariableEntry::AreaLetters(proxy.area);
  const std::string area = std::string("%") + (letters ? letters : "?");
  return area + std::to_string(proxy.value) + " to " + area + std::to_string(last);
}

}  // namespace logic_compiler::vesk
