// A drawing's own extent, and the drawing scaled onto its sheet: for files that were written for
// another plotter or a larger sheet.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "plotting/hpgl_render.h"

namespace tavi {
namespace {

struct Extent {
  HpglWindow box{1e300, 1e300, -1e300, -1e300};
  void add(double x, double y) {
    box.x0 = std::min(box.x0, x);
    box.y0 = std::min(box.y0, y);
    box.x1 = std::max(box.x1, x);
    box.y1 = std::max(box.y1, y);
  }
  bool empty() const { return box.x1 < box.x0; }
};

// The extent of the marks, with the ink of the pens around lines or without.
bool extentOf(const HpglDrawing& drawing, bool with_pens, HpglWindow& extent) {
  Extent e;
  for (const HpglMark& m : drawing.marks) {
    if (m.points.empty()) continue;
    if (m.kind == HpglMark::kLabel) {
      // The label's character bodies, one body high, each in its cell along the way the
      // characters go (DV turns it from the line of text).
      const double step = m.char_step != 0 ? m.char_step : 1.5 * m.char_width;
      const double c = std::cos(m.angle_rad), s = std::sin(m.angle_rad);
      const double along = m.angle_rad + m.advance_turn_deg * std::numbers::pi / 180;
      const double ac = std::cos(along), as = std::sin(along);
      for (size_t k = 0; k < m.text.size(); ++k) {
        const HpglPoint o{m.points[0].x + k * step * ac, m.points[0].y + k * step * as};
        for (const auto& [x, up] : {std::pair{0.0, 0.0}, {m.char_width, 0.0},
                                    {0.0, m.char_height}, {m.char_width, m.char_height}})
          e.add(o.x + x * c - up * s, o.y + x * s + up * c);
      }
      continue;
    }
    const double half = with_pens && m.kind == HpglMark::kLine ? m.width / 2 : 0;
    for (const HpglPoint& p : m.points) {
      e.add(p.x - half, p.y - half);
      e.add(p.x + half, p.y + half);
    }
  }
  if (e.empty()) return false;
  extent = e.box;
  return true;
}

}  // namespace

bool hpglExtent(const HpglDrawing& drawing, HpglWindow& extent) {
  return extentOf(drawing, true, extent);
}

void fitHpglDrawing(HpglDrawing& drawing) {
  HpglWindow extent;
  if (!extentOf(drawing, false, extent)) return;
  // The pens keep their width, so the geometry fills the sheet less their ink at the edges.
  double pad = 0;
  for (const HpglMark& m : drawing.marks)
    if (m.kind == HpglMark::kLine) pad = std::max(pad, m.width / 2);
  const HpglSheetSize& size = drawing.size;
  const double room_x = std::max(size.limit_x - 2 * pad, 1.0);
  const double room_y = std::max(size.limit_y - 2 * pad, 1.0);
  const double w = extent.x1 - extent.x0, h = extent.y1 - extent.y0;
  // A drawing of one point or one straight line keeps its size along the other way.
  double k = std::min(w > 0 ? room_x / w : 1e300, h > 0 ? room_y / h : 1e300);
  if (!(k < 1e300)) k = 1;
  const double ox = (size.limit_x - k * w) / 2 - k * extent.x0;
  const double oy = (size.limit_y - k * h) / 2 - k * extent.y0;
  auto place = [&](HpglPoint& p) { p = {ox + k * p.x, oy + k * p.y}; };
  const HpglWindow sheet{0, 0, size.limit_x, size.limit_y};
  for (HpglMark& m : drawing.marks) {
    for (HpglPoint& p : m.points) place(p);
    // The sheet's limits clip nothing that is fitted onto it; a window the stream set still
    // clips. The paper's pens keep their width; what the stream measured scales.
    if (m.window == sheet) {
      m.window = {-1e7, -1e7, 1e7, 1e7};
    } else if (m.window.x0 > -1e6 || m.window.x1 < 1e6) {
      HpglPoint a{m.window.x0, m.window.y0}, b{m.window.x1, m.window.y1};
      place(a);
      place(b);
      m.window = {a.x, a.y, b.x, b.y};
    }
    m.char_width *= k;
    m.char_height *= k;
    m.char_step *= k;
    for (double& d : m.dashes) d *= k;
    m.dash_offset *= k;
    m.fill.spacing *= k;
    place(m.fill.anchor);
  }
}

}  // namespace tavi
