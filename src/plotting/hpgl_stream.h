#pragma once
// The HP-GL plot of one array, as the bytes a pen plotter receives: a function of the
// workspace's values (the array and its header, the display window, the left and top cursors,
// the plot settings), with no port, screen or keyboard in it.
//
// The plot draws, inside a rectangle of the plot settings' lengths on the chosen paper, the part
// of the array the display shows (ViewLeft..ViewRight, ViewBottom..ViewTop), in user units of
// point index across and 0.3 x sample value up; with the axes on, axes with ticks, tick labels
// and titles, and the parameter block at the left and top cursors; then the trace, clamped to
// the window. The stream, its order and its number forms are fixed: integer items as the screen
// prints them (" 1608 "), real items with seven significant digits in positional notation
// (" .5 ", " 12345680 ": plotters read no exponent), "#####" and "#.##^^^^" fields, and zone
// steps to the next multiple of 14 characters since the line end.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace.h"

namespace tavi {

// Plotter units of the plot rectangle's corners.
struct PlotRectangle {
  int p1x, p1y, p2x, p2y;
};
// P1 is (1608, 1173) on A paper and (2705, 1608) on B paper; P2 adds the lengths at 1016.26
// units per inch, rounded halves to even.
PlotRectangle plotRectangle(const PlotSettings& s);

struct HpglStream {
  std::string bytes;
  // Where each write ends in `bytes`: one write per output line, up to its CR LF. The first
  // write ends with the extended-error query; its answer is read before the second write.
  std::vector<size_t> writeEnds;

  size_t writeCount() const { return writeEnds.size(); }
  std::string_view write(size_t k) const;
};

// The whole plot of `array` as it stands in the workspace.
HpglStream hpglStream(const Workspace& ws, int array);

}  // namespace tavi
