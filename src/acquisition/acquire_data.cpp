#include "acquisition/acquire_data.h"

#include <string>

#include "acquisition/console_header.h"
#include "acquisition/fast_scan_engine.h"
#include "acquisition/power_series.h"
#include "acquisition/running_sums.h"
#include "acquisition/slow_scan_engine.h"
#include "core/menu_bar.h"
#include "platform/screen/clear_line.h"
#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

void runEngine(Workspace& ws, Platform& p) {
  if (ws.Acquisition.ScanMode == 1)
    fastScanEngine(ws, p);
  else
    slowScanEngine(ws, p);
}

// Headers left 0 take the console's settings before the run, so that the run's files and views
// carry them.
std::string fillHeaders(Workspace& ws, int first, int last) {
  std::string said;
  for (int k = first; k <= last; ++k) {
    const std::string filled = fillFromConsole(ws.ArrayHeaders[k], ws.Board.console);
    if (!filled.empty() && said.empty())
      said = "Array " + std::to_string(k) + " header from the console: " + filled;
  }
  return said;
}

// After the run: what was filled, once, on line 3; a field axis that disagrees with the console
// on line 5, with a pause, since every g-value read from it would be off.
void tellHeaders(Workspace& ws, Platform& p, const std::string& filled, int first, int last) {
  if (!filled.empty()) {
    ClearLine(p, 3);
    printText(p.screen, filled.substr(0, 79));
    showMessage(p, filled);
  }
  for (int k = first; k <= last; ++k) {
    const std::string off = consoleDisagreement(ws.ArrayHeaders[k], ws.Board.console);
    if (off.empty()) continue;
    const std::string warning = "Array " + std::to_string(k) + " header is not the console's: " + off;
    showMessage(p, warning);
    ClearLine(p, 5);
    printText(p.screen, warning.substr(0, 79));
    ClearLine(p, 6);
    PauseForEnter(ws, p);
    return;
  }
}

}  // namespace

void acquireData(Workspace& ws, Platform& p) {
  AcquisitionSettings& a = ws.Acquisition;
  const int16_t first = ws.Session.CurrentArray;
  // The settings may have changed since the destination was chosen (its question keeps room
  // for the sequence and the markers).
  const int markers = a.ScanMode == 1 ? 0 : markerArrayCount(a.MarkerMode);
  if (first + a.SequentialArrays + markers > ws.MaxArray) {
    refuseRun(ws, p, "No room for the sequential and marker arrays after the destination");
    return;
  }
  if (a.ScanMode != 1) {
    if (const char* reason = slowScanRefusal(ws)) {
      refuseRun(ws, p, reason);
      return;
    }
  }
  if (a.AcqState != kAcqPaused) a.SequenceArray = 0;
  if (a.SequenceArray > a.SequentialArrays) a.SequenceArray = a.SequentialArrays;

  const int16_t lastPoint = ws.ArrayHeaders[first].lastPoint;
  // A power series: each array's header holds its own power, not the console's of the start.
  const std::vector<float>* powers = activePowerSeries(ws);
  if (powers)
    for (int j = a.SequenceArray; j <= a.SequentialArrays; ++j)
      ws.ArrayHeaders[first + j].power = (*powers)[j];
  const std::string filled = fillHeaders(ws, first + a.SequenceArray, first + a.SequentialArrays);
  // A run resumed within an array has its power set already.
  const bool resumedWithin = a.AcqState == kAcqPaused && a.ResumeScan > 0;
  const int resumeArray = a.SequenceArray;
  for (int j = a.SequenceArray; j <= a.SequentialArrays; ++j) {
    a.SequenceArray = static_cast<int16_t>(j);
    ws.Session.CurrentArray = static_cast<int16_t>(first + j);
    ws.ArrayHeaders[first + j].lastPoint = lastPoint;
    // Between arrays, never within one: the operator's answer waits outside the scan.
    if (powers && !(resumedWithin && j == resumeArray))
      askForPower(ws, p, first + j, (*powers)[j]);
    runEngine(ws, p);
    if (a.AcqState != kAcqRunning) break;
  }
  ws.Session.CurrentArray = first;
  tellHeaders(ws, p, filled, first, first + a.SequentialArrays);
  if (a.AcqState != kAcqPaused) a.SequenceArray = 0;
}

}  // namespace tavi
