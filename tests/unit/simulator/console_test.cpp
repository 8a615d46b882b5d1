// The simulated console: its settings read from KEY=VALUE, told in one line, and what they do
// to the detector's output (the lines with gain, saturated with power, broadened by the
// modulation as its first harmonic; the time constant a first-order low-pass).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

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
  // The sample's temperature is told only away from room temperature.
  ASSERT_TRUE(setConsole("temperature=77", s, error)) << error;
  EXPECT_EQ(consoleText(s), "field centre 3350 G, sweep 50 G, frequency 9.4 GHz, power 20 mW, "
                            "receiver gain 2500, modulation 1 G, time constant 0.01 s, temperature 77 K");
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

// The first harmonic of a Lorentzian absorption (2w/3)/(1 + x^2), x the offset over the half
// width, in closed form: with a = 1 + ix and the modulation m in half widths,
// (2/pi) integral of Re 1/(a + i m cos t) cos t dt = Re (2 / (i m)) (1 - a / sqrt(a^2 + m^2)).
double lorentzianFirstHarmonic(double offset_g, double width_pp_g, double modulation_g) {
  const double half = width_pp_g * std::sqrt(3.0) / 2;
  const std::complex<double> a(1.0, offset_g / half);
  const double m = modulation_g / half;
  const std::complex<double> s1 =
      2.0 / std::complex<double>(0, m) * (1.0 - a / std::sqrt(a * a + m * m));
  return 2.0 * width_pp_g / 3.0 * s1.real();
}

// Peak-to-peak amplitude and width of the DPPH line as the detector gives it (noise off).
struct PeakToPeak {
  double amplitude, width;
};
PeakToPeak dpphPeakToPeak(const SpectrometerSettings& settings) {
  SpectrometerSettings s = settings;
  s.noise_v = 0;
  s.drift_v = 0;
  s.sample = {dpphSpecies()};
  Spectrometer spectrometer(s);
  const double centre = resonanceFieldG(dpphSpecies().g, s.frequency_ghz);
  double high = -1e300, low = 1e300, at_high = 0, at_low = 0;
  for (double b = centre - 40; b <= centre + 40; b += 0.005) {
    const double v = detectorVolts(spectrometer, b, 0);
    if (v > high) high = v, at_high = b;
    if (v < low) low = v, at_low = b;
  }
  return {high - low, at_low - at_high};
}

TEST(SimulatedConsole, TheLinesGoWithGainAndSaturateWithPower) {
  const SpectrometerSettings reference;
  const double v0 = peakVolts(reference);
  // The console's 1 G is peak to peak: the field swings 0.5 G either way of the sweep's field,
  // and the listed amplitude is the small-modulation derivative's at 1 G.
  const double w = dpphSpecies().width_pp_g;
  ASSERT_NEAR(v0, dpphSpecies().amplitude_v * 2 * lorentzianFirstHarmonic(-w / 2, w, 0.5), 1e-6);
  // The DPPH line's own P1/2 (100 mW) and b (1), against the reference 2 mW.
  const auto saturated = [](double p) { return std::sqrt(p / 2) * std::sqrt(1.02 / (1 + p / 100)); };
  struct Case {
    const char* set;
    double factor;
  } cases[] = {{"gain=3", 3},
               {"power=8", saturated(8)},
               {"power=0.5,gain=4", 4 * saturated(0.5)},
               {"power=100", saturated(100)},
               {"power=200", saturated(200)},
               // The Curie law: the signal as 1/T against the reference 295 K.
               {"temperature=100", 2.95},
               {"temperature=590,gain=2", 1}};
  for (const Case& c : cases) {
    SpectrometerSettings s;
    std::string error;
    ASSERT_TRUE(setConsole(c.set, s, error)) << error;
    EXPECT_NEAR(peakVolts(s) / v0, c.factor, 1e-12) << c.set;
  }
  // The nitroxide's lines saturate sooner: past P1/2 the signal falls as P^((1-b)/2) would not.
  SpectrometerSettings nitroxide;
  nitroxide.noise_v = nitroxide.drift_v = 0;
  nitroxide.sample = {nitroxideSpecies()};
  const double centre = resonanceFieldG(nitroxideSpecies().g, nitroxide.frequency_ghz);
  const auto at = [&](double p) {
    SpectrometerSettings s = nitroxide;
    s.power_mw = p;
    Spectrometer spectrometer(s);
    return detectorVolts(spectrometer, centre - 0.5, 0);
  };
  EXPECT_NEAR(at(10) / at(2), std::sqrt(5.0) * std::sqrt(1.2 / 2), 1e-12);
  EXPECT_NEAR(at(40) / at(2), std::sqrt(20.0) * std::sqrt(1.2 / 5), 1e-12);
}

