#include "acquisition/fast_scan_engine.h"

#include <algorithm>

#include "acquisition/kept_scans.h"
#include "acquisition/late_point_advice.h"
#include "acquisition/running_sums.h"
#include "acquisition/scan_status.h"
#include "board/board.h"
#include "core/error_report.h"
#include "core/menu_bar.h"
#include "core/publish.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"

namespace tavi {
namespace {

constexpr uint8_t kCtrlW = 23;
constexpr uint8_t kCtrlX = 24;
constexpr int kMostTries = 4;  // a late scan is measured again up to three times

// The board's totals into the sums, once per run (the engine returns right after), and their
// average over `scans` scans into the measured points of the array.
void storeAverage(Workspace& ws, int points, int scans) {
  const int k = ws.Session.CurrentArray;
  for (int i = 0; i < points; ++i) {
    ws.RunningSums[i] += static_cast<float>(readPointTotal(ws.Board, i));
    ws.sample(k, i) = averageOfSum(ws.RunningSums[i], scans);
  }
}

// The pulse and the trigger line before a scan, as the menu set them. The wait for the line
// comes before the scan's masked section, so that Ctrl-X still reaches it.
BoardWaitOutcome triggerScan(Workspace& ws, Platform& p, int points, LateFastScan late,
                             int& error) {
  const AcquisitionSettings& a = ws.Acquisition;
  FastScanStart start = a.SendTrigger ? FastScanStart::kAfterTriggerPulse : FastScanStart::kAtOnce;
  if (a.SenseTrigger) {
    if (a.SendTrigger) sendTriggerPulse(p, ws.Board);
    start = FastScanStart::kAtOnce;
    ClearLine(p, 3);
    printText(p.screen, "Waiting for trigger on line ");
    printInteger(p.screen, a.SenseLine);
    const BoardWaitOutcome outcome = waitForTriggerLine(p, ws.Board, a.SenseLine);
    if (outcome != kWaitNone) return outcome;
  }
  error = acquireFastScan(p, ws.Board, start, points, late);
  return kWaitNone;
}

// Line 3 after a try with a late point: scan k is measured again, or kept after its last try.
void showLateTry(Platform& p, int k, bool kept) {
  ClearLine(p, 3);
  printText(p.screen, "Scan");
  printInteger(p.screen, k + 1);
  printText(p.screen, kept ? " kept with late points" : " repeated: a point came late");
}

// The end of a run that kept scans with late points says how many and what would help, and
// waits for Enter.
void showKeptLateScans(Workspace& ws, Platform& p) {
  const AcquisitionSettings& a = ws.Acquisition;
  reportLatePoints(ws);
  showRunFigures(ws, p, std::min(ws.ArrayHeaders[ws.Session.CurrentArray].lastPoint + 1,
                                 kMaxFastScanCount));
  showLatePointAdvice(p);
  ClearLine(p, 3);
  printText(p.screen, "Late points remain in");
  printInteger(p.screen, a.KeptLateScans);
  printText(p.screen, " of");
  printInteger(p.screen, a.NumScans);
  printText(p.screen, " scans.");
  PauseForEnter(ws, p);
}

// Ends the run as an abort after a scan: the array off the display, no redraw.
void abortAfterScan(Workspace& ws, Platform& p) {
  AcquisitionSettings& a = ws.Acquisition;
  a.AcqState = kAcqAborted;
  printText(p.screen, "Data acquisition ABORT.");
  a.WaitOutcome = kWaitAbort;
  ws.ArrayOnDisplay[ws.Session.CurrentArray] = 0;
  ws.Session.RedrawPending = 0;
}

}  // namespace

void fastScanEngine(Workspace& ws, Platform& p) {
  AcquisitionSettings& a = ws.Acquisition;
  BoardState& b = ws.Board;
  const int array = ws.Session.CurrentArray;
  // The measured points: all of the array up to the 1023 of one fast scan.
  const int points = std::min(ws.ArrayHeaders[array].lastPoint + 1, kMaxFastScanCount);

  if (a.AcqState != kAcqPaused) a.LateTries = a.MissedEdges = a.KeptLateScans = a.LatePoints = 0;
  a.WaitOutcome = kWaitNone;
  showSequenceArray(ws, p);
  prepareRunningSums(ws);
  resetConverter(p, b);
  programPointClock(p, b, 50, static_cast<uint16_t>(a.PointTimeCode));
  a.AcqState = kAcqRunning;
  ws.ArrayOnDisplay[array] = 1;
  ws.Session.RedrawPending = 1;
  clearPointTotals(b);
  showRunStarting(ws, p, true, points);
  publishWorkspace(ws, p);
  const RunEndGuard ended{ws, p};

  for (int k = a.ResumeScan; k < a.NumScans; ++k) {
    a.ScanIndex = static_cast<int16_t>(k);
    showScanStarting(ws, p, k);
    publishAcquisitionState(ws, p);
    int error = 0;
    for (int tries = 1;; ++tries) {
      const LateFastScan late = tries < kMostTries ? LateFastScan::kLeftOut : LateFastScan::kAdded;
      a.WaitOutcome = waitSeconds(p, a.ScanInterval);
      if (a.WaitOutcome == kWaitNone) a.WaitOutcome = triggerScan(ws, p, points, late, error);
      if (a.WaitOutcome != kWaitNone || error || b.lastScanLateGaps == 0) break;
      ++a.LateTries;
      a.MissedEdges += missedPointEdges(b, points);
      showLateTry(p, k, b.lastScanAdded);
      if (b.lastScanAdded) {
        ++a.KeptLateScans;
        a.LatePoints += b.lastScanLateGaps;  // what the average holds of them
        break;
      }
    }
    if (a.WaitOutcome == kWaitAbort) {
      a.AcqState = kAcqAborted;
      return;
    }
    if (a.WaitOutcome == kWaitPause) {
      if (k >= 1) storeAverage(ws, points, k);
      a.AcqState = kAcqPaused;
      a.ResumeScan = static_cast<int16_t>(k);
      return;
    }
    if (error) {
      // A stalled clock or converter would stall every further scan: the run ends here, and
      // the scan that stalled adds nothing.
      ClearLine(p, 1);
      ReportError(ws, p, error);
      clearTextWindow(p.screen);
      abortAfterScan(ws, p);
      publishAcquisitionState(ws, p);
      PauseForEnter(ws, p);
      return;
    }
    keepFastScan(ws, p, points);

    ClearLine(p, 2);
    printText(p.screen, "Scan");
    printInteger(p.screen, k + 1);
    printText(p.screen, " of");
    printInteger(p.screen, a.NumScans);
    printText(p.screen, " complete.");
    if (p.snapshots) publishScanCompleted(ws, p, array, k, runningAverage(ws, points, k + 1, true));

    const KeyPress key = p.keys.poll(KeyWait::kBackground);
    if (!key.none()) {
      clearTextWindow(p.screen);
      if (key.kind == KeyPress::kCharacter && key.code == kCtrlW) {
        a.AcqState = kAcqPaused;
        a.ResumeScan = static_cast<int16_t>(k);
        printText(p.screen, "Data acquisition PAUSE.");
      } else if (key.kind == KeyPress::kCharacter && key.code == kCtrlX) {
        abortAfterScan(ws, p);
      }
      publishAcquisitionState(ws, p);  // the web view says it while the end waits
      PauseForEnter(ws, p);
    }
    if (k + 1 == a.NumScans || a.AcqState == kAcqPaused) storeAverage(ws, points, k + 1);
    if (a.AcqState != kAcqRunning) return;
  }
  if (a.KeptLateScans > 0) showKeptLateScans(ws, p);
}

}  // namespace tavi
