// logic_compiler (library): OperandStagingBuffer, the fixed staging storage
// of one complex operand, and the compiler's staging steps it takes.
#include "vesk/evesk_compiler.h"
#include "vesk/operands/evesk_operandstaging.h"

// Gathers one operand's bytes in a fixed buffer, then writes them together or not at all. The
// constructor opens staging on the compiler, Flush closes it and writes, and Drop closes it and
// discards. The destructor flushes if staging is still on this storage.
void EVesk_Compiler::OpenStaging(BYTE* storage, std::uint32_t capacity) {
  QorCompilerAssert(m_staging.stagingBuffer == nullptr && !m_staging.discardOutput);
  m_staging.stagingBuffer = storage;
  m_staging.stagingUsed = 0;
  m_staging.stagingCapacity = capacity;
  m_staging.stagingOverflow = false;
}

bool EVesk_Compiler::CloseStaging(const BYTE* storage, std::uint32_t& used) {
  if (!m_staging.stagingBuffer) return false;
  QorCompilerAssert(m_staging.stagingBuffer == storage);
  // The assertion only reports an error and returns, so this test keeps another buffer's staging
  // open.
  if (m_staging.stagingBuffer != storage) return false;
  used = m_staging.stagingUsed;
  m_staging.stagingBuffer = nullptr;
  m_staging.stagingUsed = 0;
  m_staging.stagingCapacity = 0;
  // Overflow outlives the close; the next OpenStaging clears it.
  return !m_staging.stagingOverflow;
}

OperandStagingBuffer::OperandStagingBuffer(EVesk_Compiler* compiler) : m_compiler(compiler) {
  m_compiler->OpenStaging(m_storage, kCapacity);
}

OperandStagingBuffer::~OperandStagingBuffer() {
  if (m_compiler->StagingOn(m_storage)) Flush();
}

bool OperandStagingBuffer::Flush() {
  std::uint32_t used = 0;
  // After an overflow staging is closed, but nothing is written.
  if (!m_compiler->CloseStaging(m_storage, used)) return false;
  return m_compiler->WriteByteBuffer(m_storage, used, false);
}

void OperandStagingBuffer::Drop() {
  std::uint32_t used = 0;
  m_compiler->CloseStaging(m_storage, used);
}
