#include "acquisition/acquire_data.h"

#include "acquisition/fast_scan_engine.h"
#include "acquisition/running_sums.h"
#include "acquisition/slow_scan_engine.h"

namespace tavi {
namespace {

void runEngine(Workspace& ws, Platform& p) {
  if (ws.Acquisition.ScanMode == 1)
    fastScanEngine(ws, p);
  else
    slowScanEngine(ws, p);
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
  for (int j = a.SequenceArray; j <= a.SequentialArrays; ++j) {
    a.SequenceArray = static_cast<int16_t>(j);
    ws.Session.CurrentArray = static_cast<int16_t>(first + j);
    ws.ArrayHeaders[first + j].lastPoint = lastPoint;
    runEngine(ws, p);
    if (a.AcqState != kAcqRunning) break;
  }
  ws.Session.CurrentArray = first;
  if (a.AcqState != kAcqPaused) a.SequenceArray = 0;
}

}  // namespace tavi
