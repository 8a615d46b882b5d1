#pragma once
// The screen: one software picture for every backend. An indexed 8-bit framebuffer of the current
// mode, a 16-entry palette, and a text grid kept in step with what is printed. Text is drawn into
// the framebuffer with the console font, so text and graphics share one picture as on a PC.
//
// Sections: modes and adapters; text (cursor, printing, text window, colours); graphics
// (viewport, world window, drawing, pixel images, palette); pictures for presenting and dumps.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace tavi {

// ---- Modes and adapters ------------------------------------------------------------------

// Which graphics modes the platform accepts, as the display adapter would.
enum class Adapter { kVga, kEga, kEga64, kCga, kNone };

struct ModeGeometry {
  int mode;         // 0 text, 1..13 graphics
  int width;        // pixels
  int height;       // pixels
  int font_height;  // pixels of a character cell (cells are 8 pixels wide)
  int text_rows;
  int text_columns;
  int colours;      // attributes the mode shows (2, 4 or 16)
};

// Geometry of a mode this platform knows, or nullptr.
const ModeGeometry* modeGeometry(int mode);
// Whether the adapter accepts the mode (the probe of the start-up). Text mode 0 always.
//   vga: 1, 2, 7 to 13; ega and ega64 (colour EGA): 1, 2, 7, 8, 9; cga: 1, 2; none: no graphics.
bool adapterAcceptsMode(Adapter adapter, int mode);

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Screen {
  Adapter adapter = Adapter::kVga;
  ModeGeometry geometry{};  // of the current mode; set by setScreenMode
  std::vector<uint8_t> pixels;             // width * height attributes
  std::array<Rgb, 16> palette{};
  std::vector<uint8_t> text;               // text_rows * text_columns characters (PC code page)

  // Text state. Lines and columns count from 1.
  int cursor_line = 1;
  int cursor_column = 1;
  bool wrap_pending = false;               // the last column was just written
  int window_top = 1;                      // text window (VIEW PRINT)
  int window_bottom = 25;
  int foreground = 7;                      // set by setScreenMode to the mode's highest attribute
  int background = 0;

  // Graphics state, in absolute pixels.
  int view_x1 = 0, view_y1 = 0, view_x2 = 0, view_y2 = 0;  // viewport, inclusive
  bool world_active = false;                               // world window set
  double world_x1 = 0, world_y1 = 0, world_x2 = 1, world_y2 = 1;
  double last_x = 0, last_y = 0;                           // last point, in the caller's coordinates

  uint64_t version = 0;                    // bumped by every change, so presenters can skip
};

// Makes a screen in text mode 0 for the adapter.
Screen makeScreen(Adapter adapter);

// Switches mode (clears the screen, resets text window, viewport, world window and palette).
// Returns 0, or 5 when the adapter does not accept the mode.
[[nodiscard]] ErrorNumber setScreenMode(Screen& s, int mode);

// ---- Text ----------------------------------------------------------------------------------

// Moves the cursor (anywhere on the screen, also outside the text window); 5 when the position is
// off the screen.
[[nodiscard]] ErrorNumber locate(Screen& s, int line, int column);
// The cursor cell. Right after the last column was written (wrap pending) this is still that
// cell: the move to the next line happens with the next character or line end.
int cursorLine(const Screen& s);
int cursorColumn(const Screen& s);

// Prints text at the cursor, every byte one character of the PC code page drawn as its glyph
// (line ends only through printLineEnd). Writing the last column leaves the cursor there with a
// wrap pending, so printing to the end of the window's last line does not scroll it; the next
// character resolves the wrap (next line, scrolling the text window at its last line).
void printText(Screen& s, std::string_view text);
// Prints a number in the system's number form; a number that does not fit on the rest of the
// line starts on the next one.
void printInteger(Screen& s, long long value);
void printSingle(Screen& s, float value);
// A comma between items: the next 14-column print zone, or the next line past the last zone.
void printZone(Screen& s);
// A line end: column 1 of the next line, scrolling the text window at its last line. A pending
// wrap counts as this line end (one line, not two). A cursor below the window on the screen's
// last line scrolls the window and continues on the window's last line.
void printLineEnd(Screen& s);

