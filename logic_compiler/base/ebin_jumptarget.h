// ebin_jumptarget.h - the value a recorded jump's 16-bit target field gets
// at the fix-up, for both coprocessor generations.
// Layer: library (logic_compiler), internal; no platform headers, no I/O.
#pragma once

#include <cstdint>
#include <optional>

namespace logic_compiler {

// The logic file counts the 24-byte preamble; generation 2 wants the label's
// offset from the start of the block header plus 4096: position - 24 + 4096.
inline constexpr std::uint32_t kKvtc2TargetBias = 4096 - 24;

// Generation 3: the signed displacement label - jump - 2; generation 2: the
// label position + 4072. nullopt when the value does not fit the 16-bit
// field: a field cut to 16 bits would send the controller to the wrong code,
// so such a jump is refused.
inline std::optional<std::uint16_t> JumpTargetField(bool gen3, std::uint32_t jumpPosition,
                                                    std::uint32_t labelPosition) {
  if (gen3) {
    const std::int64_t d = std::int64_t{labelPosition} - std::int64_t{jumpPosition} - 2;
    if (d < INT16_MIN || d > INT16_MAX) return std::nullopt;
    return static_cast<std::uint16_t>(d & 0xFFFF);
  }
  const std::uint64_t v = std::uint64_t{labelPosition} + kKvtc2TargetBias;
  if (v > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

}  // namespace logic_compiler
