// Arcs as chords and the dash patterns of the line types, as the plotters draw them.
#include "plotting/hpgl_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tavi {

std::vector<HpglPoint> arcPoints(HpglPoint centre, HpglPoint from, double sweep_deg,
                                 double tolerance, bool deviation) {
  const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
  const double start = std::atan2(from.y - centre.y, from.x - centre.x);
  if (!(radius > 0) || sweep_deg == 0 || !std::isfinite(sweep_deg) || !std::isfinite(radius))
    return {from};
  // Beyond a turn the pen goes over the circle again: one turn and the rest, ending where the
  // whole sweep ends.
  if (std::abs(sweep_deg) > 360)
    sweep_deg = std::copysign(360 + std::fmod(std::abs(sweep_deg), 360.0), sweep_deg);
  const double sweep = sweep_deg * std::numbers::pi / 180;
  // The chord angle: given, within the plotters' 0.5 to 180 degrees, or the one whose chord
  // strays from the arc by the deviation.
  double chord = 5 * std::numbers::pi / 180;
  if (deviation) {
    if (tolerance > 0 && tolerance < radius)
      chord = 2 * std::acos(1 - tolerance / radius);
    else if (tolerance >= radius)
      chord = std::numbers::pi;
  } else if (tolerance != 0) {
    chord = std::abs(tolerance) * std::numbers::pi / 180;
  }
  if (!std::isfinite(chord)) chord = 5 * std::numbers::pi / 180;
  chord = std::clamp(chord, 0.5 * std::numbers::pi / 180, std::numbers::pi);
  // Whole chords of equal angle, so that the arc ends where it should.
  const int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / chord - 1e-9)));
  std::vector<HpglPoint> points;
  points.reserve(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    const double a = start + sweep * k / n;
    points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return points;
}

const std::vector<double>& linePatternPercent(int type) {
  static const std::vector<double> kPatterns[9] = {
      {},
      {0, 100},                        // dots, one at each pattern's start
      {50, 50},                        // half dashes
      {70, 30},                        // long dashes
      {80, 10, 0, 10},                 // dash dot
      {70, 10, 10, 10},                // long and short dashes
      {50, 10, 10, 10, 10, 10},        // one long, two short
      {70, 10, 0, 10, 0, 10},          // dash, two dots
      {50, 10, 0, 10, 10, 10, 0, 10},  // dash, dot, short dash, dot
  };
  const int t = std::abs(type);
  return t >= 1 && t <= 8 ? kPatterns[t] : kPatterns[0];
}

std::vector<double> scaledPattern(const std::vector<double>& percent, double pattern_length) {
  std::vector<double> dashes = percent;
  for (double& d : dashes) d *= pattern_length / 100;
  return dashes;
}

}  // namespace tavi
