// Inline members of EVesk_Compiler (included at the end of
// evesk_compiler.h): the byte writer's slow path (kept out of its callers),
// the cells of the ladder being compiled, and the segment selectors and bit
// memory of the memory areas.
// Layer: library (logic_compiler), vesk/ (headers).
#pragma once

// The class these members belong to: included first, this header still
// sees the whole class (its own include at the end of the class's header
// is then skipped).
#include "vesk/evesk_compiler.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/ebin_ids.h"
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

namespace logic_compiler::vesk::blockfile {

// Segment selectors of the memory areas; ORDER: by area bit.
struct SelectorRow {
  std::uint32_t area;
  unsigned char selector;
};
inline constexpr SelectorRow kSelectors[] = {
    {0x1, 16},        {0x2, 18},         {0x4, 10},      {0x8, 12},      {0x10, 22},
    {0x20, 8},        {0x40, 56},        {0x80, 20},     {0x100, 30},    {0x200, 24},
    {0x400, 26},      {0x800, 28},       {0x1000, 41},   {0x2000, 43},   {0x200000, 188},
    {0x400000, 0},    {0x800000, 4},     {0x1000000, 7}, {0x4000000, 2}, {0x8000000, 196},
    {0x40000000, 31}, {0x80000000u, 33},
};
inline constexpr unsigned char kNoSelector = 0xFF;
// The selectors by area bit (kNoSelector for a bit without one): an
// operand's area is looked up in one step.
inline constexpr auto kSelectorOfBit = [] {
  std::array<unsigned char, 32> table{};
  for (auto& t : table) t = kNoSelector;
  for (const SelectorRow& row : kSelectors)
    for (int bit = 0; bit < 32; ++bit)
      if (row.area == 1u << bit) table[bit] = row.selector;
  return table;
}();

}  // namespace logic_compiler::vesk::blockfile

// Every operand asks its area's selector: inline, one table step.
inline unsigned char EVesk_Compiler::getSegSelector(MoxMemoryRangeEnum area) {
  const auto bits = static_cast<std::uint32_t>(area);
  if (bits == 0 || (bits & (bits - 1)) != 0)  // one area bit, or none
    return logic_compiler::vesk::blockfile::kNoSelector;
  return logic_compiler::vesk::blockfile::kSelectorOfBit[static_cast<std::size_t>(
      std::countr_zero(bits))];
}

// Every word operand asks: the selectors of diagnostic and alarm memory.
inline bool EVesk_Compiler::isDiagnosticMemory(unsigned char selector) {
  switch (selector) {
    case logic_compiler::ebin_ids::selectors::kSelectorAlarmAI:
    case logic_compiler::ebin_ids::selectors::kSelectorAlarmAQ:
    case logic_compiler::ebin_ids::selectors::kSelectorDiagnostic4096:
    case logic_compiler::ebin_ids::selectors::kSelectorAlarm8192:
    case logic_compiler::ebin_ids::selectors::kSelectorDiagnosticI:
    case logic_compiler::ebin_ids::selectors::kSelectorDiagnosticQ:
    case logic_compiler::ebin_ids::selectors::kSelectorFault:
      return true;
    default:
      return false;
  }
}

// Every operand asks: the word areas (and no area, 0) are not bit memory.
inline bool EVesk_Compiler::isBitMemory(MoxMemoryRangeEnum area) {
  return logic_compiler::vesk::IsBitMemoryArea(area);
}
