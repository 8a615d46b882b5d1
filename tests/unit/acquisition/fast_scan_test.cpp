// The fast-scan engine on a fake card (chosen samples, exact port traffic) and on the simulated
// spectrometer: the point clock, the averages of the measured points, pause after a scan and in
// the wait before one with the exact resume, the trigger pulse and the sensed line, aborts and a
// stalled converter; scans with a late point measured again, and kept after their last try.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "acquisition/acquisition_menu.h"
#include "acquisition/fast_scan_engine.h"
#include "acquisition/running_sums.h"
#include "rigs/acquisition_rig.h"
#include "rigs/held_up_card.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

using Access = PortAccess;
Access W(uint16_t port, uint8_t value) { return {Access::kWrite, port, value}; }

// The fake card's samples as a function of the scan and the point, `points` a scan.
void samplesByScan(FakeCard& card, int points, std::function<int(int scan, int point)> f) {
  card.code = [points, f](const FakeCard& c) {
    return static_cast<uint16_t>(
        f(static_cast<int>(c.samples / points), static_cast<int>(c.samples % points)));
  };
}

struct FastScanTest : ::testing::Test {
  FastScanTest() {
    ws.Acquisition.ScanMode = 1;
    ws.ArrayHeaders[0].lastPoint = kPoints - 1;
  }
  static constexpr int kPoints = 20;
  AcquisitionRig<FakeCard> r{99};
  Workspace& ws = r.ws;
  AcquisitionSettings& a = r.ws.Acquisition;
};

TEST_F(FastScanTest, PointClockOfPointTimeCode2Is100Microseconds) {
  r.bus.recording = true;
  fastScanEngine(ws, r.p);
  const std::vector<Access> timer = {W(0xB2E2, 0x34), W(0xB2E3, 0), W(0x82E2, 50), W(0x82E3, 0),
                                     W(0xB2E2, 0x76), W(0xB2E3, 0), W(0x92E2, 2),  W(0x92E3, 0)};
  const std::vector<Access> writes = r.bus.writes();
  EXPECT_NE(std::search(writes.begin(), writes.end(), timer.begin(), timer.end()), writes.end());
  EXPECT_EQ(ws.Board.pointClockPeriodUs, 100);
}

TEST_F(FastScanTest, AveragesOfTheCodesAboutTheConvertersZero) {
  const struct {
    std::vector<int> scans;  // the code of every point in each scan
    int16_t stored;
  } cases[] = {
      {{0x900, 0x900, 0x901}, 256},  // 769 / 3
      {{0x000, 0x000, 0x000, 0x000, 0x000}, -2048},
      {{0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF}, 2047},
      {{0x7FF}, -1},  // one scan is stored after it
  };
  for (const auto& c : cases) {
    AcquisitionRig<FakeCard> rig{99};
    rig.ws.Acquisition.ScanMode = 1;
    rig.ws.Acquisition.NumScans = static_cast<int16_t>(c.scans.size());
    rig.ws.ArrayHeaders[0].lastPoint = kPoints - 1;
    samplesByScan(rig.bus, kPoints, [&](int s, int) { return c.scans[s]; });
    fastScanEngine(rig.ws, rig.p);
    EXPECT_EQ(rig.samples(0, kPoints), std::vector<int16_t>(kPoints, c.stored)) << c.stored;
    EXPECT_EQ(rig.ws.Acquisition.AcqState, kAcqRunning);
    EXPECT_TRUE(rig.ws.ArrayOnDisplay[0]);
    EXPECT_EQ(rig.bus.samples, kPoints * static_cast<int64_t>(c.scans.size()));
  }
}

