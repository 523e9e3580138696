// logic_compiler (library): the place of an operand (evesk_operandplace.h),
// one answer for the ladder's simple operands and the IL's variables.
#include "vesk/operands/evesk_operandplace.h"

#include "vesk/evesk_compiler_internal.h"
#include "vesk/types/evesk_symbolsizes.h"

namespace logic_compiler::vesk {

std::int64_t ArrayBaseReach(const _OperandProxy& proxy, std::uint64_t bits) {
  if (proxy.indirect || (static_cast<std::uint32_t>(proxy.area) & kSymbolicAreas) || bits == 0)
    return -1;
  const std::int64_t last = ArrayReachLast(IsBitMemoryArea(proxy.area), proxy.value, bits);
  return last >= 1 && last <= 0xFFFFFFFFll ? last : -1;
}

}  // namespace logic_compiler::vesk
