#include "manipulation/manipulation_menu.h"

#include "core/menu_bar.h"
#include "display/display.h"
#include "display/written_arrays.h"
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

}  // namespace

void runOperation(Workspace& ws, Platform& p, Attachment operation) {
  const NotesScope window(p, usesCursorWindow(operation)
                                 ? std::vector<std::string>{cursorWindowNote(ws, ws.Session.CurrentArray)}
                                 : std::vector<std::string>{});
  const BorrowedScreen borrowed(ws, p);
  ignoreError(setTextWindow(p.screen, 1, 6));  // lines of the screen, always there
  const WrittenArrays written(ws);
  operation(ws, p);
  const NotesScope shown(p, {writtenArraysNote(ws, written.showOnDisplay(ws))});
  PauseForEnter(ws, p);
  MarkIfShown(ws, ws.Session.CurrentArray);
}

void manipulationMenu(Workspace& ws, Platform& p) {
  OperationsMenu(ws, p, "DATA MANIPULATION MENU", kOperations, runOperation);
}

}  // namespace tavi
