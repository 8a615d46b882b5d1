#include "core/publish.h"

#include <utility>

#include "platform/status/status.h"

namespace tavi {
namespace {

constexpr int64_t kLiveIntervalNs = 250'000'000;  // the scan so far, four times a second
// AcqState after a run (workspace.h): 4 aborted, 5 paused.
constexpr int16_t kAborted = 4, kPaused = 5;

AcquisitionSnapshot acquisitionOf(const Workspace& ws, Platform& p) {
  Snapshots& s = *p.snapshots;
  AcquisitionSnapshot a;
  if (p.status) {
    a.context = p.status->context;
    a.scan = p.status->scan;
  }
  a.lateTries = ws.Acquisition.LateTries;
  a.keptLateScans = ws.Acquisition.KeptLateScans;
  // A run whose end (its last scan, an abort, a pause) waits for Enter is over for a reader.
  const bool over = a.scan.ended || ws.Acquisition.AcqState == kPaused ||
                    ws.Acquisition.AcqState == kAborted;
  if (a.scan.running && !over) {
    s.runSeen = true;
    a.state = "running";
    return a;
  }
  // The last run's figures stay in view once it is over; while its end waits for Enter they are
  // the status record's own.
  if (a.scan.running) {
    s.runSeen = true;
    a.scan.running = false;
  } else if (s.runSeen) {
    a.scan = s.current.acquisition.scan;
    a.scan.running = false;
    a.scan.latePoints = ws.Acquisition.LatePoints;
  }
  if (ws.Acquisition.AcqState == kPaused) a.state = "paused";
  else if (ws.Acquisition.AcqState == kAborted) a.state = "aborted";
  else a.state = s.runSeen ? "completed" : "idle";
  if (a.state == "completed") a.scan.secondsLeft = 0;
  return a;
}

}  // namespace

HeaderSnapshot headerSnapshot(const ArrayHeader& h) {
  // Designated initialisers must follow the declaration order of HeaderSnapshot's fields.
  return HeaderSnapshot{.lastPoint = h.lastPoint,
                        .user = h.user.text(),
                        .date = h.date.text(),
                        .time = h.time.text(),
                        .cavity = h.cavity.text(),
                        .comment = h.comment.text(),
                        .fileName = h.fileName.text(),
                        .fieldCenter = h.fieldCenter,
                        .fieldSweep = h.fieldSweep,
                        .recGain = h.recGain,
                        .scanTime = h.scanTime,
                        .modAmp = h.modAmp,
                        .recPhase = h.recPhase,
                        .frequency = h.frequency,
                        .power = h.power};
}

// The reverse of headerSnapshot. lastPoint is narrowed to 16 bits, so it must not exceed 32767.
ArrayHeader arrayHeaderOf(const HeaderSnapshot& s) {
  ArrayHeader h;
  h.lastPoint = static_cast<int16_t>(s.lastPoint);
  h.user = s.user;
  h.date = s.date;
  h.time = s.time;
  h.cavity = s.cavity;
  h.comment = s.comment;
  h.fileName = s.fileName;
  h.fieldCenter = s.fieldCenter;
  h.fieldSweep = s.fieldSweep;
  h.recGain = s.recGain;
  h.scanTime = s.scanTime;
  h.modAmp = s.modAmp;
  h.recPhase = s.recPhase;
  h.frequency = s.frequency;
  h.power = s.power;
  return h;
}

void publishWorkspace(Workspace& ws, Platform& p) {
  if (!p.snapshots) return;
  std::vector<ArraySnapshot> arrays(static_cast<size_t>(ws.MaxArray) + 1);
  for (int k = 0; k <= ws.MaxArray && k < static_cast<int>(ws.ArrayHeaders.size()); ++k) {
    ArraySnapshot& a = arrays[k];
    a.index = k;
    a.shown = ws.ArrayOnDisplay[k] != 0;
    // The mask keeps the palette index within 0 to 15: colour 17 would use entry 1.
    a.colour = p.screen.palette[ws.ArrayColour[k] & 15];
    a.header = headerSnapshot(ws.ArrayHeaders[k]);
    const int16_t* first = &ws.sample(k, 0);
    // lastPoint is an index, not a count: 999 copies 1000 samples, and -1 copies none.
    a.values.assign(first, first + ws.ArrayHeaders[k].lastPoint + 1);
  }
  publishArrays(*p.snapshots, std::move(arrays));
  publishScreen(*p.snapshots, p.screen);
  publishAcquisition(*p.snapshots, acquisitionOf(ws, p));
}

void publishAcquisitionState(Workspace& ws, Platform& p) {
  if (!p.snapshots) return;
  publishAcquisition(*p.snapshots, acquisitionOf(ws, p));
}

void publishScanCompleted(Workspace& ws, Platform& p, int array, int k,
                          std::vector<int16_t> average) {
  if (!p.snapshots) return;
  publishAcquisition(*p.snapshots, acquisitionOf(ws, p));
  // Scans are counted from 0 here and published from 1, so k = 0 goes out as scan 1 of NumScans.
  publishCompletedScan(*p.snapshots, array, k + 1, ws.Acquisition.NumScans, std::move(average));
  publishScreen(*p.snapshots, p.screen);
}

void publishScanPoints(Workspace& ws, Platform& p, int array, int point, int64_t pointNs) {
  if (!p.snapshots) return;
  Snapshots& s = *p.snapshots;
  // Point 0 skips the interval test, so a new scan can replace the previous one without waiting.
  if (point > 0 && pointNs - s.lastLiveNs < kLiveIntervalNs) return;
  LiveScan live;
  live.array = array;
  live.scan = ws.Acquisition.ScanIndex + 1;
  // Referred to the scan's first point, as the sums add it, so that it lies on the average.
  live.values.resize(static_cast<size_t>(point) + 1);
  for (int i = 0; i <= point; ++i)
    live.values[i] = static_cast<int16_t>(ws.ScanSamples[i] - ws.ScanSamples[0]);
  // A reader holding the lock just now: the next point tries again.
  if (publishLiveScan(s, std::move(live))) s.lastLiveNs = pointNs;
}

}  // namespace tavi
