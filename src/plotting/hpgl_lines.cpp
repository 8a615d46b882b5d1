// Lines the pen draws: pen up and down, line types and their patterns, pen widths, ticks.
#include "plotting/hpgl_reader.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavi::hpgl_reading {

double Reader::penWidth() const {
  const auto w = s.widths.find(s.pen);
  return w == s.widths.end() ? s.all_widths : w->second;
}

// ---- Lines ---------------------------------------------------------------------------------
double Reader::patternLength() const {
  return s.line.length_in_mm ? s.line.length * kUnitsPerMm : s.line.length / 100 * diagonal();
}

HpglMark& Reader::startLine(HpglPoint from) {
  s.open_line = static_cast<int>(drawing.marks.size());
  HpglMark& m = newMark(HpglMark::kLine);
  m.points.push_back(from);
  reach(from);
  if (dashed()) {
    m.dashes = scaledPattern(patternPercent(), patternLength());
    m.dash_offset = s.residue;
  }
  return m;
}

void Reader::dot(HpglPoint p) {
  endLine();
  newMark(HpglMark::kLine).points.push_back(p);
  reach(p);
}

// A line drawn from the pen to each of `path`'s points in turn, with the line type in force;
// `one_line` makes an adaptive pattern fit the whole path (an arc) rather than each piece.
void Reader::drawPath(std::span<const HpglPoint> path, bool one_line) {
  if (s.pen <= 0) return noPen();
  if (path.empty()) return;
  if (dotted()) {
    for (const HpglPoint& p : path) dot(p);
    return;
  }
  if (dashed() && s.line.type < 0) {
    // Adaptive: the pattern stretched or shrunk so that a whole number of them fills the line.
    // The dot where the pen came down is part of the first.
    if (s.open_line >= 0 && static_cast<size_t>(s.open_line) + 1 == drawing.marks.size() &&
        drawing.marks.back().points.size() == 1) {
      drawing.marks.pop_back();
      mark_rotation.pop_back();
    }
    endLine();
    auto adapt = [&](HpglMark& m, double length) {
      const double n = std::max(1.0, std::round(length / patternLength()));
      // A hair longer, so that rounding leaves no sliver of a next pattern at the end.
      m.dashes =
          scaledPattern(patternPercent(), length > 0 ? length / n * (1 + 1e-9) : patternLength());
      m.dash_offset = 0;
    };
    HpglPoint from = s.at;
    if (one_line) {
      HpglMark& m = startLine(from);
      double length = 0;
      for (const HpglPoint& p : path) {
        length += std::hypot(p.x - from.x, p.y - from.y);
        m.points.push_back(p);
        reach(p);
        from = p;
      }
      adapt(m, length);
    } else {
      for (const HpglPoint& p : path) {
        HpglMark& m = startLine(from);
        m.points.push_back(p);
        reach(p);
        adapt(m, std::hypot(p.x - from.x, p.y - from.y));
        from = p;
      }
    }
    endLine();
    return;
  }
  HpglPoint from = s.at;
  if (s.open_line < 0) startLine(from);
  for (const HpglPoint& p : path) {
    drawing.marks[static_cast<size_t>(s.open_line)].points.push_back(p);
    reach(p);
    if (dashed())
      s.residue = std::fmod(s.residue + std::hypot(p.x - from.x, p.y - from.y), patternLength());
    from = p;
  }
}

void Reader::lowerPen() {
  s.down = true;
  if (s.polygon) return;
  if (s.pen > 0 && s.open_line < 0) {
    if (dotted()) {
      dot(s.at);
      return;
    }
    startLine(s.at);
  }
}

void Reader::raisePen() {
  s.down = false;
  endLine();
}

// ---- Ticks and labels --------------------------------------------------------------------
// A tick through the pen's position, drawn whatever the pen's state; the line being drawn
// goes on from the same place.
void Reader::tick(bool vertical) {
  if (s.pen <= 0 || s.polygon) return;
  const double extent = vertical ? std::abs(s.p2.y - s.p1.y) : std::abs(s.p2.x - s.p1.x);
  const double plus = s.tick_plus / 100 * extent, minus = s.tick_minus / 100 * extent;
  HpglMark& m = newMark(HpglMark::kLine);
  if (vertical)
    m.points = {{s.at.x, s.at.y + plus}, {s.at.x, s.at.y - minus}};
  else
    m.points = {{s.at.x + plus, s.at.y}, {s.at.x - minus, s.at.y}};
  for (const HpglPoint& p : m.points) reach(p);
}

