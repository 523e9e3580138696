// ebin_decompilelistinserter_faults.h - why the list inserter cannot go on:
// the states no block file should bring about (the internal-error reasons
// its sources share), and the one answer of a builder to code that a
// damaged file brings about.
// Layer: library (logic_compiler), decompile/: private to the list
// inserter's sources.
#pragma once

#include "base/ebin_errorreporter.h"

namespace logic_compiler::decompile {

// A proxy, operand record or instruction definition a builder reads is
// null (the decoder fills every one the rule names).
inline constexpr Fault kNoProxy{"an instruction proxy, operand record or definition is missing"};
// A public member was handed a null pointer.
inline constexpr Fault kNullArgument{"a null argument"};
// A part the constructor makes (reporter, helper, decoder, reader, proxies)
// or the block a decompile attaches (its list, documents, indexers) is not
// there.
inline constexpr Fault kNotSetUp{"the inserter is not set up for a decompile"};
// The decoded proxy lacks an operand record or has another operand count
// than its builder takes (the rule table and the builder disagree).
inline constexpr Fault kNotOfShape{"the decoded proxy is not of the shape its builder takes"};
// An id a table names (an IL, direct, accumulator or nested version, a
// reader's own) is 0 or no instruction of the set.
inline constexpr Fault kIdNotInSet{"an instruction id the instruction set does not know"};
// A proxy rule with no builder for the form it stands in.
inline constexpr Fault kRuleHasNoBuilder{"the proxy rule has no builder for this form"};
// The helper could not copy, size or convert an operand record it was
// given whole.
inline constexpr Fault kOperandNotConverted{"an operand record could not be copied or converted"};
// The document instruction refused an operand, or the list the item.
inline constexpr Fault kNotAddedToList{"the item could not be added to the block's list"};
// The decompile listing (a memory file) refused a line.
inline constexpr Fault kListingNotWritten{"the decompile listing could not be written"};

// Code that contradicts itself or the tables (a record where the
// expansion has another, a value no table has, a word pair that is no
// pair, a constant where memory goes): a damaged file, not a fault of the
// library. The builder gives up without a report of its own; the decode
// loop refuses the file with its numbered error (8271).
inline constexpr int kDamaged = 0;

}  // namespace logic_compiler::decompile
