// The quantitation chain on synthetic pairs whose true ratio each factor alone gives, its
// uncertainty budget, the checks before counting and counts against a calibration.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <random>

#include "analysis/quantitation.h"
#include "analysis/quantitation_report.h"
#include "physics/constants.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

constexpr double kArea = 2.0e4;  // the standard's double integral, values x G^2

ArrayHeader header(double frequency = 9.5) { return synthetic::headerOf(3400, 100, 2048, frequency); }

MeasurementConditions base() {
  MeasurementConditions c;
  c.gain.value = 1e4;
  c.powerMw.value = 2;
  c.modulationG.value = 0.5;
  c.q.value = 4000;
  c.temperatureK.value = 295;
  return c;
}

// A spectrum of one Gaussian line of area `area` (3 G wide), without noise unless asked.
QuantitationSpectrum spectrumOf(double area, const MeasurementConditions& c, const ArrayHeader& h = header(),
                                double noise = 0, unsigned seed = 1, double widthPp = 3) {
  QuantitationSpectrum s;
  s.label = "synthetic";
  s.header = h;
  const synthetic::Spectrum sp = synthetic::spectrum(h, {{LineShape::gaussian, 3400, widthPp, area, 0}}, 0, seed);
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0, noise);
  for (double v : sp.clean) s.values.push_back(v + (noise > 0 ? normal(random) : 0));
  s.first = 0;
  s.last = 2047;
  s.endPoints = 100;
  s.conditions = c;
  return s;
}

// The integral of cos^2(pi z / a) over a centred fill h <= a: the TE102 profile's own truth.
double cosineSquaredIntegral(double a, double h) { return h / 2 + a / (2 * std::numbers::pi) * std::sin(std::numbers::pi * h / a); }

ResonatorProfile profileNamed(const std::string& name) {
  ResonatorProfile p;
  std::string error;
  EXPECT_TRUE(parseResonatorProfile(name, builtInProfileText(name), p, error)) << error;
  return p;
}

