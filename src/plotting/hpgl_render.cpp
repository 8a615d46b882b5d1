// The plotter's reading of an HP-GL stream: instructions and their parameters, and the marks
// the pen leaves, in plotter units.
#include "plotting/hpgl_render.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace tavi {
namespace {

constexpr uint8_t kEscape = 27;
constexpr uint8_t kEndOfText = 3;
constexpr double kUnitsPerCm = 400;

// Plotting areas and IN's scaling points of the 7475A, landscape.
constexpr HpglSheetSize kSheetA{11.0, 8.5, 10365, 7962, {250, 596}, {10250, 7796}};
constexpr HpglSheetSize kSheetB{17.0, 11.0, 16640, 10365, {522, 259}, {15722, 10259}};

bool isLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
char upperLetter(uint8_t b) { return static_cast<char>(b >= 'a' ? b - 'a' + 'A' : b); }
bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// After an ESC at `i`: the index past its device-control instruction.
size_t skipDeviceControl(std::string_view s, size_t i) {
  if (i + 1 >= s.size() || s[i + 1] != '.') return i + 1;  // a lone ESC is no instruction
  if (i + 2 >= s.size()) return s.size();
  const char c = s[i + 2];
  i += 3;
  if (c == '@' || c == 'H' || c == 'I' || c == 'M' || c == 'N') {
    while (i < s.size() && (isDigit(static_cast<uint8_t>(s[i])) || s[i] == ';' || s[i] == ' ')) ++i;
    if (i < s.size() && s[i] == ':') ++i;
  }
  return i;
}

// Parameters of an instruction from `i`: numbers separated by blanks, commas, CR or LF, up to
// ";" (taken) or the next instruction's letter (left). A sign starts a new number, as in
// "10000-1234"; bytes that belong to no number are passed over.
std::vector<double> readParameters(std::string_view s, size_t& i) {
  std::vector<double> values;
  while (i < s.size()) {
    const auto c = static_cast<uint8_t>(s[i]);
    if (c == ';') {
      ++i;
      break;
    }
    if (c == kEscape) {
      i = skipDeviceControl(s, i);
      continue;
    }
    if (isLetter(c)) break;
    if (!isDigit(c) && c != '.' && c != '-' && c != '+') {
      ++i;
      continue;
    }
    double sign = 1;
    if (c == '-' || c == '+') {
      sign = c == '-' ? -1 : 1;
      ++i;
    }
    double value = 0;
    bool digits = false;
    while (i < s.size() && isDigit(static_cast<uint8_t>(s[i]))) {
      value = value * 10 + (s[i++] - '0');
      digits = true;
    }
    if (i < s.size() && s[i] == '.') {
      ++i;
      double scale = 0.1;
      while (i < s.size() && isDigit(static_cast<uint8_t>(s[i]))) {
        value += (s[i++] - '0') * scale;
        scale /= 10;
        digits = true;
      }
    }
    if (digits) values.push_back(sign * value);
  }
  return values;
}

struct Pen {
  HpglSheet sheet = HpglSheet::kA;
  HpglPoint p1, p2;
  bool scaled = false;
  double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
  HpglWindow window;
  bool relative_moves = false;
  bool down = false;
  int pen = 0;  // none in the holder at power-on
  HpglPoint at;
  double tick_plus = 0.5, tick_minus = 0.5;  // percent of P1-P2
  bool size_relative = true;
  double size_w = 0.75, size_h = 1.5;  // percent of P1-P2, or cm
  bool direction_relative = true;
  double run = 1, rise = 0;
  uint8_t terminator = kEndOfText;
  int open_line = -1;  // the polyline the pen is drawing, an index into marks
};

struct Reader {
  explicit Reader(HpglSheet sheet) { setSheet(sheet); }

  HpglDrawing drawing;
  Pen s;
  bool sheet_chosen = false;        // by PS
  double reach_x = 0, reach_y = 0;  // the farthest P1, P2 or mark, for choosing the sheet

  void setSheet(HpglSheet sheet) {
    s.sheet = drawing.sheet = sheet;
    const HpglSheetSize& size = hpglSheetSize(sheet);
    s.p1 = size.p1;
    s.p2 = size.p2;
    s.window = {0, 0, size.limit_x, size.limit_y};
    s.scaled = false;
  }

  void reach(HpglPoint p) {
    reach_x = std::max(reach_x, p.x);
    reach_y = std::max(reach_y, p.y);
  }

  void defaults() {
    s.scaled = false;
    s.window = {0, 0, hpglSheetSize(s.sheet).limit_x, hpglSheetSize(s.sheet).limit_y};
    s.relative_moves = false;
    s.tick_plus = s.tick_minus = 0.5;
    s.size_relative = true;
    s.size_w = 0.75;
    s.size_h = 1.5;
    s.direction_relative = true;
    s.run = 1;
    s.rise = 0;
    s.terminator = kEndOfText;
  }

  void endLine() { s.open_line = -1; }

