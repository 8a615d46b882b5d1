// The slow-scan engine on a fake card (chosen samples, exact port traffic) and on the simulated
// spectrometer: timer counts and sweep codes per family, the averages referred to each scan's
// first point, the marker arrays, pause, resume and abort, a stalled converter, and the points
// that spanned more than 1.5 periods of the point clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "acquisition/acquisition_menu.h"
#include "acquisition/running_sums.h"
#include "acquisition/slow_scan_engine.h"
#include "platform/snapshots/snapshots.h"
#include "platform/status/status.h"
#include "rigs/acquisition_rig.h"
#include "rigs/held_up_card.h"
#include "rigs/kept_scans_reader.h"
#include "interchange/kept_scans.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

using Access = PortAccess;
Access W(uint16_t port, uint8_t value) { return {Access::kWrite, port, value}; }

// Whether the writes hold the sequence, in order and without other writes between.
bool writesContain(const RecordingBus& bus, const std::vector<Access>& sequence) {
  const std::vector<Access> writes = bus.writes();
  return std::search(writes.begin(), writes.end(), sequence.begin(), sequence.end()) !=
         writes.end();
}

// The fake card's samples as a function of the scan and the point of a run of `points` points.
void samplesByScan(FakeCard& card, int points, std::function<int(int scan, int point)> f) {
  card.code = [points, f](const FakeCard& c) {
    const int64_t k = c.conversion();
    return static_cast<uint16_t>(f(static_cast<int>(k / points), static_cast<int>(k % points)));
  };
}

struct SlowScanTest : ::testing::Test {
  AcquisitionRig<FakeCard> r{99};
  Workspace& ws = r.ws;
  AcquisitionSettings& a = r.ws.Acquisition;
  void points(int count) { ws.ArrayHeaders[ws.Session.CurrentArray].lastPoint = count - 1; }
};

// ---- Counts, sweep codes, refusals ---------------------------------------------------------

TEST(ExternalScanCounts, RoundedCountsOrAPeriodSharedBetweenTheCounters) {
  // The counts as they are wherever counter 0 fits 16 bits and counter 1 is at least 2 (the
  // rounded counter 0 is then as exact as it is); otherwise the period is shared.
  const PointClockCounts plain = externalScanCounts(1000, 100);
  EXPECT_TRUE(plain.usable);
  EXPECT_EQ(plain.count0, 1000);
  EXPECT_EQ(plain.count1, 100);
  EXPECT_EQ(externalScanCounts(3333, 7).count0, 300);  // 300.03 rounded
  EXPECT_EQ(externalScanCounts(16, 2).count0, 62500);

  for (int points : {2, 3, 7, 15, 16, 31, 1000, 1111, 5000, 16384, 32768})
    for (int seconds : {1, 2, 3, 100, 1000, 8000, 32767}) {
      const PointClockCounts c = externalScanCounts(points, seconds);
      const double period_us = seconds * 1e6 / points;
      ASSERT_EQ(c.usable, period_us <= 65535.0 * 65535.0) << points << " " << seconds;
      if (!c.usable) continue;
      EXPECT_GE(c.count0, 2) << points << " " << seconds;
      EXPECT_GE(c.count1, 2) << points << " " << seconds;
      const double count0 = std::nearbyint(1e6 / points);
      if (count0 <= 65535 && seconds >= 2) {
        EXPECT_EQ(c.count0, count0) << points << " " << seconds;
        EXPECT_EQ(c.count1, seconds) << points << " " << seconds;
        continue;
      }
      const double product = static_cast<double>(c.count0) * c.count1;
      EXPECT_LE(std::fabs(product - period_us), std::max(0.01 * period_us, 1.0))
          << points << " points in " << seconds << " s: " << c.count0 << " x " << c.count1;
    }
}

