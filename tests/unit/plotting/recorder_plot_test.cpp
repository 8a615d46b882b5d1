// Recorder plots on the simulated spectrometer's chart recorder: the outputs point by point, the
// pen-settling delay, Ctrl-X before and during the points, and the outputs left afterwards.
#include "plotting/recorder_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/display_mode_switch.h"
#include "core/menu_bar.h"
#include "core/startup.h"
#include "rigs/e2e_support.h"
#include "rigs/test_platform.h"
#include "simulator/simulated_hardware.h"

namespace tavi {
namespace {

constexpr uint16_t kScanControlBit = 0x0001;

struct RecorderFixture {
  RecorderFixture(const std::string& script, int16_t family, std::vector<int16_t> samples,
                  const SpectrometerSettings& settings = {})
      : t(script), bus(t.clock, settings), p{t.screen, *t.keys, t.clock, bus, *t.files, *t.serial} {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, p);
    ws.MaxPoint = static_cast<int16_t>(samples.size() - 1);
    ws.MaxArray = 1;
    ws.Acquisition.SpectrometerFamily = family;
    initialiseWorkspace(ws, "Tester");
    for (size_t i = 0; i < samples.size(); ++i) ws.sample(1, static_cast<int>(i)) = samples[i];
    boardStartup(p, ws.Board, family);
  }
  // When the X output changed, in order, from `from` on.
  std::vector<int64_t> xChangeTimes(size_t from = 0) const {
    std::vector<int64_t> times;
    const auto& path = bus.recorder.path;
    for (size_t k = std::max<size_t>(from, 1); k < path.size(); ++k)
      if (path[k].x_volts != path[k - 1].x_volts) times.push_back(path[k].time_ns);
    return times;
  }
  std::vector<std::vector<std::string>> dumps() const { return splitDumps(t.dumps.str()); }
  uint16_t penCode() const { return bus.cards[0].analog_codes[0]; }
  uint16_t xCode() const { return bus.cards[0].analog_codes[1]; }
  bool scanControlHigh() const { return bus.cards[0].digital_outputs & kScanControlBit; }

  TestPlatform t;
  SimulatedHardware bus;
  Platform p;
  Workspace ws;
};

const char* kArrayOne = "wait Input the destination array number (0 - 1 )\nline 1\n";

// A step up from -100 to 300 waits 401 + 200 units, a step down 200 only, and a level point
// 1 + 200: between the X moves of neighbouring points only the delay differs.
TEST(RecorderPlot, BrukerPenSettlesLongerAfterARise) {
  RecorderFixture f(kArrayOne, kBruker, {0, 0, 0, -100, 300, 300, 200, 200, 200});
  const size_t before = f.bus.recorder.path.size();
  recorderPlot(f.ws, f.p);
  EXPECT_TRUE(f.t.keys->finished());
  EXPECT_EQ(f.ws.Session.CurrentArray, 1);
  // X moves at points 1 to 8 (point 0 is at 0 V, where X already was), then back to 0 V.
  const std::vector<int64_t> moves = f.xChangeTimes(before);
  ASSERT_EQ(moves.size(), 9u);
  const int64_t level = moves[1] - moves[0];  // point 1: level with point 0
  const int64_t unit = kPenDelayUnitNs;
  const std::vector<int64_t> extra = {0, 0, -unit, 400 * unit, 0, -unit, 0};  // points 1 to 7
  for (size_t i = 0; i < extra.size(); ++i)
    EXPECT_EQ(moves[i + 1] - moves[i] - level, extra[i]) << "after point " << i + 1;
  EXPECT_GE(level, (1 + kPenSettlingUnits) * unit);
  // The pen followed every sample: code 2048 + sample.
  EXPECT_EQ(f.bus.recorder.path[before].y_volts, 0.0f);
  EXPECT_EQ(f.penCode(), 2048);
  EXPECT_EQ(f.xCode(), 2048);
  EXPECT_TRUE(f.scanControlHigh());
}

// The X output of point i is i / n x 10 V; with one point there is no ramp and X stays at 0 V.
TEST(RecorderPlot, BrukerRampAndAOnePointArray) {
  RecorderFixture ramp(kArrayOne, kBruker, {0, 1000, -1000, 2047, 40});
  recorderPlot(ramp.ws, ramp.p);
  std::vector<std::pair<float, float>> points;  // (x, y) after each X move
  const auto& path = ramp.bus.recorder.path;
  for (size_t k = 1; k < path.size(); ++k)
    if (path[k].x_volts != path[k - 1].x_volts)
      points.emplace_back(path[k].x_volts, path[k].y_volts);
  ASSERT_GE(points.size(), 4u);
  const float volt = 10.0f / 2048;  // one output code
  const float expected[][2] = {{2.5f, 1000 / 204.8f},
                               {5, -1000 / 204.8f},
                               {7.5f, 2047 / 204.8f},
                               {10 - volt, 40 / 204.8f}};  // +10 V is code 4095
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(points[i].first, expected[i][0], volt) << i;
    EXPECT_NEAR(points[i].second, expected[i][1], volt) << i;
  }

