#include "platform/snapshots/snapshots.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tavi {
namespace {

// Under the lock.
void addEvent(Snapshots& s, SnapshotEvent e) {
  e.id = ++s.current.lastEvent;
  s.events.push_back(std::move(e));
  while (s.events.size() > Snapshots::kEventsKept) s.events.pop_front();
}

SnapshotEvent eventOf(SnapshotEvent::Kind kind, int array = -1) {
  SnapshotEvent e;
  e.kind = kind;
  e.array = array;
  return e;
}

bool sameArray(const ArraySnapshot& a, const ArraySnapshot& b) {
  return a.index == b.index && a.shown == b.shown && a.colour == b.colour && a.header == b.header &&
         a.values == b.values;
}

}  // namespace

void publishArrays(Snapshots& s, std::vector<ArraySnapshot> arrays) {
  // The comparisons need no lock: only this thread writes the published arrays.
  std::vector<std::shared_ptr<const ArraySnapshot>> next(arrays.size());
  std::vector<int> changed;
  const auto& old = s.current.arrays;
  for (size_t k = 0; k < arrays.size(); ++k) {
    if (k < old.size() && sameArray(*old[k], arrays[k])) {
      next[k] = old[k];
      continue;
    }
    arrays[k].version = k < old.size() ? old[k]->version + 1 : 1;
    next[k] = std::make_shared<const ArraySnapshot>(std::move(arrays[k]));
    if (k < old.size()) changed.push_back(static_cast<int>(k));  // the first are no change
  }
  if (changed.empty() && next.size() == old.size() &&
      std::equal(next.begin(), next.end(), old.begin()))
    return;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.current.arrays = std::move(next);
    ++s.current.version;
    for (int k : changed) addEvent(s, eventOf(SnapshotEvent::kArray, k));
  }
  s.changed.notify_all();
}

void publishAcquisition(Snapshots& s, const AcquisitionSnapshot& acquisition) {
  if (s.current.acquisition == acquisition) return;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // A run that starts has no average yet: an earlier run's is not its own.
    if (acquisition.scan.running && !s.current.acquisition.scan.running) s.current.average.reset();
    s.current.acquisition = acquisition;
    ++s.current.version;
    addEvent(s, eventOf(SnapshotEvent::kState));
  }
  s.changed.notify_all();
}

void publishScreen(Snapshots& s, const Screen& screen) {
  if (s.current.screen && s.current.screen->version == screen.version) return;
  auto copy = std::make_shared<const Screen>(screen);
  std::lock_guard<std::mutex> hold(s.lock);
  s.current.screen = std::move(copy);
  ++s.current.version;
}

void publishCompletedScan(Snapshots& s, int array, int scan, int scans,
                          std::vector<int16_t> average) {
  auto values = std::make_shared<const std::vector<int16_t>>(std::move(average));
  auto running = std::make_shared<const RunningAverage>(RunningAverage{array, scan, *values});
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.current.average.swap(running);
    ++s.current.version;
    SnapshotEvent e = eventOf(SnapshotEvent::kScan, array);
    e.scan = scan;
    e.scans = scans;
    e.average = std::move(values);
    addEvent(s, std::move(e));
  }
  s.changed.notify_all();
}

bool publishLiveScan(Snapshots& s, LiveScan live) {
  auto copy = std::make_shared<const LiveScan>(std::move(live));
  std::unique_lock<std::mutex> hold(s.lock, std::try_to_lock);
  if (!hold.owns_lock()) return false;
  s.current.live.swap(copy);  // the old copy goes after the lock
  ScanProgress& scan = s.current.acquisition.scan;
  if (scan.running && scan.array == s.current.live->array)
    scan.point = static_cast<int>(s.current.live->values.size());
  ++s.current.version;
  hold.unlock();
  return true;
}

void closeSnapshots(Snapshots& s) {
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.closing = true;
  }
  s.changed.notify_all();
}

SnapshotView readSnapshots(const Snapshots& s) {
  std::lock_guard<std::mutex> hold(s.lock);
  return s.current;
}

bool waitForEvents(Snapshots& s, uint64_t after, int timeout_ms, std::vector<SnapshotEvent>& out,
                   bool& missed) {
  out.clear();
  missed = false;
  std::unique_lock<std::mutex> hold(s.lock);
  s.changed.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                     [&] { return s.closing || s.current.lastEvent > after; });
  if (s.closing) return false;
  if (s.current.lastEvent > after) {
    missed = s.events.empty() || s.events.front().id > after + 1;
    for (const SnapshotEvent& e : s.events)
      if (e.id > after) out.push_back(e);
  }
  return true;
}

}  // namespace tavi