  HpglMark& newMark(HpglMark::Kind kind) {
    HpglMark& m = drawing.marks.emplace_back();
    m.kind = kind;
    m.pen = s.pen;
    m.window = s.window;
    return m;
  }

  void lowerPen() {
    s.down = true;
    if (s.pen > 0 && s.open_line < 0) {
      s.open_line = static_cast<int>(drawing.marks.size());
      newMark(HpglMark::kLine).points.push_back(s.at);
      reach(s.at);
    }
  }

  void raisePen() {
    s.down = false;
    endLine();
  }

  // Plotter units of a point in the units in force.
  HpglPoint plotterPoint(double x, double y) const {
    if (!s.scaled) return {x, y};
    return {s.p1.x + (x - s.xmin) * (s.p2.x - s.p1.x) / (s.xmax - s.xmin),
            s.p1.y + (y - s.ymin) * (s.p2.y - s.p1.y) / (s.ymax - s.ymin)};
  }
  HpglPoint plotterStep(double dx, double dy) const {
    if (!s.scaled) return {dx, dy};
    return {dx * (s.p2.x - s.p1.x) / (s.xmax - s.xmin), dy * (s.p2.y - s.p1.y) / (s.ymax - s.ymin)};
  }

  void moveTo(HpglPoint to) {
    // A move no plotter could make (beyond a hundred metres, or no number) is not made.
    constexpr double kFarthest = 4e6;
    if (!(std::abs(to.x) < kFarthest && std::abs(to.y) < kFarthest)) return;
    if (s.down && s.pen > 0) {
      if (s.open_line < 0) {
        s.open_line = static_cast<int>(drawing.marks.size());
        newMark(HpglMark::kLine).points.push_back(s.at);
        reach(s.at);
      }
      drawing.marks[static_cast<size_t>(s.open_line)].points.push_back(to);
      reach(to);
    }
    s.at = to;
  }

  void moves(const std::vector<double>& v) {
    for (size_t k = 0; k + 1 < v.size(); k += 2) {
      if (s.relative_moves) {
        const HpglPoint step = plotterStep(v[k], v[k + 1]);
        moveTo({s.at.x + step.x, s.at.y + step.y});
      } else {
        moveTo(plotterPoint(v[k], v[k + 1]));
      }
    }
  }

  // A tick through the pen's position, drawn whatever the pen's state; the line being drawn
  // goes on from the same place.
  void tick(bool vertical) {
    if (s.pen <= 0) return;
    const double extent = vertical ? std::abs(s.p2.y - s.p1.y) : std::abs(s.p2.x - s.p1.x);
    const double plus = s.tick_plus / 100 * extent, minus = s.tick_minus / 100 * extent;
    HpglMark& m = newMark(HpglMark::kLine);
    if (vertical)
      m.points = {{s.at.x, s.at.y + plus}, {s.at.x, s.at.y - minus}};
    else
      m.points = {{s.at.x + plus, s.at.y}, {s.at.x - minus, s.at.y}};
    for (const HpglPoint& p : m.points) reach(p);
  }

  // The label from `i` up to the terminator; returns the index past it.
  size_t label(std::string_view text, size_t i) {
    endLine();
    const double w = s.size_relative ? s.size_w / 100 * (s.p2.x - s.p1.x) : s.size_w * kUnitsPerCm;
    const double h = s.size_relative ? s.size_h / 100 * (s.p2.y - s.p1.y) : s.size_h * kUnitsPerCm;
    double angle = 0;
    const double run = s.direction_relative ? s.run * (s.p2.x - s.p1.x) : s.run;
    const double rise = s.direction_relative ? s.rise * (s.p2.y - s.p1.y) : s.rise;
    if (run != 0 || rise != 0) angle = std::atan2(rise, run);
    const HpglPoint advance{1.5 * w * std::cos(angle), 1.5 * w * std::sin(angle)};
    const HpglPoint line_feed{2 * h * std::sin(angle), -2 * h * std::cos(angle)};
    HpglPoint carriage_return = s.at;
    int run_mark = -1;
    auto endRun = [&] { run_mark = -1; };
    while (i < text.size()) {
      const auto c = static_cast<uint8_t>(text[i]);
      if (c == kEscape) {
        i = skipDeviceControl(text, i);
        continue;
      }
      ++i;
      if (c == s.terminator) break;
      if (c == '\r') {
        endRun();
        s.at = carriage_return;
      } else if (c == '\n') {
        endRun();
        s.at = {s.at.x + line_feed.x, s.at.y + line_feed.y};
        carriage_return = {carriage_return.x + line_feed.x, carriage_return.y + line_feed.y};
      } else if (c == '\b') {
        endRun();
        s.at = {s.at.x - advance.x, s.at.y - advance.y};
      } else if (c >= ' ' && c != 127) {
        if (s.pen > 0) {
          if (run_mark < 0) {
            run_mark = static_cast<int>(drawing.marks.size());
            HpglMark& m = newMark(HpglMark::kLabel);
            m.points.push_back(s.at);
            m.angle_rad = angle;
            m.char_width = w;
            m.char_height = h;
            reach(s.at);
          }
          drawing.marks[static_cast<size_t>(run_mark)].text += static_cast<char>(c);
        }
        s.at = {s.at.x + advance.x, s.at.y + advance.y};
      }
    }
    return i;
  }

