#pragma once
// HP-GL as a page picture: what a pen plotter (an HP 7475A: six pens, A and B sheets) puts on
// paper for a stream, first as marks in plotter units, then drawn through cairo as SVG, PNG or
// PDF (one drawing for all three: antialiased pen strokes, labels as type).
//
// Instructions followed (parameters in plotter units unless scaled; a plotter unit is 0.025 mm):
//   IN       initialise: P1 and P2, window and scaling of the sheet, pen up, absolute moves,
//            ticks 0.5 0.5, size SR 0.75,1.5, direction DR 1,0, label terminator ETX, solid
//            lines (pattern 4 % of P1-P2), chord angle 5 degrees, fill FT 1, label origin 1,
//            pen widths 0.3 mm, no rotation, an empty polygon buffer
//   DF       the same defaults, P1 and P2, rotation and pen widths kept
//   PS n     sheet: 0 and 1 the B sheet (11 x 17 in), 2 to 4 the A sheet (8.5 x 11 in); a
//            length in plotter units (HP-GL/2) takes the smallest sheet that holds it
//   IP IR    scaling points P1, P2 (two parameters move P1 and keep P2 at the same offset)
//   SC       user units: xmin xmax ymin ymax at P1 and P2 (type 1 the same scale on both axes,
//            the spare room placed by left and bottom percentages; type 2 xmin xfactor ymin
//            yfactor); SC; plotter units again
//   IW       input window in plotter units, within the sheet: it clips lines, ticks and labels
//   RO n     the frame turned by 0, 90, 180 or 270 degrees on the sheet; P1, P2 and the window
//            are the turned sheet's
//   SP n     pen n; 0 puts it away, and a pen put away draws nothing; NP n pens in the carousel
//   PU PD    pen up, pen down, with moves; PA PR absolute or relative moves
//   LT t,l,m line type: 0 dots at the points, 1 to 8 fixed patterns (the unused part of one
//            line carries over to the next), -1 to -8 adaptive (each line holds whole
//            patterns), LT; solid, LT99 the type before; l the pattern's length in percent of
//            the P1-P2 diagonal, or mm when m is 1
//   AA AR    arcs about a centre, from the pen, by an angle; the pen stays at the arc's end;
//            AT RT through a point to an end; BZ BR cubic Bezier curves
//   CI       a circle about the pen, drawn whatever the pen's state; the pen back at the centre
//   CT n     chord tolerance: 0 the parameter of arcs is a chord angle, 1 a deviation in units
//   PM n     polygon mode: 0 starts the buffer at the pen, 1 closes a ring, 2 closes and ends;
//            the moves, arcs and circles in it fill the buffer and draw nothing
//   EP FP    the buffer's pen-down edges; the buffer filled (FP 0 or none even-odd, FP 1
//            non-zero winding)
//   RA RR    a rectangle from the pen filled, EA ER edged; WG EW a wedge filled, edged; the pen
//            back where it was
//   FT t,s,a fill: 1 and 2 solid, 3 hatching, 4 cross-hatching (spacing s in units, default 1 %
//            of the P1-P2 diagonal; angle a), 10 shading of s percent; AC the hatching's anchor
//   PW w,n   pen width in mm (or percent of the P1-P2 diagonal after WU 1); WU the unit
//   XT YT    a tick at the pen: TL tp,tn in percent of P1-P2 (Y extent for XT, X extent for YT)
//   LB text  a label up to the terminator (DT sets it); CR, LF and BS move as on the plotter;
//            LO 1 to 9 and 11 to 19 place each line of it about the pen
//   CP n,l   the pen moved by character cells; ES s,l extra space between characters and lines,
//            in cells; BL text kept, PB draws it as a label
//   SR SI    character size relative (percent of P1-P2) or absolute (cm)
//   DR DI    label direction relative (to P1-P2) or absolute; SL the characters' slant (tangent)
//   SM c     the character c centred on every point the pen moves to; SM; none
//   ESC "."  device control: skipped with its parameters, wherever it comes, as are the printer
//            language around HP-GL/2 (@PJL lines, ESC E, ESC %, PCL sequences and their data)
//   UC       not drawn: the pen goes on one character cell
// Labels are clipped by a window the stream sets, never by the sheet's limits: instruments
// write header text beyond them. Instructions that leave no mark on paper (VS, FS, the
// plotter's answers OA, OC ...) are followed silently; others the renderer does not draw are
// read with their parameters and counted in `skipped`.
//
// Without PS the sheet is the one the plotter would need: A, unless P1, P2, a line or a fill
// reaches beyond the A sheet's plotting area.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace tavi {