// Each factor alone, then all at once: the sample's signal is the standard's times what its
// conditions give 3 times the spins, and the count comes back to 3 x the standard's.
TEST(Quantitation, ChainRecoversTheTrueRatioFactorByFactor) {
  const ResonatorProfile te102 = profileNamed("TE102");
  const double a = 22.86;
  struct Case {
    const char* name;
    void (*change)(MeasurementConditions&);
    double signal;  // the signal per spin of the sample over the standard's, by physics
    double frequency = 9.5;
  };
  const Case cases[] = {
      {"nothing", [](MeasurementConditions&) {}, 1},
      {"gain x 4", [](MeasurementConditions& c) { c.gain.value = 4e4; }, 4},
      {"gain in dB", [](MeasurementConditions& c) { c.gain = {86, 0}; c.gainUnit = GainUnit::decibel; },
       std::pow(10.0, 86.0 / 20) / 1e4},
      {"power x 9", [](MeasurementConditions& c) { c.powerMw.value = 18; }, 3},
      {"modulation x 2", [](MeasurementConditions& c) { c.modulationG.value = 1; }, 2},
      {"Q x 1.5", [](MeasurementConditions& c) { c.q.value = 6000; }, 1.5},
      {"77 K", [](MeasurementConditions& c) { c.temperatureK.value = 77; }, 295.0 / 77},
      {"S = 1", [](MeasurementConditions& c) { c.spin = 1; }, 2 / 0.75},
      {"8 scans summed", [](MeasurementConditions& c) { c.scans = 8; c.scanRule = ScanRule::sum; }, 8},
      {"8 scans averaged", [](MeasurementConditions& c) { c.scans = 8; }, 1},
      {"conversion summed x 2", [](MeasurementConditions& c) { c.conversionTimeMs = 81.92; }, 2},
      {"time constant", [](MeasurementConditions& c) { c.timeConstantMs = 40; }, 1},
      {"g at 9.8 GHz", [](MeasurementConditions&) {}, 9.8 / 9.5, 9.8},
      {"all", [](MeasurementConditions& c) {
         c.gain.value = 4e4; c.powerMw.value = 18; c.modulationG.value = 1; c.q.value = 6000;
         c.temperatureK.value = 77; c.spin = 1; c.scans = 8; c.scanRule = ScanRule::sum;
         c.conversionTimeMs = 81.92; }, 4 * 3 * 2 * 1.5 * 295.0 / 77 * (2 / 0.75) * 8 * 2},
  };
  for (const auto& c : cases) {
    MeasurementConditions standardConditions = base(), sampleConditions = base();
    standardConditions.conversionTimeMs = sampleConditions.conversionTimeMs = 0;
    if (std::string(c.name).find("conversion") != std::string::npos || std::string(c.name) == "all")
      standardConditions.conversionTimeMs = 40.96;
    c.change(sampleConditions);
    QuantitationRequest r;
    r.standard = spectrumOf(kArea, standardConditions);
    r.sample = spectrumOf(kArea * 3 * c.signal, sampleConditions, header(c.frequency));
    r.standardSpins = {1e15, 0};
    const Quantitation q = quantify(r);
    ASSERT_EQ(q.refusal, "") << c.name;
    EXPECT_NEAR(q.spins.value / 1e15, 3, 3 * 1e-3) << c.name;
    // The chain's factors multiply to the count.
    double product = 1;
    for (const ChainFactor& f : q.chain) product *= f.ratio;
    EXPECT_NEAR(product / q.spins.value, 1, 1e-9) << c.name;
  }
  // The tube: a 4 mm tube filled 10 mm against a 3 mm tube filled 25 mm in the TE102 profile.
  MeasurementConditions sampleTube = base(), standardTube = base();
  sampleTube.innerDiameterMm.value = 4;
  sampleTube.fillHeightMm.value = 10;
  standardTube.innerDiameterMm.value = 3;
  standardTube.fillHeightMm.value = 25;  // beyond the cavity: only 22.86 mm of it counts
  const double signal = (16 * cosineSquaredIntegral(a, 10)) / (9 * cosineSquaredIntegral(a, a));
  QuantitationRequest r;
  r.standard = spectrumOf(kArea, standardTube);
  r.sample = spectrumOf(kArea * 3 * signal, sampleTube);
  r.standardSpins = {1e15, 0};
  r.profile = te102;
  const Quantitation q = quantify(r);
  ASSERT_EQ(q.refusal, "");
  EXPECT_NEAR(q.spins.value / 1e15, 3, 3e-3);
  // The profile's 41 straight pieces against the curve itself: within a few parts in 1000.
  EXPECT_NEAR(geometryFactor(te102, 4, 10) / (std::numbers::pi * 4 * cosineSquaredIntegral(a, 10)), 1, 3e-3);
  ASSERT_TRUE(q.concentrationMicromolar);
  EXPECT_NEAR(q.volumeUl, std::numbers::pi * 4 * 10, 1e-9);  // mm^3 = uL
  EXPECT_NEAR(q.concentrationMicromolar->value, 3e15 / kAvogadroConstant / (q.volumeUl * 1e-6) * 1e6,
              q.concentrationMicromolar->value * 2e-3);
}

// A gain in dB and the same gain as a linear factor give the same count.
TEST(Quantitation, GainInDecibelsEqualsItsLinearValue) {
  for (const double dB : {0.0, 20.0, 57.0, 96.5}) {
    MeasurementConditions linear = base(), decibel = base();
    linear.gain.value = std::pow(10.0, dB / 20);
    decibel.gain = {dB, 0};
    decibel.gainUnit = GainUnit::decibel;
    QuantitationRequest a, b;
    a.standard = b.standard = spectrumOf(kArea, base());
    a.standardSpins = b.standardSpins = {1e15, 0};
    a.sample = spectrumOf(kArea, linear);
    b.sample = spectrumOf(kArea, decibel);
    const Quantitation qa = quantify(a), qb = quantify(b);
    ASSERT_EQ(qa.refusal + qb.refusal, "");
    EXPECT_NEAR(qb.spins.value / qa.spins.value, 1, 1e-12) << dB;
    EXPECT_NEAR(qa.spins.value / 1e15, 1e4 / linear.gain.value, 1e-3 * 1e4 / linear.gain.value) << dB;
  }
}

