// logic_compiler (library): IL temporary memory of the newer family:
// EVesk_Compiler's temporary-memory operators (allocate -4, release -3)
// over the allocator of vesktypes/evesk_iltemp.h.
#include "data/ilitems.h"
#include "sorn/sorn.h"
#include "sorn/sorn_il.h"
#include "vesk/evesk_compiler.h"

bool EVesk_Compiler::processILTempMemoryOperator(EILOperator* op) {
  auto* operand = op ? DYNAMIC_DOWNCAST(EILOperand, op->GetOperand()) : nullptr;
  if (!operand) return reportILFailure();
  const auto key = static_cast<std::uint32_t>(SornVarIndexGetIndex(operand->GetVarIndex()));
  switch (op->GetILOperatorID()) {
    case IL_OP_TEMP_ALLOCATE: {
      const std::uint16_t offset =
          m_il.ilTemps.Allocate(key, static_cast<std::uint32_t>(operand->GetOperandType()));
      // The limit holds for the start of a temporary, whatever its size.
      if (offset > kMaxTempMemoryOffset) {
        ProcessError(true, nullptr, TOLV_TEMP_MEMORY_LIMIT_EXCEEDED, -1, -1, -1, BlockType(),
                     nullptr);
        return false;
      }
      return true;
    }
    case IL_OP_TEMP_RELEASE:
      // Releasing what was never allocated stops the compile: say why.
      return m_il.ilTemps.Free(key) || reportILFailure();
    default:
      return reportILFailure();
  }
}
