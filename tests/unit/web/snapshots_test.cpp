// What the system publishes for the web view: each completed scan with its running average (as
// the array will store it) in either engine, the stored array as an array event, the state from
// running to completed; an unchanged array keeps its shared copy and makes no event; the slow
// scan's points so far (referred to its first) a few times a second; nothing at all without
// snapshots.
#include "platform/snapshots/snapshots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acquisition/fast_scan_engine.h"
#include "acquisition/slow_scan_engine.h"
#include "core/publish.h"
#include "platform/status/status.h"
#include "rigs/acquisition_rig.h"

namespace tavi {
namespace {

constexpr int kPoints = 20;

// Array 0 of kPoints points on the fake card, three scans: point i of scan s reads
// 0x800 + 100 + (s + 1) i, with snapshots and a status record on the platform.
struct PublishingRig {
  explicit PublishingRig(bool fast) {
    r.p.status = &status;
    r.p.snapshots = &snapshots;
    ws.ArrayHeaders[0].lastPoint = kPoints - 1;
    ws.Acquisition.NumScans = 3;
    ws.Acquisition.ScanMode = fast ? 1 : 0;
    r.bus.code = [fast](const FakeCard& c) {
      const int64_t k = fast ? c.samples : c.conversion();
      return static_cast<uint16_t>(0x800 + 100 + (k / kPoints + 1) * (k % kPoints));
    };
  }
  void run() {
    if (ws.Acquisition.ScanMode == 1) fastScanEngine(ws, r.p);
    else slowScanEngine(ws, r.p);
  }
  std::vector<SnapshotEvent> events() {
    std::vector<SnapshotEvent> out;
    bool missed = false;
    waitForEvents(snapshots, 0, 0, out, missed);
    EXPECT_FALSE(missed);
    return out;
  }

