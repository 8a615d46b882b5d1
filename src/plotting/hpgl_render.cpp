// The plotter's reading of an HP-GL stream: instructions and their parameters, and the marks
// the pen leaves, in plotter units.
#include "plotting/hpgl_render.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotting/hpgl_shapes.h"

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

// After an ESC at `i`: the index past its device-control instruction, or past the printer
// language around HP-GL/2 in files for printers and large-format plotters: ESC E, ESC % with its
// number (0B enters HP-GL/2, -12345X leaves for the job language) and the PCL sequences ESC & ...,
// ESC * ... with their values (and the bytes of a raster row or a download).
size_t skipDeviceControl(std::string_view s, size_t i) {
  if (i + 1 >= s.size()) return i + 1;
  const char kind = s[i + 1];
  if (kind == 'E') return i + 2;
  if (kind == '%') {
    i += 2;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    while (i < s.size() && isDigit(static_cast<uint8_t>(s[i]))) ++i;
    return i < s.size() && isLetter(static_cast<uint8_t>(s[i])) ? i + 1 : i;
  }
  if (kind >= '!' && kind <= '/' && kind != '.') {
    // ESC, the parameter byte, the group, then values each ended by a letter: lower case when
    // another follows, upper case at the end. W (and X after ESC & p) carry that many bytes.
    i += 2;
    if (i < s.size() && s[i] >= '`' && s[i] <= '~') ++i;
    while (i < s.size()) {
      double value = 0;
      if (s[i] == '-' || s[i] == '+') ++i;
      while (i < s.size() && (isDigit(static_cast<uint8_t>(s[i])) || s[i] == '.')) {
        if (s[i] != '.') value = std::min(value * 10 + (s[i] - '0'), 1e12);
        ++i;
      }
      if (i >= s.size() || !isLetter(static_cast<uint8_t>(s[i]))) return i;
      const char end = s[i++];
      if (end == 'W' || end == 'w' || (kind == '&' && (end == 'X' || end == 'x')))
        i = std::min(s.size(), i + static_cast<size_t>(value));
      if (end >= 'A' && end <= 'Z') return i;
    }
    return i;
  }
  if (kind != '.') return i + 1;  // a lone ESC is no instruction
  if (i + 2 >= s.size()) return s.size();
  const char c = s[i + 2];
  i += 3;
  if (c == '@' || c == 'H' || c == 'I' || c == 'M' || c == 'N') {
    while (i < s.size() && (isDigit(static_cast<uint8_t>(s[i])) || s[i] == ';' || s[i] == ' ')) ++i;
    if (i < s.size() && s[i] == ':') ++i;
  }
  return i;
}

// A line of the printer job language (@PJL ...), which wraps files for printers: from `i` to
// the index past its line end.
size_t skipJobLanguage(std::string_view s, size_t i) {
  const size_t end = s.find('\n', i);
  return end == std::string_view::npos ? s.size() : end + 1;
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

// An instruction's two letters as one number, to tell instructions apart fast.
constexpr int mnemonic(char a, char b) { return a << 8 | b; }
constexpr int mnemonic(const char (&m)[3]) { return mnemonic(m[0], m[1]); }

// Instructions that leave no mark on paper: pen speed and force, the plotter's answers to the
// computer, its interface and display. Followed by passing them over, never named.
bool marksNoPaper(const std::string& m) {
  static const char* const kSilent[] = {"VS", "FS", "AS", "IM", "EC", "BP", "KY", "MG", "MT",
                                        "NR", "QL", "ST", "WD", "TR", "OA", "OC", "OD", "OE",
                                        "OF", "OG", "OH", "OI", "OK", "OL", "OO", "OP", "OS",
                                        "OT", "OW", "SA", "SS", "PT", "CV", "GC", "GM", "SG"};
  return std::find(std::begin(kSilent), std::end(kSilent), m) != std::end(kSilent);
}

constexpr double kUnitsPerMm = 40;

// A parameter as the integer it stands for; one beyond any integer's range (1e99, a
// corrupted file) is the largest that is, and one that is no number 0.
int integer(double v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e9, 1e9)) : 0; }
// A label outside every window the stream set is kept, whatever the sheet's limits.
constexpr HpglWindow kNoWindow{-1e7, -1e7, 1e7, 1e7};

struct LineType {
  int type = 0;  // 0 dots; 1 to 8 fixed, -1 to -8 adaptive patterns
  bool solid = true;
  double length = 4;  // percent of the P1-P2 diagonal, or mm
  bool length_in_mm = false;
};

