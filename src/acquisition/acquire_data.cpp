#include "acquisition/acquire_data.h"

#include <cmath>
#include <string>
#include <vector>

#include "acquisition/console_header.h"
#include "acquisition/fast_scan_engine.h"
#include "acquisition/series_run.h"
#include "acquisition/running_sums.h"
#include "acquisition/slow_scan_engine.h"
#include "core/menu_bar.h"
#include "platform/input/line_input.h"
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

// The series just taken, fitted now if the operator answers Y, in the series menu's flow.
void offerFit(Workspace& ws, Platform& p, RunSeries kind, int first, int last) {
  const std::string question = fitOffer(kind);
  ClearLine(p, 1);
  std::string answer = lineInput(p, question, AnswerMarker::kNone);
  std::erase(answer, ' ');
  ClearLine(p, 1);
  if (answer == "Y" || answer == "y") ws.FitAcquiredSeries(ws, p, kind, first, last);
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
  const SeriesPlan* series = activeSeries(ws);
  const RunSeries kind = series ? series->kind : RunSeries::none;
  const bool setting = series && kind != RunSeries::kinetics;
  // A setting series: each array's header holds its own setting, not the console's of the start.
  if (setting)
    for (int j = a.SequenceArray; j <= a.SequentialArrays; ++j) {
      if (kind == RunSeries::power) ws.ArrayHeaders[first + j].power = series->values[j];
      if (kind == RunSeries::modulation) ws.ArrayHeaders[first + j].modAmp = series->values[j];
    }
  // The arrays taken now lose a temperature an earlier series kept for them.
  std::vector<float>& temperatures = a.SeriesTemperatures;
  for (int j = a.SequenceArray; j <= a.SequentialArrays; ++j)
    if (first + j < static_cast<int>(temperatures.size())) temperatures[first + j] = 0;
  const std::string filled = fillHeaders(ws, first + a.SequenceArray, first + a.SequentialArrays);
  // A run resumed within an array has its setting made already.
  const bool resumedWithin = a.AcqState == kAcqPaused && a.ResumeScan > 0;
  const int resumeArray = a.SequenceArray;
  int64_t kineticsStartNs = 0;
  for (int j = a.SequenceArray; j <= a.SequentialArrays; ++j) {
    a.SequenceArray = static_cast<int16_t>(j);
    ws.Session.CurrentArray = static_cast<int16_t>(first + j);
    ArrayHeader& h = ws.ArrayHeaders[first + j];
    h.lastPoint = lastPoint;
    // Between arrays, never within one: the operator's answer and the kinetics' wait are
    // outside the scan.
    if (setting && !(resumedWithin && j == resumeArray))
      askForSetting(ws, p, kind, first + j, series->values[j]);
    std::string date;
    if (kind == RunSeries::kinetics) {
      // Each array at its time from the first one's start (or the resumed one's).
      if (j == resumeArray) {
        kineticsStartNs = p.clock.elapsedNs();
      } else if (!waitForArrayStart(ws, p, first + j,
                                    kineticsStartNs + static_cast<int64_t>(std::llround(
                                                          (j - resumeArray) * series->intervalSeconds * 1e9)))) {
        break;
      }
      date = p.clock.dateText();
      h.date = date;
      h.time = p.clock.timeText();
    }
    const std::string startTime = h.time.trimmed();
    runEngine(ws, p);
    // The scans stamp the time alone: the date is that of the stamped time (midnight may have
    // passed since).
    if (kind == RunSeries::kinetics && h.time.trimmed() < startTime) h.date = p.clock.dateText();
    if (a.AcqState != kAcqRunning) break;
  }
  ws.Session.CurrentArray = first;
  tellHeaders(ws, p, filled, first, first + a.SequentialArrays);
  const bool whole = a.AcqState == kAcqRunning && a.SequenceArray == a.SequentialArrays;
  if (a.AcqState != kAcqPaused) a.SequenceArray = 0;
  if (series && whole && ws.FitAcquiredSeries) offerFit(ws, p, kind, first, first + a.SequentialArrays);
}

}  // namespace tavi
