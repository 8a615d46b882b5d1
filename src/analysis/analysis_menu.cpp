#include "analysis/analysis_menu.h"

#include "core/array_history.h"
#include "core/menu_bar.h"
#include "display/display.h"
#include "display/written_arrays.h"
#include "manipulation/arithmetic.h"
#include "manipulation/question_notes.h"
#include "platform/status/status.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

constexpr MenuOperation kOperations[] = {
    {4, " Fit lines", fitLinesOperation},
    {5, " Fit hyperfine pattern", fitHyperfineOperation},
    {6, " Spin count", spinCountOperation},
    {7, " Signal to noise", signalToNoiseOperation},
    {8, " Quantitation", quantitationOperation},
    {9, " Power saturation", powerSaturationOperation},
    {10, " Modulation series", modulationSeriesOperation},
    {11, " Kinetics", kineticsOperation},
    {12, " Temperature series", temperatureSeriesOperation},
    {13, " Keep fit results", keepFitOperation},
};

// The step an operation adds to the history of the arrays it wrote: its item's words.
std::string stepLabel(Attachment operation) {
  for (const MenuOperation& o : kOperations)
    if (o.operation == operation) return std::string(o.label).substr(1);
  return "Operation";
}

// The operations mark the arrays they write; an untouched display comes back as it was.
// Each of them works between the cursors.
void runInFrame(Workspace& ws, Platform& p, Attachment operation) {
  const NotesScope window(p, {cursorWindowNote(ws, ws.Session.CurrentArray)});
  const BorrowedScreen borrowed(ws, p);
  ignoreError(setTextWindow(p.screen, 1, 6));
  const WrittenArrays written(ws);
  startOperation(ws);
  operation(ws, p);
  const std::vector<int> arrays = written.showOnDisplay(ws);
  const PointRange r = cursorRange(ws);
  recordOperation(ws, arrays, stepLabel(operation),
                  "points " + std::to_string(r.left) + " to " + std::to_string(r.right));
  const NotesScope shown(p, {writtenArraysNote(ws, arrays)});
  PauseForEnter(ws, p);
}

}  // namespace

void fitAcquiredSeries(Workspace& ws, Platform& p, RunSeries kind, int first, int last) {
  SeriesKind fitted = SeriesKind::power;
  if (kind == RunSeries::modulation) fitted = SeriesKind::modulation;
  if (kind == RunSeries::temperature) fitted = SeriesKind::temperature;
  if (kind == RunSeries::kinetics) fitted = SeriesKind::kinetics;
  const NotesScope window(p, {cursorWindowNote(ws, first)});
  const BorrowedScreen borrowed(ws, p);
  ignoreError(setTextWindow(p.screen, 1, 6));
  seriesOfArrays(ws, p, fitted, first, last);
  PauseForEnter(ws, p);
}

void analysisMenu(Workspace& ws, Platform& p) {
  OperationsMenu(ws, p, "EPR ANALYSIS MENU", kOperations, runInFrame);
}

}  // namespace tavi