// The polygon buffer: rings of corners, each corner reached with the pen up or down.
struct Ring {
  std::vector<HpglPoint> points;
  std::vector<bool> down;  // down[k]: the edge into points[k] is drawn by EP
};

struct Pen {
  HpglSheet sheet = HpglSheet::kA;
  int rotation = 0;  // RO: 0, 90, 180 or 270
  HpglPoint p1, p2;
  bool scaled = false;
  double xmin = 0, xmax = 1, ymin = 0, ymax = 1;  // SC; for type 2 xmax and ymax are factors
  int scale_type = 0;                             // 0 anisotropic, 1 isotropic, 2 point factors
  double scale_left = 50, scale_bottom = 50;      // isotropic: where the spare room goes, percent
  HpglWindow window;
  bool window_set = false;  // by an IW with corners
  bool relative_moves = false;
  bool down = false;
  int pen = 0;  // none in the holder at power-on
  int pens = 0;  // NP: how many the pens repeat after; 0 none said
  HpglPoint at;
  double tick_plus = 0.5, tick_minus = 0.5;  // percent of P1-P2
  bool size_relative = true;
  double size_w = 0.75, size_h = 1.5;  // percent of P1-P2, or cm
  bool direction_relative = true;
  double run = 1, rise = 0;
  double slant = 0;                         // SL: tangent of the characters' slant
  double extra_space = 0, extra_lines = 0;  // ES: in cells and lines
  std::string buffered_label;               // BL
  int label_origin = 1;
  char symbol = 0;  // SM: a character drawn at every point moved to
  uint8_t terminator = kEndOfText;
  LineType line, line_before;
  double residue = 0;  // how far into its pattern a fixed line type has come
  bool chord_deviation = false;
  HpglFill fill;
  double hatch_spacing = 0, hatch_angle = 0;  // plotter units (0: 1 % of P1-P2), degrees
  double all_widths = kPenWidthUnits;         // plotter units, of the pens PW named none for
  std::map<int, double> widths;               // by pen
  bool width_relative = false;
  bool polygon = false;
  std::vector<Ring> rings;
  int open_line = -1;  // the polyline the pen is drawing, an index into marks
};

struct Reader {
  explicit Reader(HpglSheet sheet) { setSheet(sheet); }

  HpglDrawing drawing;
  Pen s;
  std::vector<int> mark_rotation;   // the frame each mark was drawn in
  bool sheet_chosen = false;        // by PS
  size_t chord_points = 0;          // made for arcs so far
  double reach_x = 0, reach_y = 0;  // the farthest P1, P2 or mark, for choosing the sheet