// ---- Instructions ------------------------------------------------------------------------
void Reader::lineType(const std::vector<double>& v) {
  if (v.empty()) {
    if (!s.line.solid) s.line_before = s.line;
    s.line.solid = true;
    endLine();
    return;
  }
  const int type = integer(v[0]);
  if (type == 99) {
    if (s.line.solid && !s.line_before.solid) s.line = s.line_before;
    endLine();
    return;
  }
  if (type < -8 || type > 8) return;
  if (v.size() >= 2 && v[1] <= 0) return;  // no pattern of no length
  s.line.solid = false;
  s.line.type = type;
  if (v.size() >= 2) s.line.length = v[1];
  if (v.size() >= 3) s.line.length_in_mm = v[2] == 1;
  newPattern();
}

const std::vector<double>& Reader::patternPercent() const {
  const auto user = s.user_patterns.find(std::abs(s.line.type));
  return user != s.user_patterns.end() ? user->second : linePatternPercent(s.line.type);
}

void Reader::userLineType(const std::vector<double>& v) {
  newPattern();
  if (v.empty()) {
    s.user_patterns.clear();
    return;
  }
  const int type = std::abs(integer(v[0]));
  if (type < 1 || type > 8) return;
  if (v.size() == 1) {
    s.user_patterns.erase(type);  // the plotter's own pattern again
    return;
  }
  // Lengths drawn and skipped in turn, in parts of the pattern: made percentages whatever they
  // add up to. One that is negative, or none drawn at all, is no pattern.
  std::vector<double> parts(v.begin() + 1, v.begin() + std::min<size_t>(v.size(), 21));
  double sum = 0;
  for (double p : parts) {
    if (!(p >= 0)) return;
    sum += p;
  }
  if (!(sum > 0)) return;
  if (parts.size() % 2) parts.push_back(0);  // an odd count ends drawn: the pattern is even
  for (double& p : parts) p = p / sum * 100;
  s.user_patterns[type] = parts;
}

void Reader::lineAttributes(const std::vector<double>& v) {
  newPattern();
  if (v.empty()) {
    s.line_end = HpglLineEnd::kRound;
    s.line_join = HpglLineJoin::kRound;
    s.miter_limit = 5;
    return;
  }
  for (size_t k = 0; k + 1 < v.size(); k += 2) {
    const int kind = integer(v[k]), value = integer(v[k + 1]);
    if (kind == 1) {
      static constexpr HpglLineEnd kEnds[] = {HpglLineEnd::kButt, HpglLineEnd::kSquare,
                                              HpglLineEnd::kTriangular, HpglLineEnd::kRound};
      if (value >= 1 && value <= 4) s.line_end = kEnds[value - 1];
    } else if (kind == 2) {
      static constexpr HpglLineJoin kJoins[] = {
          HpglLineJoin::kMiter, HpglLineJoin::kMiterBevel, HpglLineJoin::kTriangular,
          HpglLineJoin::kRound, HpglLineJoin::kBevel,      HpglLineJoin::kNone};
      if (value >= 1 && value <= 6) s.line_join = kJoins[value - 1];
    } else if (kind == 3) {
      s.miter_limit = std::clamp(v[k + 1], 1.0, 1e3);
    }
  }
}

void Reader::penWidth(const std::vector<double>& v) {
  newPattern();
  s.all_widths = kPenWidthUnits;
  if (v.empty()) {
    s.widths.clear();
    return;
  }
  // 0, or anything thinner, is the thinnest line the plotter draws: a tenth of a millimetre
  // here (and never less than a pixel on a page of pixels).
  double w = s.width_relative ? v[0] / 100 * diagonal() : v[0] * kUnitsPerMm;
  if (!(w >= 0.1 * kUnitsPerMm)) w = 0.1 * kUnitsPerMm;
  w = std::min(w, 100 * kUnitsPerMm);
  if (v.size() >= 2) {
    s.widths[integer(v[1])] = w;
  } else {
    s.widths.clear();
    s.all_widths = w;
  }
}

}  // namespace tavi::hpgl_reading
