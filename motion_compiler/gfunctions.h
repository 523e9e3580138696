// motion_compiler G functions (layer: library): what the checks and the
// builders give a meaning, named once. A drive statement holds one G
// function of each of its groups 1 to 4 (G1 to G4, the controller's G table
// gives each function its group); the dwell G04 stands in group 1.
#pragma once

#include <cstdint>

namespace motion_compiler::gfunc {

inline constexpr int kGroups = 4;
inline constexpr uint8_t kDwell = 4;

// A group of the G table that a drive statement holds (others hold none).
inline constexpr bool IsGroup(int32_t group) { return group >= 1 && group <= kGroups; }

}  // namespace motion_compiler::gfunc
