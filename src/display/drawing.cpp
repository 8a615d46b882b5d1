// Drawing the arrays, the legend, and keeping the picture around text-only work.
#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "core/display_mode_switch.h"
#include "core/error_report.h"
#include "core/publish.h"
#include "display/cursors.h"
#include "display/display.h"
#include "platform/screen/screen.h"
#include "platform/screen/text_rows.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

int roundIndex(float value) { return static_cast<int>(roundHalfEven(value)); }

void writeLegendTitle(Platform& p) {
  ignoreError(locate(p.screen, kLegendLine - 1, 74));
  printText(p.screen, "Array");
}

// The number in its curve's colour, so that a legend of several arrays tells which is which; a
// colour the mode cannot show as text leaves the number in the text colour.
void writeLegendNumber(Workspace& ws, Platform& p, int line, int k) {
  Screen& s = p.screen;
  ignoreError(locate(s, line, 75));
  const int foreground = s.foreground;
  const bool coloured = setTextColours(s, ws.ArrayColour[k], s.background) == kNoError;
  printInteger(s, k);
  if (coloured) ignoreError(setTextColours(s, foreground, s.background));
}

// One vertical stroke from the largest to the smallest sample of each group of about c points:
// about 1024 strokes whatever the number of points.
bool drawStrokes(Workspace& ws, Platform& p, float left, float right, float c, int k, int colour) {
  const int16_t* samples = &ws.SpectrumData[static_cast<size_t>(k) * (ws.MaxPoint + 1)];
  const int step = std::max(roundIndex(c), 1);
  const int last = roundIndex(right - c);
  for (int x = roundIndex(left + c); x <= last; x += step) {
    const int from = std::max(x, 0);
    const int to = std::min(roundIndex(static_cast<float>(x) + c), static_cast<int>(ws.MaxPoint));
    if (from > to) continue;
    const auto [lowest, highest] = std::minmax_element(samples + from, samples + to + 1);
    if (reportIfFailed(ws, p, drawLine(p.screen, x, *highest, x, *lowest, colour))) return false;
  }
  return true;
}

// A line through every point from INT(left) to right.
void drawPolyline(Workspace& ws, Platform& p, float left, float right, int k, int colour) {
  int first = static_cast<int>(std::floor(left));
  const int last = std::min(roundIndex(right), static_cast<int>(ws.MaxPoint));
  int next = roundIndex(left + 1);
  if (first < 0) {  // a window reaching left of the array starts at its first point
    first = 0;
    next = std::max(next, 1);
  }
  if (first > ws.MaxPoint) return;
  if (reportIfFailed(ws, p, drawPoint(p.screen, first, ws.sample(k, first), colour))) return;
  for (int h = next; h <= last; ++h) ignoreError(drawLineTo(p.screen, h, ws.sample(k, h), colour));
}

// The lines whose cells' centres lie in pixel rows top..bottom, as clearViewport counts them.
void textLinesOf(const Screen& s, int top, int bottom, int& first, int& last) {
  const int height = s.geometry.font_height;
  first = (top - height / 2 + height - 1) / height + 1;
  last = (bottom - height / 2) / height + 1;
  first = std::max(first, 1);
  last = std::min(last, s.geometry.text_rows);
}

bool cellInPicture(int column) {
  const int centre = 8 * (column - 1) + 4;
  return centre >= kPlotLeft && centre <= kPlotRight;
}

}  // namespace

void setPlotViewport(Workspace& ws, Platform& p) {
  reportIfFailed(ws, p,
                 setViewport(p.screen, kPlotLeft, ws.DisplayMode.PlotTop, kPlotRight,
                             ws.DisplayMode.PlotBottom, ws.DisplayMode.MaxColour));
}

void drawArray(Workspace& ws, Platform& p, float& top, float& bottom, float& right, float& left, int k) {
  Screen& s = p.screen;
  setPlotViewport(ws, p);
  if (top <= bottom) top = bottom + 10;
  // A window without width draws nothing rather than falling back to pixels.
  const bool window = !reportIfFailed(ws, p, setWorldWindow(s, left, bottom, right, top));
  // Points per half column of the display's own view, whatever window was passed.
  const float c = static_cast<float>(ws.Display.ViewRight - ws.Display.ViewLeft) / 1024.0f;
  if (window && k >= 0 && k <= ws.MaxArray) {
    const int colour = ws.ArrayColour[k];
    // Strokes of min and max beyond two points a half column, else a line through every point.
    // A refused colour is reported once is reported once; the rest of the curve would fail the same
    // way.
    if (c > 2)
      drawStrokes(ws, p, left, right, c, k, colour);
    else
      drawPolyline(ws, p, left, right, k, colour);
  }
  resetWorldWindow(s);
  resetViewport(s);
}

