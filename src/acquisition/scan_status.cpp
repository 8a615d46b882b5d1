#include "acquisition/scan_status.h"

#include <vector>

#include "core/publish.h"
#include "platform/clock/clock.h"
#include "platform/status/status.h"

namespace tavi {
namespace {

const std::vector<KeyHelp> kSlowScanKeys = {
    {"Ctrl-X", "abort the run; the array keeps what it held"},
    {"Ctrl-W", "pause after this point (several scans, display on); the scans so far are kept"},
};
const std::vector<KeyHelp> kFastScanKeys = {
    {"Ctrl-X", "abort the run after this scan"},
    {"Ctrl-W", "pause after this scan; the scans so far are kept"},
};

}  // namespace

void showRunStarting(Workspace& ws, Platform& p, bool fast, int points) {
  if (!p.status) return;
  showContext(p, fast ? "Fast scan" : "Slow scan", fast ? kFastScanKeys : kSlowScanKeys);
  ScanProgress progress;
  progress.running = true;
  progress.fast = fast;
  progress.scans = ws.Acquisition.NumScans;
  progress.scan = ws.Acquisition.ResumeScan + 1;
  progress.array = ws.Session.CurrentArray;
  progress.points = points;
  progress.latePoints = ws.Acquisition.LatePoints;
  progress.keptScansFile = ws.Acquisition.KeptScans.path;
  progress.startNs = p.clock.elapsedNs();
  progress.firstScan = ws.Acquisition.ResumeScan;
  showScanProgress(p, progress);
}

void showScanStarting(Workspace& ws, Platform& p, int k) {
  if (!p.status) return;
  ScanProgress progress = p.status->scan;
  progress.scan = k + 1;
  progress.point = 0;
  progress.latePoints = ws.Acquisition.LatePoints;
  progress.keptScansFile = ws.Acquisition.KeptScans.path;
  const int done = k - progress.firstScan;
  if (done > 0) {
    const double perScan =
        static_cast<double>(p.clock.elapsedNs() - progress.startNs) / 1e9 / done;
    progress.secondsLeft = perScan * (ws.Acquisition.NumScans - k);
  }
  showScanProgress(p, progress);
}

void showScanPoint(Platform& p, int point) {
  if (!p.status) return;
  p.status->scan.point = point + 1;
  ++p.status->version;
}

void showRunFigures(Workspace& ws, Platform& p, int points) {
  if (p.status) {
    ScanProgress progress = p.status->scan;
    progress.ended = true;
    progress.scan = progress.scans = ws.Acquisition.NumScans;
    progress.point = progress.points = points;
    progress.secondsLeft = 0;
    progress.latePoints = ws.Acquisition.LatePoints;
    progress.keptScansFile = ws.Acquisition.KeptScans.path;
    showScanProgress(p, progress);
  }
  publishWorkspace(ws, p);
}

void showRunEnded(Platform& p) {
  if (!p.status) return;
  showScanProgress(p, ScanProgress{});
}

RunEndGuard::~RunEndGuard() {
  showRunEnded(p);
  publishWorkspace(ws, p);
}

}  // namespace tavi
