#pragma once
// Snapshots: copies of what the program holds and shows, published by the system at points
// where a copy is safe and cheap (a menu drawn, the display redrawn, a scan completed, a few
// times a second of a slow scan's points), for readers on other threads such as the web view.
// Readers see only these copies, never the workspace. Publishing takes one short lock and never
// waits for a reader; a reader takes the same lock only to copy a few shared pointers.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/status/status.h"

namespace tavi {

// An array's header in plain values: texts in the PC character set, as the program keeps them.
struct HeaderSnapshot {
  int lastPoint = 0;
  std::string user, date, time, cavity, comment, fileName;
  float fieldCenter = 0, fieldSweep = 0;  // gauss
  float recGain = 0, scanTime = 0, modAmp = 0, recPhase = 0;
  float frequency = 0;                    // GHz
  float power = 0;                        // milliwatts
  bool operator==(const HeaderSnapshot&) const = default;
};

struct ArraySnapshot {
  int index = 0;
  bool shown = false;       // on the display
  Rgb colour{};             // its display colour, by the screen's palette
  HeaderSnapshot header;
  std::vector<int16_t> values;  // points 0 to lastPoint
  uint64_t version = 0;     // changes whenever the values, header, colour or display change
};

// The acquisition as an observer sees it.
struct AcquisitionSnapshot {
  std::string state = "idle";  // idle, running, paused, aborted, completed
  std::string context;         // the screen the program is at ("MAIN MENU", "Slow scan", ...)
  ScanProgress scan;           // of the run under way, or of the last one
  long lateTries = 0;          // fast scans found late (each repeated or kept)
  long keptLateScans = 0;      // fast scans kept with late points
  bool operator==(const AcquisitionSnapshot& o) const {
    return state == o.state && context == o.context && scan.running == o.scan.running &&
           scan.fast == o.scan.fast && scan.scan == o.scan.scan && scan.scans == o.scan.scans &&
           scan.array == o.scan.array && scan.points == o.scan.points &&
           scan.latePoints == o.scan.latePoints && scan.secondsLeft == o.scan.secondsLeft &&
           lateTries == o.lateTries && keptLateScans == o.keptLateScans;
  }
};

// The scan under way of a slow run: its points so far, referred to its first point.
struct LiveScan {
  int array = 0;
  int scan = 0;                 // from 1
  std::vector<int16_t> values;  // the points measured so far
};

// The running average of a run's completed scans, as the array will store it.
struct RunningAverage {
  int array = 0;
  int scans = 0;                // completed so far, counted from the run's first scan (from 1)
  std::vector<int16_t> values;
};

// What happened, for readers that follow changes (the web view's event stream).
struct SnapshotEvent {
  enum Kind { kState, kScan, kArray } kind = kState;
  uint64_t id = 0;              // from 1, one more for each event
  int array = -1;               // kScan, kArray
  int scan = 0, scans = 0;      // kScan: scan k of N completed
  // kScan: the running average of the scans completed so far, as the array will store it.
  std::shared_ptr<const std::vector<int16_t>> average;
};

// What a reader takes: shared, never changed after publishing.
struct SnapshotView {
  AcquisitionSnapshot acquisition;
  std::vector<std::shared_ptr<const ArraySnapshot>> arrays;
  std::shared_ptr<const Screen> screen;
  std::shared_ptr<const LiveScan> live;
  std::shared_ptr<const RunningAverage> average;  // of the latest completed scan's run
  uint64_t version = 0;  // changes with every publication that changed something
  uint64_t lastEvent = 0;
};

struct Snapshots {
  static constexpr size_t kEventsKept = 256;

  mutable std::mutex lock;
  std::condition_variable changed;  // notified at every event, and when readers must stop
  // Guarded by `lock`.
  SnapshotView current;
  std::deque<SnapshotEvent> events;  // the latest kEventsKept
  bool closing = false;              // readers that wait for events stop
  // The publisher's own, on the system's thread only.
  int64_t lastLiveNs = 0;
  bool runSeen = false;              // a run has started since the program did
};

// ---- Publishing, on the system's thread ----

// Takes the arrays; an array that differs from the one published before gets a new version
// and an array event (the first publication makes none: there was nothing to change). Arrays
// that did not change keep their shared copy.
void publishArrays(Snapshots& s, std::vector<ArraySnapshot> arrays);
// A change of the acquisition's state, scan or screen context is a state event.
void publishAcquisition(Snapshots& s, const AcquisitionSnapshot& acquisition);
void publishScreen(Snapshots& s, const Screen& screen);
// Scan k of N completed in `array`, with the running average of the scans so far.
void publishCompletedScan(Snapshots& s, int array, int scan, int scans, std::vector<int16_t> average);
// From inside a scan's point loop, which never waits: false, and nothing published, when a
// reader holds the lock at that moment. The acquisition's point follows the live scan's.
bool publishLiveScan(Snapshots& s, LiveScan live);
// Readers waiting for events stop; called before the readers are stopped.
void closeSnapshots(Snapshots& s);

// ---- Reading, on any thread ----

SnapshotView readSnapshots(const Snapshots& s);
// The events after `after`, waiting up to `timeout_ms` for one. `missed` is set when events
// after `after` were dropped from the store (the reader should read everything again). False
// once the store is closing.
bool waitForEvents(Snapshots& s, uint64_t after, int timeout_ms, std::vector<SnapshotEvent>& out,
                   bool& missed);

}  // namespace tavi
