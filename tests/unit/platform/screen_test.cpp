/*
 * Exercises the Screen model, in which free functions change a plain struct that keeps one byte
 * per pixel along with its text. Operations that can be refused return 0 or an error number, 5 for
 * arguments out of range; ignoreError marks calls whose result is not the point of the test.
 * Results are read from the pixels directly, as text through textRows and screenShows, or as
 * colours through renderRgb and a PNG file read back. Most screens come from screenInMode, so each
 * test starts on a fresh one.
 */
#include "platform/screen/screen.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "platform/screen/font.h"

namespace tavi {
namespace {

// Pixels lie row after row. Neither coordinate is checked, so callers must stay inside the
// picture.
uint8_t pixelAt(const Screen& s, int x, int y) { return s.pixels[static_cast<size_t>(y) * s.geometry.width + x]; }

Screen screenInMode(int mode, Adapter adapter = Adapter::kVga) {
  Screen s = makeScreen(adapter);
  EXPECT_EQ(setScreenMode(s, mode), 0) << "mode " << mode;
  return s;
}

// Pixel rows [y1, y2) of the whole width.
std::vector<uint8_t> pixelRows(const Screen& s, int y1, int y2) {
  return {s.pixels.begin() + static_cast<ptrdiff_t>(y1) * s.geometry.width,
          s.pixels.begin() + static_cast<ptrdiff_t>(y2) * s.geometry.width};
}

// ---- Modes --------------------------------------------------------------------------------

TEST(ScreenModes, ProbeFindsEachAdaptersHighestMode) {
  const struct {
    Adapter adapter;
    int highest;
  } cases[] = {{Adapter::kVga, 13}, {Adapter::kEga, 9}, {Adapter::kEga64, 9}, {Adapter::kCga, 2},
               {Adapter::kNone, 0}};
  for (const auto& c : cases) {
    int highest = 0;
    Screen s = makeScreen(c.adapter);
    for (int mode = 1; mode <= 13; ++mode) {
      const bool accepted = setScreenMode(s, mode) == 0;
      EXPECT_EQ(accepted, adapterAcceptsMode(c.adapter, mode));
      if (accepted) highest = mode;
      EXPECT_EQ(s.geometry.mode, accepted ? mode : 0) << "a refused mode leaves text mode";
      // Back to text mode, because a refusal is expected to leave mode 0 and must not find the
      // mode accepted before it.
      ignoreError(setScreenMode(s, 0));
    }
    EXPECT_EQ(highest, c.highest);
    EXPECT_TRUE(adapterAcceptsMode(c.adapter, 0));
  }
}

// The text grid covers the picture exactly: the last cell's glyph ends in the last pixel.
TEST(ScreenModes, TextGridCoversTheFramebuffer) {
  const struct {
    int mode, width, height, rows, columns;
  } cases[] = {{0, 640, 400, 25, 80},  {1, 320, 200, 25, 40},  {2, 640, 200, 25, 80},
               {7, 640, 200, 25, 80},  {8, 640, 200, 25, 80},  {9, 640, 350, 25, 80},
               {10, 640, 350, 25, 80}, {11, 640, 480, 30, 80}, {12, 640, 480, 30, 80},
               {13, 320, 200, 25, 40}};
  // Each cell is 8 pixels wide and as tall as the mode's font: in mode 9, 25 rows of 14 pixels
  // make 350.
  for (const auto& c : cases) {
    Screen s = screenInMode(c.mode);
    ASSERT_EQ(s.pixels.size(), static_cast<size_t>(c.width * c.height)) << c.mode;
    ASSERT_EQ(locate(s, c.rows, c.columns), 0) << c.mode;
    // A refused locate must leave the cursor where it was: the block printed next is expected in
    // the last cell.
    EXPECT_EQ(locate(s, c.rows + 1, 1), 5) << c.mode;
    EXPECT_EQ(locate(s, 1, c.columns + 1), 5) << c.mode;
    printText(s, "\xDB");  // full block
    EXPECT_NE(pixelAt(s, c.width - 1, c.height - 1), 0) << c.mode;
    EXPECT_EQ(s.window_bottom, c.rows) << c.mode;
  }
}

// ---- Text ---------------------------------------------------------------------------------

TEST(ScreenText, GlyphPixelsComeFromTheModesFont) {
  for (const int mode : {12, 9, 2}) {
    Screen s = screenInMode(mode);
    ASSERT_EQ(setTextColours(s, mode == 2 ? 1 : 14, mode == 2 ? 0 : 1), 0);
    ignoreError(locate(s, 3, 5));
    printText(s, "A");
    const int h = s.geometry.font_height;
    const uint8_t* glyph = h == 16 ? kFont16['A'] : h == 14 ? kFont14['A'] : kFont8['A'];
    int set_bits = 0;
    for (int row = 0; row < h; ++row)
      for (int bit = 0; bit < 8; ++bit) {
        // The top bit is the leftmost pixel. Text rows and columns count from 1, so row 3, column
        // 5 starts at pixel 32 across and two font heights down.
        const bool on = glyph[row] & (0x80 >> bit);
        set_bits += on;
        EXPECT_EQ(pixelAt(s, 8 * 4 + bit, 2 * h + row), on ? s.foreground : s.background)
            << "mode " << mode << " row " << row << " bit " << bit;
      }
    // With an empty glyph the pixel checks would pass on a blank cell.
    EXPECT_GT(set_bits, 10) << "the font has an A";
    EXPECT_EQ(textRows(s)[2], "    A");
  }
}

TEST(ScreenText, PrintNumbersAndZones) {
  Screen s = screenInMode(12);
  printText(s, "Scan");
  printInteger(s, 3);
  printText(s, "of");
  printZone(s);
  EXPECT_EQ(cursorColumn(s), 15);
  printInteger(s, -31);
  printZone(s);
  printText(s, "x");
  printLineEnd(s);
  // Scan fills columns 1 to 4, the 3 with its blanks 5 to 7 and "of" 8 to 9, so the first zone
  // step goes to 15. -31 and its blank end at 18, and the next zone, 29, takes the x.
  EXPECT_EQ(textRows(s)[0], "Scan 3 of" + std::string(5, ' ') + "-31" + std::string(11, ' ') + "x");

  // A comma past the last zone goes to the next line; a number that does not fit in the rest of
  // the line starts on the next one.
  ignoreError(locate(s, 5, 72));
  // The last zone on the line starts at 71; the next one after 72 would be 85.
  printZone(s);
  EXPECT_EQ(cursorLine(s), 6);
  EXPECT_EQ(cursorColumn(s), 1);
  ignoreError(locate(s, 8, 76));
  // Five columns are left from 76 on, and 12345 with its two blanks needs seven.
  printInteger(s, 12345);
  EXPECT_EQ(textRows(s)[7], "");
  EXPECT_EQ(textRows(s)[8], " 12345");
  ignoreError(locate(s, 10, 77));
  printInteger(s, 12);  // " 12 " fits exactly
  EXPECT_EQ(textRows(s)[9].substr(76), " 12");
}

TEST(ScreenText, ZoneStepWritesBlanks) {
  Screen s = screenInMode(12);
  printText(s, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  ignoreError(locate(s, 1, 3));
  // The step from column 3 to 15 overwrites C to N.
  printZone(s);
  EXPECT_EQ(textRows(s)[0], "AB" + std::string(12, ' ') + "OPQRSTUVWXYZ");
}

// Writing the last column of the window's last line leaves the wrap pending: no scroll until the
// next character, and a line end resolves it as one line.
TEST(ScreenText, LastColumnLeavesWrapPending) {
  Screen s = screenInMode(12);
  ignoreError(setTextWindow(s, 1, 6));
  ignoreError(locate(s, 5, 1));
  printText(s, "above");
  const std::string full(80, '-');
  ignoreError(locate(s, 6, 1));
  printText(s, full);
  EXPECT_TRUE(s.wrap_pending);
  EXPECT_EQ(cursorLine(s), 6);
  EXPECT_EQ(cursorColumn(s), 80);
  EXPECT_EQ(textRows(s)[4], "above") << "nothing scrolled";
  // The pending wrap happens now and scrolls the window by one row before x is written.
  printText(s, "x");
  EXPECT_EQ(textRows(s)[3], "above");
  EXPECT_EQ(textRows(s)[4], full);
  EXPECT_EQ(textRows(s)[5], "x");

  ignoreError(locate(s, 2, 1));
  printText(s, full);
  printLineEnd(s);
  EXPECT_EQ(cursorLine(s), 3) << "one line end, not two";
  EXPECT_EQ(cursorColumn(s), 1);
}

// A scrolling text window of 6 lines moves its own rows, pixels included, and nothing else.
TEST(ScreenText, WindowScrollKeepsRowsOutside) {
  Screen s = screenInMode(12);
  ignoreError(
      drawLine(s, 0, 479, 639, 96, 9));  // graphics from the first row below the window down
  ignoreError(locate(s, 20, 30));
  printText(s, "legend");
  const std::vector<uint8_t> below = pixelRows(s, 96, 480);
  ignoreError(setTextWindow(s, 1, 6));
  for (int i = 1; i <= 9; ++i) {
    printText(s, "line");
    printInteger(s, i);
    printLineEnd(s);
  }
  printText(s, "last");
  EXPECT_EQ(pixelRows(s, 96, 480), below);
  EXPECT_EQ(textRows(s)[19], std::string(29, ' ') + "legend");

  // The window shows what printing its last six lines directly would show.
  Screen direct = screenInMode(12);
  for (int i = 5; i <= 9; ++i) {
    ignoreError(locate(direct, i - 4, 1));
    printText(direct, "line");
    printInteger(direct, i);
  }
  ignoreError(locate(direct, 6, 1));
  printText(direct, "last");
  EXPECT_EQ(pixelRows(s, 0, 96), pixelRows(direct, 0, 96));
  for (int row = 0; row < 6; ++row) EXPECT_EQ(textRows(s)[row], textRows(direct)[row]);

  clearTextWindow(s);
  EXPECT_EQ(pixelRows(s, 0, 96), std::vector<uint8_t>(640 * 96, 0));
  EXPECT_EQ(pixelRows(s, 96, 480), below);
  EXPECT_EQ(cursorLine(s), 1);
  EXPECT_TRUE(screenShows(s, "legend"));
  EXPECT_FALSE(screenShows(s, "last"));
}

TEST(ScreenText, SixtyFourKilobyteEgaRefusesHighAttributes) {
  Screen s = screenInMode(9, Adapter::kEga64);
  // The refusal depends on the adapter, not on the mode alone: kEga below accepts 15 in the same
  // mode 9 and refuses 16.
  EXPECT_EQ(drawLine(s, 0, 0, 10, 0, 15), 5);
  EXPECT_EQ(pixelAt(s, 0, 0), 0) << "a refused line draws nothing";
  EXPECT_EQ(drawLine(s, 0, 0, 10, 0, 3), 0);
  EXPECT_EQ(pixelAt(s, 5, 0), 3);
  EXPECT_EQ(setTextColours(s, 15, 0), 5);
  EXPECT_EQ(setTextColours(s, 3, 0), 0);
  EXPECT_EQ(s.foreground, 3);

  Screen full = screenInMode(9, Adapter::kEga);
  EXPECT_EQ(drawLine(full, 0, 0, 10, 0, 15), 0);
  EXPECT_EQ(setTextColours(full, 16, 0), 5);
  Screen mono = screenInMode(10);
  EXPECT_EQ(drawPoint(mono, 0, 0, 4), 5);
  EXPECT_EQ(drawPoint(mono, 0, 0, 3), 0);
}

// ---- Graphics -----------------------------------------------------------------------------

TEST(ScreenGraphics, TwoColourModeDrawsEveryNonZeroAttributeAsForeground) {
  Screen s = screenInMode(2);
  for (int attribute = 1; attribute < 16; ++attribute) {
    // The attribute is also the x position, so the fifteen points stand side by side; the stored
    // pixel is 1 whichever of them was given.
    ASSERT_EQ(drawPoint(s, attribute, 5, attribute), 0);
    EXPECT_EQ(pixelAt(s, attribute, 5), 1);
  }
  ignoreError(drawPoint(s, 3, 5, 0));
  EXPECT_EQ(pixelAt(s, 3, 5), 0);
  std::vector<uint32_t> rgb;
  renderRgb(s, rgb);
  EXPECT_EQ(rgb[5 * 640 + 1], 0xFFFFFFu);
  EXPECT_EQ(rgb[5 * 640 + 3], 0x000000u);
}

TEST(ScreenGraphics, DrawingIsClippedToTheViewport) {
  Screen s = screenInMode(12);
  ASSERT_EQ(setViewport(s, 100, 200, 299, 249, 4), 0);
  // Taken after the frame is drawn, so the comparison below covers the frame as well.
  const std::vector<uint8_t> before = s.pixels;
  // Viewport-relative pixels: a horizontal line far beyond both sides, a steep one through the
  // top-left corner, a point outside and a line entirely outside.
  ignoreError(drawLine(s, -5000, 10, 1e9, 10, 7));
  // After 5 of this line's 10 steps x is 0.5 and y is 1, which lands on viewport pixel (1, 1), or
  // (101, 201) on the screen. Clipping must keep the slope of the full line for that.
  ignoreError(drawLine(s, -2, -4, 3, 6, 7));
  ignoreError(drawPoint(s, 300, 10, 7));
  ignoreError(drawLine(s, -1e30, 1e30, 1e30, -1e30, 0));  // far off: clipped, not overflowing
  ignoreError(drawLine(s, -50, -50, -10, 100, 7));
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 100 && x <= 299 && y >= 200 && y <= 249;
      if (!inside) {
        ASSERT_EQ(pixelAt(s, x, y), before[y * 640 + x]) << x << "," << y;
      }
    }
  for (int x = 100; x <= 299; ++x) EXPECT_EQ(pixelAt(s, x, 210), 7);
  EXPECT_EQ(pixelAt(s, 101, 201), 7) << "the steep line inside the corner";
  // The last point is the end asked for, in viewport pixels, even where the line was clipped away.
  EXPECT_EQ(s.last_x, -10);
  EXPECT_EQ(s.last_y, 100);

  // The frame lies just outside the viewport; clearing the viewport leaves it.
  EXPECT_EQ(pixelAt(s, 99, 199), 4);
  EXPECT_EQ(pixelAt(s, 300, 250), 4);
  EXPECT_EQ(pixelAt(s, 200, 199), 4);
  EXPECT_EQ(pixelAt(s, 99, 230), 4);
  // Row 14 covers pixel rows 208 to 223, inside the viewport; row 12 covers 176 to 191, above it.
  // Clearing the viewport must remove the first text from what screenShows finds and keep the
  // second.
  ignoreError(locate(s, 14, 20));  // a cell centred inside the viewport
  printText(s, "inside");
  ignoreError(locate(s, 12, 20));
  printText(s, "above");
  clearViewport(s);
  EXPECT_EQ(pixelAt(s, 100, 210), 0);
  EXPECT_EQ(pixelAt(s, 99, 230), 4);
  EXPECT_FALSE(screenShows(s, "inside"));
  EXPECT_TRUE(screenShows(s, "above"));
  EXPECT_EQ(setViewport(s, 0, 0, 640, 10), 5);
}

TEST(ScreenGraphics, LinesCoverBothEndsOnePixelPerStep) {
  Screen s = screenInMode(12);
  const struct {
    int x1, y1, x2, y2;
  } cases[] = {{10, 10, 50, 23}, {50, 23, 10, 10}, {300, 400, 290, 100}, {5, 5, 5, 5}, {600, 50, 20, 50}};
  for (const auto& c : cases) {
    std::fill(s.pixels.begin(), s.pixels.end(), 0);
    ignoreError(drawLine(s, c.x1, c.y1, c.x2, c.y2, 1));
    EXPECT_EQ(pixelAt(s, c.x1, c.y1), 1);
    EXPECT_EQ(pixelAt(s, c.x2, c.y2), 1);
    const int count = static_cast<int>(std::count(s.pixels.begin(), s.pixels.end(), 1));
    // One pixel for each step of the longer axis, and one for the start: from (10, 10) to (50, 23)
    // that is 40 + 1. The case with equal ends has no steps and still draws one pixel.
    EXPECT_EQ(count, std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1);
  }
}

TEST(ScreenGraphics, WorldWindowMapsOntoTheViewportWithYUp) {
  Screen s = screenInMode(12);
  ignoreError(setViewport(s, 20, 100, 619, 470));
  // World x 0 to 999 spans screen columns 20 to 619, and world y -2048 to 2047 runs from row 470
  // up to row 100.
  ASSERT_EQ(setWorldWindow(s, 0, -2048, 999, 2047), 0);
  ignoreError(drawLine(s, 0, -2048, 999, 2047, 5));
  EXPECT_EQ(pixelAt(s, 20, 470), 5) << "world bottom-left";
  EXPECT_EQ(pixelAt(s, 619, 100), 5) << "world top-right";
  ignoreError(drawPoint(s, 0, 2047, 6));
  ignoreError(drawLineTo(s, 999, 2047, 6));  // along the top from the last point
  EXPECT_EQ(pixelAt(s, 20, 100), 6);
  EXPECT_EQ(pixelAt(s, 320, 100), 6);
  ignoreError(drawBox(s, 0, -2048, 999, 2047, 2));
  EXPECT_EQ(pixelAt(s, 619, 300), 2);
  EXPECT_EQ(pixelAt(s, 20, 300), 2);
  EXPECT_EQ(pixelAt(s, 300, 150), 0);
  // Equal x limits give a window of no width, from which no scale can be derived.
  EXPECT_EQ(setWorldWindow(s, 1, 0, 1, 5), 5);
  resetWorldWindow(s);
  ignoreError(drawPoint(s, 0, 0, 3));
  EXPECT_EQ(pixelAt(s, 20, 100), 3) << "pixels relative to the viewport";
}

TEST(ScreenGraphics, XorPutTwiceRestoresThePicture) {
  Screen s = screenInMode(12);
  std::mt19937 random(7);
  for (uint8_t& p : s.pixels) p = static_cast<uint8_t>(random() & 15);
  const std::vector<uint8_t> before = s.pixels;
  // A highlight box: an outline 200 wide and font height + 2 high.
  Screen box = screenInMode(12);
  ignoreError(drawBox(box, 0, 0, 199, 17, 15));
  PixelImage image;
  ASSERT_EQ(getImage(box, 0, 0, 199, 17, image), 0);
  ASSERT_EQ(putImage(s, 200, 31, image, PutMode::kXor), 0);
  EXPECT_NE(s.pixels, before);
  // The top edge of the box lies on row 31, where XOR with 15 flips the four bits; on row 32 the
  // image is 0 here, and XOR with 0 changes nothing.
  EXPECT_EQ(pixelAt(s, 250, 31), before[31 * 640 + 250] ^ 15);
  EXPECT_EQ(pixelAt(s, 250, 32), before[32 * 640 + 250]) << "inside the outline";
  ASSERT_EQ(putImage(s, 200, 31, image, PutMode::kXor), 0);
  EXPECT_EQ(s.pixels, before);

  ASSERT_EQ(putImage(s, 0, 0, image, PutMode::kReplace), 0);
  PixelImage copy;
  // The corners are given bottom right first; getImage must put them in order to yield the same
  // image.
  ignoreError(getImage(s, 199, 17, 0, 0, copy));
  EXPECT_EQ(copy.pixels, image.pixels);
  EXPECT_EQ(putImage(s, 441, 0, image, PutMode::kReplace), 5);
  EXPECT_EQ(getImage(s, 0, 0, 640, 1, copy), 5);
}

// ---- Palette and pictures ------------------------------------------------------------------

TEST(ScreenPalette, LoadsEgaNumbersAndVgaLevels) {
  std::array<int32_t, 16> entries{};
  for (int i = 0; i < 16; ++i) entries[i] = i;
  Screen ega = screenInMode(9);
  // An EGA number has six bits: the lower three add 0xAA to blue, green and red, the upper three
  // 0x55. Thus 4 is 0xAA red, 0b111000 is 0x55 in each colour and 63 is 0xFF.
  entries[1] = 0b111000;  // the lower-case rgb bits: dark grey
  entries[2] = 63;
  ASSERT_EQ(loadPalette(ega, entries), 0);
  EXPECT_EQ(ega.palette[1], (Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(ega.palette[2], (Rgb{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(ega.palette[4], (Rgb{0xAA, 0, 0}));
  entries[3] = 64;
  EXPECT_EQ(loadPalette(ega, entries), 5);
  EXPECT_EQ(ega.palette[3], (Rgb{0, 0xAA, 0xAA})) << "a refused palette changes nothing";

  Screen vga = screenInMode(12);
  entries.fill(0);
  // A VGA number is blue * 65536 + green * 256 + red, with levels from 0 to 63. Scaled to a byte,
  // 63 becomes 255 and 31 becomes 125. The 64 tried further down is one level too high for red.
  entries[1] = 65536 * 63;
  entries[2] = 256 * 31 + 63;
  ASSERT_EQ(loadPalette(vga, entries), 0);
  EXPECT_EQ(vga.palette[1], (Rgb{0, 0, 255}));
  EXPECT_EQ(vga.palette[2], (Rgb{255, 125, 0}));
  entries[2] = 64;
  EXPECT_EQ(loadPalette(vga, entries), 5);

  Screen cga = screenInMode(2);
  EXPECT_EQ(loadPalette(cga, entries), 5);
}

TEST(ScreenPicture, TextRowsAreUtf8AndPngMatchesThePixels) {
  Screen s = screenInMode(9);
  ignoreError(locate(s, 2, 3));
  printText(s, "\xB3 25\xF8");
  ignoreError(drawLine(s, 0, 300, 639, 340, 12));
  // Bytes 0xB3 and 0xF8 of the PC character set come back as a box line and a degree sign in
  // UTF-8, and screenShows takes its search text in UTF-8 as well.
  EXPECT_EQ(textRows(s)[1], "  \u2502 25\u00B0");
  EXPECT_TRUE(screenShows(s, "25\u00B0"));
  EXPECT_TRUE(screenShows(s, " 25"));
  EXPECT_FALSE(screenShows(s, "26"));

  const std::string path = testing::TempDir() + "screen_test.png";
  ASSERT_EQ(writePng(s, path), 0);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // The begin call fills in the size; the format has to be chosen after it and before
  // PNG_IMAGE_SIZE, which depends on it.
  image.format = PNG_FORMAT_RGB;
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 350u);
  std::vector<uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  std::vector<uint32_t> rgb;
  renderRgb(s, rgb);
  for (size_t i = 0; i < rgb.size(); ++i)
    ASSERT_EQ(uint32_t{read[3 * i]} << 16 | uint32_t{read[3 * i + 1]} << 8 | read[3 * i + 2], rgb[i]) << i;
  std::filesystem::remove(path);
  EXPECT_EQ(writePng(s, "/nonexistent-directory/x.png"), 75);
}

TEST(ScreenPicture, EveryChangeBumpsTheVersion) {
  Screen s = screenInMode(12);
  PixelImage image;
  ignoreError(getImage(s, 0, 0, 3, 3, image));
  const std::function<void(Screen&)> changes[] = {
      [](Screen& t) { printText(t, "a"); },
      [](Screen& t) { printLineEnd(t); },
      [](Screen& t) { printZone(t); },
      [](Screen& t) { printInteger(t, 1); },
      [](Screen& t) { ignoreError(locate(t, 3, 3)); },
      [](Screen& t) { clearScreen(t); },
      [](Screen& t) { clearTextWindow(t); },
      [](Screen& t) { ignoreError(setTextWindow(t, 1, 6)); },
      [](Screen& t) { ignoreError(setTextColours(t, 2, 0)); },
      [](Screen& t) { ignoreError(setViewport(t, 1, 1, 9, 9)); },
      [](Screen& t) { clearViewport(t); },
      [](Screen& t) { ignoreError(drawPoint(t, 1, 1, 1)); },
      [](Screen& t) { ignoreError(drawLine(t, 1, 1, 5, 5, 1)); },
      [&](Screen& t) { ignoreError(putImage(t, 0, 0, image, PutMode::kXor)); },
      [](Screen& t) { ignoreError(loadPalette(t, {})); },
      [](Screen& t) { ignoreError(setScreenMode(t, 9)); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    // The changes run one after another on the same screen, so the counter is compared with its
    // value just before each. It must rise for a cursor move or a new palette as well as for
    // drawing.
    const uint64_t before = s.version;
    changes[i](s);
    EXPECT_GT(s.version, before) << "change " << i;
  }
}

}  // namespace
}  // namespace tavi
