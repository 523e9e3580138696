// ladder_geometry.h - the measures both ladder layouts share (page units:
// pixels at 100 %), so that a rung drawn from its instruction list
// (ladder_list.h) and one drawn from its matrix (ladder_matrix.h) look
// alike: rails, bands, symbols and box heads at the same places.
// Layer: library (logic_compiler/draw); includes nothing.
#pragma once

namespace draw::geometry {

inline constexpr double kRailX = 64;       // the left rail; rung numbers stand left of it
inline constexpr double kTop = 34;         // below the page's heading
inline constexpr double kBand = 56;        // a band of contacts and coils (a matrix row)
inline constexpr double kWireDrop = 34;    // a band's wire below its top
inline constexpr double kSymbolRise = 28;  // a contact's or coil's rectangle above its wire
inline constexpr double kSymbolHeight = 40;
inline constexpr double kBoxHead = 24;     // a box's top above its head row's wire

}  // namespace draw::geometry