// The double integral's noise: its standard deviation over many noise draws (a second method)
// against the one propagated from the measured noise.
TEST(Quantitation, IntegralNoiseMatchesItsSpreadOverDraws) {
  std::vector<double> integrals;
  double propagated = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    const QuantitationSpectrum s = spectrumOf(kArea, base(), header(), 20, seed);
    const ValueIntegral di = valueIntegralOf({s.values, 0, 2047, 100, 100.0 / 2047, 0});
    ASSERT_TRUE(di.valid);
    integrals.push_back(di.integral);
    propagated += di.noiseError / 200;
  }
  const double mean = std::accumulate(integrals.begin(), integrals.end(), 0.0) / integrals.size();
  double squares = 0;
  for (double d : integrals) squares += (d - mean) * (d - mean);
  const double spread = std::sqrt(squares / (integrals.size() - 1));
  EXPECT_NEAR(mean, kArea, 3 * spread / std::sqrt(200.0) + kArea * 2e-3);
  // 200 draws know a deviation to about 5 %.
  EXPECT_NEAR(propagated / spread, 1, 0.15) << propagated << " " << spread;
}

// Every uncertain source has its share; the shares make the whole variance.
TEST(Quantitation, BudgetSharesSumToTheTotal) {
  MeasurementConditions sample = base(), standard = base();
  sample.q = {4000, 200};
  standard.q = {4200, 100};
  sample.temperatureK = {295, 2};
  sample.powerMw = {2, 0.1};
  sample.gain = {60, 0.5};
  sample.gainUnit = GainUnit::decibel;
  QuantitationRequest r;
  r.standard = spectrumOf(kArea, standard, header(), 5, 3);
  r.sample = spectrumOf(kArea * 1e-1, sample, header(), 5, 4);
  r.standardSpins = {1e15, 3e13};
  r.volumeUl = {50, 1};
  const Quantitation q = quantify(r);
  ASSERT_EQ(q.refusal, "");
  double count = 0, concentration = 0, variance = 0;
  int sources = 0;
  for (const BudgetSource& b : q.budget) {
    count += b.countShare;
    concentration += b.concentrationShare;
    variance += b.countEffect * b.countEffect;
    if (b.error > 0) ++sources;
  }
  EXPECT_NEAR(count, 1, 1e-12);
  EXPECT_NEAR(concentration, 1, 1e-12);
  EXPECT_NEAR(std::sqrt(variance), q.countRelativeError, 1e-12);
  EXPECT_GE(sources, 9);
  // By hand: each source's relative error times the power its factor has in the count (the
  // gain's dB as ln 10 / 20 per dB), added in squares.
  const auto relative = [](const ValueIntegral& di) {
    return std::pow(di.noiseError / di.integral, 2) + std::pow(di.baselineError / di.integral, 2);
  };
  const double byHand = std::sqrt(std::pow(200.0 / 4000, 2) + std::pow(100.0 / 4200, 2) + std::pow(2.0 / 295, 2) +
                                  std::pow(0.5 * 0.1 / 2, 2) + std::pow(0.03, 2) +
                                  std::pow(std::log(10.0) / 20 * 0.5, 2) + relative(q.sampleIntegral) +
                                  relative(*q.standardIntegral));
  EXPECT_NEAR(q.countRelativeError, byHand, byHand * 1e-6);
  // The volume adds its 2 % to the concentration only.
  ASSERT_TRUE(q.concentrationMicromolar);
  EXPECT_NEAR(std::pow(q.concentrationMicromolar->error / q.concentrationMicromolar->value, 2),
              q.countRelativeError * q.countRelativeError + 0.02 * 0.02, 1e-9);
}

