// ebin_jumplabeltables.h - the label and jump tables of one compile and the
// rule by which a recorded jump's target field is filled in.
// Layer: library (logic_compiler), internal; no platform headers, no I/O.
//
// The encoders record where each label and each jump went in the logic file;
// once the block is complete the compile helper writes every jump's 16-bit
// target field from these tables (see EBin_Compile_Helper's fix-up).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ebin {

class JumpLabelTables {
 public:
  // Label numbers are 16-bit, so the label-position table never needs more
  // than this many entries.
  static constexpr std::size_t kMaxLabelEntries = 0x10000;

  // The last recorded position of a label number wins; entries between the
  // numbers recorded so far stay 0 (no position known).
  void SaveLabel(std::uint16_t label, std::uint32_t position);
  void SaveJump(std::uint16_t label, std::uint32_t position);

  bool HasLabels() const { return hasLabels_; }
  bool HasJumps() const { return hasJumps_; }
  std::size_t JumpCount() const { return jumpPositions_.size(); }
  std::uint32_t JumpPosition(std::size_t i) const { return jumpPositions_[i]; }
  std::uint16_t JumpLabel(std::size_t i) const { return jumpLabels_[i]; }

  // Position of a label, 0 when it was never recorded (also for numbers
  // beyond the table).
  std::uint32_t LabelPosition(std::uint16_t label) const;

  // Drops all three tables (a new compile).
  void Clear();

 private:
  bool hasLabels_ = false;
  bool hasJumps_ = false;
  std::vector<std::uint32_t> labelPositions_;
  std::vector<std::uint32_t> jumpPositions_;
  std::vector<std::uint16_t> jumpLabels_;
};

// The logic file counts the 24-byte preamble; generation 2 wants the label's
// offset from the start of the block header plus 4096: position - 24 + 4096.
inline constexpr std::uint32_t kKvtc2TargetBias = 4096 - 24;

// Value of a jump's target field, or nullopt when it does not fit 16 bits
// (generation 3: a signed displacement label - jump - 2; generation 2: the
// unsigned label position + 4072). A field cut to 16 bits would send the
// controller to the wrong code, so such a jump is refused.
std::optional<std::uint16_t> JumpTargetField(bool gen3, std::uint32_t jumpPosition,
                                             std::uint32_t labelPosition);

}  // namespace ebin
