#pragma once
// The plotter's reading of an HP-GL stream, shared by the files that each follow one kind of
// instruction: the pen's state (what IN and DF set, the frame, the units) and the reader that
// turns instructions into marks. Not for use outside the renderer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotting/hpgl_render.h"
#include "plotting/hpgl_shapes.h"

namespace tavi::hpgl_reading {

inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kEndOfText = 3;
inline constexpr double kUnitsPerCm = 400;
inline constexpr double kUnitsPerMm = 40;
// A raster fill's pixel: the 300 dots an inch of HP's HP-GL/2 printers and plotters.
inline constexpr double kRasterDotsPerInch = 300;

inline bool isLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }
inline char upperLetter(uint8_t b) { return static_cast<char>(b >= 'a' ? b - 'a' + 'A' : b); }
inline bool isDigit(uint8_t b) { return b >= '0' && b <= '9'; }

// After an ESC at `i`: the index past its device-control instruction or printer-language
// sequence.
size_t skipDeviceControl(std::string_view s, size_t i);

// A parameter as the integer it stands for; one beyond any integer's range (1e99, a
// corrupted file) is the largest that is, and one that is no number 0.
inline int integer(double v) {
  return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1e9, 1e9)) : 0;
}
// A label outside every window the stream set is kept, whatever the sheet's limits.
inline constexpr HpglWindow kNoWindow{-1e7, -1e7, 1e7, 1e7};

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

// A raster pattern of RF: pens by pixel, row by row from the top (0 the paper).
struct RasterPattern {
  int width = 0, height = 0;
  std::vector<int> pens;
};

struct Pen {
  HpglSheet sheet = HpglSheet::kA;
  HpglSheetSize size = hpglSheetSize(HpglSheet::kA);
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
  std::map<int, uint32_t> colours;  // PC: 0xRRGGBB by pen; the others their own
  double colour_low[3] = {0, 0, 0}, colour_high[3] = {255, 255, 255};  // CR: PC's range
  HpglPoint at;
  HpglPoint carriage_return;  // where CR takes a label back to: the start of its line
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
  bool terminator_printed = false;  // DT t,0: the terminator is drawn as a character too
  // Character sets: CS the standard, CA the alternate, SS or SO (in a label) draws with the
  // standard, SA or SI with the alternate.
  int standard_set = 0, alternate_set = 0;
  bool alternate = false;
  int text_path = 0;             // DV: 0 right, 1 down, 2 left, 3 up
  bool reverse_line_feed = false;  // DV ,1: lines go the other way
  LineType line, line_before;
  std::map<int, std::vector<double>> user_patterns;  // UL: percent of the pattern, by type
  HpglLineEnd line_end = HpglLineEnd::kRound;          // LA
  HpglLineJoin line_join = HpglLineJoin::kRound;
  double miter_limit = 5;
  double residue = 0;  // how far into its pattern a fixed line type has come
  bool chord_deviation = false;
  HpglFill fill;
  int raster_fill = 0;  // FT 11: the RF pattern in use
  bool raster_in_pen = false;  // FT 11,n,1: its pixels in the pen's colour
  std::map<int, RasterPattern> raster_patterns;
  double hatch_spacing = 0, hatch_angle = 0;  // plotter units (0: 1 % of P1-P2), degrees
  double all_widths = kPenWidthUnits;         // plotter units, of the pens PW named none for
  std::map<int, double> widths;               // by pen
  bool width_relative = false;
  bool polygon = false;
  std::vector<Ring> rings;
  int open_line = -1;  // the polyline the pen is drawing, an index into marks
};


struct Reader {
  explicit Reader(HpglSheet sheet) { setSheet(sheet, hpglSheetSize(sheet)); }

