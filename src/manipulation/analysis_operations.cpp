// The dialogues of the analytical operations: baseline adjust, integrate, double integral, peak
// heights and smooth, with the end-point question and the baseline correction they share.
#include <string>

#include "core/array_history.h"
#include "core/menu_bar.h"
#include "display/display.h"
#include "manipulation/analysis.h"
#include "manipulation/arithmetic.h"
#include "manipulation/operation_lines.h"
#include "manipulation/operations.h"
#include "platform/input/line_input.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"
#include "platform/text/numbers.h"

namespace tavi {

using operation_lines::askArrays;
using operation_lines::finiteOrReported;
using operation_lines::printItems;
using operation_lines::printLine;
using operation_lines::reportOnItsLine;
using operation_lines::title;

namespace {

// Line 1 of the double integral's picture shows the product of the two factors; line 2 the
// same integral in physical units.
void showDoubleIntegral(Workspace& ws, Platform& p, int d, float f1, float f2) {
  ClearLine(p, 1);
  printItems(p, "Value of double integral = ", f1 * f2);
  const DoubleIntegralValue value =
      doubleIntegralValue(ws.ArrayHeaders[d], f1, f2, ws.sample(d, cursorRange(ws).right));
  ignoreError(locate(p.screen, 2, 1));
  if (value.inGauss) {
    if (finiteOrReported(ws, p, value.value))
      printLine(p, "Double integral = ", value.value, " (counts x G^2)");
  } else {
    printLine(p, "Double integral = ", value.value, " (counts x point^2)");
  }
}

}  // namespace

int16_t askEndPoints(Workspace& ws, Platform& p) {
  const float bound = endPointBound(ws);
  if (bound < 1) {
    printLine(p, "The cursors are too close together for a baseline: nothing is changed.");
    return 0;
  }
  const PointRange r = cursorRange(ws);
  const NotesScope note(
      p, {"n points averaged at each end of the cursor window: " + std::to_string(r.left) +
              " to " + std::to_string(r.left) + "+n and " + std::to_string(r.right) + "-n to " +
              std::to_string(r.right) + "; the line through the two averages is taken off",
          "n from 1 to the bound shown; another answer asks again"});
  for (;;) {
    printItems(p, "Enter number of point at each end (<", bound, ")");
    printZone(p.screen);
    // A count beyond 16 bits is the overflow error, reported; then asked again.
    int16_t n = 0;
    if (const ErrorNumber error = roundToInt16(numericInput(p, ""), n)) {
      reportOnItsLine(ws, p, error);
      continue;
    }
    if (n >= 1 && n <= bound) return n;
  }
}

bool correctBaseline(Workspace& ws, Platform& p, int d, int n) {
  const PointRange r = cursorRange(ws);
  ConvergenceWatch watch;
  bool clipped = false, abandoned = false;
  for (;;) {
    const BaselineAverages a = baselinePass(ws, d, n);
    clipped = clipped || a.clipped;
    printLine(p, "Average from ", r.left, " to ", r.left + n, " is", a.left);
    printLine(p, "Average from ", r.right - n, " to ", r.right, " is ", a.right);
    if (watch.stalled(a)) {
      printLine(p, "Baseline offset apparently is not converging.");
      printLine(p, "Hit N to abort, any other key to continue.");
      const NotesScope note(p, {"N: stop here, the array keeps the passes made so far; anything "
                                "else, Enter alone too: more passes"});
      const std::string answer = lineInput(p, "");
      if (answer == "N" || answer == "n") {
        abandoned = true;
        break;
      }
      watch.goOn();
    }
    if (baselineSettled(a)) break;
  }
  if (clipped) printLine(p, "Values beyond -32768 to 32767 were clipped to that range.");
  return abandoned;
}

float integrateAndReport(Workspace& ws, Platform& p, int s, int d) {
  const float factor = integrateArray(ws, s, d);
  printLine(p, "Integral factor = ", factor, ".");
  return factor;
}

void baselineAdjust(Workspace& ws, Platform& p) {
  title(p, "Base line adjust.");
  int16_t s = 0, d = 0;
  askArrays(ws, p, s, d);
  // The count is asked before the copy, so that a range too short leaves d as it was.
  const int16_t n = askEndPoints(ws, p);
  if (n == 0) return;
  noteDetail(ws, std::to_string(n) + " end points");
  copyArray(ws, s, d);
  if (correctBaseline(ws, p, d, n)) return;
  printLine(p, "Array ", s, " baseline adjust stored in Array ", d, ".");
}

void integrate(Workspace& ws, Platform& p) {
  title(p, "Integrate an array.");
  int16_t s = 0, d = 0;
  askArrays(ws, p, s, d);
  printLine(p, "Array ", s, " integral stored in array ", d, ".");
  copyArray(ws, s, d);
  integrateAndReport(ws, p, s, d);
}

void doubleIntegral(Workspace& ws, Platform& p) {
  title(p, "Calculate a double integral.");
  int16_t s = 0, d = 0;
  askArrays(ws, p, s, d);
  const int16_t n = askEndPoints(ws, p);
  if (n == 0) return;
  noteDetail(ws, std::to_string(n) + " end points");
  copyArray(ws, s, d);
  printLine(p, "Adjust baseline of array ", d);
  if (correctBaseline(ws, p, d, n)) return;
  printLine(p, "Calculate first integral value.");
  const float f1 = integrateAndReport(ws, p, d, d);
  printLine(p, "Adjust baseline of first integral.");
  if (correctBaseline(ws, p, d, n)) return;
  printLine(p, "Calculate second integral value.");
  const float f2 = integrateAndReport(ws, p, d, d);

  // The result alone on the whole screen, from 0 to its last point.
  clearScreen(p.screen);
  float top = 33000, bottom = -2000, right = ws.ArrayHeaders[d].lastPoint, left = 0;
  drawArray(ws, p, top, bottom, right, left, d);
  showDoubleIntegral(ws, p, d, f1, f2);
}

void peakHeights(Workspace& ws, Platform& p) {
  title(p, "Calculate maximum and minimum between cursors.");
  const int16_t a = AskSourceArray(ws, p);
  const Peaks peaks = findPeaks(ws, a);
  printLine(p, "Maximum = ", peaks.maximum, " at cursor position ", peaks.maximumAt);
  printLine(p, "Minimum = ", peaks.minimum, " at cursor position ", peaks.minimumAt);
  const bool moved = moveCursorsToPeaks(ws, peaks);
  MarkIfShown(ws, a);
  // The saved picture holds the cursors' lines at their old places; with the cursors moved it
  // must be drawn again, whichever arrays are on it.
  if (moved) ws.Session.RedrawPending = 1;
}

void smooth(Workspace& ws, Platform& p) {
  title(p, "Smooth data in an array.");
  int16_t s = 0, d = 0;
  askArrays(ws, p, s, d);
  printItems(p, "Enter the number of points in smooth ");
  const NotesScope note(p, {"Points in the smoothing window, 3 to 25; an even count takes one "
                            "less. Points within half a window of a cursor keep their values"});
  const int n = smoothingWindow(AskNumberInRange(p, 3, 25));
  noteDetail(ws, std::to_string(n) + " points");
  copyArray(ws, s, d);
  smoothArray(ws, d, n);
}

}  // namespace tavi
