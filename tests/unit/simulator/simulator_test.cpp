// The simulated hardware: the 8253 computed from time, the converter, the port map, and the
// three spectrometer families driven through the board operations on a virtual clock, each
// giving the sample's lines at the fields its g-values put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "board/board.h"
#include "board/families.h"
#include "platform/errors.h"
#include "rigs/board_rig.h"
#include "rigs/held_up_card.h"
#include "simulator/epr_sample.h"
#include "simulator/simulated_hardware.h"
#include "simulator/timer_8253.h"

namespace tavi {
namespace {

// ---- 8253 -------------------------------------------------------------------------------------

void program(Timer8253& t, int64_t at_ns, int counter, uint8_t control, uint16_t count) {
  timerWrite(t, at_ns, 3, control);
  timerWrite(t, at_ns, counter, static_cast<uint8_t>(count & 0xFF));
  timerWrite(t, at_ns, counter, static_cast<uint8_t>(count >> 8));
}

TEST(Timer8253, CounterOneSquareWaveHasPeriodCount0TimesCount1) {
  const struct {
    uint16_t count0, count1;
  } cases[] = {{50, 2}, {3906, 2}, {1000, 100}, {7, 3}, {10, 5}};
  for (const auto& c : cases) {
    Timer8253 t;
    program(t, 0, 0, 0x34, c.count0);
    program(t, 0, 1, 0x76, c.count1);
    const int64_t period_ns = int64_t{c.count0} * c.count1 * 1000;
    const int64_t span_ns = 1'000'000'000;
    EXPECT_NEAR(timerRisingEdges(t, 1, span_ns), span_ns / period_ns, 1)
        << c.count0 << " x " << c.count1;
    // Mode 3 is high for (n + 1) / 2 of every n input pulses.
    int64_t high = 0, samples = 0;
    for (int64_t at = 3 * period_ns; at < 13 * period_ns; at += period_ns / 50, ++samples)
      high += timerOutput(t, 1, at);
    EXPECT_NEAR(static_cast<double>(high) / samples, (c.count1 + 1) / 2 / double(c.count1), 0.03)
        << c.count0 << " x " << c.count1;
  }
}

TEST(Timer8253, CounterOneKeepsCountingWhenCounterZeroStartsOver) {
  Timer8253 t;
  program(t, 0, 0, 0x34, 10);
  program(t, 0, 1, 0x76, 4);
  const int64_t before = timerRisingEdges(t, 1, 1'000'000);
  program(t, 1'000'000, 0, 0x34, 20);
  EXPECT_GE(timerRisingEdges(t, 1, 1'000'000), before);
  const int64_t later = timerRisingEdges(t, 1, 3'000'000);
  EXPECT_NEAR(later - before, 2'000'000 / (20 * 4 * 1000), 1);
}

TEST(Timer8253, LatchHoldsTheCountWhileItRuns) {
  Timer8253 t;
  program(t, 0, 0, 0x34, 1000);
  timerWrite(t, 300'000, 3, 0x00);  // latch counter 0
  const int latched = timerRead(t, 800'000, 0) | timerRead(t, 800'000, 0) << 8;
  const int running = timerRead(t, 800'000, 0) | timerRead(t, 800'000, 0) << 8;
  EXPECT_EQ(latched - running, 500);  // one count per microsecond
}

// ---- Port map and converter ---------------------------------------------------------------

struct SimulatorTest : ::testing::Test {
  static SpectrometerSettings quietSingleLine() {
    SpectrometerSettings s;
    EprSpecies line = nitroxideSpecies();
    line.hyperfine.clear();
    line.gaussian_fraction = 0.0;
    s.sample = {line};
    return s;
  }
};

TEST_F(SimulatorTest, UnmappedPortsAnswerFFAndIgnoreWrites) {
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00"};
  for (uint16_t port : {0x0000, 0x02E4, 0x42E2, 0xD2E2, 0x03E2, 0x12E2, 0x32E3, 0xC2E2}) {
    r.bus.portWrite(port == 0x12E2 || port == 0x32E3 || port == 0xC2E2 ? 0x0300 : port, 0x55);
    EXPECT_EQ(r.bus.portRead(port), 0xFF) << std::hex << port;
  }
  const int64_t before = r.now();
  r.bus.portRead(0x0300);
  EXPECT_EQ(r.now() - before, 1000);  // every access costs the clock's port charge
}

TEST_F(SimulatorTest, ConversionTakes25MicrosecondsAndHoldsTheSignalAtItsStart) {
  SpectrometerSettings s = quietSingleLine();
  s.noise_v = 0;
  s.drift_v = 0;
  const EprSpecies& line = s.sample[0];
  // Field 0 V on analogue output 1 sits on the line's upper extreme: half its peak-to-peak.
  s.center_field_g = resonanceFieldG(line.g, s.frequency_ghz) - line.width_pp_g / 2;
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00", s};
  setAnalogOutput(r.p, r.b, 1, 1, 0.0f);
  r.bus.portWrite(0xC2E2, 9);
  r.bus.portWrite(0x02E2, 1);
  const int64_t start = r.now();
  while (r.bus.portRead(0x02E2) & 1) {
  }
  EXPECT_GE(r.now() - start, 25'000);
  EXPECT_LE(r.now() - start, 26'000);
  setAnalogOutput(r.p, r.b, 1, 1, -10.0f);  // moving the field now changes nothing
  const int code = r.bus.portRead(0x22E2) | r.bus.portRead(0x22E3) << 8;
  // The line's upper extreme at the console's modulation, as the sample gives it.
  const double top = signalVoltsAt(prepareSpectrum(s.sample, s.frequency_ghz), s.center_field_g, s.power_mw,
                                   s.modulation_g, kReferencePowerMw, kReferenceModulationG);
  EXPECT_GT(top, 0.4 * line.amplitude_v);
  EXPECT_EQ(code, std::lround(std::nearbyint(2048 + 204.8 * top)));
}

TEST_F(SimulatorTest, AStatusReadOfABusyConverterHoldsTheVirtualBusToItsEnd) {
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00"};
  r.bus.portWrite(0xC2E2, 9);
  r.bus.portWrite(0x02E2, 1);
  const int64_t start = r.now();
  EXPECT_EQ(r.bus.portRead(0x02E2) & 1, 0);  // one read: the conversion is done
  EXPECT_EQ(r.now() - start, 25'000);
  const int64_t done = r.now();
  EXPECT_EQ(r.bus.portRead(0x02E2) & 1, 0);  // nothing to wait for any more
  EXPECT_EQ(r.now() - done, 1'000);
}

TEST_F(SimulatorTest, ChartRecorderFollowsCardOneOutputsAndDrawsAPicture) {
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00"};
  setAnalogOutput(r.p, r.b, 1, 0, 2.5f);
  setAnalogOutput(r.p, r.b, 1, 1, -5.0f);
  setAnalogOutput(r.p, r.b, 2, 0, 7.0f);  // card 2 is not wired to the recorder
  ASSERT_FALSE(r.bus.recorder.path.empty());
  EXPECT_FLOAT_EQ(r.bus.recorder.path.back().x_volts, -5.0f);
  EXPECT_FLOAT_EQ(r.bus.recorder.path.back().y_volts, 2.5f);
  for (int i = 0; i <= 100; ++i) {
    setAnalogOutput(r.p, r.b, 1, 0, 5.0f * std::sin(i / 10.0f));
    setAnalogOutput(r.p, r.b, 1, 1, -10.0f + i / 5.0f);
  }
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / "tavi_simulator_chart.png";
  ASSERT_EQ(writeChartPng(r.bus.recorder, file.string()), 0);
  std::ifstream in(file, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature + 1, 3), "PNG");
  std::filesystem::remove(file);
  EXPECT_EQ(writeChartPng(r.bus.recorder, "/nonexistent-dir/chart.png"), kPathFileAccessError);
}

// ---- Spectra ----------------------------------------------------------------------------------

// Fields where the derivative crosses zero from its positive to its negative lobe, by linear
// interpolation; a crossing counts once the signal has been above `threshold`.
std::vector<double> lineCentres(const std::vector<double>& field, const std::vector<double>& value,
                                double threshold) {
  std::vector<double> centres;
  bool armed = false;
  for (size_t i = 1; i < value.size(); ++i) {
    if (value[i - 1] > threshold) armed = true;
    if (armed && value[i - 1] >= 0 && value[i] < 0) {
      const double f = value[i - 1] / (value[i - 1] - value[i]);
      centres.push_back(field[i - 1] + f * (field[i] - field[i - 1]));
      armed = false;
    }
  }
  return centres;
}

// Removes the baseline (the mean of the first tenth of the points, far from every line).
std::vector<double> aboveBaseline(std::vector<double> values) {
  const size_t n = values.size() / 10;
  double base = 0;
  for (size_t i = 0; i < n; ++i) base += values[i] / n;
  for (double& v : values) v -= base;
  return values;
}

void expectLinesAt(const std::vector<double>& centres, const std::vector<double>& expected_g,
                   double frequency_ghz) {
  ASSERT_EQ(centres.size(), expected_g.size());
  for (size_t i = 0; i < centres.size(); ++i) {
    EXPECT_NEAR(centres[i], resonanceFieldG(expected_g[i], frequency_ghz), 0.05) << i;
    EXPECT_NEAR(gValueAt(centres[i], frequency_ghz), expected_g[i], 3e-5) << i;
  }
}

// g-values of the nitroxide triplet's three lines.
std::vector<double> tripletG(const SpectrometerSettings& s) {
  const EprSpecies& n = s.sample[0];
  const double centre = resonanceFieldG(n.g, s.frequency_ghz);
  std::vector<double> g;
  for (int m = -1; m <= 1; ++m)
    g.push_back(gValueAt(centre + m * n.hyperfine[0].coupling_g, s.frequency_ghz));
  return g;
}

TEST_F(SimulatorTest, BrukerScanGivesTheLineAndMarkersWhereTheSampleAndFieldPutThem) {
  SpectrometerSettings s = quietSingleLine();
  s.bruker_points = 256;
  s.bruker_point_period_ns = 4'000'000;
  s.bruker_return_ns = 1'500'000'000;
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00", s};
  boardStartup(r.p, r.b, 2);
  resetConverter(r.p, r.b);
  const int64_t fall = r.now();
  setScanControl(r.p, r.b, 0);
  int error = -1;
  ASSERT_EQ(waitForSpectrometer(r.p, r.b, 2, error), kWaitNone);
  EXPECT_NEAR(static_cast<double>(r.now() - fall), static_cast<double>(s.bruker_return_ns), 1e6);
  r.bus.forgetLineReads();

  const double low = s.center_field_g - s.sweep_width_g / 2;
  const double step = s.sweep_width_g / s.bruker_points;
  std::vector<double> field, value;
  std::vector<double> g_marker_fields, field_marker_fields;
  for (int i = 0; i < s.bruker_points; ++i) {
    int16_t average = 0, g = 0, f = 0;
    ASSERT_EQ(averagedConversion(r.p, r.b, 2 + 8 + 16, 0, average, g, f, error), 0);
    field.push_back(low + step * (i + 0.5));  // each point averages one clock period
    value.push_back(average);
    const double read_at = low + step * (i + 1);  // markers are read at the period's end
    if (g) g_marker_fields.push_back(read_at);
    if (f) field_marker_fields.push_back(read_at);
  }
  EXPECT_EQ(r.bus.missedEdges(), 0);
  expectLinesAt(lineCentres(field, aboveBaseline(value), 200), {s.sample[0].g}, s.frequency_ghz);

  const double g_marker_field = resonanceFieldG(s.g_marker, s.frequency_ghz);
  EXPECT_FALSE(g_marker_fields.empty());
  for (double f : g_marker_fields) EXPECT_NEAR(f, g_marker_field, s.marker_half_width_g + 0.02);
  for (double f : field_marker_fields)
    EXPECT_NEAR(f, std::round(f / s.field_marker_step_g) * s.field_marker_step_g,
                s.marker_half_width_g + 0.02);
  for (double mark = 3310; mark < 3400; mark += s.field_marker_step_g)
    EXPECT_TRUE(std::any_of(field_marker_fields.begin(), field_marker_fields.end(), [&](double f) {
      return std::abs(f - mark) < 0.5;
    })) << mark;

  setScanControl(r.p, r.b, 1);
  EXPECT_EQ(readDigitalInputs(r.p, r.b) & 1, 0);  // the scan is over, busy low
}

TEST_F(SimulatorTest, VarianExternalScanFollowsTheSweepOnAnalogueOutputOne) {
  SpectrometerSettings s;
  s.sample = {nitroxideSpecies()};
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00", s};
  const int points = 256;
  resetConverter(r.p, r.b);
  programPointClock(r.p, r.b, static_cast<uint16_t>(std::lround(1e6 / points)), 2);
  setAnalogOutput(r.p, r.b, 1, 1, -10.0f);
  r.bus.forgetLineReads();
  std::vector<double> field, value;
  int previous_code = 0;  // the sweep steps after each point: a point sees the previous code
  for (int i = 0; i < points; ++i) {
    const int code = static_cast<int>(std::lround(i * 4096.0 / points));
    int16_t average = 0, g = 0, f = 0;
    int error = 0;
    ASSERT_EQ(averagedConversion(r.p, r.b, 1, code, average, g, f, error), 0);
    field.push_back(fieldOfSweepCode(s, previous_code));
    value.push_back(average);
    previous_code = code;
  }
  EXPECT_EQ(r.bus.missedEdges(), 0);
  expectLinesAt(lineCentres(field, aboveBaseline(value), 200), tripletG(s), s.frequency_ghz);
  EXPECT_EQ(r.bus.cards[0].analog_codes[1], previous_code);
}

TEST_F(SimulatorTest, VarianInternalScanRepeatsOnCounterTwoAndClocksBitThree) {
  SpectrometerSettings s;
  s.sample = {nitroxideSpecies()};
  s.varian_scan_ns = 2'000'000'000;
  s.varian_retrace_ns = 500'000'000;
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00", s};
  const int points = 256;
  const int divider = 10000 / points;
  resetConverter(r.p, r.b);
  programSweepDivider(r.p, r.b, static_cast<uint16_t>(divider));
  for (int scan = 0; scan < 2; ++scan) {
    int error = -1;
    ASSERT_EQ(waitForSpectrometer(r.p, r.b, 4, error), kWaitNone);
    r.bus.forgetLineReads();
    std::vector<double> field, value;
    const double low = s.center_field_g - s.sweep_width_g / 2;
    for (int i = 0; i < points; ++i) {
      int16_t average = 0, g = 0, f = 0;
      ASSERT_EQ(averagedConversion(r.p, r.b, 4, 0, average, g, f, error), 0);
      const double mid_pulse = (i + 0.5) * divider + 1;  // counter 2 loads on its first pulse
      field.push_back(low + s.sweep_width_g * mid_pulse / s.varian_sweep_clock_pulses);
      value.push_back(average);
    }
    EXPECT_EQ(r.bus.missedEdges(), 0);
    expectLinesAt(lineCentres(field, aboveBaseline(value), 200), tripletG(s), s.frequency_ghz);
  }
  programPointClock(r.p, r.b, 50, 2);  // counters 0 and 1 now newer: internal scans stop
  r.clock.advance(s.varian_retrace_ns + s.varian_scan_ns);
  EXPECT_EQ(readDigitalInputs(r.p, r.b) & 1, 0);
}

std::vector<double> fastScanTotals(Rig<SimulatedHardware>& r, int count) {
  clearPointTotals(r.b);
  EXPECT_EQ(acquireFastScan(r.p, r.b, FastScanStart::kAtOnce, count), 0);
  std::vector<double> totals;
  for (int k = 0; k < count; ++k) totals.push_back(readPointTotal(r.b, k));
  return totals;
}

TEST_F(SimulatorTest, FastScanGivesTheTripletOnTheRamp) {
  SpectrometerSettings s;
  s.sample = {nitroxideSpecies()};
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00", s};
  resetConverter(r.p, r.b);
  programPointClock(r.p, r.b, 50, 2);
  std::vector<double> totals = fastScanTotals(r, 1023);
  EXPECT_EQ(r.bus.missedEdges(), 0);
  // A sample is the conversion started at the previous one, before the ramp stepped: point k
  // holds the signal at code 4 (k - 1), and point 0 the one from before the ramp began.
  totals.erase(totals.begin());
  std::vector<double> field;
  for (int k = 1; k < 1023; ++k) field.push_back(fieldOfSweepCode(s, 4 * (k - 1)));
  expectLinesAt(lineCentres(field, aboveBaseline(totals), 200), tripletG(s), s.frequency_ghz);
}

TEST_F(SimulatorTest, MissedEdgesCountWhatATooFastClockLetsPass) {
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00"};
  programPointClock(r.p, r.b, 2, 2);  // 4 us, shorter than one point's port accesses
  const int64_t start = r.now();
  fastScanTotals(r, 200);
  const double edges_passed = static_cast<double>(r.now() - start) / 4000.0;
  EXPECT_GT(r.bus.missedEdges(), 0);
  // Every edge was either caught by a point or missed, except the few before the first read
  // of the line and during the last sample (conversion time 25 us).
  EXPECT_NEAR(static_cast<double>(r.bus.missedEdges() + 200), edges_passed, 12.0);
}

// A fast scan whose program is held up once, before the given access of its masked section.
// The section begins with 8 writes (converter start, ramp start) and the select of the first
// edge wait; its first read of the clock line is access 11.
TEST(FastScanTiming, AMissedEdgeMakesTheScanLateAndKeepsItOutOfTheTotals) {
  const struct {
    const char* what;
    int64_t at_access, hold_ns;
    int64_t missed;  // as the simulator counts them
    int late_gaps;
  } cases[] = {
      {"not held up", 0, 0, 0, 0},
      {"held up for 0.4 periods", 3000, 40'000, 0, 0},
      {"held up for a period", 3000, 100'000, 1, 1},
      {"held up for 2.5 periods", 3000, 250'000, 2, 1},
      {"held up in the wait for the first edge", 12, 250'000, 0, 0},
  };
  for (const auto& c : cases) {
    for (const LateFastScan late : {LateFastScan::kLeftOut, LateFastScan::kAdded}) {
      Rig<HeldUpCard> r{"06-15-2026 10:00:00"};
      resetConverter(r.p, r.b);
      programPointClock(r.p, r.b, 50, 2);
      r.bus.holdUp = [&c](int scan, int64_t access) {
        return scan == 1 && access == c.at_access ? c.hold_ns : 0;
      };
      r.b.pointTotals.fill(7);
      ASSERT_EQ(acquireFastScan(r.p, r.b, FastScanStart::kAtOnce, 200, late), 0) << c.what;
      ASSERT_EQ(r.bus.scans.size(), 1u);
      EXPECT_EQ(r.bus.scans[0].missed, c.missed) << c.what;
      EXPECT_EQ(r.b.lastScanLateGaps, c.late_gaps) << c.what;
      const bool added = c.late_gaps == 0 || late == LateFastScan::kAdded;
      EXPECT_EQ(r.b.lastScanAdded, added) << c.what;
      const std::vector<uint16_t>& words = r.bus.scans[0].words;
      ASSERT_EQ(words.size(), 200u) << c.what;
      for (int k = 0; k < 200; ++k)
        ASSERT_EQ(readPointTotal(r.b, k), 7 + (added ? (words[k] & 0x0FFF) - 0x800 : 0))
            << c.what << " point " << k;
      EXPECT_EQ(readPointTotal(r.b, 200), 7) << c.what;
    }
  }
}

TEST_F(SimulatorTest, NoiseFollowsTheSeedAndTheBaselineDriftsBetweenScans) {
  auto scan = [](uint64_t seed, double drift_v, int64_t at_ns) {
    SpectrometerSettings s;
    s.seed = seed;
    s.drift_v = drift_v;
    Rig<SimulatedHardware> r{"06-15-2026 10:00:00", s};
    programPointClock(r.p, r.b, 50, 2);
    r.clock.advance(at_ns);
    return fastScanTotals(r, 100);  // 3300 to 3310 G, clear of the lines
  };
  EXPECT_EQ(scan(7, 0.15, 0), scan(7, 0.15, 0));
  EXPECT_NE(scan(7, 0.15, 0), scan(8, 0.15, 0));

  auto baselineRange = [&](double drift_v) {
    double lowest = 1e9, highest = -1e9;
    for (int minute = 0; minute < 10; ++minute) {
      const std::vector<double> t = scan(7, drift_v, minute * 60 * kSecondNs);
      double mean = 0;
      for (double v : t) mean += v / t.size();
      lowest = std::min(lowest, mean);
      highest = std::max(highest, mean);
    }
    return highest - lowest;
  };
  const double noise_of_mean = 204.8 * SpectrometerSettings{}.noise_v / std::sqrt(100.0);
  EXPECT_GT(baselineRange(0.15), 10 * noise_of_mean);
  EXPECT_LT(baselineRange(0.0), 6 * noise_of_mean);
}

// The operator at the console presses the scan for a program that waits on the busy line with
// the spectrometer idle, once their reaction time has passed: the wait ends as the sweep starts,
// after the retrace. Reading the inputs between other accesses (the points of a slow scan) for
// longer starts nothing; neither does a Bruker scan asked for by the scan-control line.
TEST_F(SimulatorTest, TheOperatorStartsAScanForAProgramWaitingOnTheBusyLine) {
  const SpectrometerSettings s;
  Rig<SimulatedHardware> points{"06-15-2026 10:00:00"};
  resetConverter(points.p, points.b);
  programPointClock(points.p, points.b, 50'000, 40);  // 2 s points
  for (int i = 0; i < 4; ++i) {
    int16_t average = 0, g = 0, f = 0;
    int error = 0;
    ASSERT_EQ(averagedConversion(points.p, points.b, 0, 0, average, g, f, error), 0);
  }
  ASSERT_GT(points.now(), s.operator_reaction_ns);
  EXPECT_LT(points.bus.spectrometer.operator_scan_ns, 0);

  Rig<SimulatedHardware> waiting{"06-15-2026 10:00:00"};
  const int64_t start = waiting.now();
  int error = -1;
  EXPECT_EQ(waitForSpectrometer(waiting.p, waiting.b, kVarianExternal, error), kWaitNone);
  EXPECT_EQ(error, 0);
  EXPECT_NEAR(static_cast<double>(waiting.now() - start),
              static_cast<double>(s.operator_reaction_ns + s.varian_retrace_ns), 1e6);

  Rig<SimulatedHardware> bruker{"06-15-2026 10:00:00"};
  bruker.bus.spectrometer.settings.bruker_return_ns = 2 * s.operator_reaction_ns;
  setScanControl(bruker.p, bruker.b, 1);
  setScanControl(bruker.p, bruker.b, 0);
  const int64_t fall = bruker.now() - kSecondNs;  // the line fell before its one-second hold
  EXPECT_EQ(waitForSpectrometer(bruker.p, bruker.b, kBruker, error), kWaitNone);
  EXPECT_LT(bruker.bus.spectrometer.operator_scan_ns, 0);
  EXPECT_NEAR(static_cast<double>(bruker.now() - fall), 2.0 * s.operator_reaction_ns, 1e7);
}

// ---- Waits that never end ------------------------------------------------------------------

TEST_F(SimulatorTest, AClockThatNeverRunsTimesOutInsteadOfHanging) {
  Rig<SimulatedHardware> r{"06-15-2026 10:00:00"};
  const int64_t start = r.now();
  int16_t average = 0, g = 0, f = 0;
  int error = 0;
  EXPECT_EQ(averagedConversion(r.p, r.b, 0, 0, average, g, f, error), kConversionAborted);
  EXPECT_EQ(error, kDeviceTimeout);
  EXPECT_GE(r.now() - start, r.b.stallLimitNs);
  EXPECT_EQ(acquireFastScan(r.p, r.b, FastScanStart::kAtOnce, 10), kDeviceTimeout);

  r.b.spectrometerLimitNs = 2 * kSecondNs;  // no internal scan ever starts
  EXPECT_EQ(waitForSpectrometer(r.p, r.b, 4, error), kWaitAbort);
  EXPECT_EQ(error, kDeviceTimeout);
}

}  // namespace
}  // namespace tavi
