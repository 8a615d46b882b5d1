#include "display/cursors.h"

#include <algorithm>

#include "core/error_report.h"
#include "display/display.h"
#include "parameters/field_axis.h"
#include "platform/input/line_input.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

bool isVertical(CursorId cursor) { return cursor == CursorId::kLeft || cursor == CursorId::kRight; }
bool isLowerOfPair(CursorId cursor) { return cursor == CursorId::kLeft || cursor == CursorId::kBottom; }

CursorId otherOfPair(CursorId cursor) {
  switch (cursor) {
    case CursorId::kTop: return CursorId::kBottom;
    case CursorId::kBottom: return CursorId::kTop;
    case CursorId::kLeft: return CursorId::kRight;
    case CursorId::kRight: break;
  }
  return CursorId::kLeft;
}

const char* readoutMask(const Workspace& ws) {
  switch (ws.Display.CursorUnits) {
    case 1: return "##.#####";
    case 2: return "#####.##";
    default: return "########";
  }
}

float readoutValue(const Workspace& ws, int point) {
  switch (ws.Display.CursorUnits) {
    case 1:
      return gValueAt(ws, ws.Display.WorkingArray, point);
    case 2:
      return fieldAt(ws, ws.Display.WorkingArray, point);
    default: return static_cast<float>(point);
  }
}

int16_t workingSample(const Workspace& ws, int point) {
  if (ws.Display.WorkingArray < 0 || ws.Display.WorkingArray > ws.MaxArray || point < 0 ||
      point > ws.MaxPoint)
    return 0;
  return ws.sample(ws.Display.WorkingArray, point);
}

}  // namespace

int16_t& cursorPosition(Workspace& ws, CursorId cursor) {
  switch (cursor) {
    case CursorId::kTop:
      return ws.Display.TopCursor;
    case CursorId::kBottom:
      return ws.Display.BottomCursor;
    case CursorId::kLeft:
      return ws.Display.LeftCursor;
    case CursorId::kRight: break;
  }
  return ws.Display.RightCursor;
}

void buildCursorImages(Workspace& ws, Platform& p) {
  Screen& s = p.screen;
  resetViewport(s);
  resetWorldWindow(s);
  // Drawn where the viewport will be and captured, then the pixels under them are put back.
  const int top = ws.DisplayMode.PlotTop;
  const int bottom = ws.DisplayMode.PlotTop + ws.DisplayMode.PlotHeight - 1;
  const int right = kPlotLeft + kPlotWidth - 1;
  PixelImage under;
  if (reportIfFailed(ws, p, getImage(s, kPlotLeft, top, right, bottom, under))) return;
  reportIfFailed(ws, p, drawLine(s, kPlotLeft, top, kPlotLeft, bottom, ws.DisplayMode.MaxColour));
  ignoreError(getImage(s, kPlotLeft, top, kPlotLeft, bottom, ws.Display.VerticalCursor));
  ignoreError(putImage(s, kPlotLeft, top, under, PutMode::kReplace));
  reportIfFailed(ws, p, drawLine(s, kPlotLeft, top, right, top, ws.DisplayMode.MaxColour));
  ignoreError(getImage(s, kPlotLeft, top, right, top, ws.Display.HorizontalCursor));
  ignoreError(putImage(s, kPlotLeft, top, under, PutMode::kReplace));
}

void drawCursor(Workspace& ws, Platform& p, CursorId cursor) {
  const double position = cursorPosition(ws, cursor);
  if (isVertical(cursor)) {
    const double span = static_cast<double>(ws.Display.ViewRight) - ws.Display.ViewLeft;
    if (!(span > 0)) return;
    // The same mapping as the world window, so the line sits on the curve's column.
    const double column =
        roundHalfEven(kPlotLeft + (position - ws.Display.ViewLeft) * kPlotWidth / span);
    if (column < kPlotLeft || column > kPlotRight) return;
    ignoreError(putImage(p.screen, static_cast<int>(column), ws.DisplayMode.PlotTop,
                         ws.Display.VerticalCursor, PutMode::kXor));
  } else {
    const double span = static_cast<double>(ws.Display.ViewTop) - ws.Display.ViewBottom;
    if (!(span > 0)) return;
    const double row =
        roundHalfEven(ws.DisplayMode.PlotHeight -
                      (position - ws.Display.ViewBottom) * ws.DisplayMode.PlotHeight / span);
    if (row < 0 || row > ws.DisplayMode.PlotHeight) return;
    ignoreError(putImage(p.screen, kPlotLeft, ws.DisplayMode.PlotTop + static_cast<int>(row),
                         ws.Display.HorizontalCursor, PutMode::kXor));
  }
}

void drawAllCursors(Workspace& ws, Platform& p) {
  for (CursorId c : {CursorId::kTop, CursorId::kBottom, CursorId::kLeft, CursorId::kRight}) drawCursor(ws, p, c);
}

void computeSteps(Workspace& ws) {
  ws.Display.XStep = static_cast<float>(ws.Display.ViewRight - ws.Display.ViewLeft) *
                     ws.Display.StepPercent / 100.0f;
  ws.Display.YStep = static_cast<float>(ws.Display.ViewTop - ws.Display.ViewBottom) *
                     ws.Display.StepPercent / 100.0f;
  if (!(ws.Display.XStep >= 1)) ws.Display.XStep = 1;
  if (!(ws.Display.YStep >= 1)) ws.Display.YStep = 1;
}

