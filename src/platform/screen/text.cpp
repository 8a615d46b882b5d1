// Text on the screen: the cursor, printing, the text window and its scrolling. Every character
// goes both into the text grid and, as its glyph, into the framebuffer.
#include <array>
#include <bit>
#include <cstring>

#include "platform/errors.h"
#include "platform/screen/detail.h"
#include "platform/screen/font.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

using screen_detail::attributeAccepted;
using screen_detail::fillRect;
using screen_detail::storedAttribute;

// One glyph row as eight mask bytes (0xFF where the font bit is set) in memory order, so a row
// is drawn with one 64-bit store: bit 7 of the font byte is the leftmost pixel.
constexpr std::array<uint64_t, 256> makeRowMasks() {
  std::array<uint64_t, 256> masks{};
  for (int bits = 0; bits < 256; ++bits) {
    uint64_t mask = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
      if (!(bits & (0x80 >> pixel))) continue;
      const int byte_index = std::endian::native == std::endian::little ? pixel : 7 - pixel;
      mask |= uint64_t{0xFF} << (8 * byte_index);
    }
    masks[bits] = mask;
  }
  return masks;
}
constexpr std::array<uint64_t, 256> kRowMasks = makeRowMasks();

const uint8_t* glyphOf(int font_height, uint8_t ch) {
  switch (font_height) {
    case 8: return kFont8[ch];
    case 14: return kFont14[ch];
    default: return kFont16[ch];
  }
}

void drawCell(Screen& s, int line, int column, uint8_t ch) {
  const ModeGeometry& g = s.geometry;
  s.text[static_cast<size_t>(line - 1) * g.text_columns + (column - 1)] = ch;
  const uint64_t fg = uint64_t{storedAttribute(s, s.foreground)} * 0x0101010101010101ULL;
  const uint64_t bg = uint64_t{storedAttribute(s, s.background)} * 0x0101010101010101ULL;
  const uint8_t* glyph = glyphOf(g.font_height, ch);
  uint8_t* out = s.pixels.data() + static_cast<size_t>(line - 1) * g.font_height * g.width + 8 * (column - 1);
  for (int row = 0; row < g.font_height; ++row, out += g.width) {
    const uint64_t mask = kRowMasks[glyph[row]];
    const uint64_t value = (fg & mask) | (bg & ~mask);
    std::memcpy(out, &value, sizeof value);
  }
}

// Blanks text lines first..last, pixels included, in the background attribute.
void clearLines(Screen& s, int first, int last) {
  const ModeGeometry& g = s.geometry;
  fillRect(s, 0, (first - 1) * g.font_height, g.width - 1, last * g.font_height - 1,
           storedAttribute(s, s.background));
  std::fill(s.text.begin() + static_cast<size_t>(first - 1) * g.text_columns,
            s.text.begin() + static_cast<size_t>(last) * g.text_columns, ' ');
}

// Moves the rows of the text window up one line; the rows outside it stay as they are.
void scrollWindow(Screen& s) {
  const ModeGeometry& g = s.geometry;
  const size_t line_pixels = static_cast<size_t>(g.font_height) * g.width;
  const size_t lines = static_cast<size_t>(s.window_bottom - s.window_top);
  uint8_t* top = s.pixels.data() + (s.window_top - 1) * line_pixels;
  std::memmove(top, top + line_pixels, lines * line_pixels);
  uint8_t* text_top = s.text.data() + static_cast<size_t>(s.window_top - 1) * g.text_columns;
  std::memmove(text_top, text_top + g.text_columns, lines * g.text_columns);
  clearLines(s, s.window_bottom, s.window_bottom);
}

void newLine(Screen& s) {
  s.wrap_pending = false;
  s.cursor_column = 1;
  if (s.cursor_line == s.window_bottom) {
    scrollWindow(s);
  } else if (s.cursor_line >= s.geometry.text_rows) {
    scrollWindow(s);
    s.cursor_line = s.window_bottom;
  } else {
    ++s.cursor_line;
  }
}

void putCharacters(Screen& s, std::string_view text) {
  for (const char c : text) {
    if (s.wrap_pending) newLine(s);
    drawCell(s, s.cursor_line, s.cursor_column, static_cast<uint8_t>(c));
    if (s.cursor_column == s.geometry.text_columns)
      s.wrap_pending = true;
    else
      ++s.cursor_column;
  }
}

// A number is never split at the line's end: it starts on the next line when the rest of the
// line is too short for it (unless it already starts at column 1).
void printNumberText(Screen& s, const std::string& text) {
  const int room = s.wrap_pending ? 0 : s.geometry.text_columns - s.cursor_column + 1;
  if (static_cast<int>(text.size()) > room && (s.cursor_column > 1 || s.wrap_pending)) newLine(s);
  putCharacters(s, text);
  ++s.version;
}

}  // namespace

ErrorNumber locate(Screen& s, int line, int column) {
  if (line < 1 || line > s.geometry.text_rows || column < 1 || column > s.geometry.text_columns)
    return kIllegalFunctionCall;
  s.cursor_line = line;
  s.cursor_column = column;
  s.wrap_pending = false;
  ++s.version;
  return kNoError;
}

int cursorLine(const Screen& s) { return s.cursor_line; }
int cursorColumn(const Screen& s) { return s.cursor_column; }

void printText(Screen& s, std::string_view text) {
  putCharacters(s, text);
  ++s.version;
}

void printInteger(Screen& s, long long value) { printNumberText(s, formatInteger(value)); }
void printSingle(Screen& s, float value) { printNumberText(s, formatSingle(value)); }

void printZone(Screen& s) {
  const int zone = s.wrap_pending ? s.geometry.text_columns + 1 : nextPrintZone(s.cursor_column);
  if (zone > s.geometry.text_columns) {
    newLine(s);
  } else {
    // The step writes blanks, as the PC's PRINT does, so it wipes what stood there.
    putCharacters(s, std::string(static_cast<size_t>(zone - s.cursor_column), ' '));
  }
  ++s.version;
}

void printLineEnd(Screen& s) {
  newLine(s);
  ++s.version;
}

void clearScreen(Screen& s) {
  std::fill(s.pixels.begin(), s.pixels.end(), storedAttribute(s, s.background));
  std::fill(s.text.begin(), s.text.end(), ' ');
  s.window_top = 1;
  s.window_bottom = s.geometry.text_rows;
  s.cursor_line = 1;
  s.cursor_column = 1;
  s.wrap_pending = false;
  ++s.version;
}

void clearTextWindow(Screen& s) {
  clearLines(s, s.window_top, s.window_bottom);
  s.cursor_line = s.window_top;
  s.cursor_column = 1;
  s.wrap_pending = false;
  ++s.version;
}

ErrorNumber setTextWindow(Screen& s, int top, int bottom) {
  if (top < 1 || bottom > s.geometry.text_rows || top > bottom) return kIllegalFunctionCall;
  s.window_top = top;
  s.window_bottom = bottom;
  s.cursor_line = top;
  s.cursor_column = 1;
  s.wrap_pending = false;
  ++s.version;
  return kNoError;
}

void resetTextWindow(Screen& s) {
  ignoreError(setTextWindow(s, 1, s.geometry.text_rows));  // the whole screen
}

ErrorNumber setTextColours(Screen& s, int foreground, int background) {
  if (!attributeAccepted(s, foreground) || !attributeAccepted(s, background)) return kIllegalFunctionCall;
  s.foreground = foreground;
  s.background = background;
  ++s.version;
  return kNoError;
}

}  // namespace tavi
