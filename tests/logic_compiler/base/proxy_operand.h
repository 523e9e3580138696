// proxy_operand.h - operand proxies as the tests of the encoders and the
// matrix inserter fill them: an area's reference or a constant, of a kind
// and a size in bytes (bits for a bit).
#pragma once

#include <cstdint>

#include "sorn/moxproxy.h"

namespace proxy_test {

inline _OperandProxy Operand(MoxMemoryRangeEnum area, int reference, EProxyOperandType kind,
                             std::uint32_t size) {
  _OperandProxy op{};
  op.area = area;
  op.kind = kind;
  op.size = size;
  op.value = reference;
  return op;
}

inline _OperandProxy Const(std::int32_t value, EProxyOperandType kind = PROXY_OP_INT_CONST,
                           std::uint32_t size = 2) {
  return Operand(MOX_CONST, value, kind, size);
}

}  // namespace proxy_test
