// The simulated console: its settings read from KEY=VALUE, told in one line, and what they do
// to the detector's output (the lines with gain, modulation and the root of the power; the time
// constant a first-order low-pass).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "simulator/console.h"
#include "simulator/epr_sample.h"
#include "simulator/epr_spectrometer.h"

namespace tavi {
namespace {

TEST(SimulatedConsole, SettingsAreReadAndToldBack) {
  SpectrometerSettings s;
  std::string error;
  EXPECT_EQ(consoleText(s), "field centre 3350 G, sweep 100 G, frequency 9.4 GHz, power 2 mW, "
                            "receiver gain 1, modulation 1 G, time constant 0 s");
  ASSERT_TRUE(setConsole("sweep=50,gain=2.5e3,time-constant=0.01,power=20", s, error)) << error;
  EXPECT_EQ(s.sweep_width_g, 50);
  EXPECT_EQ(s.receiver_gain, 2500);
  EXPECT_EQ(s.time_constant_s, 0.01);
  EXPECT_EQ(s.power_mw, 20);
  EXPECT_EQ(s.center_field_g, 3350);  // untouched
  // A refused list changes nothing, even its good settings.
  EXPECT_FALSE(setConsole("center=3400,modulation=101", s, error));
  EXPECT_EQ(error, "modulation must be above 0 and at most 100 G, not 101");
  EXPECT_EQ(s.center_field_g, 3350);
}

// The top of the DPPH line's derivative, away from the nitroxide: noise and drift off.
double peakVolts(const SpectrometerSettings& settings) {
  SpectrometerSettings s = settings;
  s.noise_v = 0;
  s.drift_v = 0;
  s.sample = {dpphSpecies()};
  Spectrometer spectrometer(s);
  const double field =
      resonanceFieldG(dpphSpecies().g, s.frequency_ghz) - dpphSpecies().width_pp_g / 2;
  return detectorVolts(spectrometer, field, 0);
}

TEST(SimulatedConsole, TheLinesGoWithGainModulationAndTheRootOfThePower) {
  const SpectrometerSettings reference;
  const double v0 = peakVolts(reference);
  ASSERT_NEAR(v0, dpphSpecies().amplitude_v / 2, 0.02);  // half the peak-to-peak at gain 1
  struct Case {
    const char* set;
    double factor;
  } cases[] = {{"gain=3", 3}, {"modulation=0.5", 0.5}, {"power=8", 2}, {"power=0.5,gain=4", 2}};
  for (const Case& c : cases) {
    SpectrometerSettings s;
    std::string error;
    ASSERT_TRUE(setConsole(c.set, s, error)) << error;
    EXPECT_NEAR(peakVolts(s) / v0, c.factor, 1e-12) << c.set;
  }
}

TEST(SimulatedConsole, TheTimeConstantIsAFirstOrderLowPass) {
  SpectrometerSettings s;
  s.noise_v = 0;
  s.drift_v = 0;
  s.time_constant_s = 0.1;
  s.sample = {dpphSpecies()};
  Spectrometer spectrometer(s);
  const double line = resonanceFieldG(dpphSpecies().g, s.frequency_ghz) - dpphSpecies().width_pp_g / 2;
  const double off = line - 40;  // the line's far tail
  SpectrometerSettings plain = s;
  plain.time_constant_s = 0;
  Spectrometer unfiltered(plain);
  const double before = detectorVolts(unfiltered, off, 0);
  const double after = detectorVolts(unfiltered, line, 0);
  // The first reading is taken as it is.
  EXPECT_EQ(detectorVolts(spectrometer, off, 0), before);
  // The field steps onto the line: after t the output has come 1 - exp(-t / 0.1) of the way.
  double t_s = 0;
  for (const double dt_s : {0.01, 0.04, 0.05, 0.1, 0.3}) {
    t_s += dt_s;
    const double v = detectorVolts(spectrometer, line, static_cast<int64_t>(std::llround(t_s * 1e9)));
    EXPECT_NEAR((v - before) / (after - before), 1 - std::exp(-t_s / 0.1), 1e-12) << t_s;
  }
}

}  // namespace
}  // namespace tavi
