// logic_compiler (library): the dispatch tables that route an instruction
// to its builder by a number of its definition (proxy rule or complex
// type). A table lists each number once in rising order, so a lookup is a
// binary search; RuleTableSorted is asserted beside every table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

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

}  // namespace logic_compiler
