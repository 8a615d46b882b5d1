#pragma once
// Helpers shared by the screen's source files; not part of the screen's contract.
#include <algorithm>
#include <cstdint>

#include "platform/screen/screen.h"

namespace tavi::screen_detail {

// The attribute as stored in the framebuffer: the two-colour modes keep only 0 and 1.
inline uint8_t storedAttribute(const Screen& s, int attribute) {
  if (s.geometry.colours == 2) return attribute != 0 ? 1 : 0;
  return static_cast<uint8_t>(attribute);
}

inline bool attributeAccepted(const Screen& s, int attribute) {
  return attribute >= 0 && attribute < attributeCount(s);
}

// Fills pixel rows [y1, y2] x [x1, x2] (inclusive, already on the screen) with one attribute.
inline void fillRect(Screen& s, int x1, int y1, int x2, int y2, uint8_t attribute) {
  const int width = s.geometry.width;
  for (int y = y1; y <= y2; ++y) {
    uint8_t* row = s.pixels.data() + static_cast<size_t>(y) * width;
    std::fill(row + x1, row + x2 + 1, attribute);
  }
}

}  // namespace tavi::screen_detail