  RecorderFixture one(kArrayOne, kBruker, {0, 0});
  one.ws.ArrayHeaders[1].lastPoint = 0;
  one.ws.sample(1, 0) = 500;
  const size_t before = one.bus.recorder.path.size();
  recorderPlot(one.ws, one.p);
  bool penDrawn = false;
  for (size_t k = before; k < one.bus.recorder.path.size(); ++k) {
    const ChartPoint& c = one.bus.recorder.path[k];
    EXPECT_FALSE(std::isnan(c.x_volts));
    penDrawn |= std::fabs(c.y_volts - 500 / 204.8f) < volt && c.x_volts == 0;
  }
  EXPECT_TRUE(penDrawn);
}

// Ctrl-X during the points ends them with "Key hit during plot"; other keys do not. Either way
// both outputs return to 0 V and the scan control goes up. The start takes six seconds (the
// scan control's holds and the waits), the points about 2 ms each.
TEST(RecorderPlot, BrukerKeysDuringThePoints) {
  struct Case {
    const char* keys;
    bool stopped;
  };
  const Case cases[] = {
      {"sleep 6.5\nkeys Ctrl-X\nwait Key hit during plot\ndump\nkeys Enter\n", true},
      {"sleep 6.5\ntype a\n", false},
  };
  for (const Case& c : cases) {
    RecorderFixture f(std::string(kArrayOne) + "wait Hit CTRL-X to abort\n" + c.keys, kBruker,
                      std::vector<int16_t>(1000, 300));
    const size_t before = f.bus.recorder.path.size();
    recorderPlot(f.ws, f.p);
    EXPECT_TRUE(f.t.keys->finished()) << c.keys;
    // X goes to the first sample's voltage at the start, to 0 V at point 0, to each point 1 to
    // 999, and back to 0 V at the end.
    const size_t moves = f.xChangeTimes(before).size();
    if (c.stopped) {
      EXPECT_LT(moves, 999u);
      EXPECT_GT(moves, 100u);
      const auto rows = f.dumps().at(0);
      EXPECT_EQ(rows[0], "Plotting data in array  1  to Bruker");
      EXPECT_EQ(rows[1], "Hit CTRL-X to abort");
      EXPECT_EQ(rows[2], "Key hit during plot");
      EXPECT_EQ(rows[3], " Hit ENTER to continue.");
    } else {
      EXPECT_EQ(moves, 1002u);
    }
    EXPECT_EQ(f.penCode(), 2048);
    EXPECT_EQ(f.xCode(), 2048);
    EXPECT_TRUE(f.scanControlHigh());
  }
}

// Ctrl-X while the plot waits for its start ends it before any point, on either family; so
// does the pause key Ctrl-W.
TEST(RecorderPlot, CtrlXBeforeThePoints) {
  struct Case {
    int16_t family;
    const char* keys;
  };
  const Case cases[] = {
      {kVarianExternal, "wait Spectrometer returning to start new scan\nkeys Ctrl-X\n"},
      {kBruker, "wait Hit CTRL-X to abort\nsleep 3\nkeys Ctrl-X\n"},  // in the 3 s at 0 V
      {kVarianExternal, "wait Spectrometer returning to start new scan\nkeys Ctrl-W\n"},
  };
  for (const Case& c : cases) {
    RecorderFixture f(std::string(kArrayOne) + c.keys + "wait ABORTING PLOT\ndump\nkeys Enter\n",
                      c.family, {700, 800, 900});
    recorderPlot(f.ws, f.p);
    EXPECT_TRUE(f.t.keys->finished()) << c.family;
    const auto rows = f.dumps().at(0);
    EXPECT_EQ(rows[0], "ABORTING PLOT - CTRL-X hit during plot") << c.family;
    EXPECT_EQ(rows[1], " Hit ENTER to continue.") << c.family;
    EXPECT_EQ(f.xCode(), 2048 + 700);  // the first sample, set before the wait
    EXPECT_NE(f.penCode(), 2048 + 800);
  }
}