TEST(SlowScanEngine, VarianExternalThousandPointsInHundredSecondsCountsAndSweep) {
  AcquisitionRig<FakeCard> r{1023};
  r.bus.recording = true;
  r.ws.ArrayHeaders[0].lastPoint = 999;
  r.ws.Acquisition.ScanSeconds = 100;
  slowScanEngine(r.ws, r.p);
  EXPECT_TRUE(writesContain(
      r.bus, {W(0xC2E2, 8), W(0xC2E3, 0), W(0xB2E2, 0x34), W(0xB2E3, 0), W(0x82E2, 0xE8),
              W(0x82E3, 0x03), W(0xB2E2, 0x76), W(0xB2E3, 0), W(0x92E2, 100), W(0x92E3, 0)}));
  EXPECT_EQ(r.ws.Board.pointClockPeriodUs, 100'000);
  // At rest -10 V, then one sweep code per point, then parked and at rest again.
  const std::vector<int> codes = analogCodes(r.bus, 1);
  ASSERT_EQ(codes.size(), 1003u);
  EXPECT_EQ(codes.front(), 0);
  const std::vector<int> start(codes.begin() + 1, codes.begin() + 8);
  EXPECT_EQ(start, (std::vector<int>{0, 4, 8, 12, 16, 20, 25}));
  EXPECT_EQ(codes[1000], 4092);
  for (int i = 1; i < 1000; ++i) ASSERT_GE(codes[i + 1] - codes[i], 4) << i;
  EXPECT_EQ(codes[1001], 0);
  EXPECT_EQ(codes[1002], 0);
}

TEST(SlowScanEngine, BrukerRampOnlyWithALiveDisplay) {
  for (int16_t display : {0, 1}) {
    AcquisitionRig<FakeCard> r{1023};
    r.bus.recording = true;
    r.ws.Acquisition.SpectrometerFamily = kBruker;
    r.ws.Acquisition.DisplayDuringScan = display;
    slowScanEngine(r.ws, r.p);
    const std::vector<int> codes = analogCodes(r.bus, 1);
    // 0 V before the run and at rest, the ramp from 2048 by 2 per point, parked and at rest.
    ASSERT_EQ(codes.size(), display ? 1028u : 4u) << display;
    for (int code : {codes[0], codes[1], codes.end()[-2], codes.end()[-1]}) EXPECT_EQ(code, 2048);
    if (display == 0) continue;
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(codes[2 + i], 2048 + 2 * i) << i;
    EXPECT_EQ(codes[2 + 1023], 4094);
    // The scan-control line falls before the scan and rises after it.
    EXPECT_TRUE(
        writesContain(r.bus, {W(0xC2E2, 8), W(0xC2E3, 0), W(0x22E2, 0xFE), W(0x22E3, 0xFF)}));
    EXPECT_EQ(r.ws.Board.digitalOutputWord, 0xFFFF);
  }
}

TEST(SlowScanEngine, VarianInternalDividerAndTheRefusalBeyond5000Points) {
  const struct {
    int points;
    int divider;  // 0: refused
  } cases[] = {{1000, 10}, {5000, 2}, {5001, 0}, {8192, 0}};
  for (const auto& c : cases) {
    AcquisitionRig<FakeCard> r{8191};
    r.bus.recording = true;
    r.ws.Acquisition.SpectrometerFamily = kVarianInternal;
    r.ws.ArrayHeaders[0].lastPoint = static_cast<int16_t>(c.points - 1);
    r.fill(0, 555);
    slowScanEngine(r.ws, r.p);
    if (c.divider) {
      EXPECT_TRUE(writesContain(r.bus, {W(0xB2E2, 0xB6), W(0xB2E3, 0),
                                        W(0xA2E2, static_cast<uint8_t>(c.divider)), W(0xA2E3, 0)}))
          << c.points;
      continue;
    }
    EXPECT_TRUE(r.pausedShowing("at most 5000 points in Varian internal scan")) << c.points;
    EXPECT_TRUE(r.bus.accesses.empty()) << c.points;
    EXPECT_EQ(r.ws.sample(0, 0), 555);
    EXPECT_EQ(r.ws.ArrayOnDisplay[0], 0);
    EXPECT_EQ(r.ws.Session.RedrawPending, 0);
  }
}

// ---- Averages --------------------------------------------------------------------------------

TEST(SlowScanEngine, ConstantSignalIsStoredAsZerosAndTheHeaderHasTheLastScansTime) {
  for (int16_t display : {0, 2}) {
    AcquisitionRig<FakeCard> r{99};
    r.ws.Acquisition.DisplayDuringScan = display;
    r.ws.Acquisition.NumScans = 3;
    r.ws.Acquisition.ScanInterval = 2;
    r.ws.ArrayHeaders[0].lastPoint = 49;
    r.fill(0, 555);
    r.bus.code = [](const FakeCard&) { return uint16_t{3000}; };
    slowScanEngine(r.ws, r.p);
    EXPECT_EQ(r.samples(0, 50), std::vector<int16_t>(50, 0)) << display;
    EXPECT_EQ(r.ws.sample(0, 50), 555) << display;  // beyond the last point
    EXPECT_EQ(r.ws.Acquisition.AcqState, kAcqRunning);
    EXPECT_EQ(r.ws.ArrayOnDisplay[0], 1);
    EXPECT_EQ(r.ws.Session.RedrawPending, 1);
    // The scans start at 10:00:00, 10:00:02 and 10:00:04, each then waiting its 2 s.
    EXPECT_EQ(r.ws.ArrayHeaders[0].time.trimmed(), "10:00:04");
  }
}

TEST_F(SlowScanTest, AveragesRoundHalvesToEvenWhateverTheDisplay) {
  // Point 1 differs from point 0 by 10 and 11 in the two scans, point 2 by 13 and 14; the second
  // scan sits on another baseline.
  const int scans[2][4] = {{2000, 2010, 2013, 2000}, {1500, 1511, 1514, 1497}};
  for (int16_t display : {0, 1, 2}) {
    AcquisitionRig<FakeCard> rig{99};
    rig.ws.ArrayHeaders[0].lastPoint = 3;
    rig.ws.Acquisition.NumScans = 2;
    rig.ws.Acquisition.DisplayDuringScan = display;
    samplesByScan(rig.bus, 4, [&](int s, int i) { return scans[s][i]; });
    slowScanEngine(rig.ws, rig.p);
    EXPECT_EQ(rig.samples(0, 4), (std::vector<int16_t>{0, 10, 14, -2})) << display;
    EXPECT_TRUE(rig.shows("Scan 1  of 2  complete.")) << display;
  }
}

TEST_F(SlowScanTest, MarkersOfTheLastScanGoToTheNextTwoArrays) {
  // g-marker where point + scan is even, field marker where it is a multiple of 3.
  static constexpr int n = 9;
  auto setUp = [&](AcquisitionRig<FakeCard>& rig, int16_t mode) {
    rig.ws.Session.CurrentArray = 5;
    rig.ws.ArrayHeaders[5].lastPoint = n;
    for (int k = 5; k <= 8; ++k) rig.fill(k, 777);
    rig.ws.Acquisition.MarkerMode = mode;
    rig.ws.Acquisition.NumScans = 2;
    rig.bus.lines = [](const FakeCard& c, bool high) {
      const int64_t scan = c.conversion() / (n + 1);
      const int64_t point = c.conversion() % (n + 1);
      return static_cast<uint8_t>((high ? 0x1F : 0) | ((point + scan) % 2 == 0 ? 0x20 : 0) |
                                  ((point + scan) % 3 == 0 ? 0x40 : 0));
    };
  };
  AcquisitionRig<FakeCard> both{99};
  setUp(both, 24);
  slowScanEngine(both.ws, both.p);
  for (int i = 0; i <= n; ++i) {
    EXPECT_EQ(both.ws.sample(6, i), (i + 1) % 2 == 0 ? 2048 : 0) << i;
    EXPECT_EQ(both.ws.sample(7, i), (i + 1) % 3 == 0 ? 2048 : 0) << i;
  }
  for (int k : {6, 7}) {
    EXPECT_EQ(both.ws.ArrayHeaders[k].lastPoint, n);
    EXPECT_EQ(both.ws.sample(k, n + 1), 777);  // nothing from an earlier, longer run
    EXPECT_EQ(both.ws.ArrayOnDisplay[k], 1);
  }
  EXPECT_EQ(both.samples(8, 100), std::vector<int16_t>(100, 777));
  EXPECT_EQ(both.ws.ArrayOnDisplay[8], 0);

  AcquisitionRig<FakeCard> none{99};
  setUp(none, 0);
  slowScanEngine(none.ws, none.p);
  for (int k : {6, 7}) {
    EXPECT_EQ(none.samples(k, 100), std::vector<int16_t>(100, 777));
    EXPECT_EQ(none.ws.ArrayOnDisplay[k], 0);
  }
}

// ---- Pause, resume, abort --------------------------------------------------------------------

TEST_F(SlowScanTest, PauseBeforeScan4Of10ThenResumeToTheTenScanAverage) {
  // Point i of scan s lies 2 (s + 1) i above the scan's first point: three scans average 4 i,
  // ten 11 i.
  const int count = 20;
  points(count);
  a.NumScans = 10;
  a.ScanInterval = 1;
  samplesByScan(r.bus, count, [](int s, int i) { return 100 + 50 * s + 2 * (s + 1) * i; });
  r.keys.cue(inTheWaitAfter(r, 1, "Starting scan  4"), kCtrlW);
  slowScanEngine(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqPaused);
  EXPECT_EQ(a.ResumeScan, 3);
  EXPECT_TRUE(r.pausedShowing("Pause during data acquisition."));
  for (int i = 0; i < count; ++i) ASSERT_EQ(ws.sample(0, i), 4 * i) << i;

  drawAcquisitionMenu(ws, r.p);
  EXPECT_EQ(r.row(6).substr(50), " 7  scans left");

  slowScanEngine(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqRunning);
  EXPECT_EQ(r.bus.conversions, 10 * count);  // scans 4 to 10 only
  for (int i = 0; i < count; ++i) ASSERT_EQ(ws.sample(0, i), 11 * i) << i;
  drawAcquisitionMenu(ws, r.p);
  EXPECT_EQ(r.row(6), "");
}

TEST_F(SlowScanTest, PauseInTheFirstWaitIsAnAbortAndCtrlXInAScanAbortsToo) {
  struct Case {
    const char* what;
    uint8_t key;
    int16_t display;
    bool inScan;  // the key comes in the first scan's points, else in its wait
  };
  const Case cases[] = {
      {"Ctrl-W in the first wait", kCtrlW, 1, false},
      {"Ctrl-X in the first wait", kCtrlX, 0, false},
      {"Ctrl-X in a scan", kCtrlX, 0, true},
      {"Ctrl-W in the first scan", kCtrlW, 2, true},
  };
  for (const Case& c : cases) {
    AcquisitionRig<FakeCard> rig{99};
    rig.ws.ArrayHeaders[0].lastPoint = 49;
    rig.ws.Acquisition.NumScans = 3;
    rig.ws.Acquisition.ScanInterval = 1;
    rig.ws.Acquisition.DisplayDuringScan = c.display;
    rig.ws.ArrayOnDisplay[0] = 1;
    rig.fill(0, 555);
    if (c.inScan)
      rig.keys.cue([&rig] { return rig.bus.conversions == 10; }, c.key);
    else
      rig.keys.cue(inTheWaitAfter(rig, 1, "Starting scan  1"), c.key);
    slowScanEngine(rig.ws, rig.p);
    EXPECT_EQ(rig.ws.Acquisition.AcqState, kAcqAborted) << c.what;
    EXPECT_EQ(rig.ws.Acquisition.ResumeScan, 0) << c.what;
    EXPECT_TRUE(rig.pausedShowing("Data acquisition is aborted!")) << c.what;
    EXPECT_EQ(rig.samples(0, 50), std::vector<int16_t>(50, 555)) << c.what;
    EXPECT_EQ(rig.ws.ArrayOnDisplay[0], 0) << c.what;
    EXPECT_EQ(rig.bus.conversions, c.inScan ? 10 : 0) << c.what;
  }
}

TEST_F(SlowScanTest, CtrlWInAScanPausesOnlyWithALiveDisplay) {
  // Ctrl-W in the middle of the second scan: without a display it is dropped and the run ends;
  // with the running average the second scan's first half leaves the sums again.
  const int count = 20;
  for (int16_t display : {0, 2}) {
    AcquisitionRig<FakeCard> rig{99};
    rig.ws.ArrayHeaders[0].lastPoint = count - 1;
    rig.ws.Acquisition.NumScans = 2;
    rig.ws.Acquisition.DisplayDuringScan = display;
    samplesByScan(rig.bus, count, [](int s, int i) { return 1000 + (s + 1) * 3 * i; });
    rig.keys.cue([&rig] { return rig.bus.conversions == count + count / 2; }, kCtrlW);
    slowScanEngine(rig.ws, rig.p);
    if (display == 0) {
      EXPECT_EQ(rig.ws.Acquisition.AcqState, kAcqRunning);
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(rig.ws.sample(0, i), static_cast<int>(std::nearbyint(4.5 * i))) << i;
      continue;
    }
    EXPECT_EQ(rig.ws.Acquisition.AcqState, kAcqPaused);
    EXPECT_EQ(rig.ws.Acquisition.ResumeScan, 1);
    for (int i = 0; i < count; ++i) ASSERT_EQ(rig.ws.sample(0, i), 3 * i) << i;
  }
}

TEST_F(SlowScanTest, OneScanIsStoredAtOnceWithoutAScanCompleteLine) {
  points(30);
  a.NumScans = 1;
  samplesByScan(r.bus, 30, [](int, int i) { return 2048 + i; });
  slowScanEngine(ws, r.p);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(ws.sample(0, i), i);
  EXPECT_EQ(r.row(2), "");
  EXPECT_FALSE(r.shows("complete."));
}

TEST_F(SlowScanTest, AStalledConverterEndsTheRunOnceAsAnAbort) {
  points(50);
  a.NumScans = 5;
  r.fill(0, 555);
  ws.Board.stallLimitNs = 20'000'000;
  r.bus.converterBusy = true;
  const int64_t start = r.clock.elapsedNs();
  slowScanEngine(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqAborted);
  // The time-out, then the abort: two pauses, one stall.
  ASSERT_EQ(r.keys.operatorScreens.size(), 2u);
  EXPECT_TRUE(r.pausedShowing("Device not ready"));
  EXPECT_TRUE(r.pausedShowing("Data acquisition is aborted!"));
  EXPECT_LT(r.clock.elapsedNs() - start, 2 * ws.Board.stallLimitNs);
  EXPECT_EQ(r.samples(0, 50), std::vector<int16_t>(50, 555));
}

// On the simulated Bruker spectrometer: a pause in the wait leaves the scan-control line up, so
// that the resumed run's fall starts a scan.
TEST(SlowScanEngineSimulated, BrukerPauseInTheWaitThenResume) {
  SpectrometerSettings s;
  s.bruker_points = 64;
  s.bruker_point_period_ns = 2'000'000;
  s.bruker_return_ns = 1'500'000'000;  // longer than the scan-control hold
  AcquisitionRig<SimulatedHardware> r{63, s};
  r.ws.Board.spectrometerLimitNs = 10 * kSecondNs;
  AcquisitionSettings& a = r.ws.Acquisition;
  a.SpectrometerFamily = kBruker;
  a.NumScans = 3;
  boardStartup(r.p, r.ws.Board, kBruker);
  // The second wait of scan 2: after the scan-control hold, the wait for the spectrometer.
  r.keys.cue(inTheWaitAfter(r, 1, "Starting scan  2", 2), kCtrlW);
  slowScanEngine(r.ws, r.p);
  ASSERT_EQ(a.AcqState, kAcqPaused);
  EXPECT_EQ(a.ResumeScan, 1);
  EXPECT_EQ(r.ws.Board.digitalOutputWord & 1, 1);
  r.clock.advance(60 * kSecondNs);  // the operator takes a minute
  const int64_t resumed = r.clock.elapsedNs();
  slowScanEngine(r.ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqRunning);
  EXPECT_FALSE(r.pausedShowing("Device not ready"));
  // Two scans of 0.128 s, each 1.5 s after the fall and followed by a 1 s hold.
  EXPECT_LT(r.clock.elapsedNs() - resumed, 8 * kSecondNs);
}

// Varian external scans of points that last seconds on the simulated spectrometer, with a key
// cued at a given time after a text shows on line 2 (seen at the engine's next key poll).
struct LongPointRun {
  LongPointRun(int points, int scanSeconds, int scans, int16_t display,
               const SpectrometerSettings& s = {})
      : r{static_cast<int16_t>(points - 1), s} {
    a.ScanSeconds = static_cast<int16_t>(scanSeconds);
    a.NumScans = static_cast<int16_t>(scans);
    a.DisplayDuringScan = display;
    boardStartup(r.p, r.ws.Board, kVarianExternal);
  }
  void cue(const std::string& shown, int64_t after_ns, uint8_t key) {
    r.keys.cue(
        [this, shown, after_ns, seen = int64_t{-1}]() mutable {
          if (seen < 0 && r.row(2).find(shown) != std::string::npos) seen = r.clock.elapsedNs();
          if (seen < 0 || r.clock.elapsedNs() < seen + after_ns) return false;
          cuedAt = seen + after_ns;
          return true;
        },
        key);
  }
  AcquisitionRig<SimulatedHardware> r;
  AcquisitionSettings& a = r.ws.Acquisition;
  int64_t cuedAt = -1;
};

// Points of 2 s: Ctrl-X, and Ctrl-W with a live display, typed half-way through the second point
// of the second scan end the run within one look at the keyboard; the abort leaves the array as
// it was, the pause stores the first scan. Without a live display Ctrl-W is ignored, as between
// points.
TEST(SlowScanLongPoints, CtrlXOrCtrlWEndTheScanInsideAPoint) {
  const struct {
    uint8_t key;
    int16_t display;
    int16_t state;
  } cases[] = {
      {kCtrlX, 0, kAcqAborted}, {kCtrlX, 2, kAcqAborted}, {kCtrlW, 1, kAcqPaused},
      {kCtrlW, 2, kAcqPaused},  {kCtrlW, 0, kAcqRunning},
  };
  for (const auto& c : cases) {
    LongPointRun run(2, 4, 2, c.display);
    run.r.fill(0, 555);
    run.cue("Scan 1  of 2  complete.", 5 * kSecondNs / 2, c.key);
    slowScanEngine(run.r.ws, run.r.p);
    const std::string what = std::to_string(c.key) + " display " + std::to_string(c.display);
    EXPECT_EQ(run.a.AcqState, c.state) << what;
    ASSERT_GE(run.cuedAt, 0) << what;
    if (c.state == kAcqRunning) {
      EXPECT_TRUE(run.r.keys.operatorScreens.empty()) << what;
      EXPECT_GE(run.r.clock.elapsedNs(), run.cuedAt + kSecondNs / 2) << what;  // to the end
      continue;
    }
    ASSERT_FALSE(run.r.keys.operatorTimes.empty()) << what;
    EXPECT_LT(run.r.keys.operatorTimes[0] - run.cuedAt, kPointKeysEveryNs + 5'000'000) << what;
    if (c.state == kAcqAborted) {
      EXPECT_TRUE(run.r.pausedShowing("Data acquisition is aborted!")) << what;
      EXPECT_EQ(run.r.samples(0, 2), std::vector<int16_t>(2, 555)) << what;
    } else {
      EXPECT_TRUE(run.r.pausedShowing("Pause during data acquisition.")) << what;
      EXPECT_EQ(run.a.ResumeScan, 1) << what;
      EXPECT_EQ(run.r.ws.sample(0, 0), 0) << what;  // the first scan, referred to its point 0
    }
  }
}

// Without noise or drift every scan reads the same: a run of 1 s points paused inside the third
// point of its third scan, and resumed, measures that scan again and stores what a run without the
// pause does.
TEST(SlowScanLongPoints, APauseInsideAPointThenTheResumeGiveTheValuesOfAnUnpausedRun) {
  SpectrometerSettings s;
  s.noise_v = 0;
  s.drift_v = 0;
  for (int16_t display : {1, 2}) {
    LongPointRun plain(4, 4, 3, display, s);
    slowScanEngine(plain.r.ws, plain.r.p);
    ASSERT_EQ(plain.a.AcqState, kAcqRunning);
    const std::vector<int16_t> expected = plain.r.samples(0, 4);
    EXPECT_NE(expected, std::vector<int16_t>(4, 0));

    LongPointRun paused(4, 4, 3, display, s);
    paused.cue("Scan 2  of 3  complete.", 2 * kSecondNs, kCtrlW);
    slowScanEngine(paused.r.ws, paused.r.p);
    ASSERT_EQ(paused.a.AcqState, kAcqPaused) << display;
    EXPECT_EQ(paused.a.ResumeScan, 2) << display;
    const int64_t resumed = paused.r.clock.elapsedNs();
    slowScanEngine(paused.r.ws, paused.r.p);
    EXPECT_EQ(paused.a.AcqState, kAcqRunning) << display;
    EXPECT_GE(paused.r.clock.elapsedNs() - resumed, 4 * kSecondNs) << display;  // the third scan
    EXPECT_EQ(paused.r.samples(0, 4), expected) << display;
  }
}

// Two scans of 64 points on the simulated spectrometer of each family, without noise or drift,
// so that every scan of a family measures the same values. The program is held up for one
// point period in chosen tries (after their 1000th conversion): a held-up point spans two
// periods. On the virtual clock nothing is late otherwise.
struct TemporaryDirectory {
  TemporaryDirectory() {
    char name[] = "/tmp/tavi-late-scans-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TemporaryDirectory() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

struct LateSlowRun {
  // holds[k]: how many tries of scan k are held up (Varian external scan: 0 or 1), for
  // `periods` of the point clock once the try has started `conversions` conversions.
  LateSlowRun(int16_t family, std::vector<int> holds, double periods = 1.0,
              uint64_t conversions = 1000)
      : r{63, settings()} {
    r.ws.Board.spectrometerLimitNs = 10 * kSecondNs;
    a.SpectrometerFamily = family;
    a.NumScans = 2;
    boardStartup(r.p, r.ws.Board, family);
    const int64_t period = family == kVarianExternal ? 15'625'000  // 64 points in 1 s
                           : family == kBruker       ? 2'000'000
                                                     : 15'600'000;  // 156 of 10000 pulses a 1 s sweep
    r.bus.holdUp = [this, holds, period, periods, conversions](int, int64_t) {
      // A try is known by its scan and the late tries before it; its conversions count from
      // its first port access (the wait before it converts nothing).
      const std::pair<int, int> now{a.ScanIndex, a.LateTries};
      if (now != tryOf) {
        tryOf = now;
        conversionsAtTry = r.bus.cards[0].conversions;
        heldInTry = false;
        triesOfScan = a.ScanIndex == lastScan ? triesOfScan + 1 : 1;
        lastScan = a.ScanIndex;
      }
      const size_t k = static_cast<size_t>(a.ScanIndex);
      if (heldInTry || k >= holds.size() || triesOfScan > holds[k] ||
          r.bus.cards[0].conversions - conversionsAtTry < conversions)
        return int64_t{0};
      heldInTry = true;
      return static_cast<int64_t>(period * periods);
    };
  }
  static SpectrometerSettings settings() {
    SpectrometerSettings s;
    s.noise_v = 0;
    s.drift_v = 0;
    s.bruker_points = 64;
    s.bruker_point_period_ns = 2'000'000;
    s.bruker_return_ns = 1'500'000'000;
    s.varian_scan_ns = kSecondNs;
    s.varian_retrace_ns = 100'000'000;
    return s;
  }
  std::vector<int16_t> run() {
    testing::internal::CaptureStderr();
    slowScanEngine(r.ws, r.p);
    errors = testing::internal::GetCapturedStderr();
    return r.samples(0, 64);
  }
  // Line 3 at each Enter the run asked for.
  std::vector<std::string> endings() const {
    std::vector<std::string> out;
    for (const auto& rows : r.keys.operatorScreens) out.push_back(rows[2]);
    return out;
  }

  AcquisitionRig<HeldUpCard> r;
  AcquisitionSettings& a = r.ws.Acquisition;
  std::string errors;
  std::pair<int, int> tryOf{-1, -1};
  int64_t conversionsAtTry = 0;
  bool heldInTry = false;
  int lastScan = -1, triesOfScan = 0;
};

int largestDifference(const std::vector<int16_t>& x, const std::vector<int16_t>& y) {
  int d = 0;
  for (size_t i = 0; i < x.size(); ++i) d = std::max(d, std::abs(x[i] - y[i]));
  return d;
}

// In the spectrometer-clocked families a late scan is measured again at the spectrometer's next
// scan, up to three times, and the average is the one of a run that was never held up; a fourth
// late try is kept, and the run's end says so on line 2, line 3 and standard error.
TEST(SlowScanLatePoints, ALateScanIsMeasuredAgainAndTheFourthTryKept) {
  for (int16_t family : {kBruker, kVarianInternal}) {
    LateSlowRun plain(family, {});
    const std::vector<int16_t> expected = plain.run();
    ASSERT_EQ(plain.a.AcqState, kAcqRunning) << family;
    EXPECT_EQ(plain.a.LateTries, 0) << family;
    EXPECT_TRUE(plain.r.keys.operatorScreens.empty()) << family;
    EXPECT_EQ(plain.errors, "") << family;
    // The lines are there: a spectrum, not a flat line.
    EXPECT_GT(*std::max_element(expected.begin(), expected.end()) -
                  *std::min_element(expected.begin(), expected.end()),
              100)
        << family;

    const struct {
      std::vector<int> holds;
      int lateTries, keptLate;
    } cases[] = {{{1}, 1, 0}, {{0, 3}, 3, 0}, {{1, 2}, 3, 0}, {{4}, 4, 1}};
    for (const auto& c : cases) {
      LateSlowRun held(family, c.holds);
      const std::vector<int16_t> stored = held.run();
      const std::string what = std::to_string(family) + " holds " + std::to_string(c.lateTries);
      ASSERT_EQ(held.a.AcqState, kAcqRunning) << what;
      EXPECT_EQ(held.a.LateTries, c.lateTries) << what;
      EXPECT_EQ(held.a.KeptLateScans, c.keptLate) << what;
      if (c.keptLate == 0) {
        // The same values, but for a code where a try's conversions fell a little differently
        // against the point clock.
        EXPECT_LE(largestDifference(stored, expected), 1) << what;
        EXPECT_EQ(held.a.LatePoints, 0) << what;
        EXPECT_TRUE(held.r.keys.operatorScreens.empty()) << what;
        // Measured again, said once on stderr with what would help.
        EXPECT_NE(held.errors.find("tavi: slow scan ("), std::string::npos) << what;
        EXPECT_NE(held.errors.find(std::to_string(c.lateTries) + " late scan"),
                  std::string::npos)
            << what;
        continue;
      }
      // The fourth try is kept: its late points shift the later ones by a period.
      EXPECT_GT(largestDifference(stored, expected), 50) << what;
      EXPECT_GE(held.a.LatePoints, 1) << what;
      ASSERT_EQ(held.r.keys.operatorScreens.size(), 1u) << what;
      const auto& end = held.r.keys.operatorScreens[0];
      EXPECT_EQ(end[1], "Scan 2  of 2  complete.") << what;
      EXPECT_EQ(end[2], "Late points remain in 1  of 2  scans. Hit ENTER to continue.") << what;
      EXPECT_NE(held.errors.find("1 of 2 scans kept with late points"), std::string::npos)
          << held.errors;
      EXPECT_EQ(held.errors.find("tavi: slow scan"), held.errors.rfind("tavi: slow scan"))
          << "said once: " << held.errors;
    }
  }
}

// The kept-scans file holds the scans of the average, not the late tries measured again: a scan
// kept with late points names them after its start, its other rows are as ever, the mean of the
// rows is the stored array, and the program's own reader takes the file as before and says
// which scan carries late points.
TEST(SlowScanLatePoints, TheKeptScansRowsNameTheirLatePoints) {
  for (int16_t family : {kBruker, kVarianExternal}) {
    TemporaryDirectory dir;
    LateSlowRun held(family, {0, family == kBruker ? 4 : 1});
    held.r.files.kept_scans_directory = dir.path;
    const std::vector<int16_t> stored = held.run();
    ASSERT_EQ(held.a.AcqState, kAcqRunning) << family;
    const std::vector<std::filesystem::path> files = filesIn(dir.path);
    ASSERT_EQ(files.size(), 1u) << family;
    const KeptScansRead file = readKeptScans(files[0]);
    ASSERT_TRUE(file.wellFormed) << family;
    ASSERT_EQ(file.rows.size(), 2u) << family;
    EXPECT_EQ(file.rows[0].start.size(), 23u) << file.rows[0].start;  // on time: no mark
    const std::string& marked = file.rows[1].start;
    ASSERT_GT(marked.size(), 29u) << family;
    EXPECT_EQ(marked.substr(23, 6), " late ") << marked;
    std::istringstream points(marked.substr(29));
    std::vector<int> late;
    for (int i; points >> i;) late.push_back(i);
    EXPECT_EQ(static_cast<int>(late.size()), held.a.LatePoints) << marked;
    EXPECT_TRUE(std::is_sorted(late.begin(), late.end())) << marked;
    for (int i : late) EXPECT_TRUE(i >= 1 && i < 64) << marked;
    EXPECT_EQ(roundedMeans(file.rows), std::vector<long>(stored.begin(), stored.end())) << family;

    std::ifstream in(files[0], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    interchange::Spectra read;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(interchange::readKeptScansText("RUN.scans.csv", text, {}, read, error, notes))
        << error;
    ASSERT_EQ(read.values.size(), 64u);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(read.values[i], stored[i]) << i;
    EXPECT_EQ(notes.front(), "RUN.scans.csv: scan 1 has late points at " + marked.substr(29));
  }
}

// While the end of a run with late points waits for Enter, the screen, the window's panel and
// the web view's state tell the same: the last scan complete, no time left, the late points the
// average holds, the kept-scans file; and the web view's run is over. Once Enter is pressed the
// panel shows no run and the web view keeps the figures.
TEST(SlowScanLatePoints, TheRunsEndIsTheSameOnTheScreenThePanelAndTheWebView) {
  for (int16_t family : {kBruker, kVarianExternal}) {
    TemporaryDirectory dir;
    LateSlowRun held(family, {0, family == kBruker ? 4 : 1});
    held.r.files.kept_scans_directory = dir.path;
    StatusRecord status;
    Snapshots snapshots;
    held.r.p.status = &status;
    held.r.p.snapshots = &snapshots;
    ScanProgress panel;
    AcquisitionSnapshot web;
    held.r.keys.atOperator = [&] {
      panel = status.scan;
      const std::lock_guard<std::mutex> lock(snapshots.lock);
      web = snapshots.current.acquisition;
    };
    held.run();
    ASSERT_EQ(held.r.keys.operatorScreens.size(), 1u) << family;
    const auto& screen = held.r.keys.operatorScreens[0];
    EXPECT_EQ(screen[1], "Scan 2  of 2  complete.");
    const std::string count = std::to_string(held.a.LatePoints);
    EXPECT_EQ(screen[2], family == kVarianExternal
                             ? "late points: " + count + "  Hit ENTER to continue."
                             : "Late points remain in 1  of 2  scans. Hit ENTER to continue.");
    EXPECT_EQ(panel.scan, 2) << family;
    EXPECT_EQ(panel.scans, 2);
    EXPECT_EQ(panel.point, 64);
    EXPECT_EQ(panel.secondsLeft, 0);
    EXPECT_EQ(panel.latePoints, held.a.LatePoints);
    EXPECT_GT(panel.latePoints, 0);
    EXPECT_EQ(panel.keptScansFile, filesIn(dir.path).at(0).string());
    EXPECT_EQ(web.state, "completed") << family;
    EXPECT_EQ(web.scan.latePoints, held.a.LatePoints);
    EXPECT_EQ(web.scan.scan, 2);
    EXPECT_EQ(web.scan.secondsLeft, 0);
    EXPECT_EQ(web.keptLateScans, family == kBruker ? 1 : 0);
    // After Enter: no run in the panel; the web view keeps the run's figures.
    EXPECT_FALSE(status.scan.running);
    EXPECT_EQ(snapshots.current.acquisition.state, "completed");
    EXPECT_EQ(snapshots.current.acquisition.scan.latePoints, held.a.LatePoints);
  }
}

// A program held up for a third of a period sees that edge late but misses none: the span after
// it is short, the point is not late, and nothing is measured again.
TEST(SlowScanLatePoints, AnEdgeSeenLateButNotMissedMakesNoLatePoint) {
  for (int16_t family : {kBruker, kVarianInternal}) {
    LateSlowRun held(family, {1, 1}, 0.3);
    held.run();
    EXPECT_EQ(held.a.AcqState, kAcqRunning) << family;
    EXPECT_EQ(held.a.LateTries, 0) << family;
    EXPECT_EQ(held.a.LatePoints, 0) << family;
  }
}

// A program held up as the scan begins, in its first point, misses the spectrometer's first
// edge: every point of the scan would lie one later. The first point is late, and the scan is
// measured again: the average is the one of a run never held up.
TEST(SlowScanLatePoints, AFirstEdgeMissedMakesTheScanLate) {
  for (int16_t family : {kBruker, kVarianInternal}) {
    LateSlowRun never(family, {});
    const std::vector<int16_t> expected = never.run();
    LateSlowRun held(family, {1}, 1.0, 20);  // half a millisecond into the first point
    const std::vector<int16_t> stored = held.run();
    EXPECT_EQ(held.a.AcqState, kAcqRunning) << family;
    EXPECT_EQ(held.a.LateTries, 1) << family;
    EXPECT_EQ(held.a.LatePoints, 0) << family;
    EXPECT_LE(largestDifference(stored, expected), 1) << family;
  }
}

// Line 3 says what happens while the repeat is measured, in the fast scan's words.
TEST(SlowScanLatePoints, LineThreeSaysTheScanIsRepeatedThenKept) {
  LateSlowRun held(kBruker, {4});
  std::vector<std::string> seen;
  held.r.keys.cue(
      [&] {
        const std::string line = held.r.row(3);
        if (line.find("Scan 1 ") == 0 && (seen.empty() || seen.back() != line))
          seen.push_back(line);
        return false;
      },
      0);
  held.run();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "Scan 1  repeated: a point came late");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "Scan 1  kept with late points"), 1) << seen.size();
}

// In Varian external scan the program sets every point's field: a late point only lengthens its
// average, is counted, and the scan is kept; the run's end says how many.
TEST(SlowScanLatePoints, VarianExternalLatePointsAreCountedAndKept) {
  LateSlowRun held(kVarianExternal, {1});
  held.run();
  EXPECT_EQ(held.a.AcqState, kAcqRunning);
  EXPECT_EQ(held.a.LatePoints, 1);
  EXPECT_EQ(held.a.LateTries, 0);  // never measured again
  ASSERT_EQ(held.r.keys.operatorScreens.size(), 1u);
  EXPECT_EQ(held.r.keys.operatorScreens[0][1], "Scan 2  of 2  complete.");
  EXPECT_EQ(held.r.keys.operatorScreens[0][2], "late points: 1  Hit ENTER to continue.");
  EXPECT_NE(held.errors.find("tavi: slow scan (Varian external scan at 15.6 ms a point): 1 late "
                             "point in the average"),
            std::string::npos)
      << held.errors;
}

}  // namespace
}  // namespace tavi