  AcquisitionRig<FakeCard> r{99};
  Workspace& ws = r.ws;
  StatusRecord status;
  Snapshots snapshots;
};

// The mean of scans 1 to k of point i, halves to even: slow scans are referred to their first
// point, fast scans keep the 100 above the converter's zero.
int16_t expectedAverage(bool fast, int k, int i) {
  double sum = 0;
  for (int s = 0; s < k; ++s) sum += (fast ? 100 : 0) + (s + 1) * i;
  return static_cast<int16_t>(std::nearbyint(sum / k));
}

TEST(Snapshots, EveryCompletedScanWithItsRunningAverageThenTheStoredArray) {
  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast scan" : "slow scan");
    PublishingRig rig(fast);
    rig.run();
    std::vector<int> scans;
    bool arrayAfterLastScan = false;
    for (const SnapshotEvent& e : rig.events()) {
      if (e.kind == SnapshotEvent::kScan) {
        scans.push_back(e.scan);
        EXPECT_EQ(e.array, 0);
        EXPECT_EQ(e.scans, 3);
        ASSERT_TRUE(e.average);
        ASSERT_EQ(e.average->size(), static_cast<size_t>(kPoints));
        for (int i = 0; i < kPoints; ++i)
          EXPECT_EQ((*e.average)[i], expectedAverage(fast, e.scan, i)) << "scan " << e.scan << " point " << i;
      }
      if (e.kind == SnapshotEvent::kArray && e.array == 0 && scans.size() == 3) arrayAfterLastScan = true;
    }
    EXPECT_EQ(scans, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(arrayAfterLastScan);
    const SnapshotView view = readSnapshots(rig.snapshots);
    ASSERT_FALSE(view.arrays.empty());
    const ArraySnapshot& a = *view.arrays[0];
    EXPECT_TRUE(a.shown);
    ASSERT_EQ(a.values.size(), static_cast<size_t>(kPoints));
    for (int i = 0; i < kPoints; ++i) EXPECT_EQ(a.values[i], rig.ws.sample(0, i));
    EXPECT_EQ(view.acquisition.state, "completed");
    EXPECT_EQ(view.acquisition.scan.scan, 3);
    EXPECT_EQ(view.acquisition.scan.scans, 3);
    EXPECT_EQ(view.acquisition.scan.secondsLeft, 0);
    ASSERT_TRUE(view.screen);
    EXPECT_EQ(view.screen->pixels, rig.r.screen.pixels);
  }
}

TEST(Snapshots, TheStateWhileRunningAndAfterAnAbort) {
  PublishingRig rig(false);
  // Ctrl-X during the second scan: what a reader saw then, and after the run.
  AcquisitionSnapshot during;
  rig.r.keys.cue(
      [&] {
        if (rig.ws.Acquisition.ScanIndex != 1) return false;
        during = readSnapshots(rig.snapshots).acquisition;
        return true;
      },
      24);
  rig.run();
  EXPECT_EQ(during.state, "running");
  EXPECT_EQ(during.context, "Slow scan");
  EXPECT_EQ(during.scan.scan, 2);
  EXPECT_EQ(during.scan.scans, 3);
  EXPECT_GT(during.scan.secondsLeft, 0);
  const SnapshotView view = readSnapshots(rig.snapshots);
  EXPECT_EQ(view.acquisition.state, "aborted");
  int completed = 0;
  for (const SnapshotEvent& e : rig.events()) completed += e.kind == SnapshotEvent::kScan;
  EXPECT_EQ(completed, 1);
}

TEST(Snapshots, UnchangedArraysKeepTheirCopyAndMakeNoEvent) {
  PublishingRig rig(false);
  publishWorkspace(rig.ws, rig.r.p);
  const SnapshotView first = readSnapshots(rig.snapshots);
  const uint64_t lastEvent = first.lastEvent;
  publishWorkspace(rig.ws, rig.r.p);
  SnapshotView again = readSnapshots(rig.snapshots);
  EXPECT_EQ(again.lastEvent, lastEvent);
  EXPECT_EQ(again.version, first.version);
  ASSERT_EQ(again.arrays.size(), first.arrays.size());
  rig.ws.sample(2, 5) = 1234;
  rig.ws.ArrayHeaders[3].comment = "CuSO4";
  publishWorkspace(rig.ws, rig.r.p);
  again = readSnapshots(rig.snapshots);
  for (size_t k = 0; k < first.arrays.size(); ++k) {
    const bool changed = k == 2 || k == 3;
    EXPECT_EQ(again.arrays[k] != first.arrays[k], changed) << k;
    EXPECT_EQ(again.arrays[k]->version, first.arrays[k]->version + (changed ? 1 : 0)) << k;
  }
  EXPECT_EQ(again.arrays[2]->values[5], 1234);
  EXPECT_EQ(arrayHeaderOf(again.arrays[3]->header).comment, rig.ws.ArrayHeaders[3].comment);
  std::vector<SnapshotEvent> events;
  bool missed = false;
  waitForEvents(rig.snapshots, lastEvent, 0, events, missed);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, SnapshotEvent::kArray);
  EXPECT_EQ(events[0].array, 2);
  EXPECT_EQ(events[1].array, 3);
}

TEST(Snapshots, TheSlowScanPointsSoFarAtMostFourTimesASecond) {
  Snapshots s;
  PublishingRig rig(false);
  rig.r.p.snapshots = &s;
  for (int i = 0; i < kPoints; ++i) rig.ws.ScanSamples[i] = static_cast<int16_t>(2048 + 10 * i);
  rig.ws.Acquisition.ScanIndex = 1;
  const struct {
    int point;
    int64_t ns;
    size_t published;  // the points of the copy afterwards
  } cases[] = {{0, 1'000'000'000, 1}, {5, 1'100'000'000, 1}, {9, 1'250'000'000, 10},
               {12, 1'400'000'000, 10}, {19, 1'600'000'000, 20}};
  for (const auto& c : cases) {
    publishScanPoints(rig.ws, rig.r.p, 0, c.point, c.ns);
    const SnapshotView view = readSnapshots(s);
    ASSERT_TRUE(view.live);
    EXPECT_EQ(view.live->values.size(), c.published) << c.point;
    EXPECT_EQ(view.live->scan, 2);
    EXPECT_EQ(view.live->values.back(), static_cast<int16_t>(10 * (c.published - 1)));
  }
}

TEST(Snapshots, NothingWithoutSnapshots) {
  PublishingRig rig(false);
  rig.r.p.snapshots = nullptr;
  rig.run();
  const SnapshotView view = readSnapshots(rig.snapshots);
  EXPECT_TRUE(view.arrays.empty());
  EXPECT_EQ(view.lastEvent, 0u);
  EXPECT_EQ(rig.ws.sample(0, 3), expectedAverage(false, 3, 3));
}

TEST(Snapshots, AReaderThatFellBehindIsToldSo) {
  Snapshots s;
  for (size_t k = 0; k < Snapshots::kEventsKept + 10; ++k)
    publishCompletedScan(s, 0, static_cast<int>(k) + 1, 1000, {});
  std::vector<SnapshotEvent> events;
  bool missed = false;
  ASSERT_TRUE(waitForEvents(s, 3, 0, events, missed));
  EXPECT_TRUE(missed);
  EXPECT_EQ(events.size(), Snapshots::kEventsKept);
  EXPECT_EQ(events.back().id, Snapshots::kEventsKept + 10);
  ASSERT_TRUE(waitForEvents(s, events.back().id - 1, 0, events, missed));
  EXPECT_FALSE(missed);
  EXPECT_EQ(events.size(), 1u);
  closeSnapshots(s);
  EXPECT_FALSE(waitForEvents(s, 0, 1000, events, missed));
}

}  // namespace
}  // namespace tavi