inline constexpr double kPlotterUnitsPerInch = 1016.0;  // 40 to the millimetre
inline constexpr double kPenWidthUnits = 12.0;          // a 0.3 mm fibre tip

struct HpglPoint {
  double x = 0, y = 0;
};

// A rectangle of plotter units, lower left to upper right.
struct HpglWindow {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const HpglWindow&) const = default;
};

// The 7475A's two sheets, or one of the size PS gave in plotter units (HP-GL/2 plotters).
enum class HpglSheet : uint8_t { kA, kB, kCustom };

// A sheet in landscape: its paper, the plotting area (0,0 to the limits, centred on the paper)
// and the scaling points IN sets.
struct HpglSheetSize {
  double width_in, height_in;
  double limit_x, limit_y;
  HpglPoint p1, p2;
};
const HpglSheetSize& hpglSheetSize(HpglSheet sheet);

// How a fill covers its area: in the pen's colour, with lines `spacing` apart at `angle_deg`
// through `anchor` (and at right angles for cross-hatching), a shade of `shade_percent`, or a
// raster pattern (RF) repeated from the anchor, `raster_cell` plotter units a pixel.
struct HpglFill {
  enum Type : uint8_t { kSolid, kHatch, kCrossHatch, kShade, kRaster };
  Type type = kSolid;
  bool even_odd = true;  // otherwise non-zero winding
  double spacing = 0, angle_deg = 0, shade_percent = 100;
  HpglPoint anchor;
  int raster_width = 0, raster_height = 0;
  std::vector<uint32_t> raster;  // 0xRRGGBB by row from the top; kNoInk where the paper shows
  double raster_cell = 0;
};
inline constexpr uint32_t kNoInk = 0xFFFFFFFF;

// How the ends and corners of a line are drawn (LA): a pen plotter's round tip unless the
// stream asks for others.
enum class HpglLineEnd : uint8_t { kRound, kButt, kSquare, kTriangular };
enum class HpglLineJoin : uint8_t { kRound, kMiter, kMiterBevel, kTriangular, kBevel, kNone };

// One mark on the paper, drawn with `pen` and clipped to `window`.
struct HpglMark {
  enum Kind : uint8_t { kLine, kLabel, kFill };
  Kind kind = kLine;
  int pen = 1;
  uint32_t colour = 0;  // 0xRRGGBB: the pen's, or what PC gave it
  HpglWindow window;
  // kLine: a polyline through the points (one point: a dot where the pen came down).
  // kLabel: points[0], where the first character stands (its cell's lower left).
  // kFill: the rings' corners one ring after another, each ring closed by itself.
  std::vector<HpglPoint> points;
  std::vector<size_t> ring_ends;  // kFill: the index past each ring's last corner
  double width = kPenWidthUnits;  // kLine and the lines of a hatching
  // kLine: lengths drawn and skipped in turn (plotter units) from `dash_offset` into them at
  // the line's start; none for a solid line. A length of 0 drawn is a dot.
  std::vector<double> dashes;
  double dash_offset = 0;
  HpglLineEnd end = HpglLineEnd::kRound;  // kLine and a label's strokes
  HpglLineJoin join = HpglLineJoin::kRound;
  double miter_limit = 5;
  HpglFill fill;  // kFill
  // kLabel: characters of one line (PC characters), one cell each from points[0].
  std::string text;
  double angle_rad = 0;  // direction of the line of text, counter-clockwise from +X
  double char_width = 0, char_height = 0;  // plotter units; a cell is 1.5 x 2 of these
  double slant = 0;                        // tangent of the characters' lean to the right
  double char_step = 0;  // from one character to the next; 0 is a cell, 1.5 char_width
  // The way from one character to the next, turned from the line of text (DV): 0 along it,
  // -90 down (each character below the last), 180 back, 90 up.
  int advance_turn_deg = 0;
  // What each character of `text` stands for, in Unicode, by the character set in force for it
  // (CS, CA, SS, SA, SO and SI): the glyph the pen strokes.
  std::u32string characters;
};

