// logic_compiler (library): the dispatch tables that route an instruction
// to its builder by a number of its definition (proxy rule or complex
// type). A table lists each number once in rising order, so a lookup is a
// binary search; RuleTableSorted is asserted beside every table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <stdexcept>

namespace logic_compiler {

// One row of a dispatch table: the number and what handles it.
template <class Builder>
struct RuleEntry {
  int rule;
  Builder build;
};

// True when the numbers of the table rise strictly (sorted, each once).
template <class Entry, std::size_t N>
constexpr bool RuleTableSorted(const Entry (&table)[N]) {
  for (std::size_t i = 1; i < N; ++i)
    if (!(table[i - 1].rule < table[i].rule)) return false;
  return true;
}

// The row of rule in a sorted table, or nullptr.
template <class Entry, std::size_t N>
const Entry* FindRule(const Entry (&table)[N], int rule) {
  const Entry* row = std::lower_bound(std::begin(table), std::end(table), rule,
                                      [](const Entry& e, int r) { return e.rule < r; });
  return row != std::end(table) && row->rule == rule ? row : nullptr;
}

// The rows of a table by number, for the numbers below Size: the row's
// index plus 1, 0 for none. Made at compile time beside a table looked up
// once an instruction; a number of the table at or past Size, or a table
// of more rows than a byte counts, does not compile.
template <std::size_t Size, class Entry, std::size_t N>
constexpr std::array<std::uint8_t, Size> RuleIndex(const Entry (&table)[N]) {
  static_assert(N < 256, "the index holds a row in a byte");
  std::array<std::uint8_t, Size> index{};
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i].rule < 0 || static_cast<std::size_t>(table[i].rule) >= Size)
      throw std::out_of_range("a rule past the index");
    index[static_cast<std::size_t>(table[i].rule)] = static_cast<std::uint8_t>(i + 1);
  }
  return index;
}

// The row of rule by the table's index (RuleIndex), or nullptr.
template <class Entry, std::size_t N, std::size_t Size>
const Entry* FindRule(const Entry (&table)[N], const std::array<std::uint8_t, Size>& index,
                      int rule) {
  if (rule < 0 || static_cast<std::size_t>(rule) >= Size) return nullptr;
  const std::uint8_t at = index[static_cast<std::size_t>(rule)];
  return at ? &table[at - 1] : nullptr;
}

}  // namespace logic_compiler
