#pragma once
// The geometry HP-GL leaves to the plotter: the points of arcs drawn as chords, and the dash
// patterns of line types.
#include <vector>

#include "plotting/hpgl_render.h"

namespace tavi {

// The points after `from` of an arc about `centre` by `sweep_deg` (counter-clockwise when
// positive) in chords: `tolerance` is the chord angle in degrees, or with `deviation` the
// farthest a chord may stray from the arc, in plotter units. The last point is the arc's end.
std::vector<HpglPoint> arcPoints(HpglPoint centre, HpglPoint from, double sweep_deg,
                                 double tolerance, bool deviation);

// Line type 1 to 8 (or -1 to -8): the lengths drawn and skipped in turn, in percent of the
// pattern; empty for another type.
const std::vector<double>& linePatternPercent(int type);

// A pattern in percent scaled to `pattern_length` plotter units.
std::vector<double> scaledPattern(const std::vector<double>& percent, double pattern_length);

}  // namespace tavi