struct HpglDrawing {
  HpglSheet sheet = HpglSheet::kA;
  HpglSheetSize size = hpglSheetSize(HpglSheet::kA);  // the sheet's, or the size PS gave
  std::vector<HpglMark> marks;
  // Instructions read and not drawn, by mnemonic, with how often they came.
  std::map<std::string, int> skipped;
  // The stream moved the pen down or drew while no pen had ever been selected (no SP): by the
  // book nothing is drawn, which a reader of the picture should be told.
  bool no_pen_selected = false;
};

// What the pen draws for the stream, from power-on, all on one sheet: the 7475A feeds no paper,
// so the pages of a stream that advances them (PG) lie on one another.
HpglDrawing interpretHpgl(std::string_view stream);

// The stream's pages: each PG after marks ends one, and the marks after the last PG are the
// last page. At least one page, empty for a stream that draws nothing.
std::vector<HpglDrawing> interpretHpglPages(std::string_view stream);

// The drawing's own extent (ink of lines and fills, labels' cells), lower left to upper right;
// false when it has no marks.
bool hpglExtent(const HpglDrawing& drawing, HpglWindow& extent);

// The drawing moved and scaled, the same in X and Y, so that its extent fills the plotting area
// of its sheet, centred: for files written for another plotter or a larger sheet.
void fitHpglDrawing(HpglDrawing& drawing);

// ---- Pictures ---------------------------------------------------------------------------------

enum class PictureFormat : uint8_t { kSvg, kPng, kPdf };

// From the file name's extension (.svg, .png, .pdf in any case); false for any other.
bool pictureFormatOf(std::string_view path, PictureFormat& format);

inline constexpr double kPngDotsPerInch = 100;  // an A sheet is 1100 x 850 pixels

// Where a point of plotter units lands on the page, in pixels (or points at 72 per inch) from
// the top left.
HpglPoint pagePosition(HpglSheet sheet, double dots_per_inch, HpglPoint plotter);
HpglPoint pagePosition(const HpglSheetSize& sheet, double dots_per_inch, HpglPoint plotter);

// The page as pixels: 0xRRGGBB, row by row from the top, on white paper.
struct PageImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
PageImage renderPageImage(const HpglDrawing& drawing, double dots_per_inch = kPngDotsPerInch);

// The page in a format: the bytes of an SVG or PDF document or a PNG file.
std::string pagePicture(const HpglDrawing& drawing, PictureFormat format);

// Writes the page to a host file in the format its extension names, replacing the file only
// once the page is whole on the disk (a failed write leaves an old file as it was). Returns 0,
// illegal function call (5) for another extension, or path/file access error (75) when it cannot
// be written; `reason` (where given) receives the host's words for a failure.
[[nodiscard]] ErrorNumber writePagePicture(const HpglDrawing& drawing, const std::string& path,
                                           std::string* reason = nullptr);

// The pen's colour, 0xRRGGBB: 1 black, 2 red, 3 green, 4 blue, 5 violet, 6 brown, 7 orange,
// 8 turquoise; higher numbers repeat the eight.
uint32_t penColour(int pen);

// Where page `index` (from 0) of `count` goes: PATH itself for one page, otherwise its name with
// -1, -2, ... before the extension (PLOT.png: PLOT-1.png, PLOT-2.png).
std::string pagePicturePath(const std::string& path, size_t index, size_t count);

}  // namespace tavi
