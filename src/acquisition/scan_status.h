#pragma once
// A run's progress in the status record, for the window's panel: the scan under way, the point,
// the time left from the scans so far, late points and the kept-scans file. Only assignments:
// a point pays a few stores for it.
#include "core/workspace.h"
#include "platform/platform.h"

namespace tavi {

// At the start of a run (or its resumption): the scan keys and the first scan.
void showRunStarting(Workspace& ws, Platform& p, bool fast, int points);
// At the start of scan k (from 0): scan k + 1 of NumScans, and the time left estimated from the
// scans this run has completed.
void showScanStarting(Workspace& ws, Platform& p, int k);
// The point under way (from 0) of the scan.
void showScanPoint(Platform& p, int point);
// The run is over and its end waits for Enter: the panel keeps the run's final figures (the last
// scan, its last point, no time left, the late points the average holds, the kept-scans file)
// and the web view's state is "completed", as the screen says, until the guard below clears them.
void showRunFigures(Workspace& ws, Platform& p, int points);
// The run is over: no progress left in the panel.
void showRunEnded(Platform& p);

// On every way out of a run (its end, an abort, an error): the end shown and published.
struct RunEndGuard {
  Workspace& ws;
  Platform& p;
  ~RunEndGuard();
};

}  // namespace tavi
