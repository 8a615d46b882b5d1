// Pixel checks of the curves, the legend and the saved picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/cursors.h"
#include "rigs/display_fixture.h"

namespace tavi {
namespace {

// The viewport's pixels of one attribute, as a mask over the whole screen.
std::vector<bool> pixelsOf(const Screen& s, uint8_t attribute) {
  std::vector<bool> mask(s.pixels.size());
  std::transform(s.pixels.begin(), s.pixels.end(), mask.begin(), [&](uint8_t v) { return v == attribute; });
  return mask;
}

// A screen in the same mode with the world window of the view, for reference pictures drawn
// with the screen's own lines.
Screen referenceScreen(const DisplayFixture& f) {
  Screen r = makeScreen(Adapter::kVga);
  ignoreError(setScreenMode(r, f.ws.DisplayMode.ScreenMode));
  ignoreError(
      setViewport(r, kPlotLeft, f.ws.DisplayMode.PlotTop, kPlotRight, f.ws.DisplayMode.PlotBottom));
  ignoreError(setWorldWindow(r, f.ws.Display.ViewLeft, f.ws.Display.ViewBottom,
                             f.ws.Display.ViewRight, f.ws.Display.ViewTop));
  return r;
}

TEST(DisplayDrawArray, ThousandPointsArePolylineThroughEveryPoint) {
  DisplayFixture f;
  // A zigzag: skipping any point would change the picture.
  f.fill(0, [](int i) { return static_cast<int16_t>((i % 2 ? 1000 : -1000) + i); });
  float top = f.ws.Display.ViewTop, bottom = f.ws.Display.ViewBottom,
        right = f.ws.Display.ViewRight, left = f.ws.Display.ViewLeft;
  drawArray(f.ws, f.p(), top, bottom, right, left, 0);
  const uint8_t colour = static_cast<uint8_t>(f.ws.ArrayColour[0]);
  for (int i = 0; i <= 999; ++i)
    ASSERT_EQ(f.pixel(f.columnOf(i), f.rowOf(f.ws.sample(0, i))), colour) << "point " << i;

  Screen r = referenceScreen(f);
  ignoreError(drawPoint(r, 0, f.ws.sample(0, 0), colour));
  for (int i = 1; i <= 999; ++i) ignoreError(drawLineTo(r, i, f.ws.sample(0, i), colour));
  EXPECT_EQ(pixelsOf(f.t.screen, colour), pixelsOf(r, colour));
  // Window and viewport are the whole screen again.
  EXPECT_FALSE(f.t.screen.world_active);
  EXPECT_EQ(f.t.screen.view_x2, f.t.screen.geometry.width - 1);
}

TEST(DisplayDrawArray, BeyondTwoThousandPointsOneStrokePerGroup) {
  DisplayFixture f("", 4095);
  f.fill(0, [](int i) { return static_cast<int16_t>((i * 7919) % 3001 - 1500); });
  float top = f.ws.Display.ViewTop, bottom = f.ws.Display.ViewBottom,
        right = f.ws.Display.ViewRight, left = f.ws.Display.ViewLeft;
  drawArray(f.ws, f.p(), top, bottom, right, left, 0);
  const uint8_t colour = static_cast<uint8_t>(f.ws.ArrayColour[0]);
  // c = 4095 / 1024: strokes at 4, 8, ..., 4088, each over the samples x to x + 4.
  Screen r = referenceScreen(f);
  for (int x = 4; x <= 4088; x += 4) {
    const auto [lo, hi] = std::minmax_element(&f.ws.sample(0, x), &f.ws.sample(0, x) + 5);
    ignoreError(drawLine(r, x, *hi, x, *lo, colour));
  }
  EXPECT_EQ(pixelsOf(f.t.screen, colour), pixelsOf(r, colour));
}

TEST(DisplayDrawArray, StrokeGroupsComeFromTheViewNotTheWindow) {
  // The view keeps 4096 points (c = 3.999); a window of 0 to 40 spreads each index over 12.8
  // columns, so each stroke stands alone: strokes at 4, 8, ..., 36 over x to x + 4.
  struct Case {
    int spike;
    std::vector<int> strokes;  // the strokes that reach the spike
  };
  const Case cases[] = {{3, {}}, {4, {4}}, {8, {4, 8}}, {40, {36}}, {22, {20}}};
  for (const Case& c : cases) {
    DisplayFixture f("", 4095);
    f.ws.sample(0, c.spike) = 2000;
    float top = 2048, bottom = -2048, right = 40, left = 0;
    drawArray(f.ws, f.p(), top, bottom, right, left, 0);
    const int spikeRow =
        f.ws.DisplayMode.PlotTop +
        static_cast<int>(std::nearbyint(48.0 * f.ws.DisplayMode.PlotHeight / 4096));
    for (int x = 0; x <= 40; ++x) {
      const int column = kPlotLeft + static_cast<int>(std::nearbyint(x * kPlotWidth / 40.0));
      const bool stroke = std::find(c.strokes.begin(), c.strokes.end(), x) != c.strokes.end();
      EXPECT_EQ(f.pixel(column, spikeRow) == f.ws.ArrayColour[0], stroke) << "spike " << c.spike << " x " << x;
    }
  }
}

TEST(DisplayDrawArray, TopNotAboveBottomIsRaisedInTheCallersVariable) {
  DisplayFixture f;
  float top = -300, bottom = -200, right = 999, left = 0;
  drawArray(f.ws, f.p(), top, bottom, right, left, 0);
  EXPECT_EQ(top, -190);
  // For the display's own view: ViewTop.
  f.ws.Display.ViewTop = 50;
  f.ws.Display.ViewBottom = 50;
  f.ws.ArrayOnDisplay[0] = 1;
  redrawDisplay(f.ws, f.p());
  EXPECT_EQ(f.ws.Display.ViewTop, 60);
  EXPECT_EQ(f.ws.Display.ViewBottom, 50);
  // The view is single precision: a view at the top of the sample range is raised past it.
  f.ws.Display.ViewTop = f.ws.Display.ViewBottom = 32767;
  redrawDisplay(f.ws, f.p());
  EXPECT_EQ(f.ws.Display.ViewTop, 32777);
  EXPECT_EQ(f.ws.Session.LastError, 32767);  // no overflow reported
}

// Each array a flat line at its own level, so each curve is one row of its colour.
int16_t levelOf(int k) { return static_cast<int16_t>(-1900 + 120 * k); }

bool curveShown(DisplayFixture& f, int k) {
  return f.pixel(f.columnOf(500), f.rowOf(levelOf(k))) == f.ws.ArrayColour[k];
}

TEST(DisplayRedraw, TwelveFlaggedDrawsTheTenLowest) {
  DisplayFixture f;
  for (int k = 0; k < 12; ++k) {
    for (int i = 0; i <= f.ws.MaxPoint; ++i) f.ws.sample(k, i) = levelOf(k);
    f.ws.ArrayOnDisplay[k] = 1;
  }
  redrawDisplay(f.ws, f.p());
  EXPECT_EQ(f.t.row(7).substr(73), "Array");
  for (int k = 0; k < 12; ++k) EXPECT_EQ(curveShown(f, k), k < 10) << "array " << k;
  for (int k = 0; k < 10; ++k) EXPECT_EQ(f.t.row(8 + k).substr(74), " " + std::to_string(k)) << k;
  for (int line = 18; line <= 23; ++line) EXPECT_EQ(f.t.row(line), "") << line;
  EXPECT_EQ(f.ws.Display.LegendRow, 10);
  // The text window is lines 1 to 6 again, the viewport is the plot's.
  EXPECT_EQ(f.t.screen.window_bottom, 6);
  EXPECT_EQ(f.t.screen.view_x1, kPlotLeft);
}

// Each legend number is drawn in its curve's colour (VGA, 16 colours): the cell's lit pixels are
// all of that colour, and the title stays in the text colour.
TEST(DisplayRedraw, LegendNumbersTakeTheirCurvesColours) {
  DisplayFixture f;
  for (int k : {2, 5}) {
    for (int i = 0; i <= f.ws.MaxPoint; ++i) f.ws.sample(k, i) = levelOf(k);
    f.ws.ArrayOnDisplay[k] = 1;
  }
  redrawDisplay(f.ws, f.p());
  const int height = f.ws.DisplayMode.FontHeight;
  const auto coloursIn = [&](int line, int column) {
    std::vector<int> seen;
    for (int y = (line - 1) * height; y < line * height; ++y)
      for (int x = (column - 1) * 8; x < column * 8; ++x) {
        const int c = f.pixel(x, y);
        if (c != 0 && std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      }
    return seen;
  };
  ASSERT_NE(f.ws.ArrayColour[2], f.ws.ArrayColour[5]);
  EXPECT_EQ(coloursIn(8, 76), std::vector<int>{f.ws.ArrayColour[2]});
  EXPECT_EQ(coloursIn(9, 76), std::vector<int>{f.ws.ArrayColour[5]});
  EXPECT_EQ(coloursIn(7, 74), std::vector<int>{f.t.screen.foreground});
  // The text printed after the legend is in the text colour again.
  printText(f.t.screen, "X");
  EXPECT_EQ(f.t.screen.foreground, f.ws.DisplayMode.MaxColour);
}

TEST(DisplayRedraw, InsAddsEveryArrayAndLegendSharesLineTwentyThree) {
  std::string script;
  for (int k = 0; k < 20; ++k) script += "keys Ins\nline " + std::to_string(k) + "\n";
  script += "keys Home\n";
  DisplayFixture f(script);
  for (int k = 0; k < 20; ++k)
    for (int i = 0; i <= f.ws.MaxPoint; ++i) f.ws.sample(k, i) = levelOf(k);
  runDisplay(f.ws, f.p());
  for (int k = 0; k < 20; ++k) EXPECT_TRUE(curveShown(f, k)) << "array " << k;
  for (int k = 0; k < 15; ++k) EXPECT_EQ(f.t.row(8 + k).substr(74), " " + std::to_string(k)) << k;
  EXPECT_EQ(f.t.row(23).substr(74), " 19");
  EXPECT_EQ(f.ws.Display.WorkingArray, 19);
}

TEST(DisplayRedraw, OverlayKeepsPictureAndCursors) {
  DisplayFixture f;
  f.fill(0, [](int) { return int16_t{-500}; });
  f.fill(1, [](int) { return int16_t{700}; });
  f.ws.ArrayOnDisplay[0] = 1;
  redrawDisplay(f.ws, f.p());
  const std::vector<uint8_t> before = f.t.screen.pixels;
  overlayArray(f.ws, f.p(), 1);
  EXPECT_EQ(f.pixel(f.columnOf(500), f.rowOf(-500)), f.ws.ArrayColour[0]);
  EXPECT_EQ(f.pixel(f.columnOf(500), f.rowOf(700)), f.ws.ArrayColour[1]);
  // Only the new curve and the legend changed: the cursors are where they were.
  size_t changed = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != f.t.screen.pixels[i]) {
      ++changed;
      EXPECT_TRUE(f.t.screen.pixels[i] == f.ws.ArrayColour[1] || static_cast<int>(i % 640) >= 584) << i;
    }
  EXPECT_GT(changed, 0u);
  EXPECT_EQ(f.t.row(9).substr(74), " 1");
  EXPECT_EQ(f.ws.ArrayOnDisplay[1], 1);
}

TEST(DisplaySaveRestore, PicturePutBackOrRedrawnWhenPending) {
  DisplayFixture f;
  f.fill(2, [](int i) { return static_cast<int16_t>(i - 500); });
  f.ws.ArrayOnDisplay[2] = 1;
  redrawDisplay(f.ws, f.p());
  const std::vector<uint8_t> picture = f.t.screen.pixels;

  saveDisplay(f.ws, f.p());
  clearScreen(f.t.screen);
  for (int line = 1; line <= 30; ++line) {
    printText(f.t.screen, "A listing that uses the whole screen for text");
    printLineEnd(f.t.screen);
  }
  restoreDisplay(f.ws, f.p());
  // The viewport and the legend are as before; the rest of the screen is clear.
  for (int y = f.ws.DisplayMode.PlotTop - 1; y <= f.ws.DisplayMode.PlotBottom + 1; ++y)
    for (int x = 0; x < 640; ++x)
      ASSERT_EQ(f.pixel(x, y), picture[static_cast<size_t>(y) * 640 + x]) << x << "," << y;
  EXPECT_EQ(f.t.row(1), "");
  EXPECT_EQ(f.t.row(12), "");
  EXPECT_EQ(f.t.row(7).substr(73), "Array");
  EXPECT_EQ(f.t.row(8).substr(74), " 2");
  EXPECT_EQ(f.t.screen.window_bottom, 6);
  EXPECT_EQ(f.ws.Display.SavedDisplay.width, 0);  // released

  // A changed array on the display: the next restore redraws and clears the flag.
  f.fill(2, [](int) { return int16_t{1000}; });
  MarkIfShown(f.ws, 2);
  saveDisplay(f.ws, f.p());
  restoreDisplay(f.ws, f.p());
  EXPECT_EQ(f.ws.Session.RedrawPending, 0);
  EXPECT_EQ(f.pixel(f.columnOf(100), f.rowOf(1000)), f.ws.ArrayColour[2]);
  EXPECT_NE(f.pixel(f.columnOf(100), f.rowOf(100 - 500)), f.ws.ArrayColour[2]);
}

TEST(DisplaySaveRestore, TextUnderThePictureComesBack) {
  DisplayFixture f;
  // Text printed inside the plot area (an acquisition's message, say) is part of the picture.
  ignoreError(locate(f.t.screen, 15, 20));
  printText(f.t.screen, "inside");
  saveDisplay(f.ws, f.p());
  clearScreen(f.t.screen);
  restoreDisplay(f.ws, f.p());
  EXPECT_EQ(f.t.row(15), "                   inside");
}

}  // namespace
}  // namespace tavi
