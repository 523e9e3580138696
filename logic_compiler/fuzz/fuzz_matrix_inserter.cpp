// fuzz_matrix_inserter.cpp - libFuzzer target of the matrix inserter's
// host interface (logic_compiler, fuzz target): the bytes are a sequence of
// placements, wire calls and row counts, each with any rung, row, column,
// id, operands, connection words and parameter information that a host
// could hand over. Every call either places its cells or is refused; no
// cell outside the matrix, no read outside the proxy or the parameter
// block, no leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "data/builder.h"
#include "data/gmatrix.h"
#include "matrix/ebin_decompilematrixinserter.h"
#include "mfc/afxres.h"
#include "sorn/instructionset.h"
#include "sorn/sorn.h"
#include "fuzz_matrix_rig.h"

namespace {

// One call takes this many bytes: kind, rung, row, column, id (2), operand
// count, wires, then four operands of four bytes (area, kind and output,
// value).
constexpr std::size_t kCallBytes = 24;
// Calls per input: enough for a few rungs of boxes.
constexpr std::size_t kMaxCalls = 48;

// Areas a host hands over, the odd ones included.
constexpr MoxMemoryRangeEnum kAreas[] = {MOX_NONE,  MOX_I,    MOX_Q,    MOX_M,       MOX_R,
                                         MOX_CONST, MOX_WIRE, MOX_PARAM, MOX_MISSING, MOX_S};
constexpr EProxyOperandType kKinds[] = {PROXY_OP_BOOL,       PROXY_OP_WORD,       PROXY_OP_INT_CONST,
                                        PROXY_OP_DINT_CONST, PROXY_OP_REAL_CONST, PROXY_OP_BYTE_CONST,
                                        PROXY_OP_LREAL_CONST};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietMessageBoxes();
  static const bool silentConsole = [] {
    sorn::SetConsoleSink([](const std::string&, int, int) {});
    return true;
  }();
  (void)silentConsole;
  HInstructionSet* set = SornGetInstructionSetByName("veskinstr");
  if (!set) return 0;
  fuzz::MatrixInserterRig rig(set);
  EBin_DecompileMatrixInserter& inserter = rig.inserter;
  _InstructionProxy* proxy = rig.proxy;
  // A parameter information block of the size calls read.
  unsigned char paramInfo[logic_compiler::kParamInfoBytes] = {};
  std::memcpy(paramInfo, data, std::min(size, sizeof paramInfo));

  for (std::size_t call = 0; call < kMaxCalls && (call + 1) * kCallBytes <= size; ++call) {
    const std::uint8_t* b = data + call * kCallBytes;
    const int rung = static_cast<std::int8_t>(b[1]);
    const int row = static_cast<std::int8_t>(b[2]);
    const int column = static_cast<std::int8_t>(b[3]);
    switch (b[0] % 6) {
      case 0:
        inserter.SetWireConnectionRightForElement(rung, row, column);
        continue;
      case 1:
        inserter.SetWireConnectionUpForElement(rung, row, column);
        continue;
      case 2:
        inserter.SetNumberOfRowsForRung(rung, row);
        continue;
      default:
        break;
    }
    const MoxInstrId id = static_cast<MoxInstrId>((b[4] | (b[5] << 8)) % 1024);
    if (!inserter.GetHelper()->SetThisInstructionProxyForThisId(id, proxy)) proxy->definition = nullptr;
    for (int i = 0; i < kMaxProxyOperands; ++i) *proxy->operands[i] = _OperandProxy{};
    proxy->operandCount = b[6] % (kMaxProxyOperands + 1);
    for (int i = 0; i < proxy->operandCount; ++i) {
      const std::uint8_t* o = b + 8 + 4 * (i % 4);
      _OperandProxy* op = proxy->operands[i];
      op->area = kAreas[o[0] % std::size(kAreas)];
      op->kind = kKinds[o[1] % std::size(kKinds)];
      op->size = 2;
      op->output = (o[1] >> 4) & 1;
      op->indirect = (o[1] >> 5) & 1;
      op->value = static_cast<std::int16_t>(o[2] | (o[3] << 8)) + i;
    }
    proxy->connectedLeft = b[7] & 1;
    proxy->connectedRight = (b[7] >> 1) & 1;
    proxy->connectedTop = (b[7] >> 2) & 1;
    proxy->connectedBottom = (b[7] >> 3) & 1;
    inserter.SetElementFromInstructionProxy(rung, row, column, proxy,
                                            (b[7] & 0x10) ? paramInfo : nullptr);
  }
  const GMatrix* matrix = inserter.GetMatrix();
  if (!matrix || matrix->GetCols() != logic_compiler::kMatrixColumns ||
      matrix->GetRows() > logic_compiler::kMaxMatrixRows)
    std::abort();
  return 0;
}