// Clears the whole screen, resets the text window to the whole screen and homes the cursor.
void clearScreen(Screen& s);
// Clears the rows of the text window (pixels included) and homes the cursor to its first line.
void clearTextWindow(Screen& s);
// Makes lines top..bottom the text window (the cursor goes to its first line).
// 5 when the lines are off the screen.
[[nodiscard]] ErrorNumber setTextWindow(Screen& s, int top, int bottom);
void resetTextWindow(Screen& s);
// Text colours for what is printed next; 5 for an attribute the mode cannot show.
[[nodiscard]] ErrorNumber setTextColours(Screen& s, int foreground, int background);

// Attributes the current mode accepts for text and drawing: 0 .. attributeCount - 1. The
// two-colour modes accept 0 to 15 (every non-zero one shows as 1); a 64 KB EGA has 4 in modes
// 9 and 10.
int attributeCount(const Screen& s);

// ---- Graphics ------------------------------------------------------------------------------

// Viewport in absolute pixels, inclusive, corners in any order; frame < 0 draws no frame,
// otherwise a rectangle just outside it in that attribute (the parts on the screen). 5 when off
// the screen or the frame attribute is refused.
[[nodiscard]] ErrorNumber setViewport(Screen& s, int x1, int y1, int x2, int y2, int frame = -1);
void resetViewport(Screen& s);
// World window over the viewport: x grows left to right, y bottom to top. The corners may come
// in any order: the smaller x and y map to the viewport's left and bottom pixels, the larger to
// its right and top pixels. It stays in force when the viewport changes. 5 when the window has
// no width or no height.
[[nodiscard]] ErrorNumber setWorldWindow(Screen& s, double x1, double y1, double x2, double y2);
void resetWorldWindow(Screen& s);
// Clears the viewport to the background (text cells whose centre lies inside it are cleared too).
void clearViewport(Screen& s);

// Drawing takes world coordinates when a world window is set, otherwise pixels relative to the
// viewport; everything is clipped to the viewport. An attribute the mode refuses returns 5 and
// draws nothing (a 64 KB EGA refuses attributes above 3 in its high-resolution modes). In the
// two-colour mode every non-zero attribute draws in the foreground colour. Pixel positions are
// rounded to the nearest integer, halves to even. Every successful call sets the last point to
// its end point (for a box, the second corner); a refused one leaves it.
[[nodiscard]] ErrorNumber drawPoint(Screen& s, double x, double y, int attribute);
[[nodiscard]] ErrorNumber drawLine(Screen& s, double x1, double y1, double x2, double y2,
                                   int attribute);
[[nodiscard]] ErrorNumber drawLineTo(Screen& s, double x, double y,
                                     int attribute);  // from the last point
[[nodiscard]] ErrorNumber drawBox(Screen& s, double x1, double y1, double x2, double y2,
                                  int attribute);

// A copied pixel rectangle.
struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};
enum class PutMode { kReplace, kXor };
// Copies the rectangle between two corners in absolute pixels, inclusive; 5 off the screen.
[[nodiscard]] ErrorNumber getImage(const Screen& s, int x1, int y1, int x2, int y2,
                                   PixelImage& out);
// Puts an image with its top-left corner at an absolute pixel; 5 when it does not fit.
[[nodiscard]] ErrorNumber putImage(Screen& s, int x, int y, const PixelImage& image, PutMode mode);

// Loads the palette. An entry is an EGA colour number 0..63 in the EGA modes (7 to 10), or
// 65536 * blue + 256 * green + red with levels 0..63 in modes 11 to 13. 5 when out of range or
// the mode has no palette (text mode, 1, 2); nothing changes then. EGA colour numbers are rgbRGB
// (lower-case bits one third, upper-case two thirds of full intensity). A monochrome screen (10)
// checks the entries but keeps showing its four grey levels.
[[nodiscard]] ErrorNumber loadPalette(Screen& s, const std::array<int32_t, 16>& entries);

// ---- Pictures ------------------------------------------------------------------------------

// The screen as 0xRRGGBB pixels, width * height.
void renderRgb(const Screen& s, std::vector<uint32_t>& out);
// Writes the screen as a PNG picture; 75 when the file cannot be written.
[[nodiscard]] ErrorNumber writePng(const Screen& s, const std::string& host_path);
// Every text row with its trailing blanks removed, as UTF-8.
std::vector<std::string> textRows(const Screen& s);
// Whether the text appears anywhere on the text screen (within one row).
bool screenShows(const Screen& s, std::string_view text);

}  // namespace tavi