TEST(FastScanEngine, MeasuresAtMost1023PointsAndAveragesExactlyThose) {
  for (int points : {100, 1023, 1024, 2000}) {
    AcquisitionRig<FakeCard> r{1999};
    r.ws.Acquisition.ScanMode = 1;
    r.ws.Acquisition.NumScans = 2;
    r.ws.ArrayHeaders[0].lastPoint = static_cast<int16_t>(points - 1);
    r.fill(0, 555);
    const int measured = std::min(points, 1023);
    samplesByScan(r.bus, measured, [](int, int i) { return 0x800 + i % 7; });
    fastScanEngine(r.ws, r.p);
    EXPECT_EQ(r.bus.samples, 2 * measured) << points;
    for (int i = 0; i < measured; ++i) ASSERT_EQ(r.ws.sample(0, i), i % 7) << points << " " << i;
    for (int i = measured; i <= 1999; ++i) ASSERT_EQ(r.ws.sample(0, i), 555) << points << " " << i;
  }
}

TEST_F(FastScanTest, PauseAfterScan3Of10ThenResume) {
  // Scan s reads 10 (s + 1) above zero at every point; the card's scans go on counting, so the
  // resumed run's eight scans read 40 to 110.
  a.NumScans = 10;
  samplesByScan(r.bus, kPoints, [](int s, int) { return 0x800 + 10 * (s + 1); });
  r.keys.cue([this] { return r.row(2) == "Scan 3  of 10  complete."; }, kCtrlW);
  fastScanEngine(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqPaused);
  EXPECT_EQ(a.ResumeScan, 2);
  EXPECT_TRUE(r.pausedShowing("Data acquisition PAUSE."));
  EXPECT_EQ(r.samples(0, kPoints), std::vector<int16_t>(kPoints, 20));  // scans 0 to 2
  drawAcquisitionMenu(ws, r.p);
  EXPECT_EQ(r.row(6).substr(50), " 8  scans left");

  fastScanEngine(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqRunning);
  EXPECT_EQ(r.bus.samples, 11 * kPoints);  // scans 2 to 9 measured again from scan 2
  // (20 x 2 + 40 + 50 + ... + 110) / 10
  EXPECT_EQ(r.samples(0, kPoints), std::vector<int16_t>(kPoints, 64));
}

TEST_F(FastScanTest, PauseInTheWaitBeforeScan5Of10ThenResume) {
  a.NumScans = 10;
  a.ScanInterval = 1;
  samplesByScan(r.bus, kPoints, [](int s, int) { return 0x800 + 10 * (s + 1); });
  r.keys.cue(inTheWaitAfter(r, 2, "Scan 4  of 10  complete.", 2), kCtrlW);
  fastScanEngine(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqPaused);
  EXPECT_EQ(a.ResumeScan, 4);
  EXPECT_EQ(r.samples(0, kPoints), std::vector<int16_t>(kPoints, 25));  // scans 0 to 3
  EXPECT_EQ(r.keys.operatorScreens.size(), 0u);  // a pause in a wait says nothing

  fastScanEngine(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqRunning);
  EXPECT_EQ(r.bus.samples, 10 * kPoints);
  // (25 x 4 + 50 + 60 + ... + 100) / 10
  EXPECT_EQ(r.samples(0, kPoints), std::vector<int16_t>(kPoints, 55));
}

TEST_F(FastScanTest, KeysAfterAScan) {
  struct Case {
    uint8_t key;
    int afterScan;
    int16_t state;
    int16_t stored;  // in every point; 555 when nothing was stored
    bool shown;
  };
  // Scan s reads 2 (s + 1): one scan 2, two 3, three 4.
  const Case cases[] = {
      {kCtrlX, 2, kAcqAborted, 555, false},  // not the last scan: nothing stored
      {kCtrlX, 3, kAcqAborted, 4, false},    // the last one: stored
      {'a', 1, kAcqRunning, 4, true},        // held until Enter, then on
  };
  for (const Case& c : cases) {
    AcquisitionRig<FakeCard> rig{99};
    rig.ws.Acquisition.ScanMode = 1;
    rig.ws.Acquisition.NumScans = 3;
    rig.ws.ArrayHeaders[0].lastPoint = kPoints - 1;
    rig.fill(0, 555);
    samplesByScan(rig.bus, kPoints, [](int s, int) { return 0x800 + 2 * (s + 1); });
    const std::string complete = "Scan " + std::to_string(c.afterScan) + "  of 3  complete.";
    rig.keys.cue([&rig, complete] { return rig.row(2) == complete; }, c.key);
    fastScanEngine(rig.ws, rig.p);
    EXPECT_EQ(rig.ws.Acquisition.AcqState, c.state) << c.key;
    EXPECT_EQ(rig.samples(0, kPoints), std::vector<int16_t>(kPoints, c.stored)) << c.key;
    EXPECT_EQ(rig.ws.ArrayOnDisplay[0], c.shown) << c.key;
    EXPECT_EQ(rig.ws.Session.RedrawPending, c.shown) << c.key;
    ASSERT_EQ(rig.keys.operatorScreens.size(), 1u) << c.key;
    EXPECT_EQ(rig.keys.operatorScreens[0][0], c.key == kCtrlX
                                                  ? "Data acquisition ABORT. Hit ENTER to continue."
                                                  : " Hit ENTER to continue.");
  }
}

