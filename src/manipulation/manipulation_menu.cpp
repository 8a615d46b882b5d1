#include "manipulation/manipulation_menu.h"

#include "core/array_history.h"
#include "core/menu_bar.h"
#include "display/display.h"
#include "display/written_arrays.h"
#include "manipulation/arithmetic.h"
#include "manipulation/operations.h"
#include "manipulation/question_notes.h"
#include "platform/status/status.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

constexpr MenuOperation kOperations[] = {
    {4, " Vertical offset", verticalOffset},
    {5, " Scale by constant", scaleByConstant},
    {6, " Spectral subtraction", spectralSubtraction},
    {7, " Baseline adjust", baselineAdjust},
    {8, " Integrate", integrate},
    {9, " Shift", shiftSpectrum},
    {10, " Expand", expandSpectrum},
    {11, " Smooth", smooth},
    {12, " Input from keyboard", inputFromKeyboard},
    {13, " Move data", moveData},
    {14, " Double integral", doubleIntegral},
    {15, " Peak heights", peakHeights},
};

}  // namespace

namespace {

// Every operation but these two works between the cursors.
bool usesCursorWindow(Attachment operation) {
  return operation != moveData && operation != inputFromKeyboard;
}

// The step an operation adds to the history of the arrays it wrote: its item's words.
std::string stepLabel(Attachment operation) {
  for (const MenuOperation& o : kOperations)
    if (o.operation == operation) return std::string(o.label).substr(1);
  return "Operation";
}

std::string pointsText(const Workspace& ws) {
  const PointRange r = cursorRange(ws);
  return "points " + std::to_string(r.left) + " to " + std::to_string(r.right);
}

}  // namespace

void runOperation(Workspace& ws, Platform& p, Attachment operation) {
  const NotesScope window(p, usesCursorWindow(operation)
                                 ? std::vector<std::string>{cursorWindowNote(ws, ws.Session.CurrentArray)}
                                 : std::vector<std::string>{});
  const BorrowedScreen borrowed(ws, p);
  ignoreError(setTextWindow(p.screen, 1, 6));  // lines of the screen, always there
  const WrittenArrays written(ws);
  startOperation(ws);
  operation(ws, p);
  const std::vector<int> arrays = written.showOnDisplay(ws);
  recordOperation(ws, arrays, stepLabel(operation), usesCursorWindow(operation) ? pointsText(ws) : "");
  const NotesScope shown(p, {writtenArraysNote(ws, arrays)});
  PauseForEnter(ws, p);
  MarkIfShown(ws, ws.Session.CurrentArray);
}

void manipulationMenu(Workspace& ws, Platform& p) {
  OperationsMenu(ws, p, "DATA MANIPULATION MENU", kOperations, runOperation);
}

}  // namespace tavi