  HpglDrawing drawing;
  Pen s;
  std::vector<int> mark_rotation;   // the frame each mark was drawn in
  std::vector<HpglDrawing> pages;  // that PG ended, their marks on the sheet
  bool sheet_chosen = false;        // by PS
  bool pen_selected = false;        // an SP (or PE's pen) has come
  bool no_pen_selected = false;     // something was to be drawn before any pen was
  std::map<std::string, int> skipped;
  size_t chord_points = 0;          // made for arcs so far
  double reach_x = 0, reach_y = 0;  // the farthest P1, P2 or mark, for choosing the sheet

  // ---- The frame: the sheet's plotting area, turned by RO ----------------------------------
  HpglPoint limits() const;
  // Where a point of the frame lies on the sheet.
  HpglPoint onSheet(HpglPoint p, int rotation) const;
  HpglPoint inFrame(HpglPoint q) const {  // the inverse of onSheet for the frame in force
    const HpglSheetSize& size = s.size;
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
  void defaultScalingPoints();
  void defaultWindow();

  void setSheet(HpglSheet sheet, const HpglSheetSize& size);

  void reach(HpglPoint p);

  double diagonal() const { return std::hypot(s.p2.x - s.p1.x, s.p2.y - s.p1.y); }
  double penWidth() const;

  void defaults();

  void endLine() { s.open_line = -1; }
  void newPattern() {  // instructions after which a fixed line type starts a fresh pattern
    endLine();
    s.residue = 0;
  }

  void skip(const std::string& what) { ++skipped[what]; }
  // The colour the pen in the holder draws with.
  uint32_t colourOf(int pen) const;
  // A drawing instruction with no pen in the holder: nothing drawn, and said when no pen was
  // ever selected.
  void noPen() {
    if (!pen_selected) no_pen_selected = true;
  }

  HpglMark& newMark(HpglMark::Kind kind);

  // ---- Lines ---------------------------------------------------------------------------------
  double patternLength() const;
  // A pattern shorter than a plotter unit would draw as a solid line, only slower.
  bool dashed() const { return !s.line.solid && s.line.type != 0 && patternLength() >= 1; }
  bool dotted() const { return !s.line.solid && s.line.type == 0; }

  HpglMark& startLine(HpglPoint from);

  void dot(HpglPoint p);

  // A line drawn from the pen to each of `path`'s points in turn, with the line type in force;
  // `one_line` makes an adaptive pattern fit the whole path (an arc) rather than each piece.
  void drawPath(std::span<const HpglPoint> path, bool one_line);

  void lowerPen();

  void raisePen();

  // Plotter units of a point in the units in force.
  HpglPoint plotterPoint(double x, double y) const;
  HpglPoint plotterStep(double dx, double dy) const;
  // Plotter units to a user unit along X and Y.
  HpglPoint scaleFactors() const;

  // A length along X in the units in force (radii, spacings, deviations).
  double plotterLength(double d) const { return std::abs(plotterStep(d, 0).x); }

  static bool reachable(HpglPoint p) {
    // A move no plotter could make (beyond a hundred metres, or no number) is not made.
    constexpr double kFarthest = 4e6;
    return std::abs(p.x) < kFarthest && std::abs(p.y) < kFarthest;
  }

  // ---- The polygon buffer ------------------------------------------------------------------
  void startRing(HpglPoint at) { s.rings.push_back(Ring{{at}, {false}}); }
  void addToPolygon(HpglPoint to, bool down);
  // A closed ring of its own (a circle, a wedge) in the buffer.
  void addRing(const std::vector<HpglPoint>& ring);

  void moveTo(HpglPoint to);

  void moves(const std::vector<double>& v);

  // ---- Arcs, circles, wedges, rectangles ---------------------------------------------------
  // The chord tolerance of an arc: parameter k if there is one, in CT's sense; none is the
  // chord angle of 5 degrees.
  struct Chord {
    double tolerance = 0;
    bool deviation = false;
  };
  Chord chordOf(const std::vector<double>& v, size_t k) const;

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

  void arc(HpglPoint centre, double sweep, Chord chord, const char* mnemonic);

  // The pen along a curve's points with its state, or the points into the buffer.
  void curveTo(const std::vector<HpglPoint>& path);

  // AT, RT: the arc from the pen through a point to an end; three points in a line make a line.
  void threePointArc(HpglPoint through, HpglPoint end, Chord chord, const char* mnemonic);

  // BZ, BR: cubic Bezier curves from the pen, three control points each (BR's relative to the
  // curve's start), in short straight pieces.
  void beziers(const std::vector<double>& v, bool relative);

  // A closed outline, drawn with the pen down whatever its state, or added to the buffer; the
  // pen goes back to where it was, up or down as it was.
  void outline(const std::vector<HpglPoint>& ring);

  void fillRings(const std::vector<std::vector<HpglPoint>>& rings, bool even_odd);

  std::vector<HpglPoint> circleRing(HpglPoint centre, double radius, Chord chord);

  std::vector<HpglPoint> wedgeRing(const std::vector<double>& v, const char* mnemonic);

  std::vector<HpglPoint> rectangleRing(const std::vector<double>& v, bool relative) const;

  // Rectangles and wedges are made in the polygon buffer: an EP or FP after one draws it again.
  void keepInBuffer(const std::vector<HpglPoint>& ring);

  std::vector<std::vector<HpglPoint>> polygonRings() const;

  void edgePolygon();

  // CO "text": a comment, passed over whole; returns the index past it.
  static size_t comment(std::string_view text, size_t i);
  // DT t[,mode]: the terminator, and whether it is drawn; returns the index past it.
  size_t terminatorInstruction(std::string_view text, size_t i);

  // ---- Ticks and labels --------------------------------------------------------------------
  // A tick through the pen's position, drawn whatever the pen's state; the line being drawn
  // goes on from the same place.
  void tick(bool vertical);

  struct Cell {
    double w, h, angle;
    int turn_deg;  // DV: the way to the next character from the line of text's direction
    double step;   // from one character to the next
    HpglPoint advance, line_feed;
  };
  Cell cell() const;

  // Where LO puts a line of `count` characters from the pen, along and across the text.
  HpglPoint originOffset(int count, const Cell& c) const;

  // Characters of the line that starts at `i`, up to CR, LF or the end: how many cells on.
  static int lineCells(std::string_view body, size_t i);

  void drawText(std::string_view body);

  // The label from `i` up to the terminator; returns the index past it.
  size_t label(std::string_view text, size_t i);

  // The text of a label from `i` up to the terminator, device control left out; returns the
  // index past the terminator.
  size_t labelText(std::string_view text, size_t i, std::string& body) const;

  // SM: the symbol centred on a point the pen moved to.
  void symbolAt(HpglPoint p);

  // ---- Instructions ------------------------------------------------------------------------
  void lineType(const std::vector<double>& v);
  void userLineType(const std::vector<double>& v);
  void lineAttributes(const std::vector<double>& v);
  // The pattern of the line type in force, in percent of its length: UL's or the plotter's own.
  const std::vector<double>& patternPercent() const;

  void fillType(const std::vector<double>& v);
  void rasterFill(const std::vector<double>& v);
  std::vector<uint32_t> rasterColours() const;
  void penColour(const std::vector<double>& v);
  void colourRange(const std::vector<double>& v);

  void penWidth(const std::vector<double>& v);

  void rotate(const std::vector<double>& v);

  void sheetSize(const std::vector<double>& v);

  void characterPlot(const std::vector<double>& v);
  void directionVertical(const std::vector<double>& v);
  // The marks so far as a page of their own (PG); nothing when there are none.
  void endPage(bool even_empty = false);

  void instruction(char a, char b, const std::vector<double>& v);

  void read(std::string_view text);

  // PE, the HP-GL/2 polyline in encoded numbers, up to ";": flags ":" pen, "<" the next
  // point with the pen up, ">" bits of fraction, "=" the next point absolute, "7" seven-bit
  // bytes; points otherwise relative and with the pen down. Returns the index past it.
  size_t encodedPolyline(std::string_view text, size_t i);
};

}  // namespace tavi::hpgl_reading
