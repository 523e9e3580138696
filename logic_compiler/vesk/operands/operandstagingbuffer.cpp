// logic_compiler (library): OperandStagingBuffer, the fixed staging storage
// of one complex operand.
#include "vesk/evesk_compiler.h"
#include "vesk/operands/evesk_operandstaging.h"

OperandStagingBuffer::OperandStagingBuffer(EVesk_Compiler* compiler) : m_compiler(compiler) {
  m_compiler->QorCompilerAssert(m_compiler->m_staging.stagingBuffer == nullptr &&
                                !m_compiler->m_staging.discardOutput);
  m_compiler->m_staging.stagingBuffer = m_storage;
  m_compiler->m_staging.stagingUsed = 0;
  m_compiler->m_staging.stagingCapacity = kCapacity;
  m_compiler->m_staging.stagingOverflow = false;
}

OperandStagingBuffer::~OperandStagingBuffer() {
  if (m_compiler->m_staging.stagingBuffer == m_storage) Flush();
}

bool OperandStagingBuffer::Flush() {
  if (!m_compiler->m_staging.stagingBuffer) return false;
  m_compiler->QorCompilerAssert(m_compiler->m_staging.stagingBuffer == m_storage);
  if (m_compiler->m_staging.stagingBuffer != m_storage) return false;
  const std::uint32_t used = m_compiler->m_staging.stagingUsed;
  m_compiler->m_staging.stagingBuffer = nullptr;
  m_compiler->m_staging.stagingUsed = 0;
  m_compiler->m_staging.stagingCapacity = 0;
  if (m_compiler->m_staging.stagingOverflow) return false;
  return m_compiler->WriteByteBuffer(m_storage, used, false);
}