// The checks: an unsettled integral (the line cut by the range), an overmodulated line, and
// powers that differ where a sample saturates. Each a warning; the count still given.
TEST(Quantitation, ChecksWarnAndStillCount) {
  struct Case {
    const char* name;
    double bump;  // an absorption-shaped offset under the derivative (a phase error)
    double widthPp;
    double modulation;
    bool saturates;
    double samplePower;
    const char* warning;  // a part of the warning; "" none
  };
  const Case cases[] = {
      {"good", 0, 3, 0.5, false, 2, ""},
      {"phase error", 30, 3, 0.5, false, 2, "sample not settled: absorption ends differ by"},
      {"overmodulated", 0, 3, 1.5, false, 2, "sample overmodulated: width 2.97 G = 1.98 x modulation 1.5 G (< 3)"},
      {"just enough", 0, 3, 0.95, false, 2, ""},
      {"saturating", 0, 3, 0.5, true, 20, "powers differ (20, 2 mW) while a sample saturates: sqrt(P) fails"},
      {"saturating, same power", 0, 3, 0.5, true, 2, ""},
      {"other power", 0, 3, 0.5, false, 20, ""},
      // By the sample's power series, P1/2 = 40 mW, b = 1: linear within 10 % up to 9.38 mW.
      {"series: above", 0, 3, 0.5, false, 20, "sample saturates: 20 mW is above 9.38 mW, 90 % of linear (P1/2 40 mW)"},
      {"series: below", 0, 3, 0.5, false, 8, ""},
  };
  for (const auto& c : cases) {
    MeasurementConditions sample = base();
    sample.modulationG.value = c.modulation;
    sample.powerMw.value = c.samplePower;
    QuantitationRequest r;
    r.standard = spectrumOf(kArea, base(), header(), 2, 7);
    r.sample = spectrumOf(kArea, sample, header(), 2, 8, c.widthPp);
    for (int i = 0; i < 2048; ++i)
      r.sample.values[i] += c.bump * std::exp(-std::pow((synthetic::fieldOf(r.sample.header, i) - 3400) / 5, 2) / 2);
    r.sample.endPoints = 50;
    r.standardSpins = {1e15, 0};
    r.saturates = c.saturates;
    if (std::string(c.name).rfind("series", 0) == 0) r.halfSaturationMw = 40;
    const Quantitation q = quantify(r);
    ASSERT_EQ(q.refusal, "") << c.name;
    EXPECT_GT(q.spins.value, 0) << c.name;
    // The width the check takes, against the line's own.
    EXPECT_NEAR(q.sampleIntegral.widthPp, c.widthPp, 0.015 * c.widthPp) << c.name;
    std::string all;
    for (const std::string& w : q.warnings) all += w + "\n";
    if (*c.warning == 0)
      EXPECT_EQ(all, "") << c.name;
    else
      EXPECT_NE(all.find(c.warning), std::string::npos) << c.name << ": " << all;
  }
}

// g is read where the absorption is centred, not at the header's centre field: two lines of
// other g in one sweep count as their own g's say.
TEST(Quantitation, GReadAtTheAbsorptionsCentre) {
  QuantitationSpectrum s;
  s.header = header();
  const synthetic::Spectrum sp =
      synthetic::spectrum(s.header, {{LineShape::gaussian, 3380, 3, kArea, 0}, {LineShape::gaussian, 3430, 3, kArea / 3, 0}}, 0);
  const ValueIntegral di = valueIntegralOf({sp.clean, 0, 2047, 100, 100.0 / 2047, 0, 3350});
  ASSERT_TRUE(di.valid);
  EXPECT_NEAR(di.centreField, (3380 * 3 + 3430) / 4.0, 0.1);
}

