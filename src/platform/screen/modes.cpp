// Modes, adapters and palettes of the screen.
#include <algorithm>

#include "platform/errors.h"
#include "platform/screen/detail.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

// Text mode 0 is drawn like a graphics screen, 640x400 with the 16-pixel font. Modes 7 and 13
// keep the widths the program needs: 7 carries 80-column menus, 13 is the 320-pixel VGA mode.
constexpr ModeGeometry kModes[] = {
    {0, 640, 400, 16, 25, 80, 16},  {1, 320, 200, 8, 25, 40, 4},   {2, 640, 200, 8, 25, 80, 2},
    {7, 640, 200, 8, 25, 80, 16},   {8, 640, 200, 8, 25, 80, 16},  {9, 640, 350, 14, 25, 80, 16},
    {10, 640, 350, 14, 25, 80, 4},  {11, 640, 480, 16, 30, 80, 2}, {12, 640, 480, 16, 30, 80, 16},
    {13, 320, 200, 8, 25, 40, 16},
};

constexpr Rgb rgbOf(uint32_t rrggbb) {
  return Rgb{static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8),
             static_cast<uint8_t>(rrggbb)};
}

// The 16 colours of the CGA and of the EGA's default palette.
constexpr uint32_t kStandardColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::array<Rgb, 16> defaultPalette(int mode) {
  std::array<Rgb, 16> palette;
  for (int i = 0; i < 16; ++i) palette[i] = rgbOf(kStandardColours[i]);
  switch (mode) {
    case 1:  // CGA palette 1, high intensity
      palette[1] = rgbOf(0x55FFFF);
      palette[2] = rgbOf(0xFF55FF);
      palette[3] = rgbOf(0xFFFFFF);
      break;
    case 2:
    case 11:
      palette[1] = rgbOf(0xFFFFFF);
      break;
    case 10:  // monochrome: off, normal video, blinking (shown steady and brighter), intensified
      palette[1] = rgbOf(0x808080);
      palette[2] = rgbOf(0xC0C0C0);
      palette[3] = rgbOf(0xFFFFFF);
      break;
    default:
      break;
  }
  return palette;
}

// EGA colour numbers are rgbRGB: the upper-case bits give two thirds of full intensity, the
// lower-case bits one third.
Rgb egaColour(int number) {
  auto level = [number](int strong_bit, int weak_bit) {
    return static_cast<uint8_t>(((number >> strong_bit) & 1) * 0xAA + ((number >> weak_bit) & 1) * 0x55);
  };
  return Rgb{level(2, 5), level(1, 4), level(0, 3)};
}

uint8_t vgaLevel(int level_0_63) { return static_cast<uint8_t>((level_0_63 * 255 + 31) / 63); }

}  // namespace

const ModeGeometry* modeGeometry(int mode) {
  for (const ModeGeometry& g : kModes)
    if (g.mode == mode) return &g;
  return nullptr;
}

bool adapterAcceptsMode(Adapter adapter, int mode) {
  if (mode == 0) return true;
  switch (adapter) {
    case Adapter::kVga:
      return mode == 1 || mode == 2 || (mode >= 7 && mode <= 13);
    case Adapter::kEga:
    case Adapter::kEga64:
      return mode == 1 || mode == 2 || (mode >= 7 && mode <= 9);
    case Adapter::kCga:
      return mode == 1 || mode == 2;
    case Adapter::kNone:
      return false;
  }
  return false;
}

int attributeCount(const Screen& s) {
  if (s.geometry.colours == 2) return 16;
  if (s.adapter == Adapter::kEga64 && (s.geometry.mode == 9 || s.geometry.mode == 10)) return 4;
  return s.geometry.colours;
}

Screen makeScreen(Adapter adapter) {
  Screen s;
  s.adapter = adapter;
  ignoreError(setScreenMode(s, 0));  // every adapter has the text mode
  return s;
}

ErrorNumber setScreenMode(Screen& s, int mode) {
  const ModeGeometry* g = modeGeometry(mode);
  if (g == nullptr || !adapterAcceptsMode(s.adapter, mode)) return kIllegalFunctionCall;
  s.geometry = *g;
  s.pixels.assign(static_cast<size_t>(g->width) * g->height, 0);
  s.text.assign(static_cast<size_t>(g->text_rows) * g->text_columns, ' ');
  s.palette = defaultPalette(mode);
  s.cursor_line = 1;
  s.cursor_column = 1;
  s.wrap_pending = false;
  s.window_top = 1;
  s.window_bottom = g->text_rows;
  // As on the PC: white on black in text mode, the highest attribute in a graphics mode.
  s.foreground = mode == 0 ? 7 : (g->colours == 2 ? 1 : attributeCount(s) - 1);
  s.background = 0;
  s.view_x1 = 0;
  s.view_y1 = 0;
  s.view_x2 = g->width - 1;
  s.view_y2 = g->height - 1;
  s.world_active = false;
  s.last_x = g->width / 2;
  s.last_y = g->height / 2;
  ++s.version;
  return kNoError;
}

ErrorNumber loadPalette(Screen& s, const std::array<int32_t, 16>& entries) {
  const int mode = s.geometry.mode;
  std::array<Rgb, 16> palette = s.palette;
  if (mode >= 7 && mode <= 10) {
    for (int i = 0; i < 16; ++i) {
      if (entries[i] < 0 || entries[i] > 63) return kIllegalFunctionCall;
      palette[i] = egaColour(entries[i]);
    }
    if (mode == 10) palette = s.palette;
  } else if (mode >= 11 && mode <= 13) {
    for (int i = 0; i < 16; ++i) {
      const int32_t e = entries[i];
      const int r = e & 0xFF, g = (e >> 8) & 0xFF, b = (e >> 16) & 0xFF;
      if (e < 0 || e > 0x3F3F3F || r > 63 || g > 63 || b > 63) return kIllegalFunctionCall;
      palette[i] = Rgb{vgaLevel(r), vgaLevel(g), vgaLevel(b)};
    }
  } else {
    return kIllegalFunctionCall;
  }
  s.palette = palette;
  ++s.version;
  return kNoError;
}

}  // namespace tavi
