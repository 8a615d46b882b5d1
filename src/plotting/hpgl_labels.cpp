// Labels: character cells, label origins, the terminator, buffered labels, symbols and
// character plots.
#include "plotting/hpgl_reader.h"

#include "plotting/hpgl_character_sets.h"
#include "plotting/hpgl_stroke_font.h"

#include <algorithm>
#include <cmath>
#include <numbers>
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
  // Along a line of text a cell is 1.5 bodies wide and 2 high; DV turns the way from one
  // character to the next (a column of characters goes down by whole cells), and the way to the
  // next line turns with it.
  static constexpr int kTurn[4] = {0, -90, 180, 90};
  c.turn_deg = kTurn[s.text_path & 3];
  const bool column = s.text_path == 1 || s.text_path == 3;
  c.step = (column ? 2 * c.h : 1.5 * c.w) * (1 + s.extra_space);
  const double line = (column ? 1.5 * c.w : 2 * c.h) * (1 + s.extra_lines);
  const double along = c.angle + c.turn_deg * std::numbers::pi / 180;
  c.advance = {c.step * std::cos(along), c.step * std::sin(along)};
  const double feed = s.reverse_line_feed ? -line : line;
  c.line_feed = {feed * std::sin(along), -feed * std::cos(along)};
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
  int run_mark = -1;
  bool line_start = true;
  bool alternate = s.alternate;  // SO and SI shift within the label only
  for (size_t i = 0; i < body.size(); ++i) {
    const auto ch = static_cast<uint8_t>(body[i]);
    if (ch == '\r' || ch == '\n' || ch == '\b') run_mark = -1;
    if (ch == '\r') {
      s.at = s.carriage_return;
      line_start = true;
    } else if (ch == '\n') {
      s.at = {s.at.x + c.line_feed.x, s.at.y + c.line_feed.y};
      s.carriage_return = {s.carriage_return.x + c.line_feed.x,
                           s.carriage_return.y + c.line_feed.y};
      line_start = true;
    } else if (ch == '\b') {
      s.at = {s.at.x - c.advance.x, s.at.y - c.advance.y};
    } else if (ch == 0x0E || ch == 0x0F) {
      alternate = ch == 0x0E;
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
          m.advance_turn_deg = c.turn_deg;
          if (s.extra_space != 0 || c.turn_deg != 0) m.char_step = c.step;
          m.slant = s.slant;  // labels choose no sheet: they are kept beyond its limits
        }
        HpglMark& m = drawing.marks[static_cast<size_t>(run_mark)];
        m.text += static_cast<char>(ch);
        const char32_t drawn = characterInSet(alternate ? s.alternate_set : s.standard_set, ch);
        m.characters += drawn;
        if (!strokeGlyph(drawn)) skip("characters without a glyph");
      } else {
        noPen();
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
    if (c == s.terminator) {
      if (s.terminator_printed) body += static_cast<char>(c);
      break;
    }
    body += static_cast<char>(c);
  }
  return i;
}
// SM: the symbol centred on a point the pen moved to.
void Reader::symbolAt(HpglPoint p) {
  const HpglPoint back = s.at, carriage_return = s.carriage_return;
  const int origin = s.label_origin;
  s.label_origin = 5;
  s.at = p;
  drawText(std::string(1, s.symbol));
  s.label_origin = origin;
  s.at = back;
  s.carriage_return = carriage_return;
}
void Reader::characterPlot(const std::vector<double>& v) {
  endLine();
  const Cell c = cell();
  if (v.size() >= 2) {
    // Cells along the text, and lines up (a line feed is one line down); the carriage goes up
    // and down with the lines.
    s.at = {s.at.x + v[0] * c.advance.x - v[1] * c.line_feed.x,
            s.at.y + v[0] * c.advance.y - v[1] * c.line_feed.y};
    s.carriage_return = {s.carriage_return.x - v[1] * c.line_feed.x,
                         s.carriage_return.y - v[1] * c.line_feed.y};
  } else {
    // CP; a carriage return and a line feed: the start of the next line.
    s.carriage_return = {s.carriage_return.x + c.line_feed.x, s.carriage_return.y + c.line_feed.y};
    s.at = s.carriage_return;
  }
}

void Reader::directionVertical(const std::vector<double>& v) {
  const int path = v.empty() ? 0 : integer(v[0]);
  s.text_path = path >= 0 && path <= 3 ? path : 0;
  s.reverse_line_feed = v.size() >= 2 && integer(v[1]) == 1;
}
}  // namespace tavi::hpgl_reading