// A Varian plot draws one point a period of the spectrometer's point clock from the start of
// its next scan, and leaves the pen at the last point.
TEST(RecorderPlot, VarianDrawsOnThePointClockAndLeavesThePen) {
  SpectrometerSettings s;
  s.varian_scan_ns = 900'000'000;
  s.varian_retrace_ns = 200'000'000;
  RecorderFixture f(std::string(kArrayOne) + "wait Plotting data in array  1  to Varian\ndump\n",
                    kVarianInternal, {100, -200, 300, -400, 500, -600, 700, -800, 900}, s);
  programSweepDivider(f.p, f.ws.Board, 10000 / 9);  // nine clock periods a scan
  const size_t before = f.bus.recorder.path.size();
  recorderPlot(f.ws, f.p);
  EXPECT_TRUE(f.t.keys->finished());
  EXPECT_EQ(f.penCode(), 2048 + 900);
  EXPECT_EQ(f.xCode(), 2048 + 100);  // set once at the start, then left alone
  std::vector<int64_t> penMoves;
  const auto& path = f.bus.recorder.path;
  for (size_t k = before + 1; k < path.size(); ++k)
    if (path[k].y_volts != path[k - 1].y_volts) penMoves.push_back(path[k].time_ns);
  ASSERT_EQ(penMoves.size(), 9u);
  for (size_t i = 1; i + 1 < penMoves.size(); ++i)  // one clock period apart
    EXPECT_NEAR(static_cast<double>(penMoves[i + 1] - penMoves[i]), 1e8, 2e6) << i;
  EXPECT_EQ(f.dumps().at(0)[1], "Hit CTRL-X to abort");
}

// Nobody ran an internal scan before this Varian plot: the operator at the console presses the
// spectrometer's scan once the plot has waited their reaction time, and the points follow its
// point clock (counter 2 as the card came up, ten sweep pulses a period: 10 ms). Ctrl-X typed
// after the press, while the field returns to the start, still ends the wait.
TEST(RecorderPlot, VarianPlotStartsWithTheOperatorsScan) {
  const SpectrometerSettings s;
  RecorderFixture f(std::string(kArrayOne) + "wait Spectrometer returning to start new scan\n",
                    kVarianExternal, {100, -200, 300, -400, 500, -600, 700, -800, 900});
  const int64_t start = f.t.clock.elapsedNs();
  const size_t before = f.bus.recorder.path.size();
  recorderPlot(f.ws, f.p);
  EXPECT_TRUE(f.t.keys->finished());
  EXPECT_FALSE(screenShows(f.t.screen, "Device not ready"));
  EXPECT_EQ(f.penCode(), 2048 + 900);
  std::vector<int64_t> penMoves;
  const auto& path = f.bus.recorder.path;
  for (size_t k = before + 1; k < path.size(); ++k)
    if (path[k].y_volts != path[k - 1].y_volts) penMoves.push_back(path[k].time_ns);
  ASSERT_EQ(penMoves.size(), 9u);
  const int64_t scanStart = start + s.operator_reaction_ns + s.varian_retrace_ns;
  EXPECT_GE(penMoves[0], scanStart);
  EXPECT_LT(penMoves[0], scanStart + 100'000'000);
  for (size_t i = 1; i + 1 < penMoves.size(); ++i)
    EXPECT_NEAR(static_cast<double>(penMoves[i + 1] - penMoves[i]), 1e7, 2e5) << i;

  RecorderFixture stopped(std::string(kArrayOne) +
                              "wait Spectrometer returning to start new scan\nsleep 5.5\n"
                              "keys Ctrl-X\nwait ABORTING PLOT\ndump\nkeys Enter\n",
                          kVarianExternal, {700, 800, 900});
  recorderPlot(stopped.ws, stopped.p);
  EXPECT_TRUE(stopped.t.keys->finished());
  EXPECT_GE(stopped.bus.spectrometer.operator_scan_ns, 0);  // pressed before the Ctrl-X
  EXPECT_EQ(stopped.dumps().at(0)[0], "ABORTING PLOT - CTRL-X hit during plot");
}

}  // namespace
}  // namespace tavi