namespace tavi {
namespace {

// The window's panel follows the run: scan k of N and the point at every point's key poll, the
// time left once a scan is done, nothing left of the run when it ends.
TEST(SlowScanEngine, TheStatusRecordFollowsTheRun) {
  AcquisitionRig<FakeCard> r{99};
  StatusRecord status;
  r.p.status = &status;
  r.ws.Acquisition.NumScans = 3;
  r.ws.Acquisition.ScanSeconds = 2;
  struct Seen {
    int scan, point;
    double left;
  };
  std::vector<Seen> seen;
  r.keys.cue(
      [&] {
        seen.push_back({status.scan.scan, status.scan.point, status.scan.secondsLeft});
        return false;
      },
      0);
  slowScanEngine(r.ws, r.p);
  EXPECT_EQ(status.context, "Slow scan");
  EXPECT_FALSE(status.scan.running);
  std::vector<Seen> points;
  for (const Seen& s : seen)
    if (s.point > 0) points.push_back(s);
  ASSERT_EQ(points.size(), 300u);
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i].scan, static_cast<int>(i / 100) + 1) << i;
    EXPECT_EQ(points[i].point, static_cast<int>(i % 100) + 1) << i;
  }
  // No estimate before a scan is done; then a scan's time for each scan left: two before the
  // second scan, one before the third (the rig's card takes no point clock's time).
  EXPECT_LT(points[0].left, 0);
  ASSERT_GT(points[200].left, 0);
  EXPECT_NEAR(points[100].left / points[200].left, 2.0, 0.3);
}

}  // namespace
}  // namespace tavi
