#pragma once
// HP-GL as a page picture: what a pen plotter (an HP 7475A: six pens, A and B sheets) puts on
// paper for a stream, first as marks in plotter units, then drawn through cairo as SVG, PNG or
// PDF (one drawing for all three: antialiased pen strokes, labels as type).
//
// Instructions followed (parameters in plotter units unless scaled; a plotter unit is 0.025 mm):
//   IN       initialise: P1 and P2, window and scaling of the sheet, pen up, absolute moves,
//            ticks 0.5 0.5, size SR 0.75,1.5, direction DR 1,0, label terminator ETX
//   DF       the same defaults, P1 and P2 kept
//   PS n     sheet: 0 and 1 the B sheet (11 x 17 in), others the A sheet (8.5 x 11 in)
//   IP       scaling points P1, P2 (two parameters move P1 and keep P2 at the same offset)
//   SC       user units: xmin xmax ymin ymax at P1 and P2; SC; plotter units again
//   IW       input window in plotter units, within the sheet: it clips lines, ticks and labels
//   SP n     pen n; 0 puts it away, and a pen put away draws nothing
//   PU PD    pen up, pen down, with moves; PA PR absolute or relative moves
//   XT YT    a tick at the pen: TL tp,tn in percent of P1-P2 (Y extent for XT, X extent for YT)
//   LB text  a label up to the terminator (DT sets it); CR, LF and BS move as on the plotter
//   SR SI    character size relative (percent of P1-P2) or absolute (cm)
//   DR DI    label direction relative (to P1-P2) or absolute
//   ESC "."  device control: skipped with its parameters, wherever it comes
// Other instructions (VS, LT, CS ...) are read with their parameters and leave no mark.
//
// Without PS the sheet is the one the plotter would need: A, unless P1, P2 or a mark reaches
// beyond the A sheet's plotting area.
#include <cstdint>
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

enum class HpglSheet : uint8_t { kA, kB };

// A sheet in landscape: its paper, the plotting area (0,0 to the limits, centred on the paper)
// and the scaling points IN sets.
struct HpglSheetSize {
  double width_in, height_in;
  double limit_x, limit_y;
  HpglPoint p1, p2;
};
const HpglSheetSize& hpglSheetSize(HpglSheet sheet);

// One mark on the paper, drawn with `pen` and clipped to `window`.
struct HpglMark {
  enum Kind : uint8_t { kLine, kLabel };
  Kind kind = kLine;
  int pen = 1;
  HpglWindow window;
  // kLine: a polyline through the points (one point: a dot where the pen came down).
  // kLabel: points[0], where the first character stands (its cell's lower left).
  std::vector<HpglPoint> points;
  // kLabel: characters of one line (PC characters), one cell each from points[0].
  std::string text;
  double angle_rad = 0;  // direction of the line of text, counter-clockwise from +X
  double char_width = 0, char_height = 0;  // plotter units; a cell is 1.5 x 2 of these
};

struct HpglDrawing {
  HpglSheet sheet = HpglSheet::kA;
  std::vector<HpglMark> marks;
};

// What the pen draws for the stream, from power-on.
HpglDrawing interpretHpgl(std::string_view stream);

// ---- Pictures ---------------------------------------------------------------------------------

enum class PictureFormat : uint8_t { kSvg, kPng, kPdf };

// From the file name's extension (.svg, .png, .pdf in any case); false for any other.
bool pictureFormatOf(std::string_view path, PictureFormat& format);

inline constexpr double kPngDotsPerInch = 100;  // an A sheet is 1100 x 850 pixels

// Where a point of plotter units lands on the page, in pixels (or points at 72 per inch) from
// the top left.
HpglPoint pagePosition(HpglSheet sheet, double dots_per_inch, HpglPoint plotter);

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
// be written.
[[nodiscard]] ErrorNumber writePagePicture(const HpglDrawing& drawing, const std::string& path);

// The pen's colour, 0xRRGGBB: 1 black, 2 red, 3 green, 4 blue, 5 violet, 6 brown, 7 orange,
// 8 turquoise; higher numbers repeat the eight.
uint32_t penColour(int pen);

}  // namespace tavi
