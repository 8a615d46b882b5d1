// The plotter's reading of an HP-GL stream: the instructions and their parameters, the state
// they set (sheet, frame, scaling, window) and the moves.
#include "plotting/hpgl_reader.h"

#include "plotting/hpgl_character_sets.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace tavi::hpgl_reading {

// Plotting areas and IN's scaling points of the 7475A, landscape.
constexpr HpglSheetSize kSheetA{11.0, 8.5, 10365, 7962, {250, 596}, {10250, 7796}};
constexpr HpglSheetSize kSheetB{17.0, 11.0, 16640, 10365, {522, 259}, {15722, 10259}};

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

namespace {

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
                                        "OT", "OW", "PT", "CV", "GC", "GM", "SG"};
  return std::find(std::begin(kSilent), std::end(kSilent), m) != std::end(kSilent);
}

}  // namespace

// ---- The frame: the sheet's plotting area, turned by RO ----------------------------------
HpglPoint Reader::limits() const {
  const HpglSheetSize& size = s.size;
  return s.rotation % 180 == 0 ? HpglPoint{size.limit_x, size.limit_y}
                               : HpglPoint{size.limit_y, size.limit_x};
}

// Where a point of the frame lies on the sheet.
HpglPoint Reader::onSheet(HpglPoint p, int rotation) const {
  const HpglSheetSize& size = s.size;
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

void Reader::defaultScalingPoints() {
  const HpglSheetSize& size = s.size;
  const HpglPoint a = inFrame(size.p1), b = inFrame(size.p2);
  s.p1 = {std::min(a.x, b.x), std::min(a.y, b.y)};
  s.p2 = {std::max(a.x, b.x), std::max(a.y, b.y)};
}

void Reader::defaultWindow() {
  s.window = {0, 0, limits().x, limits().y};
  s.window_set = false;
}

void Reader::setSheet(HpglSheet sheet, const HpglSheetSize& size) {
  s.sheet = drawing.sheet = sheet;
  s.size = drawing.size = size;
  defaultScalingPoints();
  defaultWindow();
  s.scaled = false;
}

void Reader::reach(HpglPoint p) {
  const HpglPoint q = onSheet(p, s.rotation);
  reach_x = std::max(reach_x, q.x);
  reach_y = std::max(reach_y, q.y);
}

void Reader::defaults() {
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
  s.terminator_printed = false;
  s.standard_set = s.alternate_set = 0;
  s.alternate = false;
  s.text_path = 0;
  s.reverse_line_feed = false;
  s.line = s.line_before = LineType{};
  s.user_patterns.clear();
  s.line_end = HpglLineEnd::kRound;
  s.line_join = HpglLineJoin::kRound;
  s.miter_limit = 5;
  s.raster_fill = 0;
  s.residue = 0;
  s.chord_deviation = false;
  s.fill = HpglFill{};
  s.hatch_spacing = s.hatch_angle = 0;
  s.polygon = false;
  s.rings.clear();
}

HpglMark& Reader::newMark(HpglMark::Kind kind) {
  HpglMark& m = drawing.marks.emplace_back();
  mark_rotation.push_back(s.rotation);
  m.kind = kind;
  m.pen = s.pen;
  if (s.pens > 0 && s.pen > s.pens) m.pen = (s.pen - 1) % s.pens + 1;
  m.colour = colourOf(m.pen);
  m.window = s.window;
  m.width = penWidth();
  m.end = s.line_end;
  m.join = s.line_join;
  m.miter_limit = s.miter_limit;
  return m;
}

uint32_t Reader::colourOf(int pen) const {
  const auto c = s.colours.find(pen);
  return c == s.colours.end() ? tavi::penColour(pen) : c->second;
}

void Reader::penColour(const std::vector<double>& v) {
  if (v.empty()) {
    s.colours.clear();
    return;
  }
  const int pen = integer(v[0]);
  if (v.size() < 4) {
    s.colours.erase(pen);
    return;
  }
  // Each of red, green and blue within CR's range, from none to full.
  uint32_t colour = 0;
  for (int k = 0; k < 3; ++k) {
    const double low = s.colour_low[k], high = s.colour_high[k];
    double f = high != low ? (v[1 + k] - low) / (high - low) : 0;
    if (!std::isfinite(f)) f = 0;
    colour = colour << 8 | static_cast<uint32_t>(std::lround(std::clamp(f, 0.0, 1.0) * 255));
  }
  s.colours[pen] = colour;
}

void Reader::colourRange(const std::vector<double>& v) {
  for (int k = 0; k < 3; ++k) {
    s.colour_low[k] = v.size() >= 6 ? v[2 * k] : 0;
    s.colour_high[k] = v.size() >= 6 ? v[2 * k + 1] : 255;
  }
}

// Plotter units of a point in the units in force.
HpglPoint Reader::plotterPoint(double x, double y) const {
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

HpglPoint Reader::plotterStep(double dx, double dy) const {
  if (!s.scaled) return {dx, dy};
  const HpglPoint f = scaleFactors();
  return {dx * f.x, dy * f.y};
}

// Plotter units to a user unit along X and Y.
HpglPoint Reader::scaleFactors() const {
  if (s.scale_type == 2) return {s.xmax, s.ymax};
  const double fx = (s.p2.x - s.p1.x) / (s.xmax - s.xmin);
  const double fy = (s.p2.y - s.p1.y) / (s.ymax - s.ymin);
  if (s.scale_type == 0) return {fx, fy};
  // Isotropic: the smaller of the two, with each axis's own sense.
  const double f = std::min(std::abs(fx), std::abs(fy));
  return {std::copysign(f, fx), std::copysign(f, fy)};
}

void Reader::moveTo(HpglPoint to) {
  if (!reachable(to)) return;
  if (s.polygon) {
    addToPolygon(to, s.down);
  } else if (s.down) {
    drawPath({&to, 1}, false);
  }
  s.at = s.carriage_return = to;
  if (s.symbol && !s.polygon) symbolAt(to);
}

void Reader::moves(const std::vector<double>& v) {
  for (size_t k = 0; k + 1 < v.size(); k += 2) {
    if (s.relative_moves) {
      const HpglPoint step = plotterStep(v[k], v[k + 1]);
      moveTo({s.at.x + step.x, s.at.y + step.y});
    } else {
      moveTo(plotterPoint(v[k], v[k + 1]));
    }
  }
}

void Reader::rotate(const std::vector<double>& v) {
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

void Reader::sheetSize(const std::vector<double>& v) {
  if (v.empty()) return;
  endLine();
  sheet_chosen = true;
  if (v[0] == 0 || v[0] == 1) {
    setSheet(HpglSheet::kB, hpglSheetSize(HpglSheet::kB));
    return;
  }
  if (!(v[0] > 4) || v[0] > 4e6) {
    setSheet(HpglSheet::kA, hpglSheetSize(HpglSheet::kA));  // 2 to 4, or no sheet there is
    return;
  }
  // A length (along X) and width of plotter units: the plotting area a plotter of HP-GL/2 sets,
  // its paper that size and P1, P2 at its corners. Without a width, as wide as the A sheet's
  // area is high, or the B sheet's for a length beyond A's.
  const double length = v[0];
  double width = v.size() >= 2 && v[1] > 0 ? std::min(v[1], 4e6)
                                            : (length <= kSheetA.limit_x ? kSheetA.limit_y
                                                                         : kSheetB.limit_y);
  const HpglSheetSize custom{length / kPlotterUnitsPerInch, width / kPlotterUnitsPerInch,
                             length, width, {0, 0}, {length, width}};
  setSheet(HpglSheet::kCustom, custom);
}

size_t Reader::comment(std::string_view text, size_t i) {
  // The text in quotes may hold anything, letters and semicolons too; it is never read as
  // instructions. A CO without quotes is an empty comment.
  size_t k = i;
  while (k < text.size() && (text[k] == ' ' || text[k] == ',')) ++k;
  if (k < text.size() && text[k] == '"') {
    const size_t close = text.find('"', k + 1);
    if (close == std::string_view::npos) return text.size();
    k = close + 1;
  }
  while (k < text.size() && (text[k] == ' ' || text[k] == '\r' || text[k] == '\n')) ++k;
  if (k < text.size() && text[k] == ';') ++k;
  return k;
}

size_t Reader::terminatorInstruction(std::string_view text, size_t i) {
  // DT; the end-of-text character again; DT t the character t, not drawn; DT t,0 drawn as the
  // label's last character.
  if (i >= text.size()) return i;
  const auto t = static_cast<uint8_t>(text[i++]);
  s.terminator = t == ';' ? kEndOfText : t;
  s.terminator_printed = false;
  if (t == ';') return i;
  if (i + 1 < text.size() && text[i] == ',' && (text[i + 1] == '0' || text[i + 1] == '1')) {
    s.terminator_printed = text[i + 1] == '0';
    i += 2;
  }
  if (i < text.size() && text[i] == ';') ++i;
  return i;
}

void Reader::instruction(char a, char b, const std::vector<double>& v) {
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
      // As the file gives it: the sheet's own edge clips the page, and a drawing fitted onto
      // the sheet keeps every line its window holds.
      s.window = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]),
                  std::max(v[1], v[3])};
      s.window_set = true;
    }
  } else if (k == mnemonic("SP")) {
    raisePen();  // the pen is lifted to change it
    s.residue = 0;
    s.pen = v.empty() ? 0 : std::max(0, integer(v[0]));
    pen_selected = true;
  } else if (k == mnemonic("NP")) {
    // A palette of that many pens, each in its own colour again.
    s.pens = v.empty() ? 0 : std::max(0, integer(v[0]));
    s.colours.clear();
  } else if (k == mnemonic("PC")) {
    penColour(v);
  } else if (k == mnemonic("CR")) {
    colourRange(v);
  } else if (k == mnemonic("PG")) {
    endPage();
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
  } else if (k == mnemonic("UL")) {
    userLineType(v);
  } else if (k == mnemonic("LA")) {
    lineAttributes(v);
  } else if (k == mnemonic("RF")) {
    rasterFill(v);
  } else if (k == mnemonic("DV")) {
    directionVertical(v);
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
    const int set = v.empty() ? 0 : integer(v[0]);
    (k == mnemonic("CS") ? s.standard_set : s.alternate_set) = set;
    if (!characterSetKnown(set)) skip(m + " " + std::to_string(set));
  } else if (k == mnemonic("SS")) {
    s.alternate = false;
  } else if (k == mnemonic("SA")) {
    s.alternate = true;
  } else if (!marksNoPaper(m)) {
    skip(m);
  }
}

