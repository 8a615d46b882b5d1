// The polygon buffer, its edges and fills, rectangles and wedges, fill types.
#include "plotting/hpgl_reader.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tavi::hpgl_reading {

void Reader::addToPolygon(HpglPoint to, bool down) {
  if (s.rings.empty()) startRing(s.at);
  Ring& r = s.rings.back();
  if (!down && r.points.size() == 1) {
    r.points[0] = to;  // a ring begins where the pen last moved up to
    return;
  }
  r.points.push_back(to);
  r.down.push_back(down);
}

// A closed ring of its own (a circle, a wedge) in the buffer.
void Reader::addRing(const std::vector<HpglPoint>& ring) {
  if (ring.empty()) return;
  if (!s.rings.empty() && s.rings.back().points.size() <= 1) s.rings.pop_back();
  s.rings.push_back(Ring{ring, std::vector<bool>(ring.size(), true)});
  s.rings.back().down[0] = false;
  startRing(s.at);
}

// A closed outline, drawn with the pen down whatever its state, or added to the buffer; the
// pen goes back to where it was, up or down as it was.
void Reader::outline(const std::vector<HpglPoint>& ring) {
  if (ring.empty()) return;
  if (s.polygon) {
    addRing(ring);
    return;
  }
  const HpglPoint back = s.at;
  endLine();
  const double residue = s.residue;
  s.at = ring[0];
  std::vector<HpglPoint> path(ring.begin() + 1, ring.end());
  path.push_back(ring[0]);
  drawPath(path, true);
  endLine();
  s.residue = residue;
  s.at = back;
}

void Reader::fillRings(const std::vector<std::vector<HpglPoint>>& rings, bool even_odd) {
  if (s.pen <= 0) return noPen();
  endLine();
  HpglMark& m = newMark(HpglMark::kFill);
  m.fill = s.fill;
  if (m.fill.type == HpglFill::kRaster) {
    // The pattern as it is now: an RF after FT 11 may have given it another size, or none.
    const auto pattern = s.raster_patterns.find(s.raster_fill);
    if (pattern == s.raster_patterns.end()) {
      m.fill.type = HpglFill::kSolid;
    } else {
      m.fill.raster_width = pattern->second.width;
      m.fill.raster_height = pattern->second.height;
      m.fill.raster = rasterColours();
    }
  }
  m.fill.even_odd = even_odd;
  if (m.fill.type == HpglFill::kHatch || m.fill.type == HpglFill::kCrossHatch) {
    m.fill.spacing = s.hatch_spacing > 0 ? s.hatch_spacing : diagonal() / 100;
    m.fill.angle_deg = s.hatch_angle;
  }
  for (const auto& ring : rings) {
    if (ring.size() < 3) continue;
    for (const HpglPoint& p : ring) {
      m.points.push_back(p);
      reach(p);
    }
    m.ring_ends.push_back(m.points.size());
  }
  if (m.points.empty()) {
    drawing.marks.pop_back();
    mark_rotation.pop_back();
  }
}

std::vector<HpglPoint> Reader::wedgeRing(const std::vector<double>& v, const char* mnemonic) {
  if (v.size() < 3) return {};
  double radius = plotterLength(v[0]), start = v[1];
  if (v[0] < 0) start += 180;
  const double sweep = std::clamp(v[2], -360.0, 360.0);
  const double a = start * std::numbers::pi / 180;
  const HpglPoint from{s.at.x + radius * std::cos(a), s.at.y + radius * std::sin(a)};
  std::vector<HpglPoint> arc = chords(s.at, from, sweep, chordOf(v, 3), mnemonic);
  std::vector<HpglPoint> ring;
  if (std::abs(sweep) < 360) ring.push_back(s.at);  // a whole turn has no radii
  ring.push_back(from);
  ring.insert(ring.end(), arc.begin(), arc.end() - (std::abs(sweep) < 360 ? 0 : 1));
  return ring;
}

std::vector<HpglPoint> Reader::rectangleRing(const std::vector<double>& v, bool relative) const {
  if (v.size() < 2) return {};
  const HpglPoint c =
      relative ? HpglPoint{s.at.x + plotterStep(v[0], v[1]).x, s.at.y + plotterStep(v[0], v[1]).y}
               : plotterPoint(v[0], v[1]);
  if (!reachable(c)) return {};
  return {s.at, {c.x, s.at.y}, c, {s.at.x, c.y}};
}

