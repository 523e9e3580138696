// Inline members of EVesk_Compiler (included at the end of
// evesk_compiler.h): the byte writer's slow path (kept out of its callers),
// and the cells of the ladder being compiled.
// Layer: library (logic_compiler), vesk/.
#pragma once

// The class these members belong to: included first, this header still
// sees the whole class (its own include at the end of the class's header
// is then skipped).
#include "vesk/evesk_compiler.h"

#include <cstdint>
#include <cstring>

#include "data/gmatrix.h"
#include "matrix/ebin_compilematrixwalker.h"

[[gnu::noinline]] inline bool EVesk_Compiler::writeBytesSlow(const void* data, unsigned length, bool direct) {
  if (!direct) {
    if (m_staging.discardOutput) return true;
    if (m_staging.stagingBuffer) {
      if (m_staging.stagingOverflow || length > m_staging.stagingCapacity - m_staging.stagingUsed) {
        m_staging.stagingOverflow = true;
        return false;
      }
      if (length) std::memcpy(m_staging.stagingBuffer + m_staging.stagingUsed, data, length);
      m_staging.stagingUsed += length;
      return true;
    }
  }
  if (!m_code.codeWriter || (length && !data)) return false;
  if (!m_code.codeWriter->WriteByteBuffer(data, length)) return false;
  m_code.byteCount += length;
  return true;
}

// A cell of the ladder being compiled: of the walked matrix when there is
// one, else through the matrix walker.
inline ELadderElement* EVesk_Compiler::CellAt(int row, int column) const {
  return Matrix() ? Matrix()->GetAt(row, column) : walkerCellAt(row, column);
}

// The cell of the walker's matrix (null without a walker or matrix).
inline ELadderElement* EVesk_Compiler::walkerCellAt(int row, int column) const {
  GMatrix* m = MatrixWalker() ? MatrixWalker()->GetMatrix() : nullptr;
  return m ? m->GetAt(row, column) : nullptr;
}
