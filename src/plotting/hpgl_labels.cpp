// Labels: character cells, label origins, the terminator, buffered labels, symbols and
// character plots.
#include "plotting/hpgl_reader.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace tavi::hpgl_reading {

Reader::Cell Reader::cell() const {
  Cell c;
  c.w = s.size_relative ? s.size_w / 100 * (s.p2.x - s.p1.x) : s.size_w * kUnitsPerCm;
  c.h = s.size_relative ? s.size_h / 100 * (s.p2.y - s.p1.y) : s.size_h * kUnitsPerCm;
  c.angle = 0;
  const double run = s.direction_relative ? s.run * (s.p2.x - s.p1.x) : s.run;
  const double rise = s.direction_relative ? s.rise * (s.p2.y - s.p1.y) : s.rise;
  if (run != 0 || rise != 0) c.angle = std::atan2(rise, run);
  c.step = 1.5 * c.w * (1 + s.extra_space);
  const double line = 2 * c.h * (1 + s.extra_lines);
  c.advance = {c.step * std::cos(c.angle), c.step * std::sin(c.angle)};
  c.line_feed = {line * std::sin(c.angle), -line * std::cos(c.angle)};
  return c;
}

// Where LO puts a line of `count` characters from the pen, along and across the text.
HpglPoint Reader::originOffset(int count, const Cell& c) const {
  int origin = s.label_origin;
  const bool offset = origin > 10;
  if (offset) origin -= 10;
  const int across = (origin - 1) / 3, up = (origin - 1) % 3;  // left/centre/right, low/mid/top
  const double length = count > 0 ? (count - 1) * c.step + c.w : 0;
  double along = -across * length / 2;
  double rise = -up * c.h / 2;
  if (offset) {
    along += across == 0 ? c.w / 2 : across == 2 ? -c.w / 2 : 0;
    rise += up == 0 ? c.h / 2 : up == 2 ? -c.h / 2 : 0;
  }
  const double cs = std::cos(c.angle), sn = std::sin(c.angle);
  return {along * cs - rise * sn, along * sn + rise * cs};
}

// Characters of the line that starts at `i`, up to CR, LF or the end: how many cells on.
int Reader::lineCells(std::string_view body, size_t i) {
  int n = 0;
  for (; i < body.size() && body[i] != '\r' && body[i] != '\n'; ++i) {
    const auto c = static_cast<uint8_t>(body[i]);
    if (c == '\b')
      --n;
    else if (c >= ' ' && c != 127)
      ++n;
  }
  return std::max(n, 0);
}

void Reader::drawText(std::string_view body) {
  endLine();
  const Cell c = cell();
  HpglPoint carriage_return = s.at;
  int run_mark = -1;
  bool line_start = true;
  for (size_t i = 0; i < body.size(); ++i) {
    const auto ch = static_cast<uint8_t>(body[i]);
    if (ch == '\r' || ch == '\n' || ch == '\b') run_mark = -1;
    if (ch == '\r') {
      s.at = carriage_return;
      line_start = true;
    } else if (ch == '\n') {
      s.at = {s.at.x + c.line_feed.x, s.at.y + c.line_feed.y};
      carriage_return = {carriage_return.x + c.line_feed.x, carriage_return.y + c.line_feed.y};
      line_start = true;
    } else if (ch == '\b') {
      s.at = {s.at.x - c.advance.x, s.at.y - c.advance.y};
    } else if (ch >= ' ' && ch != 127) {
      if (line_start) {
        line_start = false;
        if (s.label_origin != 1) {
          const HpglPoint o = originOffset(lineCells(body, i), c);
          s.at = {s.at.x + o.x, s.at.y + o.y};
        }
      }
      if (s.pen > 0) {
        if (run_mark < 0) {
          run_mark = static_cast<int>(drawing.marks.size());
          HpglMark& m = newMark(HpglMark::kLabel);
          if (!s.window_set) m.window = kNoWindow;
          m.points.push_back(s.at);
          m.angle_rad = c.angle;
          m.char_width = c.w;
          m.char_height = c.h;
          if (s.extra_space != 0) m.char_step = c.step;
          m.slant = s.slant;  // labels choose no sheet: they are kept beyond its limits
        }
        drawing.marks[static_cast<size_t>(run_mark)].text += static_cast<char>(ch);
      }
      s.at = {s.at.x + c.advance.x, s.at.y + c.advance.y};
    }
  }
}

// The label from `i` up to the terminator; returns the index past it.
size_t Reader::label(std::string_view text, size_t i) {
  std::string body;
  i = labelText(text, i, body);
  if (!s.polygon) drawText(body);
  return i;
}

// The text of a label from `i` up to the terminator, device control left out; returns the
// index past the terminator.
size_t Reader::labelText(std::string_view text, size_t i, std::string& body) const {
  body.clear();
  while (i < text.size()) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c == kEscape) {
      i = skipDeviceControl(text, i);
      continue;
    }
    ++i;
    if (c == s.terminator) break;
    body += static_cast<char>(c);
  }
  return i;
}

// SM: the symbol centred on a point the pen moved to.
void Reader::symbolAt(HpglPoint p) {
  const HpglPoint back = s.at;
  const int origin = s.label_origin;
  s.label_origin = 5;
  s.at = p;
  drawText(std::string(1, s.symbol));
  s.label_origin = origin;
  s.at = back;
}

void Reader::characterPlot(const std::vector<double>& v) {
  endLine();
  const Cell c = cell();
  if (v.size() >= 2) {
    // Cells along the text, and lines up (a line feed is one line down).
    s.at = {s.at.x + v[0] * c.advance.x - v[1] * c.line_feed.x,
            s.at.y + v[0] * c.advance.y - v[1] * c.line_feed.y};
  } else {
    s.at = {s.at.x + c.line_feed.x, s.at.y + c.line_feed.y};  // CP; one line down
  }
}

}  // namespace tavi::hpgl_reading
