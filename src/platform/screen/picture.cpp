// Pictures of the screen: colour pixels for presenters, PNG files, and the text rows for dumps.
#include <png.h>

#include <algorithm>

#include "platform/errors.h"
#include "platform/screen/screen.h"
#include "platform/text/code_page.h"

namespace tavi {
namespace {

// A cell as the reader sees it: the code page's NUL is a blank glyph.
uint8_t shownByte(uint8_t cell) { return cell == 0 ? ' ' : cell; }

std::string rowText(const Screen& s, int line, bool trim) {
  const int columns = s.geometry.text_columns;
  const uint8_t* cells = s.text.data() + static_cast<size_t>(line) * columns;
  int length = columns;
  while (trim && length > 0 && shownByte(cells[length - 1]) == ' ') --length;
  std::string row;
  for (int i = 0; i < length; ++i) appendUtf8(row, kCodePage437[shownByte(cells[i])]);
  return row;
}

}  // namespace

void renderRgb(const Screen& s, std::vector<uint32_t>& out) {
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = uint32_t{s.palette[i].r} << 16 | uint32_t{s.palette[i].g} << 8 | s.palette[i].b;
  out.resize(s.pixels.size());
  std::transform(s.pixels.begin(), s.pixels.end(), out.begin(), [&](uint8_t p) { return colours[p & 15]; });
}

ErrorNumber writePng(const Screen& s, const std::string& host_path) {
  std::vector<uint8_t> rgb(s.pixels.size() * 3);
  for (size_t i = 0; i < s.pixels.size(); ++i) {
    const Rgb& c = s.palette[s.pixels[i] & 15];
    rgb[3 * i] = c.r;
    rgb[3 * i + 1] = c.g;
    rgb[3 * i + 2] = c.b;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(s.geometry.width);
  image.height = static_cast<png_uint_32>(s.geometry.height);
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&image, host_path.c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok ? kNoError : kPathFileAccessError;
}

std::vector<std::string> textRows(const Screen& s) {
  std::vector<std::string> rows;
  rows.reserve(s.geometry.text_rows);
  for (int line = 0; line < s.geometry.text_rows; ++line) rows.push_back(rowText(s, line, true));
  return rows;
}

bool screenShows(const Screen& s, std::string_view text) {
  if (text.empty()) return true;
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (!plain) {
    for (int line = 0; line < s.geometry.text_rows; ++line)
      if (rowText(s, line, false).find(text) != std::string::npos) return true;
    return false;
  }
  // Printable ASCII is the same byte in the code page: search the grid directly (this runs at
  // every key poll of a scripted wait).
  const int columns = s.geometry.text_columns;
  for (int line = 0; line < s.geometry.text_rows; ++line) {
    const uint8_t* cells = s.text.data() + static_cast<size_t>(line) * columns;
    const uint8_t* end = cells + columns;
    if (std::search(cells, end, text.begin(), text.end(), [](uint8_t cell, char c) {
          return shownByte(cell) == static_cast<uint8_t>(c);
        }) != end)
      return true;
  }
  return false;
}

}  // namespace tavi