  // ---- The frame: the sheet's plotting area, turned by RO ----------------------------------
  HpglPoint limits() const {
    const HpglSheetSize& size = hpglSheetSize(s.sheet);
    return s.rotation % 180 == 0 ? HpglPoint{size.limit_x, size.limit_y}
                                 : HpglPoint{size.limit_y, size.limit_x};
  }
  // Where a point of the frame lies on the sheet.
  HpglPoint onSheet(HpglPoint p, int rotation) const {
    const HpglSheetSize& size = hpglSheetSize(s.sheet);
    switch (rotation) {
      case 90:
        return {size.limit_x - p.y, p.x};
      case 180:
        return {size.limit_x - p.x, size.limit_y - p.y};
      case 270:
        return {p.y, size.limit_y - p.x};
      default:
        return p;
    }
  }
  HpglPoint inFrame(HpglPoint q) const {  // the inverse of onSheet for the frame in force
    const HpglSheetSize& size = hpglSheetSize(s.sheet);
    switch (s.rotation) {
      case 90:
        return {q.y, size.limit_x - q.x};
      case 180:
        return {size.limit_x - q.x, size.limit_y - q.y};
      case 270:
        return {size.limit_y - q.y, q.x};
      default:
        return q;
    }
  }
  void defaultScalingPoints() {
    const HpglSheetSize& size = hpglSheetSize(s.sheet);
    const HpglPoint a = inFrame(size.p1), b = inFrame(size.p2);
    s.p1 = {std::min(a.x, b.x), std::min(a.y, b.y)};
    s.p2 = {std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  void defaultWindow() {
    s.window = {0, 0, limits().x, limits().y};
    s.window_set = false;
  }

  void setSheet(HpglSheet sheet) {
    s.sheet = drawing.sheet = sheet;
    defaultScalingPoints();
    defaultWindow();
    s.scaled = false;
  }

  void reach(HpglPoint p) {
    const HpglPoint q = onSheet(p, s.rotation);
    reach_x = std::max(reach_x, q.x);
    reach_y = std::max(reach_y, q.y);
  }

  double diagonal() const { return std::hypot(s.p2.x - s.p1.x, s.p2.y - s.p1.y); }
  double penWidth() const {
    const auto w = s.widths.find(s.pen);
    return w == s.widths.end() ? s.all_widths : w->second;
  }

  void defaults() {
    s.scaled = false;
    defaultWindow();
    s.relative_moves = false;
    s.tick_plus = s.tick_minus = 0.5;
    s.size_relative = true;
    s.size_w = 0.75;
    s.size_h = 1.5;
    s.direction_relative = true;
    s.run = 1;
    s.rise = 0;
    s.slant = 0;
    s.extra_space = s.extra_lines = 0;
    s.buffered_label.clear();
    s.label_origin = 1;
    s.symbol = 0;
    s.terminator = kEndOfText;
    s.line = s.line_before = LineType{};
    s.residue = 0;
    s.chord_deviation = false;
    s.fill = HpglFill{};
    s.hatch_spacing = s.hatch_angle = 0;
    s.polygon = false;
    s.rings.clear();
  }

  void endLine() { s.open_line = -1; }
  void newPattern() {  // instructions after which a fixed line type starts a fresh pattern
    endLine();
    s.residue = 0;
  }

  void skip(const std::string& what) { ++drawing.skipped[what]; }

  HpglMark& newMark(HpglMark::Kind kind) {
    HpglMark& m = drawing.marks.emplace_back();
    mark_rotation.push_back(s.rotation);
    m.kind = kind;
    m.pen = s.pen;
    if (s.pens > 0 && s.pen > s.pens) m.pen = (s.pen - 1) % s.pens + 1;
    m.window = s.window;
    m.width = penWidth();
    return m;
  }

  // ---- Lines ---------------------------------------------------------------------------------
  double patternLength() const {
    return s.line.length_in_mm ? s.line.length * kUnitsPerMm : s.line.length / 100 * diagonal();
  }
  // A pattern shorter than a plotter unit would draw as a solid line, only slower.
  bool dashed() const { return !s.line.solid && s.line.type != 0 && patternLength() >= 1; }
  bool dotted() const { return !s.line.solid && s.line.type == 0; }

  HpglMark& startLine(HpglPoint from) {
    s.open_line = static_cast<int>(drawing.marks.size());
    HpglMark& m = newMark(HpglMark::kLine);
    m.points.push_back(from);
    reach(from);
    if (dashed()) {
      m.dashes = scaledPattern(s.line.type, patternLength());
      m.dash_offset = s.residue;
    }
    return m;
  }

  void dot(HpglPoint p) {
    endLine();
    newMark(HpglMark::kLine).points.push_back(p);
    reach(p);
  }

  // A line drawn from the pen to each of `path`'s points in turn, with the line type in force;
  // `one_line` makes an adaptive pattern fit the whole path (an arc) rather than each piece.
  void drawPath(std::span<const HpglPoint> path, bool one_line) {
    if (s.pen <= 0 || path.empty()) return;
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
            scaledPattern(s.line.type, length > 0 ? length / n * (1 + 1e-9) : patternLength());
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

  void lowerPen() {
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

  void raisePen() {
    s.down = false;
    endLine();
  }

  // Plotter units of a point in the units in force.
  HpglPoint plotterPoint(double x, double y) const {
    if (!s.scaled) return {x, y};
    const HpglPoint f = scaleFactors();
    double ox = s.p1.x, oy = s.p1.y;
    if (s.scale_type == 1) {
      // The spare room of the longer side, left and below in the given parts.
      ox += (s.p2.x - s.p1.x - f.x * (s.xmax - s.xmin)) * s.scale_left / 100;
      oy += (s.p2.y - s.p1.y - f.y * (s.ymax - s.ymin)) * s.scale_bottom / 100;
    }
    return {ox + (x - s.xmin) * f.x, oy + (y - s.ymin) * f.y};
  }
  HpglPoint plotterStep(double dx, double dy) const {
    if (!s.scaled) return {dx, dy};
    const HpglPoint f = scaleFactors();
    return {dx * f.x, dy * f.y};
  }
  // Plotter units to a user unit along X and Y.
  HpglPoint scaleFactors() const {
    if (s.scale_type == 2) return {s.xmax, s.ymax};
    const double fx = (s.p2.x - s.p1.x) / (s.xmax - s.xmin);
    const double fy = (s.p2.y - s.p1.y) / (s.ymax - s.ymin);
    if (s.scale_type == 0) return {fx, fy};
    // Isotropic: the smaller of the two, with each axis's own sense.
    const double f = std::min(std::abs(fx), std::abs(fy));
    return {std::copysign(f, fx), std::copysign(f, fy)};
  }

  // A length along X in the units in force (radii, spacings, deviations).
  double plotterLength(double d) const { return std::abs(plotterStep(d, 0).x); }

  static bool reachable(HpglPoint p) {
    // A move no plotter could make (beyond a hundred metres, or no number) is not made.
    constexpr double kFarthest = 4e6;
    return std::abs(p.x) < kFarthest && std::abs(p.y) < kFarthest;
  }

  // ---- The polygon buffer ------------------------------------------------------------------
  void startRing(HpglPoint at) { s.rings.push_back(Ring{{at}, {false}}); }
  void addToPolygon(HpglPoint to, bool down) {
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
  void addRing(const std::vector<HpglPoint>& ring) {
    if (ring.empty()) return;
    if (!s.rings.empty() && s.rings.back().points.size() <= 1) s.rings.pop_back();
    s.rings.push_back(Ring{ring, std::vector<bool>(ring.size(), true)});
    s.rings.back().down[0] = false;
    startRing(s.at);
  }

  void moveTo(HpglPoint to) {
    if (!reachable(to)) return;
    if (s.polygon) {
      addToPolygon(to, s.down);
    } else if (s.down && s.pen > 0) {
      drawPath({&to, 1}, false);
    }
    s.at = to;
    if (s.symbol && !s.polygon) symbolAt(to);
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

  // ---- Arcs, circles, wedges, rectangles ---------------------------------------------------
  // The chord tolerance of an arc: parameter k if there is one, in CT's sense; none is the
  // chord angle of 5 degrees.
  struct Chord {
    double tolerance = 0;
    bool deviation = false;
  };
  Chord chordOf(const std::vector<double>& v, size_t k) const {
    if (v.size() <= k) return {};
    return {s.chord_deviation ? plotterLength(v[k]) : v[k], s.chord_deviation};
  }

  // The chords of an arc, within a budget for the whole stream: a file of a few megabytes of
  // circles in the finest chords cannot take all the memory. Past it an arc is not drawn
  // (it is named), and the pen still goes to its end.
  std::vector<HpglPoint> chords(HpglPoint centre, HpglPoint from, double sweep, Chord chord,
                                const char* mnemonic) {
    constexpr size_t kChordPointBudget = size_t{1} << 23;
    if (chord_points > kChordPointBudget) {
      skip(mnemonic);
      const std::vector<HpglPoint> fine = arcPoints(centre, from, sweep, 180, false);
      return {fine.back()};
    }
    std::vector<HpglPoint> points =
        arcPoints(centre, from, sweep, chord.tolerance, chord.deviation);
    chord_points += points.size();
    return points;
  }

  void arc(HpglPoint centre, double sweep, Chord chord, const char* mnemonic) {
    if (!reachable(centre)) return;
    curveTo(chords(centre, s.at, sweep, chord, mnemonic));
  }

  // The pen along a curve's points with its state, or the points into the buffer.
  void curveTo(const std::vector<HpglPoint>& path) {
    if (path.empty()) return;
    if (s.polygon) {
      for (const HpglPoint& p : path) addToPolygon(p, s.down);
    } else if (s.down && s.pen > 0) {
      drawPath(path, true);
    }
    s.at = path.back();
  }

  // AT, RT: the arc from the pen through a point to an end; three points in a line make a line.
  void threePointArc(HpglPoint through, HpglPoint end, Chord chord, const char* mnemonic) {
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
  void beziers(const std::vector<double>& v, bool relative) {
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

  // A closed outline, drawn with the pen down whatever its state, or added to the buffer; the
  // pen goes back to where it was, up or down as it was.
  void outline(const std::vector<HpglPoint>& ring) {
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

  void fillRings(const std::vector<std::vector<HpglPoint>>& rings, bool even_odd) {
    if (s.pen <= 0) return;
    endLine();
    HpglMark& m = newMark(HpglMark::kFill);
    m.fill = s.fill;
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

  std::vector<HpglPoint> circleRing(HpglPoint centre, double radius, Chord chord) {
    // A negative radius starts the circle at 180 degrees.
    const HpglPoint from{centre.x + radius, centre.y};
    std::vector<HpglPoint> ring{from};
    std::vector<HpglPoint> rest = chords(centre, from, 360, chord, "CI");
    if (rest.size() < 2) return {};
    ring.insert(ring.end(), rest.begin(), rest.end() - 1);
    return ring;
  }

  std::vector<HpglPoint> wedgeRing(const std::vector<double>& v, const char* mnemonic) {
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

  std::vector<HpglPoint> rectangleRing(const std::vector<double>& v, bool relative) const {
    if (v.size() < 2) return {};
    const HpglPoint c =
        relative ? HpglPoint{s.at.x + plotterStep(v[0], v[1]).x, s.at.y + plotterStep(v[0], v[1]).y}
                 : plotterPoint(v[0], v[1]);
    if (!reachable(c)) return {};
    return {s.at, {c.x, s.at.y}, c, {s.at.x, c.y}};
  }

  // Rectangles and wedges are made in the polygon buffer: an EP or FP after one draws it again.
  void keepInBuffer(const std::vector<HpglPoint>& ring) {
    s.rings.clear();
    if (ring.empty()) return;
    s.rings.push_back(Ring{ring, std::vector<bool>(ring.size(), true)});
    s.rings.back().down[0] = false;
  }

  std::vector<std::vector<HpglPoint>> polygonRings() const {
    std::vector<std::vector<HpglPoint>> rings;
    for (const Ring& r : s.rings) rings.push_back(r.points);
    return rings;
  }

  void edgePolygon() {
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

  // ---- Ticks and labels --------------------------------------------------------------------
  // A tick through the pen's position, drawn whatever the pen's state; the line being drawn
  // goes on from the same place.
  void tick(bool vertical) {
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

  struct Cell {
    double w, h, angle;
    double step;  // from one character to the next
    HpglPoint advance, line_feed;
  };
  Cell cell() const {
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
  HpglPoint originOffset(int count, const Cell& c) const {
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
  static int lineCells(std::string_view body, size_t i) {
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

  void drawText(std::string_view body) {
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
  size_t label(std::string_view text, size_t i) {
    std::string body;
    i = labelText(text, i, body);
    if (!s.polygon) drawText(body);
    return i;
  }

  // The text of a label from `i` up to the terminator, device control left out; returns the
  // index past the terminator.
  size_t labelText(std::string_view text, size_t i, std::string& body) const {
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
  void symbolAt(HpglPoint p) {
    const HpglPoint back = s.at;
    const int origin = s.label_origin;
    s.label_origin = 5;
    s.at = p;
    drawText(std::string(1, s.symbol));
    s.label_origin = origin;
    s.at = back;
  }

  // ---- Instructions ------------------------------------------------------------------------
  void lineType(const std::vector<double>& v) {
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

  void fillType(const std::vector<double>& v) {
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
      default:
        s.fill.type = HpglFill::kSolid;  // raster and PCL patterns come out solid
        skip("FT " + std::to_string(code));
    }
  }

  void penWidth(const std::vector<double>& v) {
    newPattern();
    s.all_widths = kPenWidthUnits;
    if (v.empty()) {
      s.widths.clear();
      return;
    }
    // 0 is the thinnest line the plotter draws: a tenth of a millimetre here.
    double w = s.width_relative ? v[0] / 100 * diagonal() : v[0] * kUnitsPerMm;
    if (!(w > 0)) w = 0.1 * kUnitsPerMm;
    w = std::min(w, 100 * kUnitsPerMm);
    if (v.size() >= 2) {
      s.widths[integer(v[1])] = w;
    } else {
      s.widths.clear();
      s.all_widths = w;
    }
  }

  void rotate(const std::vector<double>& v) {
    const int angle = v.empty() ? 0 : integer(v[0]);
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270) return;
    if (angle == s.rotation) return;
    newPattern();
    const HpglPoint at = onSheet(s.at, s.rotation);
    s.rotation = angle;
    s.at = inFrame(at);  // the pen stays where it is on the paper
    defaultScalingPoints();
    defaultWindow();
  }

  void sheetSize(const std::vector<double>& v) {
    if (v.empty()) return;
    endLine();
    sheet_chosen = true;
    HpglSheet sheet = HpglSheet::kA;
    if (v[0] == 0 || v[0] == 1) {
      sheet = HpglSheet::kB;
    } else if (v[0] > 4) {
      // A length and width of plotter units: the smallest sheet that holds them.
      const double longer = std::max(v[0], v.size() >= 2 ? v[1] : 0.0);
      const double shorter = v.size() >= 2 ? std::min(v[0], v[1]) : 0.0;
      if (longer > 11.0 * kPlotterUnitsPerInch || shorter > 8.5 * kPlotterUnitsPerInch)
        sheet = HpglSheet::kB;
    }
    setSheet(sheet);
  }

  void characterPlot(const std::vector<double>& v) {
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

  void instruction(char a, char b, const std::vector<double>& v) {
    const std::string m{a, b};
    const int k = mnemonic(a, b);
    if (k == mnemonic("IN")) {
      raisePen();
      s.rotation = 0;
      s.widths.clear();
      s.all_widths = kPenWidthUnits;
      s.width_relative = false;
      s.pens = 0;
      defaultScalingPoints();
      defaults();
    } else if (k == mnemonic("DF")) {
      endLine();
      defaults();
    } else if (k == mnemonic("PS")) {
      sheetSize(v);
    } else if (k == mnemonic("RO")) {
      rotate(v);
    } else if (k == mnemonic("IP") || k == mnemonic("IR")) {
      newPattern();
      // IR: P1 and P2 in percent of the frame.
      std::vector<double> p = v;
      if (k == mnemonic("IR"))
        for (size_t k = 0; k < p.size(); ++k) p[k] = p[k] / 100 * (k % 2 ? limits().y : limits().x);
      if (p.size() >= 4) {
        s.p1 = {p[0], p[1]};
        s.p2 = {p[2], p[3]};
      } else if (p.size() >= 2) {
        s.p2 = {s.p2.x + p[0] - s.p1.x, s.p2.y + p[1] - s.p1.y};
        s.p1 = {p[0], p[1]};
      } else {
        defaultScalingPoints();
      }
      reach(s.p1);
      reach(s.p2);
    } else if (k == mnemonic("SC")) {
      newPattern();
      // SC xmin,xmax,ymin,ymax[,type[,left,bottom]], or xmin,xfactor,ymin,yfactor,2.
      const int type = v.size() >= 5 ? integer(v[4]) : 0;
      s.scaled =
          v.size() >= 4 && (type == 2 ? v[1] != 0 && v[3] != 0 : v[0] != v[1] && v[2] != v[3]);
      if (s.scaled) {
        s.xmin = v[0];
        s.xmax = v[1];
        s.ymin = v[2];
        s.ymax = v[3];
        s.scale_type = type == 1 || type == 2 ? type : 0;
        s.scale_left = v.size() >= 7 ? std::clamp(v[5], 0.0, 100.0) : 50;
        s.scale_bottom = v.size() >= 7 ? std::clamp(v[6], 0.0, 100.0) : 50;
      }
    } else if (k == mnemonic("IW")) {
      newPattern();
      defaultWindow();
      if (v.size() >= 4) {
        const HpglPoint lim = limits();
        s.window = {std::max(0.0, std::min(v[0], v[2])), std::max(0.0, std::min(v[1], v[3])),
                    std::min(lim.x, std::max(v[0], v[2])), std::min(lim.y, std::max(v[1], v[3]))};
        s.window_set = true;
      }
    } else if (k == mnemonic("SP")) {
      raisePen();  // the pen is lifted to change it
      s.residue = 0;
      s.pen = v.empty() ? 0 : std::max(0, integer(v[0]));
    } else if (k == mnemonic("NP")) {
      s.pens = v.empty() ? 0 : std::max(0, integer(v[0]));
    } else if (k == mnemonic("PU")) {
      raisePen();
      moves(v);
    } else if (k == mnemonic("PD")) {
      lowerPen();
      moves(v);
    } else if (k == mnemonic("PA")) {
      s.relative_moves = false;
      moves(v);
    } else if (k == mnemonic("PR")) {
      s.relative_moves = true;
      moves(v);
    } else if (k == mnemonic("AA") || k == mnemonic("AR")) {
      if (v.size() < 3) return;
      const HpglPoint c = k == mnemonic("AA") ? plotterPoint(v[0], v[1])
                                              : HpglPoint{s.at.x + plotterStep(v[0], v[1]).x,
                                                          s.at.y + plotterStep(v[0], v[1]).y};
      arc(c, v[2], chordOf(v, 3), k == mnemonic("AA") ? "AA" : "AR");
    } else if (k == mnemonic("AT") || k == mnemonic("RT")) {
      if (v.size() < 4) return;
      const bool rel = k == mnemonic("RT");
      auto point = [&](double x, double y) {
        return rel ? HpglPoint{s.at.x + plotterStep(x, y).x, s.at.y + plotterStep(x, y).y}
                   : plotterPoint(x, y);
      };
      threePointArc(point(v[0], v[1]), point(v[2], v[3]), chordOf(v, 4), rel ? "RT" : "AT");
    } else if (k == mnemonic("BZ") || k == mnemonic("BR")) {
      beziers(v, k == mnemonic("BR"));
    } else if (k == mnemonic("CI")) {
      if (v.empty()) return;
      outline(circleRing(s.at, (v[0] < 0 ? -1 : 1) * plotterLength(v[0]), chordOf(v, 1)));
    } else if (k == mnemonic("CT")) {
      s.chord_deviation = !v.empty() && v[0] == 1;
    } else if (k == mnemonic("PM")) {
      const int mode = v.empty() ? 0 : integer(v[0]);
      if (mode == 0) {
        endLine();
        s.polygon = true;
        s.rings.clear();
        startRing(s.at);
      } else if (s.polygon) {
        if (!s.rings.empty() && s.rings.back().points.size() <= 1) s.rings.pop_back();
        startRing(s.at);
        if (mode == 2) {
          s.rings.pop_back();
          s.polygon = false;
        }
      }
    } else if (k == mnemonic("EP")) {
      if (!s.polygon) edgePolygon();
    } else if (k == mnemonic("FP")) {
      if (!s.polygon) fillRings(polygonRings(), v.empty() || v[0] != 1);
    } else if (k == mnemonic("RA") || k == mnemonic("RR") || k == mnemonic("EA") ||
               k == mnemonic("ER")) {
      if (s.polygon) return;
      const std::vector<HpglPoint> ring = rectangleRing(v, m[1] == 'R');
      if (m[0] == 'R')
        fillRings({ring}, true);
      else
        outline(ring);
      keepInBuffer(ring);
    } else if (k == mnemonic("WG") || k == mnemonic("EW")) {
      const std::vector<HpglPoint> ring = wedgeRing(v, k == mnemonic("WG") ? "WG" : "EW");
      if (k == mnemonic("WG") && !s.polygon)
        fillRings({ring}, true);
      else
        outline(ring);
      if (!s.polygon) keepInBuffer(ring);
    } else if (k == mnemonic("FT")) {
      fillType(v);
    } else if (k == mnemonic("AC")) {
      newPattern();
      s.fill.anchor = v.size() >= 2 ? plotterPoint(v[0], v[1]) : HpglPoint{0, 0};
    } else if (k == mnemonic("LT")) {
      lineType(v);
    } else if (k == mnemonic("PW")) {
      penWidth(v);
    } else if (k == mnemonic("WU")) {
      s.width_relative = !v.empty() && v[0] == 1;
      penWidth({});
    } else if (k == mnemonic("XT")) {
      tick(true);
    } else if (k == mnemonic("YT")) {
      tick(false);
    } else if (k == mnemonic("TL")) {
      s.tick_plus = v.empty() ? 0.5 : v[0];
      s.tick_minus = v.size() >= 2 ? v[1] : (v.empty() ? 0.5 : 0);
    } else if (k == mnemonic("SR") || k == mnemonic("SI")) {
      s.size_relative = k == mnemonic("SR");
      if (v.size() >= 2) {
        s.size_w = v[0];
        s.size_h = v[1];
      } else {
        s.size_relative = true;
        s.size_w = 0.75;
        s.size_h = 1.5;
      }
    } else if (k == mnemonic("DR") || k == mnemonic("DI")) {
      s.direction_relative = k == mnemonic("DR");
      s.run = v.size() >= 2 ? v[0] : 1;
      s.rise = v.size() >= 2 ? v[1] : 0;
    } else if (k == mnemonic("SL")) {
      s.slant = v.empty() ? 0 : std::clamp(v[0], -1e3, 1e3);
    } else if (k == mnemonic("LO")) {
      const int origin = v.empty() ? 1 : integer(v[0]);
      if ((origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19)) s.label_origin = origin;
    } else if (k == mnemonic("CP")) {
      characterPlot(v);
    } else if (k == mnemonic("ES")) {
      s.extra_space = v.empty() ? 0 : std::clamp(v[0], -1e3, 1e3);
      s.extra_lines = v.size() >= 2 ? std::clamp(v[1], -1e3, 1e3) : 0;
    } else if (k == mnemonic("PB")) {
      if (!s.polygon) drawText(s.buffered_label);
    } else if (k == mnemonic("UC")) {
      // A character of the file's own strokes, not drawn; the pen goes on to the next cell.
      skip(m);
      endLine();
      const Cell c = cell();
      s.at = {s.at.x + c.advance.x, s.at.y + c.advance.y};
    } else if (k == mnemonic("CS") || k == mnemonic("CA")) {
      if (!v.empty() && v[0] != 0) skip(m);  // only the ASCII set is drawn
    } else if (!marksNoPaper(m)) {
      skip(m);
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
      if (c == '@' && text.substr(i, 4) == "@PJL") {
        i = skipJobLanguage(text, i);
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
      } else if (a == 'B' && b == 'L') {
        i = labelText(text, i, s.buffered_label);
      } else if (a == 'D' && b == 'T') {
        if (i < text.size()) {
          const auto t = static_cast<uint8_t>(text[i++]);
          s.terminator = t == ';' ? kEndOfText : t;
        }
      } else if (a == 'S' && b == 'M') {
        // The symbol is the next byte; SM; ends symbol mode.
        s.symbol = 0;
        if (i < text.size() && text[i] != ';' && static_cast<uint8_t>(text[i]) > ' ') {
          s.symbol = text[i++];
        }
        if (i < text.size() && text[i] == ';') ++i;
      } else if (a == 'P' && b == 'E') {
        i = encodedPolyline(text, i);
      } else {
        const std::vector<double> v = readParameters(text, i);
        instruction(a, b, v);
      }
    }
    // Every mark onto the sheet from the frame it was drawn in.
    for (size_t k = 0; k < drawing.marks.size(); ++k) {
      const int rotation = mark_rotation[k];
      if (rotation == 0) continue;
      HpglMark& m = drawing.marks[k];
      for (HpglPoint& p : m.points) p = onSheet(p, rotation);
      if (m.window != kNoWindow) {
        const HpglPoint a = onSheet({m.window.x0, m.window.y0}, rotation);
        const HpglPoint b = onSheet({m.window.x1, m.window.y1}, rotation);
        m.window = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
      }
      m.angle_rad += rotation * std::numbers::pi / 180;
      m.fill.angle_deg += rotation;
      m.fill.anchor = onSheet(m.fill.anchor, rotation);
    }
  }

  // PE, the HP-GL/2 polyline in encoded numbers, up to ";": flags ":" pen, "<" the next
  // point with the pen up, ">" bits of fraction, "=" the next point absolute, "7" seven-bit
  // bytes; points otherwise relative and with the pen down. Returns the index past it.
  size_t encodedPolyline(std::string_view text, size_t i) {
    bool seven_bit = false, up_next = false, absolute_next = false;
    double fraction = 1;
    // One number: digits least significant first, the last one marked; its low bit the sign.
    auto number = [&](double& out) {
      double value = 0, place = 1;
      while (i < text.size() && text[i] != ';') {
        const auto c = static_cast<uint8_t>(text[i++]);
        const int base = seven_bit ? 32 : 64;
        const int low = 63, last = seven_bit ? 95 : 191;
        if (c >= low && c < low + base) {
          value += (c - low) * place;
        } else if (c >= last && c < last + base) {
          value += (c - last) * place;
          const double magnitude = std::floor(value / 2);
          out = std::fmod(value, 2) != 0 ? -magnitude : magnitude;
          return true;
        } else {
          continue;  // not a digit: a blank or line end between numbers
        }
        place *= base;
        if (place > 1e18) place = 1e18;  // a runaway number stays finite
      }
      return false;
    };
    while (i < text.size() && text[i] != ';') {
      const char c = text[i];
      if (c == ':' || c == '>') {
        ++i;
        double n = 0;
        if (!number(n)) break;
        if (c == ':') {
          raisePen();
          s.residue = 0;
          s.pen = static_cast<int>(std::clamp(std::abs(n), 0.0, 1e6));
        } else {
          fraction = std::ldexp(1.0, -static_cast<int>(std::clamp(n, 0.0, 26.0)));
        }
      } else if (c == '<' || c == '=' || c == '7') {
        ++i;
        if (c == '<') up_next = true;
        if (c == '=') absolute_next = true;
        if (c == '7') seven_bit = true;
      } else if (static_cast<uint8_t>(c) >= 63) {
        double x = 0, y = 0;
        if (!number(x) || !number(y)) break;
        x *= fraction;
        y *= fraction;
        if (up_next)
          raisePen();
        else if (!s.down)
          lowerPen();
        const HpglPoint to =
            absolute_next ? plotterPoint(x, y)
                          : HpglPoint{s.at.x + plotterStep(x, y).x, s.at.y + plotterStep(x, y).y};
        moveTo(to);
        up_next = absolute_next = false;
      } else {
        ++i;
      }
    }
    if (i < text.size() && text[i] == ';') ++i;
    return i;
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