// Rectangles and wedges are made in the polygon buffer: an EP or FP after one draws it again.
void Reader::keepInBuffer(const std::vector<HpglPoint>& ring) {
  s.rings.clear();
  if (ring.empty()) return;
  s.rings.push_back(Ring{ring, std::vector<bool>(ring.size(), true)});
  s.rings.back().down[0] = false;
}

std::vector<std::vector<HpglPoint>> Reader::polygonRings() const {
  std::vector<std::vector<HpglPoint>> rings;
  for (const Ring& r : s.rings) rings.push_back(r.points);
  return rings;
}

void Reader::edgePolygon() {
  if (s.pen <= 0) return;
  const HpglPoint back = s.at;
  const double residue = s.residue;
  endLine();
  for (const Ring& r : s.rings) {
    if (r.points.size() < 2) continue;
    bool any_down = false;
    for (size_t k = 1; k < r.points.size(); ++k) {
      s.at = r.points[k - 1];
      if (r.down[k]) {
        drawPath({&r.points[k], 1}, false);
        any_down = true;
      } else {
        endLine();
      }
    }
    // The ring closes itself when it is drawn at all.
    s.at = r.points.back();
    if (any_down) drawPath({&r.points[0], 1}, false);
    endLine();
  }
  s.residue = residue;
  s.at = back;
}

void Reader::fillType(const std::vector<double>& v) {
  const int code = v.empty() ? 1 : integer(v[0]);
  switch (code) {
    case 1:
    case 2:
      s.fill.type = HpglFill::kSolid;
      break;
    case 3:
    case 4:
      s.fill.type = code == 3 ? HpglFill::kHatch : HpglFill::kCrossHatch;
      if (v.size() >= 2) s.hatch_spacing = plotterLength(v[1]);
      if (v.size() >= 3) s.hatch_angle = v[2];
      break;
    case 10:
      s.fill.type = HpglFill::kShade;
      if (v.size() >= 2) s.fill.shade_percent = std::clamp(v[1], 0.0, 100.0);
      break;
    case 11: {
      // A raster pattern of RF, in its pens' colours or (option 1) the pen's.
      const int index = v.size() >= 2 ? integer(v[1]) : 1;
      const auto pattern = s.raster_patterns.find(index);
      if (pattern == s.raster_patterns.end()) {
        s.fill.type = HpglFill::kSolid;  // no such pattern: solid, and said
        skip("FT 11 without its RF");
        break;
      }
      s.raster_fill = index;
      s.fill.type = HpglFill::kRaster;
      s.fill.raster_width = pattern->second.width;
      s.fill.raster_height = pattern->second.height;
      s.fill.raster_cell = kPlotterUnitsPerInch / kRasterDotsPerInch;
      s.raster_in_pen = v.size() >= 3 && integer(v[2]) == 1;
      break;
    }
    default:
      s.fill.type = HpglFill::kSolid;  // PCL patterns come out solid
      skip("FT " + std::to_string(code));
  }
}

void Reader::rasterFill(const std::vector<double>& v) {
  if (v.empty()) {
    s.raster_patterns.clear();
    return;
  }
  const int index = integer(v[0]);
  if (index < 1 || index > 8) return;
  if (v.size() < 3) {
    s.raster_patterns.erase(index);
    return;
  }
  const int width = integer(v[1]), height = integer(v[2]);
  if (width < 1 || width > 64 || height < 1 || height > 64) return;
  RasterPattern p;
  p.width = width;
  p.height = height;
  p.pens.assign(static_cast<size_t>(width) * height, 0);
  for (size_t k = 3; k < v.size() && k - 3 < p.pens.size(); ++k)
    p.pens[k - 3] = std::max(0, integer(v[k]));
  s.raster_patterns[index] = std::move(p);
}

// The raster pattern in force in colours: each pixel's pen, or the pen in the holder for every
// pixel that is not 0.
std::vector<uint32_t> Reader::rasterColours() const {
  std::vector<uint32_t> colours;
  const auto pattern = s.raster_patterns.find(s.raster_fill);
  if (pattern == s.raster_patterns.end()) return colours;
  for (int pen : pattern->second.pens)
    colours.push_back(pen == 0 ? kNoInk : colourOf(s.raster_in_pen ? s.pen : pen));
  return colours;
}

}  // namespace tavi::hpgl_reading
