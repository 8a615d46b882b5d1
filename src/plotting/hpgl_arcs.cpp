// Arcs, circles, three-point arcs and Bezier curves, drawn in chords.
#include "plotting/hpgl_reader.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tavi::hpgl_reading {

Reader::Chord Reader::chordOf(const std::vector<double>& v, size_t k) const {
  if (v.size() <= k) return {};
  return {s.chord_deviation ? plotterLength(v[k]) : v[k], s.chord_deviation};
}

void Reader::arc(HpglPoint centre, double sweep, Chord chord, const char* mnemonic) {
  if (!reachable(centre)) return;
  curveTo(chords(centre, s.at, sweep, chord, mnemonic));
}

// The pen along a curve's points with its state, or the points into the buffer.
void Reader::curveTo(const std::vector<HpglPoint>& path) {
  if (path.empty()) return;
  if (s.polygon) {
    for (const HpglPoint& p : path) addToPolygon(p, s.down);
  } else if (s.down) {
    drawPath(path, true);
  }
  s.at = s.carriage_return = path.back();
}

// AT, RT: the arc from the pen through a point to an end; three points in a line make a line.
void Reader::threePointArc(HpglPoint through, HpglPoint end, Chord chord, const char* mnemonic) {
  if (!reachable(through) || !reachable(end)) return;
  const HpglPoint a = s.at;
  const double bx = through.x - a.x, by = through.y - a.y, cx = end.x - a.x, cy = end.y - a.y;
  const double d = 2 * (bx * cy - by * cx);
  const double scale = std::max({std::abs(bx), std::abs(by), std::abs(cx), std::abs(cy), 1.0});
  if (std::abs(d) < 1e-9 * scale * scale) {
    curveTo({end});
    return;
  }
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  const HpglPoint centre{a.x + (cy * b2 - by * c2) / d, a.y + (bx * c2 - cx * b2) / d};
  auto angle = [&](HpglPoint p) { return std::atan2(p.y - centre.y, p.x - centre.x); };
  auto ccw = [](double from, double to) {  // counter-clockwise from one angle to the other
    const double turn = 2 * std::numbers::pi;
    return std::fmod(std::fmod(to - from, turn) + turn, turn);
  };
  const double to_end = ccw(angle(a), angle(end)), to_through = ccw(angle(a), angle(through));
  const double sweep = to_through < to_end ? to_end : to_end - 2 * std::numbers::pi;
  arc(centre, sweep * 180 / std::numbers::pi, chord, mnemonic);
}

// BZ, BR: cubic Bezier curves from the pen, three control points each (BR's relative to the
// curve's start), in short straight pieces.
void Reader::beziers(const std::vector<double>& v, bool relative) {
  for (size_t k = 0; k + 5 < v.size(); k += 6) {
    const HpglPoint p0 = s.at;
    HpglPoint p[3];
    for (int j = 0; j < 3; ++j) {
      const double x = v[k + 2 * j], y = v[k + 2 * j + 1];
      p[j] = relative ? HpglPoint{p0.x + plotterStep(x, y).x, p0.y + plotterStep(x, y).y}
                      : plotterPoint(x, y);
    }
    if (!reachable(p[0]) || !reachable(p[1]) || !reachable(p[2])) continue;
    // Pieces of about 20 units along the control polygon, 4 to 200 of them.
    const double length = std::hypot(p[0].x - p0.x, p[0].y - p0.y) +
                          std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) +
                          std::hypot(p[2].x - p[1].x, p[2].y - p[1].y);
    const int n = static_cast<int>(std::clamp(std::ceil(length / 20), 4.0, 200.0));
    std::vector<HpglPoint> path;
    for (int i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / n, u = 1 - t;
      const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      path.push_back({w0 * p0.x + w1 * p[0].x + w2 * p[1].x + w3 * p[2].x,
                      w0 * p0.y + w1 * p[0].y + w2 * p[1].y + w3 * p[2].y});
    }
    path.back() = p[2];
    curveTo(path);
  }
}

std::vector<HpglPoint> Reader::circleRing(HpglPoint centre, double radius, Chord chord) {
  // A negative radius starts the circle at 180 degrees.
  const HpglPoint from{centre.x + radius, centre.y};
  std::vector<HpglPoint> ring{from};
  std::vector<HpglPoint> rest = chords(centre, from, 360, chord, "CI");
  if (rest.size() < 2) return {};
  ring.insert(ring.end(), rest.begin(), rest.end() - 1);
  return ring;
}

}  // namespace tavi::hpgl_reading