void redrawDisplay(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  resetTextWindow(s);
  writeLegendTitle(p);
  // The viewport is set before it is cleared, so that a caller's whole-screen viewport is not.
  setPlotViewport(ws, p);
  clearViewport(s);
  ws.Display.LegendRow = 0;
  // The displayed arrays, each with its legend number.
  float top = ws.Display.ViewTop, bottom = ws.Display.ViewBottom, right = ws.Display.ViewRight,
        left = ws.Display.ViewLeft;
  for (int k = 0; k <= ws.MaxArray && ws.Display.LegendRow < kMostDrawnArrays; ++k) {
    if (ws.ArrayOnDisplay[k] == 0) continue;
    if (ws.DisplayMode.ScreenMode == 8 || ws.DisplayMode.ScreenMode == 9)
      reportIfFailed(ws, p, setTextColours(s, ws.DisplayMode.MaxColour, 0));
    else if (ws.DisplayMode.ScreenMode == 12)
      reportIfFailed(ws, p, setTextColours(s, ws.DisplayMode.MaxColour, s.background));
    drawArray(ws, p, top, bottom, right, left, k);
    writeLegendNumber(ws, p, kLegendLine + ws.Display.LegendRow, k);
    ++ws.Display.LegendRow;
  }
  if (top != ws.Display.ViewTop) ws.Display.ViewTop = top;  // a top raised above the bottom
  // The legend lines no array took.
  for (int line = kLegendLine + ws.Display.LegendRow; line < kLegendLine + kLegendLines; ++line) {
    ignoreError(locate(s, line, 75));
    printText(s, "   ");
  }
  ignoreError(setTextWindow(s, 1, 6));
  setPlotViewport(ws, p);
  drawAllCursors(ws, p);
  publishWorkspace(ws, p);
}

void overlayArray(Workspace& ws, Platform& p, int k) {
  if (k < 0 || k > ws.MaxArray) return;
  resetTextWindow(p.screen);
  writeLegendTitle(p);
  // The sixteenth and later additions share the last legend line.
  ws.ArrayOnDisplay[k] = 1;
  writeLegendNumber(ws, p, kLegendLine + ws.Display.LegendRow, k);
  if (ws.Display.LegendRow < kLegendLines - 1) ++ws.Display.LegendRow;
  float top = ws.Display.ViewTop, bottom = ws.Display.ViewBottom, right = ws.Display.ViewRight,
        left = ws.Display.ViewLeft;
  drawArray(ws, p, top, bottom, right, left, k);
  if (top != ws.Display.ViewTop) ws.Display.ViewTop = top;
  ignoreError(setTextWindow(p.screen, 1, 6));
  setPlotViewport(ws, p);
}

void saveDisplay(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  resetWorldWindow(s);
  resetViewport(s);
  resetTextWindow(s);
  // The whole viewport, column 576 included: a right cursor at the view's edge sits there.
  if (getImage(s, kPlotLeft, ws.DisplayMode.PlotTop, kPlotRight, ws.DisplayMode.PlotBottom,
               ws.Display.SavedDisplay) != 0) {
    ws.Display.SavedDisplay = PixelImage{};
    return;
  }
  int first = 0, last = 0;
  textLinesOf(s, ws.DisplayMode.PlotTop, ws.DisplayMode.PlotBottom, first, last);
  ws.Display.SavedDisplayText = captureTextRows(s, first, last);
}

BorrowedScreen::BorrowedScreen(Workspace& ws, Platform& p)
    : ws_(ws), p_(p), exceptions_(std::uncaught_exceptions()) {
  saveDisplay(ws_, p_);
}

BorrowedScreen::~BorrowedScreen() {
  if (std::uncaught_exceptions() == exceptions_) restoreDisplay(ws_, p_);
  else ws_.Display.ScreenLeftBorrowed = true;
}

void restoreDisplay(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  enterDisplayMode(ws, p);
  resetWorldWindow(s);
  resetViewport(s);
  clearScreen(s);
  setPlotViewport(ws, p);
  const bool saved = ws.Display.SavedDisplay.width > 0;
  if (ws.Session.RedrawPending != 0 || !saved) {
    ws.Session.RedrawPending = 0;
    redrawDisplay(ws, p);
  } else {
    ignoreError(
        putImage(s, kPlotLeft, ws.DisplayMode.PlotTop, ws.Display.SavedDisplay, PutMode::kReplace));
    // The text cells under the picture come back with it (the dumps read the text grid).
    const TextRows& kept = ws.Display.SavedDisplayText;
    const int lines = kept.columns > 0 ? static_cast<int>(kept.characters.size()) / kept.columns : 0;
    TextRows now = captureTextRows(s, kept.first_line, kept.first_line + lines - 1);
    if (now.columns == kept.columns && now.characters.size() == kept.characters.size()) {
      for (size_t i = 0; i < now.characters.size(); ++i)
        if (cellInPicture(static_cast<int>(i % now.columns) + 1)) now.characters[i] = kept.characters[i];
      restoreTextRows(s, now);
    }
    ws.Display.LegendRow = 0;
    writeLegendTitle(p);
    for (int k = 0; k <= ws.MaxArray && ws.Display.LegendRow < kLegendLines; ++k) {
      if (ws.ArrayOnDisplay[k] == 0) continue;
      writeLegendNumber(ws, p, kLegendLine + ws.Display.LegendRow, k);
      ++ws.Display.LegendRow;
    }
  }
  ignoreError(setTextWindow(s, 1, 6));
  ws.Display.SavedDisplay = PixelImage{};
  ws.Display.SavedDisplayText = TextRows{};
}

void refreshDisplay(Workspace& ws, Platform& p) {
  saveDisplay(ws, p);
  restoreDisplay(ws, p);
}

}  // namespace tavi
