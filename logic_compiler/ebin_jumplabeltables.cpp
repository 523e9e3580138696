// ebin_jumplabeltables.cpp - the label and jump tables of one compile and the
// jump target rule of both generations.
// Layer: library (logic_compiler), internal; no platform headers, no I/O.
#include "ebin_jumplabeltables.h"

namespace ebin {

void JumpLabelTables::SaveLabel(std::uint16_t label, std::uint32_t position) {
  // Widening before the + 1 keeps label 65535 from wrapping; it asks for 65536 entries, the
  // table's maximum.
  if (labelPositions_.size() <= label) labelPositions_.resize(std::size_t{label} + 1, 0);
  labelPositions_[label] = position;
  hasLabels_ = true;
}

void JumpLabelTables::SaveJump(std::uint16_t label, std::uint32_t position) {
  // Both vectors grow together, so one index names the same jump in each.
  jumpPositions_.push_back(position);
  jumpLabels_.push_back(label);
  hasJumps_ = true;
}

std::uint32_t JumpLabelTables::LabelPosition(std::uint16_t label) const {
  // A label saved at position 0 reads the same as one never saved.
  return label < labelPositions_.size() ? labelPositions_[label] : 0;
}

void JumpLabelTables::Clear() {
  hasLabels_ = hasJumps_ = false;
  labelPositions_.clear();
  labelPositions_.shrink_to_fit();
  jumpPositions_.clear();
  jumpPositions_.shrink_to_fit();
  jumpLabels_.clear();
  jumpLabels_.shrink_to_fit();
}

std::optional<std::uint16_t> JumpTargetField(bool gen3, std::uint32_t jumpPosition,
                                             std::uint32_t labelPosition) {
  if (gen3) {
    // 64-bit signed arithmetic keeps backward jumps negative: label 50, jump 100 gives -52, stored
    // as 0xFFCC.
    const std::int64_t d = std::int64_t{labelPosition} - std::int64_t{jumpPosition} - 2;
    if (d < INT16_MIN || d > INT16_MAX) return std::nullopt;
    return static_cast<std::uint16_t>(d & 0xFFFF);
  }
  // The 64-bit sum cannot wrap past the range check; position 61463 gives 65535, the last that
  // fits.
  const std::uint64_t v = std::uint64_t{labelPosition} + kKvtc2TargetBias;
  if (v > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

}  // namespace ebin