TEST(SimulatedConsole, TheSampleKeysSetEverySpeciesAndADecayFallsAtItsRate) {
  std::vector<EprSpecies> sample;
  std::string error;
  ASSERT_TRUE(sampleFrom("nitroxide-dpph,decay=0.01,half-saturation=5,inhomogeneity=2", sample, error))
      << error;
  ASSERT_EQ(sample.size(), 2u);
  for (const EprSpecies& species : sample) {
    EXPECT_EQ(species.decay_per_s, 0.01) << species.name;
    EXPECT_EQ(species.half_saturation_mw, 5) << species.name;
    EXPECT_EQ(species.inhomogeneity_b, 2) << species.name;
  }
  EXPECT_EQ(sample[1].g, dpphSpecies().g);  // the rest as the sample is
  ASSERT_TRUE(sampleFrom("dpph", sample, error));
  EXPECT_EQ(sample[0].decay_per_s, 0);
  EXPECT_FALSE(sampleFrom("dpph,half-saturation=0", sample, error));
  EXPECT_EQ(error, "half-saturation must be above 0 and at most 1000000 mW, not 0");

  SpectrometerSettings s;
  s.noise_v = s.drift_v = 0;
  ASSERT_TRUE(sampleFrom("dpph,decay=0.01,half-saturation=5,inhomogeneity=2", s.sample, error));
  const double field = resonanceFieldG(dpphSpecies().g, s.frequency_ghz) - dpphSpecies().width_pp_g / 2;
  Spectrometer spectrometer(s);
  const double start = detectorVolts(spectrometer, field, 0);
  const double w = dpphSpecies().width_pp_g;
  EXPECT_NEAR(start, dpphSpecies().amplitude_v * 2 * lorentzianFirstHarmonic(-w / 2, w, 0.5), 1e-6);
  EXPECT_NEAR(detectorVolts(spectrometer, field, 100'000'000'000) / start, std::exp(-1.0), 1e-12);
  // The saturation the keys gave: sqrt(P/2) ((1 + 2/5) / (1 + P/5))^(b/2) at 20 mW.
  spectrometer.settings.power_mw = 20;
  EXPECT_NEAR(detectorVolts(spectrometer, field, 0) / start, std::sqrt(10.0) * 1.4 / 5, 1e-12);
}

TEST(SimulatedConsole, ModulationIsTheFirstHarmonicOfTheAbsorption) {
  // The computed first harmonic against the Lorentzian's closed form, from well below the
  // width to many widths, on the line and in its wings.
  for (double bm : {0.05, 0.6, 1.2, 4.0, 20.0})
    for (double offset : {-30.0, -3.0, -0.7, 0.0, 0.4, 1.5, 12.0}) {
      const double peak = lorentzianFirstHarmonic(-1.2 / 2, 1.2, std::min(bm, 0.05));
      EXPECT_NEAR(firstHarmonic(offset, 1.2, 0, bm), lorentzianFirstHarmonic(offset, 1.2, bm),
                  1e-9 * std::max(1.0, bm / 0.05) * std::abs(peak))
          << bm << " G at " << offset;
    }
  // A small modulation gives the derivative times its amplitude, Gaussian as Lorentzian.
  for (double offset : {-1.0, -0.3, 0.8})
    EXPECT_NEAR(firstHarmonic(offset, 1.5, 1.0, 0.01) / 0.01, gaussianDerivative(offset, 1.5), 1e-4);

  // A small modulation gives the lines as listed, scaled by the modulation; larger ones give the
  // first harmonic of a field swinging half the console's modulation either way: wider, its
  // peak-to-peak no longer growing with the modulation.
  SpectrometerSettings small;
  small.modulation_g = 0.02;
  const PeakToPeak listed = dpphPeakToPeak(small);
  EXPECT_NEAR(listed.amplitude, dpphSpecies().amplitude_v * 0.02, 1e-3 * dpphSpecies().amplitude_v * 0.02);
  EXPECT_NEAR(listed.width, dpphSpecies().width_pp_g, 0.01);
  for (double bm : {0.5, 1.0, 4.0, 10.0, 30.0}) {
    SpectrometerSettings s;
    s.modulation_g = bm;
    const PeakToPeak broadened = dpphPeakToPeak(s);
    double high = -1e300, low = 1e300, at_high = 0, at_low = 0;
    for (double b = -40; b <= 40; b += 0.005) {
      const double v = lorentzianFirstHarmonic(b, 1.2, bm / 2);
      if (v > high) high = v, at_high = b;
      if (v < low) low = v, at_low = b;
    }
    // Volts: the listed peak-to-peak per unit shape and per gauss of the field's swing.
    const double unit = dpphSpecies().amplitude_v * 2 / 1.0;
    EXPECT_NEAR(broadened.amplitude, unit * (high - low), 1e-6 * unit * (high - low)) << bm;
    EXPECT_NEAR(broadened.width, at_low - at_high, 0.01) << bm;
    if (bm >= 4) {
      EXPECT_GT(broadened.width, 1.5 * dpphSpecies().width_pp_g) << bm;
    }
  }
  // The double integral goes exactly as the modulation, however broadened the line.
  const auto doubleIntegral = [](double bm) {
    SpectrometerSettings s;
    s.noise_v = s.drift_v = 0;
    s.sample = {dpphSpecies()};
    s.modulation_g = bm;
    Spectrometer spectrometer(s);
    const double centre = resonanceFieldG(dpphSpecies().g, s.frequency_ghz);
    double first = 0, second = 0;
    for (double b = centre - 2000; b <= centre + 2000; b += 0.01) {
      first += detectorVolts(spectrometer, b, 0) * 0.01;
      second += first * 0.01;
    }
    return second;
  };
  EXPECT_NEAR(doubleIntegral(4.0) / doubleIntegral(0.5), 8.0, 8.0 * 2e-3);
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