// The baseline's spread: a sloping offset the straight baseline cannot take whole moves the
// integral with the end-point count, and the spread shows it.
TEST(Quantitation, BaselineChoiceSpreadIsShown) {
  QuantitationSpectrum s = spectrumOf(kArea, base());
  for (int i = 0; i < 2048; ++i) s.values[i] += 200 * std::pow((i - 1024) / 1024.0, 2);  // a curved baseline
  const ValueIntegral curved = valueIntegralOf({s.values, 0, 2047, 100, 100.0 / 2047, 0});
  const QuantitationSpectrum flat = spectrumOf(kArea, base());
  const ValueIntegral straight = valueIntegralOf({flat.values, 0, 2047, 100, 100.0 / 2047, 0});
  ASSERT_TRUE(curved.valid && straight.valid);
  EXPECT_EQ(curved.counts, (std::vector<int>{50, 67, 100, 150, 200}));
  EXPECT_GT(curved.baselineError, 50 * straight.baselineError + 1e-9);
  EXPECT_NEAR(straight.integral, kArea, kArea * 2e-3);
}

// A calibration made from a standard, written and read back, counts a later sample as the
// standard beside it would.
TEST(Quantitation, CalibrationMadeOnceCountsLater) {
  MeasurementConditions standard = base(), sample = base();
  standard.q = {4000, 80};
  sample.gain.value = 2e4;
  sample.powerMw.value = 8;
  QuantitationRequest withStandard;
  withStandard.standard = spectrumOf(kArea, standard, header(), 3, 11);
  withStandard.sample = spectrumOf(kArea * 4 * 2.5, sample, header(), 3, 12);
  withStandard.standardSpins = {1e15, 2e13};
  const Quantitation direct = quantify(withStandard);
  ASSERT_EQ(direct.refusal, "");
  // Within its stated uncertainty (the noise of 3 counts on both integrals).
  EXPECT_NEAR(direct.spins.value / 1e15, 2.5, 3 * direct.spins.error / 1e15);
  EXPECT_LT(direct.countRelativeError, 0.05);

  const Calibration made = calibrationOf(withStandard, direct, "X-BAND", "01-03-2027");
  Calibration read;
  std::string error;
  ASSERT_TRUE(parseCalibration("X-BAND.CAL", calibrationText(made), read, error)) << error;
  EXPECT_EQ(read.name, "X-BAND");
  EXPECT_EQ(read.date, "01-03-2027");
  EXPECT_NEAR(read.constant / made.constant, 1, 1e-6);
  // The constant's error is the standard's alone: its Q 2 %, its spins 2 %, its integral's.
  const ValueIntegral& di = *direct.standardIntegral;
  EXPECT_NEAR(read.uncertainty / read.constant,
              std::sqrt(0.02 * 0.02 + 0.02 * 0.02 + std::pow(di.noiseError / di.integral, 2) +
                        std::pow(di.baselineError / di.integral, 2)),
              1e-6);

  QuantitationRequest later;
  later.sample = withStandard.sample;
  later.calibration = read;
  const Quantitation counted = quantify(later);
  ASSERT_EQ(counted.refusal, "");
  EXPECT_NEAR(counted.spins.value / direct.spins.value, 1, 1e-6);
  // The same uncertainty, the standard's sources now in the calibration's one.
  EXPECT_NEAR(counted.countRelativeError / direct.countRelativeError, 1, 1e-3);
  const std::vector<std::string> report = quantitationReport(later, counted);
  EXPECT_NE(report[0].find("against the calibration X-BAND"), std::string::npos) << report[0];
}