void Reader::read(std::string_view text) {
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
      i = terminatorInstruction(text, i);
    } else if (a == 'C' && b == 'O') {
      i = comment(text, i);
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
  endPage(pages.empty());
}

void Reader::endPage(bool even_empty) {
  endLine();
  if (drawing.marks.empty() && !even_empty) return;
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
  pages.push_back(std::move(drawing));
  drawing = HpglDrawing{};
  drawing.sheet = s.sheet;
  drawing.size = s.size;
  mark_rotation.clear();
  s.open_line = -1;
}

// PE, the HP-GL/2 polyline in encoded numbers, up to ";": flags ":" pen, "<" the next
// point with the pen up, ">" bits of fraction, "=" the next point absolute, "7" seven-bit
// bytes; points otherwise relative and with the pen down. Returns the index past it.
size_t Reader::encodedPolyline(std::string_view text, size_t i) {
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
        pen_selected = true;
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

}  // namespace tavi::hpgl_reading

namespace tavi {

using hpgl_reading::Reader;
using hpgl_reading::kSheetA;
using hpgl_reading::kSheetB;

const HpglSheetSize& hpglSheetSize(HpglSheet sheet) {
  return sheet == HpglSheet::kB ? kSheetB : kSheetA;
}

namespace {

// The stream read on the sheet it needs: A unless PS chose one or the drawing reaches beyond A's
// plotting area, when it is read again with B's scaling points and window.
std::vector<HpglDrawing> readPages(std::string_view stream) {
  Reader a(HpglSheet::kA);
  a.read(stream);
  Reader b(HpglSheet::kB);
  const bool fits = a.sheet_chosen || (a.reach_x <= kSheetA.limit_x && a.reach_y <= kSheetA.limit_y);
  if (!fits) b.read(stream);
  Reader& r = fits ? a : b;
  for (HpglDrawing& page : r.pages) {
    page.skipped = r.skipped;
    page.no_pen_selected = r.no_pen_selected;
  }
  return std::move(r.pages);
}

}  // namespace

uint32_t penColour(int pen) {
  static constexpr uint32_t kPens[8] = {0x000000, 0xCC0000, 0x008C00, 0x0000CC,
                                        0x7A00A0, 0x8C4C0C, 0xF08000, 0x009999};
  return kPens[(pen < 1 ? 0 : pen - 1) % 8];
}

std::vector<HpglDrawing> interpretHpglPages(std::string_view stream) { return readPages(stream); }

HpglDrawing interpretHpgl(std::string_view stream) {
  std::vector<HpglDrawing> pages = readPages(stream);
  HpglDrawing one = std::move(pages.front());
  for (size_t k = 1; k < pages.size(); ++k)
    std::move(pages[k].marks.begin(), pages[k].marks.end(), std::back_inserter(one.marks));
  return one;
}

std::string pagePicturePath(const std::string& path, size_t index, size_t count) {
  if (count <= 1) return path;
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + "-" + std::to_string(index + 1) + path.substr(dot);
}

}  // namespace tavi