  void instruction(char a, char b, const std::vector<double>& v) {
    const std::string m{a, b};
    if (m == "IN") {
      raisePen();
      const HpglSheetSize& size = hpglSheetSize(s.sheet);
      s.p1 = size.p1;
      s.p2 = size.p2;
      defaults();
    } else if (m == "DF") {
      endLine();
      defaults();
    } else if (m == "PS") {
      if (v.empty()) return;
      endLine();
      sheet_chosen = true;
      setSheet(v[0] == 0 || v[0] == 1 ? HpglSheet::kB : HpglSheet::kA);
    } else if (m == "IP") {
      if (v.size() >= 4) {
        s.p1 = {v[0], v[1]};
        s.p2 = {v[2], v[3]};
      } else if (v.size() >= 2) {
        s.p2 = {s.p2.x + v[0] - s.p1.x, s.p2.y + v[1] - s.p1.y};
        s.p1 = {v[0], v[1]};
      } else {
        s.p1 = hpglSheetSize(s.sheet).p1;
        s.p2 = hpglSheetSize(s.sheet).p2;
      }
      reach(s.p1);
      reach(s.p2);
    } else if (m == "SC") {
      s.scaled = v.size() >= 4 && v[0] != v[1] && v[2] != v[3];
      if (s.scaled) {
        s.xmin = v[0];
        s.xmax = v[1];
        s.ymin = v[2];
        s.ymax = v[3];
      }
    } else if (m == "IW") {
      endLine();
      const HpglSheetSize& size = hpglSheetSize(s.sheet);
      s.window = {0, 0, size.limit_x, size.limit_y};
      if (v.size() >= 4) {
        s.window = {std::max(0.0, std::min(v[0], v[2])), std::max(0.0, std::min(v[1], v[3])),
                    std::min(size.limit_x, std::max(v[0], v[2])),
                    std::min(size.limit_y, std::max(v[1], v[3]))};
      }
    } else if (m == "SP") {
      raisePen();  // the pen is lifted to change it
      s.pen = v.empty() ? 0 : std::max(0, static_cast<int>(v[0]));
    } else if (m == "PU") {
      raisePen();
      moves(v);
    } else if (m == "PD") {
      lowerPen();
      moves(v);
    } else if (m == "PA") {
      s.relative_moves = false;
      moves(v);
    } else if (m == "PR") {
      s.relative_moves = true;
      moves(v);
    } else if (m == "XT") {
      tick(true);
    } else if (m == "YT") {
      tick(false);
    } else if (m == "TL") {
      s.tick_plus = v.empty() ? 0.5 : v[0];
      s.tick_minus = v.size() >= 2 ? v[1] : (v.empty() ? 0.5 : 0);
    } else if (m == "SR" || m == "SI") {
      s.size_relative = m == "SR";
      if (v.size() >= 2) {
        s.size_w = v[0];
        s.size_h = v[1];
      } else {
        s.size_relative = true;
        s.size_w = 0.75;
        s.size_h = 1.5;
      }
    } else if (m == "DR" || m == "DI") {
      s.direction_relative = m == "DR";
      s.run = v.size() >= 2 ? v[0] : 1;
      s.rise = v.size() >= 2 ? v[1] : 0;
    }
  }

  void read(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
      const auto c = static_cast<uint8_t>(text[i]);
      if (c == kEscape) {
        i = skipDeviceControl(text, i);
        continue;
      }
      if (!isLetter(c) || i + 1 >= text.size() || !isLetter(static_cast<uint8_t>(text[i + 1]))) {
        ++i;
        continue;
      }
      const char a = upperLetter(c), b = upperLetter(static_cast<uint8_t>(text[i + 1]));
      i += 2;
      if (a == 'L' && b == 'B') {
        i = label(text, i);
      } else if (a == 'D' && b == 'T') {
        if (i < text.size()) {
          const auto t = static_cast<uint8_t>(text[i++]);
          s.terminator = t == ';' ? kEndOfText : t;
        }
      } else {
        const std::vector<double> v = readParameters(text, i);
        instruction(a, b, v);
      }
    }
  }
};

}  // namespace

const HpglSheetSize& hpglSheetSize(HpglSheet sheet) {
  return sheet == HpglSheet::kB ? kSheetB : kSheetA;
}

HpglDrawing interpretHpgl(std::string_view stream) {
  Reader a(HpglSheet::kA);
  a.read(stream);
  if (a.sheet_chosen || (a.reach_x <= kSheetA.limit_x && a.reach_y <= kSheetA.limit_y))
    return std::move(a.drawing);
  // The stream needs the larger sheet: read it again with B's scaling points and window.
  Reader b(HpglSheet::kB);
  b.read(stream);
  return std::move(b.drawing);
}

}  // namespace tavi