// The traffic of a run in short: P a trigger pulse, M the masked section of a scan, l and L a
// read of the digital inputs' high byte with line 9 at 0 and at 1.
std::string triggerEvents(const RecordingBus& bus) {
  std::string events;
  uint8_t select = 0;
  for (const Access& a : bus.accesses) {
    if (a.kind == Access::kWrite && a.port == 0xC2E2) select = a.value;
    if (a.kind == Access::kDisableInterrupts) events += 'M';
    if (a.kind == Access::kWrite && a.port == 0x22E2 && a.value == 0x10) events += 'P';
    if (a.kind == Access::kRead && a.port == 0x22E3 && select == 8)
      events += a.value & 0x02 ? 'L' : 'l';
  }
  return events;
}

TEST_F(FastScanTest, TriggerPulseBeforeEachScanAndTheSensedLine) {
  // Line 9 is bit 1 of the inputs' high byte; it reads 1 at every fourth read, the other lines
  // of the byte always.
  r.bus.highLines = [reads = 0](const FakeCard&) mutable {
    return static_cast<uint8_t>(++reads % 4 == 0 ? 0x02 : 0xFD);
  };
  const struct {
    int16_t send, sense;
    const char* events;  // of two scans
  } cases[] = {
      {1, 0, "MPMP"},          // the pulse inside the masked section, right before the scan
      {1, 2, "PlllLMPlllLM"},  // the pulse, then the wait for the line, then the scan
      {0, 2, "lllLMlllLM"},
      {0, 0, "MM"},
  };
  for (const auto& c : cases) {
    a.NumScans = 2;
    a.SendTrigger = c.send;
    a.SenseTrigger = c.sense;
    a.SenseLine = 9;
    r.bus.accesses.clear();
    r.bus.recording = true;
    clearTextWindow(r.screen);
    fastScanEngine(ws, r.p);
    EXPECT_EQ(a.AcqState, kAcqRunning);
    EXPECT_EQ(triggerEvents(r.bus), c.events) << c.send << " " << c.sense;
    EXPECT_EQ(r.shows("Waiting for trigger on line  9"), c.sense != 0);
    EXPECT_EQ(ws.Board.fastScanOutputWord, 0);
  }
}

TEST_F(FastScanTest, CtrlXInTheTriggerWaitAbortsTheRunSilently) {
  a.NumScans = 3;
  a.SenseTrigger = 2;
  a.SenseLine = 7;  // reads 0 on this card, for ever
  r.fill(0, 555);
  r.keys.cue([this] { return r.shows("Waiting for trigger on line  7"); }, kCtrlX);
  fastScanEngine(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqAborted);
  EXPECT_EQ(r.bus.samples, 0);
  EXPECT_EQ(r.samples(0, kPoints), std::vector<int16_t>(kPoints, 555));
  EXPECT_EQ(ws.ArrayOnDisplay[0], 1);  // an abort in a wait leaves the array as it was shown
  EXPECT_TRUE(r.keys.operatorScreens.empty());
}