// Bad calibration and profile files are refused with the file, the line and the reason.
TEST(Quantitation, BadFilesRefusedWithTheReason) {
  const struct {
    const char* text;
    const char* error;
  } calibrations[] = {
      {"name = A\n", "A.CAL: no \"spins per corrected integral\" above 0"},
      {"spins per corrected integral = x\n", "A.CAL line 1: \"spins per corrected integral\" wants a number"},
      {"# c\nname = A\nname = B\n", "A.CAL line 3: \"name\" given twice"},
      {"colour = red\n", "A.CAL line 1: no key \"colour\""},
      {"spins per corrected integral = 1\ng form = g^3\n", "A.CAL line 2: \"g form\" is g/2 or g^2"},
      {"just words\n", "A.CAL line 1: not a key = value"},
  };
  for (const auto& c : calibrations) {
    Calibration out;
    std::string error;
    EXPECT_FALSE(parseCalibration("A.CAL", c.text, out, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  const struct {
    const char* text;
    const char* error;
  } profiles[] = {
      {"0 1\n", "P.PRF: a profile needs two points"},
      {"0 1\n-1 1\n", "P.PRF line 2: the positions must increase"},
      {"0 1\n1 -1\n", "P.PRF line 2: a sensitivity is 0 or more"},
      {"0 1 2\n", "P.PRF line 1: not a position and a sensitivity"},
  };
  for (const auto& c : profiles) {
    ResonatorProfile out;
    std::string error;
    EXPECT_FALSE(parseResonatorProfile("P.PRF", c.text, out, error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// Refusals: a negative integral says what it means; geometry for one side only; a missing Q.
TEST(Quantitation, RefusesWhatCannotBeCounted) {
  QuantitationRequest r;
  r.standard = spectrumOf(kArea, base());
  r.standardSpins = {1e15, 0};
  r.sample = spectrumOf(-kArea, base());
  EXPECT_EQ(quantify(r).refusal, "the sample's double integral is negative: no signal, or a baseline to correct");
  r.sample = spectrumOf(kArea, base());
  r.sample.conditions.innerDiameterMm.value = 4;
  r.sample.conditions.fillHeightMm.value = 10;
  r.profile = profileNamed("TE011");
  EXPECT_NE(quantify(r).refusal.find("for both spectra or for neither"), std::string::npos);
  r.sample.conditions = base();
  r.standard->conditions.q.value = 0;
  EXPECT_EQ(quantify(r).refusal, "No Q of the standard (synthetic): nothing is counted.");
}

// The report stays within 80 columns and the CSV has one record a row with the same figures.
TEST(Quantitation, ReportWithinEightyColumnsAndCsv) {
  MeasurementConditions sample = base();
  sample.q = {4000, 200};
  sample.gain = {60, 0.5};
  sample.gainUnit = GainUnit::decibel;
  sample.innerDiameterMm = {3.0, 0.05};
  sample.fillHeightMm = {25, 1};
  sample.powerMw.value = 20;      // differs, and the sample saturates:
  sample.modulationG.value = 1.5;  // with its widest warnings too
  MeasurementConditions standard = base();
  standard.innerDiameterMm.value = 3;
  standard.fillHeightMm.value = 25;
  QuantitationRequest r;
  r.standard = spectrumOf(kArea, standard, header(), 3, 1);
  r.sample = spectrumOf(kArea * 1e-1, sample, header(), 3, 2);
  r.standardSpins = {1e15, 3e13};
  r.profile = profileNamed("TE011");
  r.saturates = true;
  for (int i = 0; i < 2048; ++i)  // an absorption-shaped offset: not settled
    r.sample.values[i] += 30 * std::exp(-std::pow((synthetic::fieldOf(r.sample.header, i) - 3400) / 5, 2) / 2);
  const Quantitation q = quantify(r);
  ASSERT_EQ(q.refusal, "");
  ASSERT_EQ(q.warnings.size(), 3u);
  for (const std::string& line : quantitationReport(r, q)) {
    EXPECT_LE(line.size(), 80u) << line;
  }
  const std::string csv = quantitationCsv(r, q);
  EXPECT_EQ(csv.rfind("record,name,sample,standard,factor,value,error,count_share,concentration_share\n", 0), 0u);
  char spins[64];
  std::snprintf(spins, sizeof spins, "result,spins,,,,%.8E,%.8E,,\n", q.spins.value, q.spins.error);
  EXPECT_NE(csv.find(spins), std::string::npos) << csv;
  EXPECT_NE(csv.find("factor,geometry (TE011)"), std::string::npos) << csv;
}

}  // namespace
}  // namespace tavi
