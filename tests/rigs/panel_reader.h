#pragma once
// Reads the side panel's text back from the window's pixels: each 8 x 16 cell compared with the
// console font's glyphs, as the panel draws them at the font's own size.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen/font.h"

namespace tavi {

inline std::vector<std::string> panelText(const std::vector<uint32_t>& rgb, int width, int height,
                                          int left, int top) {
  const uint32_t background = rgb[static_cast<size_t>(top) * width + left];
  std::vector<std::string> lines;
  for (int y0 = top; y0 + 16 <= height; y0 += 16) {
    std::string line;
    for (int x0 = left; x0 + 8 <= width; x0 += 8) {
      uint8_t cell[16];
      for (int y = 0; y < 16; ++y) {
        cell[y] = 0;
        for (int x = 0; x < 8; ++x)
          if (rgb[static_cast<size_t>(y0 + y) * width + x0 + x] != background)
            cell[y] = static_cast<uint8_t>(cell[y] | (0x80 >> x));
      }
      char found = '?';
      // Printable characters first: some glyphs of the set look the same.
      for (int c = 32; c < 127 && found == '?'; ++c) {
        bool same = true;
        for (int y = 0; y < 16 && same; ++y) same = kFont16[c][y] == cell[y];
        if (same) found = static_cast<char>(c);
      }
      line += found;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tavi