TEST_F(FastScanTest, AStalledConverterEndsTheRunOnce) {
  a.NumScans = 5;
  r.fill(0, 555);
  ws.Board.stallLimitNs = 20'000'000;
  r.bus.converterBusy = true;
  const int64_t start = r.clock.elapsedNs();
  fastScanEngine(ws, r.p);
  EXPECT_EQ(a.AcqState, kAcqAborted);
  ASSERT_EQ(r.keys.operatorScreens.size(), 2u);
  EXPECT_TRUE(r.pausedShowing("Device not ready"));
  EXPECT_TRUE(r.pausedShowing("Data acquisition ABORT."));
  EXPECT_LT(r.clock.elapsedNs() - start, 2 * ws.Board.stallLimitNs);
  EXPECT_EQ(r.samples(0, kPoints), std::vector<int16_t>(kPoints, 555));
  EXPECT_EQ(ws.ArrayOnDisplay[0], 0);
}

// ---- Late points ----------------------------------------------------------------------------

// A run of 3 scans of 100 points at 100 us on the simulated spectrometer, the program held up for
// one point period in the middle of the chosen tries (counted from 1 over the whole run), so that
// each of those tries misses one edge of the point clock.
struct LateScanRun {
  explicit LateScanRun(std::vector<int> heldTries) {
    ws.Acquisition.ScanMode = 1;
    ws.Acquisition.NumScans = 3;
    ws.ArrayHeaders[0].lastPoint = 99;
    r.bus.holdUp = [held = std::move(heldTries)](int scan, int64_t access) {
      const bool heldTry = std::find(held.begin(), held.end(), scan) != held.end();
      return heldTry && access == 3000 ? int64_t{100'000} : int64_t{0};
    };
    // Line 3 as each scan leaves it (the engine looks for a key after every completed scan).
    r.keys.cue(
        [this] {
          line3.push_back(r.row(3));
          return false;
        },
        0);
  }
  // What the board's totals should hold: the sum of the chosen tries.
  std::vector<int32_t> totalsOf(const std::vector<bool>& added) const {
    std::vector<int32_t> totals(100, 0);
    for (size_t t = 0; t < added.size(); ++t)
      for (int k = 0; added[t] && k < 100; ++k)
        totals[k] += (r.bus.scans[t].words[k] & 0x0FFF) - 0x800;
    return totals;
  }
  std::vector<int32_t> totals() const {
    return std::vector<int32_t>(ws.Board.pointTotals.begin(), ws.Board.pointTotals.begin() + 100);
  }

  AcquisitionRig<HeldUpCard> r{99};
  Workspace& ws = r.ws;
  std::vector<std::string> line3;
};

TEST(FastScanLatePoints, LateTriesAreMeasuredAgainAndKeptOnlyAfterTheFourth) {
  const std::string repeated = "Scan 2  repeated: a point came late";
  const std::string kept = "Scan 2  kept with late points";
  const struct {
    const char* what;
    std::vector<int> held;           // tries held up
    std::vector<bool> added;         // tries in the totals
    std::vector<std::string> line3;  // after each completed scan
    int lateTries, keptLate;
  } cases[] = {
      // clang-format off
      {"on time", {}, {true, true, true}, {"", "", ""}, 0, 0},
      {"scan 2 late once", {2}, {true, false, true, true}, {"", repeated, repeated}, 1, 0},
      {"scan 2 late three times", {2, 3, 4}, {true, false, false, false, true, true},
       {"", repeated, repeated}, 3, 0},
      {"scan 2 late four times", {2, 3, 4, 5}, {true, false, false, false, true, true},
       {"", kept, kept}, 4, 1},
      {"scans 1 and 3 late once", {1, 4}, {false, true, true, false, true},
       {"Scan 1  repeated: a point came late", "Scan 1  repeated: a point came late",
        "Scan 3  repeated: a point came late"},
       2, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    LateScanRun run(c.held);
    fastScanEngine(run.ws, run.r.p);
    const AcquisitionSettings& a = run.ws.Acquisition;
    EXPECT_EQ(a.AcqState, kAcqRunning) << c.what;
    ASSERT_EQ(run.r.bus.scans.size(), c.added.size()) << c.what;
    for (size_t t = 0; t < c.added.size(); ++t) {
      const bool held = std::find(c.held.begin(), c.held.end(), t + 1) != c.held.end();
      EXPECT_EQ(run.r.bus.scans[t].missed, held ? 1 : 0) << c.what << " try " << t + 1;
    }
    EXPECT_EQ(run.totals(), run.totalsOf(c.added)) << c.what;
    EXPECT_EQ(run.line3, c.line3) << c.what;
    EXPECT_EQ(a.LateTries, c.lateTries) << c.what;
    EXPECT_EQ(a.KeptLateScans, c.keptLate) << c.what;
    // The average of the three scans in the totals; the run's end tells of a kept late scan.
    for (int i = 0; i < 100; ++i)
      ASSERT_EQ(run.ws.sample(0, i), averageOfSum(static_cast<float>(run.totals()[i]), 3))
          << c.what << " point " << i;
    if (c.keptLate == 0) {
      EXPECT_TRUE(run.r.keys.operatorScreens.empty()) << c.what;
    } else {
      ASSERT_EQ(run.r.keys.operatorScreens.size(), 1u) << c.what;
      EXPECT_EQ(run.r.keys.operatorScreens[0][2],
                "Late points remain in 1  of 3  scans. Hit ENTER to continue.");
    }
  }
}

TEST(FastScanLatePoints, APauseBeforeTheRepeatResumesWithTheSameScan) {
  // Scan 2 is late; Ctrl-W in the wait before its repeat pauses the run before scan 2, as in
  // any wait before it: the average of scan 1 is stored, two scans are left.
  LateScanRun run({2});
  run.r.keys.cues.clear();
  run.ws.Acquisition.ScanInterval = 1;
  run.r.keys.cue(inTheWaitAfter(run.r, 3, "Scan 2  repeated: a point came late"), kCtrlW);
  fastScanEngine(run.ws, run.r.p);
  AcquisitionSettings& a = run.ws.Acquisition;
  EXPECT_EQ(a.AcqState, kAcqPaused);
  EXPECT_EQ(a.ResumeScan, 1);
  ASSERT_EQ(run.r.bus.scans.size(), 2u);
  EXPECT_EQ(run.totals(), run.totalsOf({true, false}));
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(run.ws.sample(0, i), averageOfSum(static_cast<float>(run.totals()[i]), 1)) << i;
  drawAcquisitionMenu(run.ws, run.r.p);
  EXPECT_EQ(run.r.row(6).substr(50), " 2  scans left");

  fastScanEngine(run.ws, run.r.p);  // scans 2 and 3, on time
  EXPECT_EQ(a.AcqState, kAcqRunning);
  EXPECT_EQ(run.r.bus.scans.size(), 4u);
  EXPECT_EQ(a.LateTries, 1);  // the resumed run goes on counting
  EXPECT_TRUE(run.r.keys.operatorScreens.empty());
}

TEST(FastScanLatePoints, ARunThatKeptLatePointsEndsWithAdviceAndItsFiguresOnStderr) {
  const std::string advice = "Late points: try a longer time per point, or --fast-scan-cpu";
  const struct {
    const char* what;
    std::vector<int> held;  // tries held up, each missing one edge
    int cpu;
    std::string figures;  // on stderr; empty: nothing said
  } cases[] = {
      // clang-format off
      {"late once, measured again", {2}, kAnyCpu, ""},
      {"scan 2 kept", {2, 3, 4, 5}, kAnyCpu,
       "tavi: fast scan at 100 us a point: 4 late tries, 4 edges of the point clock missed; "
       "1 of 3 scans kept with late points\n"},
      {"scans 1 and 2 kept, on a CPU of their own", {1, 2, 3, 4, 5, 6, 7, 8}, 0,
       "tavi: fast scan at 100 us a point: 8 late tries, 8 edges of the point clock missed; "
       "2 of 3 scans kept with late points\n"},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LateScanRun run(c.held);
    run.ws.Board.fastScanCpu = c.cpu;
    drawAcquisitionMenu(run.ws, run.r.p);  // the screen the run starts from
    const std::string line4 = run.r.row(4), line5 = run.r.row(5), line6 = run.r.row(6);
    testing::internal::CaptureStderr();
    fastScanEngine(run.ws, run.r.p);
    const std::string said = testing::internal::GetCapturedStderr();
    int64_t missed = 0;  // by the simulated card
    for (const HeldUpCard::Scan& scan : run.r.bus.scans) missed += scan.missed;
    EXPECT_EQ(run.ws.Acquisition.MissedEdges, missed);
    if (c.figures.empty()) {
      EXPECT_EQ(said, "");
      EXPECT_TRUE(run.r.keys.operatorScreens.empty());
      continue;
    }
    // Once, at the run's end: the figures and what would help, with what this run had.
    EXPECT_EQ(said.substr(0, said.find('\n') + 1), c.figures);
    const std::string help =
        "tavi: what would help: a core of its own (--fast-scan-cpu N on a CPU kept free with "
        "isolcpus=N nohz_full=N; this run: " +
        std::string(c.cpu == kAnyCpu ? "any CPU" : "CPU 0") +
        "), real-time scheduling allowed (CAP_SYS_NICE and CAP_IPC_LOCK, or rtprio and memlock "
        "limits; this run: off), a longer time per point, a card with hardware timing\n";
    EXPECT_EQ(said.substr(said.find('\n') + 1), help);
    // On the screen while the end waits for Enter: the message on line 3, the advice on line 6
    // beside the menu's last item; the menu's items stay as they were.
    ASSERT_EQ(run.r.keys.operatorScreens.size(), 1u);
    const std::vector<std::string>& shown = run.r.keys.operatorScreens[0];
    EXPECT_EQ(shown[2].substr(0, 21), "Late points remain in");
    EXPECT_TRUE(shown[2].ends_with("scans. Hit ENTER to continue.")) << shown[2];
    EXPECT_EQ(line6, " Sense line  2");
    EXPECT_EQ(shown[5], line6 + std::string(4, ' ') + advice);
    EXPECT_EQ(shown[3], line4);
    EXPECT_EQ(shown[4], line5);
  }

  // A run paused after its first scan and resumed from the menu, which shows the scans left on
  // line 6: the advice covers that count, which is over once the run has ended.
  LateScanRun run({3, 4, 5, 6});
  run.r.keys.cues.clear();
  run.r.keys.cue([] { return true; }, kCtrlW);
  fastScanEngine(run.ws, run.r.p);
  ASSERT_EQ(run.ws.Acquisition.AcqState, kAcqPaused);
  drawAcquisitionMenu(run.ws, run.r.p);
  ASSERT_EQ(run.r.row(6), " Sense line  2" + std::string(36, ' ') + " 3  scans left");
  testing::internal::CaptureStderr();
  fastScanEngine(run.ws, run.r.p);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("4 late tries"), std::string::npos);
  EXPECT_EQ(run.r.keys.operatorScreens.back()[5], " Sense line  2    " + advice);
}

TEST(FastScanLatePoints, TheVirtualClockNeverMakesAScanLate) {
  // On the virtual clock the program is never held up: every point period, every point count.
  for (int16_t code : {2, 3, 7, 40})
    for (int16_t last : {0, 99, 1022}) {
      AcquisitionRig<HeldUpCard> r{1022};
      r.ws.Acquisition.ScanMode = 1;
      r.ws.Acquisition.NumScans = 2;
      r.ws.Acquisition.PointTimeCode = code;
      r.ws.ArrayHeaders[0].lastPoint = last;
      fastScanEngine(r.ws, r.p);
      EXPECT_EQ(r.ws.Acquisition.LateTries, 0) << code << " " << last;
      ASSERT_EQ(r.bus.scans.size(), 2u) << code << " " << last;
      for (const HeldUpCard::Scan& scan : r.bus.scans) EXPECT_EQ(scan.missed, 0) << code;
    }
}

}  // namespace
}  // namespace tavi