void moveCursor(Workspace& ws, Platform& p, CursorId cursor, int direction) {
  int16_t& position = cursorPosition(ws, cursor);
  const bool vertical = isVertical(cursor);
  const float step = vertical ? ws.Display.XStep : ws.Display.YStep;
  drawCursor(ws, p, cursor);
  float v;
  if (direction > 0) {
    const float edge = vertical ? ws.Display.ViewRight : ws.Display.ViewTop;
    v = static_cast<float>(position) + step;
    if (v > edge) v = edge;
  } else {
    const float edge = vertical ? ws.Display.ViewLeft : ws.Display.ViewBottom;
    v = static_cast<float>(position) - step;
    if (v < edge) v = edge;
  }
  const float other = cursorPosition(ws, otherOfPair(cursor));
  if (isLowerOfPair(cursor) && !(v < other)) v = other - 1;
  if (!isLowerOfPair(cursor) && !(v > other)) v = other + 1;
  storeRounded(ws, p, v, position);
  drawCursor(ws, p, cursor);
}

void showCursorReadout(Workspace& ws, Platform& p, CursorId cursor) {
  Screen& s = p.screen;
  const int point = cursorPosition(ws, cursor);
  const char* mask = readoutMask(ws);
  const float value = readoutValue(ws, point);
  printText(s, formatUsing(mask, value));
  printText(s, "= ");
  printText(s, formatUsing("######", workingSample(ws, point)));
  (cursor == CursorId::kLeft ? ws.Display.LeftReadout : ws.Display.RightReadout) = value;
  ignoreError(locate(s, 2, 61));
  printText(s, "Diff=               ");
  ignoreError(locate(s, 2, 67));
  printText(s, formatUsing(mask, ws.Display.RightReadout - ws.Display.LeftReadout));
}

void showVerticalDifference(Workspace& ws, Platform& p) {
  ignoreError(locate(p.screen, 3, 61));
  printText(p.screen, "Diff= ");
  // Wider than 16 bits: the full range of F3 gives 65534.
  printInteger(p.screen, static_cast<long long>(ws.Display.TopCursor) - ws.Display.BottomCursor);
  printText(p.screen, "     ");
}

void showStepSize(Workspace& ws, Platform& p) {
  const float sx = ws.Display.XStep != 1
                       ? ws.Display.StepPercent
                       : 100.0f / static_cast<float>(ws.Display.ViewRight - ws.Display.ViewLeft);
  const float sy = ws.Display.YStep != 1
                       ? ws.Display.StepPercent
                       : 100.0f / static_cast<float>(ws.Display.ViewTop - ws.Display.ViewBottom);
  printText(p.screen, formatUsing("###.####", std::min(sx, sy)));
}

void cursorUpDown(Workspace& ws, Platform& p, int direction) {
  const bool bottom = ws.Display.BottomCursorActive != 0;
  moveCursor(ws, p, bottom ? CursorId::kBottom : CursorId::kTop, direction);
  if (bottom) {
    ignoreError(locate(p.screen, 3, 31));
    printText(p.screen, "Bottom cursor ");
    printInteger(p.screen, ws.Display.BottomCursor);
  } else {
    ignoreError(locate(p.screen, 3, 1));
    printText(p.screen, "Top cursor    ");
    printInteger(p.screen, ws.Display.TopCursor);
  }
  printText(p.screen, "  ");
  showVerticalDifference(ws, p);
}

void cursorRightLeft(Workspace& ws, Platform& p, int direction) {
  const bool left = ws.Display.LeftCursorActive != 0;
  moveCursor(ws, p, left ? CursorId::kLeft : CursorId::kRight, direction);
  if (left) {
    ignoreError(locate(p.screen, 2, 1));
    printText(p.screen, "Left cursor  ");
    showCursorReadout(ws, p, CursorId::kLeft);
  } else {
    ignoreError(locate(p.screen, 2, 31));
    printText(p.screen, "Right cursor ");
    showCursorReadout(ws, p, CursorId::kRight);
  }
}

void switchVerticalCursor(Workspace& ws, Platform& p) {
  ws.Display.LeftCursorActive = ws.Display.LeftCursorActive != 0 ? 0 : 1;
  ignoreError(locate(p.screen, 6, 48));
  printText(p.screen, ws.Display.LeftCursorActive != 0 ? "Left cursor  " : "Right cursor ");
}

void switchHorizontalCursor(Workspace& ws, Platform& p) {
  ws.Display.BottomCursorActive = ws.Display.BottomCursorActive != 0 ? 0 : 1;
  ignoreError(locate(p.screen, 6, 61));
  printText(p.screen, ws.Display.BottomCursorActive != 0 ? "Bottom cursor " : "Top cursor    ");
}

void askStepSize(Workspace& ws, Platform& p) {
  ignoreError(locate(p.screen, 4, 1));
  printText(p.screen, std::string(30, ' '));
  ignoreError(locate(p.screen, 4, 1));
  ws.Display.StepPercent = static_cast<float>(numericInput(p, "INPUT step size (%)"));
  computeSteps(ws);
}

void nextCursorUnits(Workspace& ws) {
  ws.Display.CursorUnits =
      ws.Display.CursorUnits >= 2 ? 0 : static_cast<int16_t>(ws.Display.CursorUnits + 1);
}

const char* cursorUnitsName(const Workspace& ws) {
  switch (ws.Display.CursorUnits) {
    case 1: return "G values";
    case 2: return "Field values";
    default: return "array values";
  }
}

}  // namespace tavi
