#include "acquisition/slow_scan_engine.h"

#include <algorithm>
#include <cmath>

#include "acquisition/kept_scans.h"
#include "acquisition/late_point_advice.h"
#include "acquisition/running_sums.h"
#include "acquisition/scan_status.h"
#include "board/board.h"
#include "board/board_realtime.h"
#include "board/families.h"
#include "board/line_wait.h"
#include "core/error_report.h"
#include "core/menu_bar.h"
#include "core/publish.h"
#include "display/display.h"
#include "platform/clock/clock.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/text/numbers.h"

namespace tavi {
namespace {

constexpr uint8_t kCtrlW = 23;
constexpr uint8_t kCtrlX = 24;
constexpr int kMostInternalScanPoints = 5000;  // 10000 div points must stay at least 2
constexpr double kLargestCount = 65535;

// What one run keeps from scan to scan.
struct ScanRun {
  int array = 0;  // CurrentArray
  int n = 0;      // its last point
  int family = kVarianExternal;
  bool gMarker = false;      // this run fills the g-marker array (array + 1)
  bool fieldMarker = false;  // and the field-marker array (array + 2)
  int colour = 1;
  int16_t base = 0;  // first sample of the latest scan added to the sums
  std::vector<int64_t> edgeNs;  // clock at the rising edge that ended each point of the scan
  int64_t scanSeenNs = 0;       // when the wait saw the spectrometer's scan begin; 0 not seen
  int64_t periodNs = 0;         // the point clock's period as the run has seen it; 0 not yet
  std::vector<int> late;        // the points of the scan just taken that spanned two periods
};

// A late scan in the spectrometer-clocked families is measured again up to three times.
constexpr int kMostTries = 4;

bool liveDisplay(const AcquisitionSettings& a) {
  return a.DisplayDuringScan == 1 || a.DisplayDuringScan == 2;
}

// The viewport of the display with its frame, the text window, and a world window over the
// points and the codes: the display's own range when a paused run resumes (its average is on
// the display), the differences of the running average, or the converter's codes. The keys'
// hint goes to line 4, which the scans leave alone (lines 1 to 3 change at every scan).
void setUpScanDisplay(Workspace& ws, Platform& p, const ScanRun& run) {
  const AcquisitionSettings& a = ws.Acquisition;
  setPlotViewport(ws, p);
  ignoreError(setTextWindow(p.screen, 1, 6));  // lines 1 to 6 are always on the screen
  clearTextWindow(p.screen);
  float bottom = 0, top = 4096;
  if (a.AcqState == kAcqPaused) {
    bottom = ws.Display.ViewBottom;
    top = ws.Display.ViewTop;
    if (top <= bottom) top = bottom + 10;  // as the display draws such a range
  } else if (a.DisplayDuringScan == 2) {
    bottom = -2048;
    top = 2048;
  }
  ignoreError(setWorldWindow(p.screen, 0, bottom, run.n + 1, top));  // has width and height
  ClearLine(p, 4);
  printText(p.screen, "Hit CTRL-X to ABORT scan, CTRL-W to pause during multiple scans");
  printLineEnd(p.screen);
}

// The sweep back to the start of the field: 0 V, or -10 V when the system drives it.
void parkSweep(Workspace& ws, Platform& p, const ScanRun& run) {
  setAnalogOutput(p, ws.Board, 1, 1, run.family == kVarianExternal ? -10.0f : 0.0f);
}

// One scan: a conversion per period of the point clock, the live trace, and the keys. A long
// point looks at the keyboard itself, so that Ctrl-X (and Ctrl-W where it pauses) end it at once,
// unmeasured; any other key it reads is the one read after it.
void runOneScan(Workspace& ws, Platform& p, ScanRun& run, int k) {
  AcquisitionSettings& a = ws.Acquisition;
  const int n = run.n;
  const int display = a.DisplayDuringScan;
  const float step = (run.family == kBruker ? 2048.0f : 4096.0f) / static_cast<float>(n + 1);
  int16_t scanBase = 0;
  PointKeys keys;
  keys.pauseEnds = display != 0;
  BoardState& b = ws.Board;
  // Where the points rest between their samples, the loop runs under real-time scheduling (when
  // permitted) within the kernel's real-time budget; a loop that polls all the time would use
  // the budget up within a second.
  RealTimeSection realTime;
  if (b.restInPoints && b.realTimeScans) realTime = enterRealTime(b.realTime);
  // The edge each point expects: the timer's period in Varian external scan; in the
  // spectrometer's own clocks the shortest span of this scan once three spans are known (learnt
  // afresh each scan, so that spans that came late can never teach a period too long).
  const int64_t timerPeriod = run.family == kVarianExternal ? b.pointClockPeriodUs * 1000 : 0;
  int64_t shortest = 0;
  // Real time wakes the loop within microseconds; at normal priority on a busy computer a wake
  // can come milliseconds late, so there the last quarter of each period is watched, napping
  // between looks: polling it would make the loop a busy thread that the scheduler sends to the
  // back, behind every other, for longer than the clock's half period.
  const bool prompt = realTime.scheduler_raised;
  for (int i = 0; i <= n; ++i) {
    const int64_t period = timerPeriod > 0 ? timerPeriod : i > 3 ? shortest : 0;
    b.pointPeriodNs = period;
    b.pointGuardNs = prompt ? 0 : std::max<int64_t>(board_detail::kRestGuardNs, period / 4);
    b.pointNapNs = prompt ? 0 : board_detail::kRestNapNs;
    b.pointDueNs = i > 0 && period > 0 ? run.edgeNs[i - 1] + period : 0;
    // The Bruker ramp starts at 0 V; the Varian sweep at -10 V. Internal scans ignore it.
    int sweep = 0;
    if (run.family == kBruker)
      sweep = static_cast<int>(roundHalfEven(static_cast<float>(i) * step + 2048.0f));
    else if (run.family == kVarianExternal)
      sweep = static_cast<int>(roundHalfEven(static_cast<float>(i) * step));
    int error = 0;
    a.AcqState = averagedConversion(p, ws.Board, a.AcqControlCode, sweep, ws.ScanSamples[i],
                                    ws.GMarkerSamples[i], ws.FieldMarkerSamples[i], error, &keys);
    run.edgeNs[i] = ws.Board.lastEdgeNs;
    if (i > 0 && (shortest <= 0 || run.edgeNs[i] - run.edgeNs[i - 1] < shortest))
      shortest = run.edgeNs[i] - run.edgeNs[i - 1];
    keepRealTimeBudget(realTime);
    showScanPoint(p, i);
    publishScanPoints(ws, p, run.array, i, run.edgeNs[i]);
    if (error) {
      // A stalled converter or clock would stall every further point too: the run ends here.
      ClearLine(p, 1);
      ReportError(ws, p, error);
      a.AcqState = kAcqAborted;
      break;
    }
    const bool measured = a.AcqState == kAcqRunning;  // else a key ended the point

    if (measured && display == 2) {
      if (i == 0) scanBase = ws.ScanSamples[0];
      ws.RunningSums[i] += static_cast<int16_t>(ws.ScanSamples[i] - scanBase);
      const float average = (ws.RunningSums[i] - ws.RunningSums[0]) / static_cast<float>(k + 1);
      ignoreError(drawLineTo(p.screen, i, average, run.colour));  // MaxColour is the mode's
    } else if (measured && display == 1) {
      ignoreError(drawLineTo(p.screen, i, ws.ScanSamples[i], run.colour));
    }

    const KeyPress key = keys.key.none() ? p.keys.poll(KeyWait::kBackground) : keys.key;
    if (key.kind != KeyPress::kCharacter) continue;
    if (key.code == kCtrlW && display != 0) {
      // The sums keep only the completed scans.
      if (display == 2)
        for (int j = 0; j < (measured ? i + 1 : i); ++j)
          ws.RunningSums[j] -= static_cast<int16_t>(ws.ScanSamples[j] - scanBase);
      a.AcqState = kAcqPaused;
      a.ResumeScan = static_cast<int16_t>(k);
      break;
    }
    if (key.code == kCtrlX) {
      a.AcqState = kAcqAborted;
      break;
    }
  }
  leaveRealTime(realTime, b.realTime);
  b.pointDueNs = b.pointPeriodNs = b.pointGuardNs = b.pointNapNs = 0;
  parkSweep(ws, p, run);
}

// Points of the scan just taken that spanned more than 1.5 periods of the point clock, from the
// rising edge that ended the point before to their own: the engine was held up past an edge, so
// the point's average merged two periods. The first point spans from the moment the wait saw the
// spectrometer's scan begin, when its point clock starts: a first edge missed there would put
// every point of the scan one later. The period is the timer's in Varian external scan; the
// spectrometer's own clocks are not known to the program, so there the median span of the scan
// (the shortest such median of the run) stands for it: a span is measured between two moments
// the program saw an edge, and at normal priority on a busy computer one of them can come
// milliseconds late, which makes the shortest span too short but leaves the median alone.
void findLatePoints(const BoardState& b, ScanRun& run) {
  run.late.clear();
  if (b.pointsOnCard) return;  // the card kept every edge's conversions
  const std::vector<int64_t>& t = run.edgeNs;
  int64_t period_ns = run.family == kVarianExternal ? b.pointClockPeriodUs * 1000 : run.periodNs;
  if (run.family != kVarianExternal && run.n >= 1) {
    std::vector<int64_t> spans;
    for (int i = 1; i <= run.n; ++i) spans.push_back(t[i] - t[i - 1]);
    std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
    const int64_t median = spans[spans.size() / 2];
    if (period_ns <= 0 || median < period_ns) period_ns = median;
  }
  if (period_ns > 0) run.periodNs = period_ns;
  if (run.family != kVarianExternal && run.scanSeenNs > 0 && period_ns > 0 &&
      2 * (t[0] - run.scanSeenNs) > 3 * period_ns)
    run.late.push_back(0);
  for (int i = 1; i <= run.n; ++i)
    if (2 * (t[i] - t[i - 1]) > 3 * period_ns) run.late.push_back(i);
}

// Where the field is the spectrometer's: a point held past an edge took the next point's signal
// and every later point of the scan lies at the wrong field, so such a scan is measured again.
bool spectrometerClocked(const ScanRun& run) { return run.family != kVarianExternal; }

// Takes back what a scan added to the running sums while it ran (the averaged live display adds
// each point as it comes), points 0 to last.
void withdrawScan(Workspace& ws, int last) {
  const int16_t base = ws.ScanSamples[0];
  for (int j = 0; j <= last; ++j) ws.RunningSums[j] -= static_cast<int16_t>(ws.ScanSamples[j] - base);
}

// Line 3 after a try with late points: scan k is measured again, or kept after its last try.
void showLateTry(Platform& p, int k, bool kept) {
  ClearLine(p, 3);
  printText(p.screen, "Scan");
  printInteger(p.screen, k + 1);
  printText(p.screen, kept ? " kept with late points" : " repeated: a point came late");
}

// The end of a run that kept late points: line 2 says the last scan is complete, line 3 how
// many late points the average holds (Varian external scan) or in how many scans they remain
// (the spectrometer-clocked families, whose late scans were measured again), the panel and the
// web view say the same, and standard error what was measured and what would help. Then the run
// waits for Enter.
void showRunsEnd(Workspace& ws, Platform& p, const ScanRun& run) {
  const AcquisitionSettings& a = ws.Acquisition;
  if (a.LateTries > 0 || a.LatePoints > 0) reportSlowLatePoints(ws, run.periodNs);
  if (a.LatePoints == 0) return;
  showRunFigures(ws, p, run.n + 1);
  // Line 2 still names the scan before the last, which the end of every scan but the last
  // writes: the run's end names its last.
  ClearLine(p, 2);
  printText(p.screen, "Scan");
  printInteger(p.screen, a.NumScans);
  printText(p.screen, " of");
  printInteger(p.screen, a.NumScans);
  printText(p.screen, " complete.");
  ClearLine(p, 3);
  if (spectrometerClocked(run)) {
    printText(p.screen, "Late points remain in");
    printInteger(p.screen, a.KeptLateScans);
    printText(p.screen, " of");
    printInteger(p.screen, a.NumScans);
    printText(p.screen, " scans.");
  } else {
    printText(p.screen, "late points:");
    printInteger(p.screen, a.LatePoints);
  }
  PauseForEnter(ws, p);
}

// The average of the completed scans into the array, and the markers of the latest scan.
void storeRun(Workspace& ws, const ScanRun& run, int scans) {
  for (int i = 0; i <= run.n; ++i) ws.sample(run.array, i) = averageOfSum(ws.RunningSums[i], scans);
  const auto copyMarkers = [&](int k, const std::vector<int16_t>& readings) {
    ws.ArrayHeaders[k].lastPoint = static_cast<int16_t>(run.n);
    for (int i = 0; i <= run.n; ++i) ws.sample(k, i) = readings[i];
  };
  if (run.gMarker) copyMarkers(run.array + 1, ws.GMarkerSamples);
  if (run.fieldMarker) copyMarkers(run.array + 2, ws.FieldMarkerSamples);
}

void endOfScan(Workspace& ws, Platform& p, ScanRun& run, int k) {
  AcquisitionSettings& a = ws.Acquisition;
  Screen& s = p.screen;
  // A pause before any scan was completed has nothing to keep.
  if (a.AcqState == kAcqPaused && k == 0) a.AcqState = kAcqAborted;

  if (a.AcqState == kAcqAborted) {
    clearTextWindow(s);
    printText(s, "Data acquisition is aborted!");
    ws.ArrayOnDisplay[run.array] = 0;
    publishAcquisitionState(ws, p);  // the web view says it while the end waits
    PauseForEnter(ws, p);
    a.WaitOutcome = kWaitAbort;
    return;
  }

  const bool paused = a.AcqState == kAcqPaused;
  const int scans = paused ? k : k + 1;  // the scans in the sums
  if (a.DisplayDuringScan != 2 && a.WaitOutcome == kWaitNone) {
    if (!paused) {
      run.base = ws.ScanSamples[0];
      for (int i = 0; i <= run.n; ++i)
        ws.RunningSums[i] += static_cast<int16_t>(ws.ScanSamples[i] - run.base);
    }
    if (a.AcqControlCode != 0) {
      ClearLine(p, 1);
      printText(s, "Displaying average of ");
      printInteger(s, scans);
      printText(s, " spectra.");
      printLineEnd(s);
      clearViewport(s);
      ignoreError(drawPoint(s, 0, 0, run.colour));
      for (int i = 0; i <= run.n; ++i)
        ignoreError(
            drawLineTo(s, i, ws.RunningSums[i] / static_cast<float>(scans) + run.base, run.colour));
    }
  }
  if (paused) {
    clearTextWindow(s);
    printText(s, "Pause during data acquisition.");
    publishAcquisitionState(ws, p);
    PauseForEnter(ws, p);
    a.WaitOutcome = kWaitPause;
  }
  if (k < a.NumScans - 1 && !paused) {
    ClearLine(p, 2);
    printText(s, "Scan");
    printInteger(s, k + 1);
    printText(s, " of");
    printInteger(s, a.NumScans);
    printText(s, " complete.");
  } else {
    storeRun(ws, run, scans);
  }
}

}  // namespace

PointClockCounts externalScanCounts(int points, int scanSeconds) {
  const double count0 = roundHalfEven(1e6 / points);
  if (count0 >= 2 && count0 <= kLargestCount && scanSeconds >= 2 && scanSeconds <= kLargestCount)
    return {static_cast<uint16_t>(count0), static_cast<uint16_t>(scanSeconds), true};

  const double period_us = static_cast<double>(scanSeconds) * 1e6 / points;
  if (period_us > kLargestCount * kLargestCount) return {};
  PointClockCounts best{2, 2, true};  // the fastest clock, for periods under 4 microseconds
  double best_error = std::fabs(4.0 - period_us);
  // count0 falls as count1 grows: from count1 = 2 until count0 would drop below 2.
  for (int count1 = 2; count1 <= kLargestCount && best_error > 0; ++count1) {
    const double c0 = roundHalfEven(period_us / count1);
    if (c0 < 2) break;
    if (c0 > kLargestCount) continue;
    const double error = std::fabs(c0 * count1 - period_us);
    if (error < best_error) {
      best_error = error;
      best = {static_cast<uint16_t>(c0), static_cast<uint16_t>(count1), true};
    }
  }
  return best;
}

const char* slowScanRefusal(const Workspace& ws) {
  const AcquisitionSettings& a = ws.Acquisition;
  const int points = ws.ArrayHeaders[ws.Session.CurrentArray].lastPoint + 1;
  if (a.SpectrometerFamily == kVarianInternal && points > kMostInternalScanPoints)
    return "at most 5000 points in Varian internal scan";
  if (a.SpectrometerFamily == kVarianExternal && !externalScanCounts(points, a.ScanSeconds).usable)
    return "at most 4294 seconds per point in Varian external scan";
  return nullptr;
}

void restOutputs(Workspace& ws, Platform& p) {
  const int16_t family = ws.Acquisition.SpectrometerFamily;
  setAnalogOutput(p, ws.Board, 1, 0, 0.0f);
  if (family == kBruker) setAnalogOutput(p, ws.Board, 1, 1, 0.0f);
  if (family == kVarianExternal) setAnalogOutput(p, ws.Board, 1, 1, -10.0f);
}

void slowScanEngine(Workspace& ws, Platform& p) {
  AcquisitionSettings& a = ws.Acquisition;
  BoardState& b = ws.Board;
  if (const char* reason = slowScanRefusal(ws)) {
    refuseRun(ws, p, reason);
    return;
  }
  ScanRun run;
  run.array = ws.Session.CurrentArray;
  run.n = ws.ArrayHeaders[run.array].lastPoint;
  run.family = a.SpectrometerFamily;
  run.colour = ws.DisplayMode.MaxColour;
  // Of a sequential run only the last array has the marker arrays after it.
  const bool markers = a.SequenceArray >= a.SequentialArrays;
  run.gMarker = markers && recordsGMarker(a.MarkerMode) && run.array + 1 <= ws.MaxArray;
  run.fieldMarker = markers && recordsFieldMarker(a.MarkerMode) && run.array + 2 <= ws.MaxArray;
  run.base = ws.ScanSamples[0];
  run.edgeNs.assign(static_cast<size_t>(run.n) + 1, 0);
  if (a.AcqState != kAcqPaused) a.LatePoints = a.LateTries = a.MissedEdges = a.KeptLateScans = 0;

  if (run.family == kBruker) setAnalogOutput(p, b, 1, 1, 0.0f);
  a.WaitOutcome = kWaitNone;
  ws.ArrayOnDisplay[run.array] = 1;
  ws.Session.RedrawPending = 1;
  if (run.gMarker) ws.ArrayOnDisplay[run.array + 1] = 1;
  if (run.fieldMarker) ws.ArrayOnDisplay[run.array + 2] = 1;
  resetConverter(p, b);
  if (run.family == kVarianExternal) {
    const PointClockCounts counts = externalScanCounts(run.n + 1, a.ScanSeconds);
    programPointClock(p, b, counts.count0, counts.count1);
  } else if (run.family == kVarianInternal) {
    programSweepDivider(p, b, static_cast<uint16_t>(10000 / (run.n + 1)));
  }
  a.AcqControlCode =
      static_cast<int16_t>(a.SpectrometerFamily + (liveDisplay(a) ? 1 : 0) + a.MarkerMode);
  setUpScanDisplay(ws, p, run);
  showSequenceArray(ws, p);
  prepareRunningSums(ws);
  restOutputs(ws, p);

  // Before the first wait rather than at the first point: locking it there could take long
  // enough to miss the spectrometer's first edges.
  if (b.restInPoints && b.realTimeScans) lockMemoryForScans(b.realTime);
  Screen& s = p.screen;
  showRunStarting(ws, p, false, run.n + 1);
  publishWorkspace(ws, p);
  const RunEndGuard ended{ws, p};
  for (int k = a.ResumeScan; k < a.NumScans; ++k) {
    a.ScanIndex = static_cast<int16_t>(k);
    showScanStarting(ws, p, k);
    publishAcquisitionState(ws, p);
    int64_t started = 0;
    for (int tries = 1;; ++tries) {
      clearViewport(s);
      ClearLine(p, 1);
      printText(s, " Starting scan ");
      printInteger(s, k + 1);
      printLineEnd(s);
      ignoreError(drawPoint(s, 0, 0, run.colour));  // starts the trace
      if (run.family == kBruker) setScanControl(p, b, 0);
      ClearLine(p, 3);
      printText(s, "Waiting to start scan");
      ws.ArrayHeaders[run.array].time = p.clock.timeText();

      if (run.family == kVarianExternal) {
        a.WaitOutcome = waitSeconds(p, a.ScanInterval, b.restInPoints);
      } else {
        int error = 0;
        b.scanSeenNs = 0;
        a.WaitOutcome = waitForSpectrometer(p, b, run.family, error);
        run.scanSeenNs = b.scanSeenNs;
        if (error) {
          ClearLine(p, 1);
          ReportError(ws, p, error);
        }
      }
      if (a.WaitOutcome != kWaitNone) {
        a.AcqState = a.WaitOutcome == kWaitAbort ? kAcqAborted : kAcqPaused;
        a.ResumeScan = static_cast<int16_t>(k);
        // The spectrometer would otherwise start a scan nobody records, and the next run's
        // scan-control fall would find the line already low.
        if (run.family == kBruker) setScanControl(p, b, 1);
        break;
      }
      // The waits wrote line 3: while the scan is measured again it says why.
      if (tries > 1) showLateTry(p, k, false);
      started = p.clock.elapsedNs();
      runOneScan(ws, p, run, k);
      run.late.clear();
      if (a.AcqState == kAcqRunning) findLatePoints(b, run);
      if (run.family == kBruker) setScanControl(p, b, 1);
      restOutputs(ws, p);
      if (a.AcqState != kAcqRunning || run.late.empty() || !spectrometerClocked(run)) break;
      ++a.LateTries;
      if (tries >= kMostTries) {
        ++a.KeptLateScans;
        showLateTry(p, k, true);
        break;
      }
      // Not added: the sums lose what the live average took of it, and the spectrometer's
      // next scan measures it again.
      if (a.DisplayDuringScan == 2) withdrawScan(ws, run.n);
      showLateTry(p, k, false);
    }
    if (a.WaitOutcome == kWaitNone && a.AcqState == kAcqRunning) {
      a.LatePoints += static_cast<int32_t>(run.late.size());
      keepSlowScan(ws, p, started, run.late);
    }
    endOfScan(ws, p, run, k);
    if (p.snapshots && a.AcqState == kAcqRunning)
      publishScanCompleted(ws, p, run.array, k, runningAverage(ws, run.n + 1, k + 1, false));
    if (a.WaitOutcome != kWaitNone) break;
  }
  if (a.AcqState == kAcqAborted) a.ResumeScan = 0;
  if (a.AcqState == kAcqRunning) showRunsEnd(ws, p, run);
}

}  // namespace tavi
