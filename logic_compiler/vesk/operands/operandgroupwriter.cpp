// logic_compiler (library): OperandGroupWriter, one operand group (0x0C,
// length, kind, contents, close value, 0x0D) in the staging buffer.
#include "vesk/evesk_compiler.h"
#include "vesk/operands/evesk_operandstaging.h"

OperandGroupWriter::OperandGroupWriter(EVesk_Compiler* compiler, std::uint8_t kind)
    : m_compiler(compiler),
      m_start(compiler->StagingUsed()),
      m_active(compiler->IsRedirected()) {
  if (m_active) {
    const BYTE open[3] = {OperandGroup::kOpen, 0x00, kind};
    m_active = m_compiler->WriteByteBuffer(open, 3, false);
  }
}

bool OperandGroupWriter::Close(std::uint32_t value) {
  if (m_closed) return m_active;
  m_closed = true;
  if (!m_active) return false;
  const BYTE close[5] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24),
                         OperandGroup::kClose};
  m_active = m_compiler->WriteByteBuffer(close, 5, false);
  if (m_active && m_compiler->StagingOpen()) {
    // The length byte counts what follows it: at most 255 (the buffer's
    // capacity keeps one group within that).
    const std::uint32_t d = m_compiler->StagingUsed() - m_start;
    m_compiler->QorCompilerAssert(d >= 2 && d - 2 <= 255);
    if (d >= 2) m_compiler->PatchStaged(m_start + 1, static_cast<BYTE>(d - 2));
  }
  return m_active;
}

void EVesk_Compiler::PatchStaged(std::uint32_t at, BYTE value) {
  if (m_staging.stagingBuffer && at < m_staging.stagingCapacity) m_staging.stagingBuffer[at] = value;
}
