// rect_overlap.h - the tests' own overlap check of two rectangles of a
// page (the drawing code itself never asks whether two overlap).
#pragma once

#include "draw/drawing.h"

namespace draw_test {

// True when the insides of a and b share a point (touching edges do not).
inline bool Overlap(const draw::Rect& a, const draw::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace draw_test
