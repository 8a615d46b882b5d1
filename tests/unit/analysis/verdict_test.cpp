// The measured noise against the noise the synthetic data were given, and the verdicts on
// residuals of known size.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/verdict.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

std::vector<double> valuesOf(const synthetic::Spectrum& s) {
  return std::vector<double>(s.samples.begin(), s.samples.end());
}

TEST(MeasuredNoise, TheNoiseGivenWithLinesInTheRange) {
  const ArrayHeader h = synthetic::headerOf(3350, 100, 2048, 9.4);
  // A triplet of narrow strong lines and a broad one: the second difference of both is far above
  // the noise where they curve.
  const std::vector<synthetic::Absorption> lines{{LineShape::lorentzian, 3335, 1.5, 8e4, 1},
                                                 {LineShape::lorentzian, 3350, 1.5, 8e4, 1},
                                                 {LineShape::lorentzian, 3365, 1.5, 8e4, 1},
                                                 {LineShape::gaussian, 3350, 20, 4e5, 0}};
  for (double noise : {2.0, 4.0, 25.0}) {
    const synthetic::Spectrum s = synthetic::spectrum(h, lines, noise, 3);
    const double truth = std::sqrt(noise * noise + 1.0 / 12);  // the rounding adds its own
    EXPECT_NEAR(MeasuredNoise(valuesOf(s)), truth, 0.08 * truth) << noise;
  }
  // Noise-free samples are still rounded; a sample step of 0.5 halves the floor.
  const synthetic::Spectrum clean = synthetic::spectrum(h, lines, 0);
  EXPECT_NEAR(MeasuredNoise(valuesOf(clean)), 1 / std::sqrt(12.0), 0.05);
  EXPECT_DOUBLE_EQ(MeasuredNoise(std::vector<double>(100, 7.0), 0.5), 0.5 / std::sqrt(12.0));
  EXPECT_EQ(MeasuredNoise(std::vector<double>{1, 2}), 0);
}

TEST(JudgeFit, VerdictsByTheResidualAgainstTheNoise) {
  const ArrayHeader h = synthetic::headerOf(3350, 100, 1024, 9.4);
  const synthetic::Absorption line{LineShape::lorentzian, 3350, 1.5, 6e4, 1};
  const synthetic::Absorption missing{LineShape::lorentzian, 3320, 1.5, 6e4, 1};
  const synthetic::Spectrum one = synthetic::spectrum(h, {line}, 4, 5, 0, 0);
  const synthetic::Spectrum two = synthetic::spectrum(h, {line, missing}, 4, 5, 0, 0);
  const std::vector<double> values = valuesOf(one), valuesTwo = valuesOf(two);
  std::vector<double> signal(one.clean), residual(values.size()), residualTwo(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    residual[i] = values[i] - signal[i];
    residualTwo[i] = valuesTwo[i] - signal[i];  // the second line left in the residual
  }
  const Verdict good = JudgeFit(values, residual, 6);
  EXPECT_EQ(good.kind, VerdictKind::describes);
  EXPECT_NEAR(good.ratio, 1, 0.1);
  EXPECT_NEAR(good.reducedChiSquare, good.ratio * good.ratio, 1e-12);
  EXPECT_EQ(good.line, "Residual " + TwoSignificant(good.ratio) + " x the noise: the model describes the data");

  const Verdict bad = JudgeFit(valuesTwo, residualTwo, 6);
  EXPECT_EQ(bad.kind, VerdictKind::misfit);
  EXPECT_GT(bad.ratio, 5);
  EXPECT_NE(bad.line.find(" x the noise: lines missing or wrong pattern"), std::string::npos);

  // A "line" as weak as a wiggle of the noise: a derivative of 2 counts over a few points.
  const synthetic::Absorption wiggle{LineShape::lorentzian, 3350, 0.3, 1, 1};
  const synthetic::Spectrum noise = synthetic::spectrum(h, {}, 4, 9, 0, 0);
  const synthetic::Spectrum weak = synthetic::spectrum(h, {wiggle}, 0, 9, 0, 0);
  const std::vector<double> noiseValues = valuesOf(noise);
  std::vector<double> weakResidual(noiseValues.size());
  for (size_t i = 0; i < noiseValues.size(); ++i) weakResidual[i] = noiseValues[i] - weak.clean[i];
  const Verdict nothing = JudgeFit(noiseValues, weakResidual, 6);
  EXPECT_EQ(nothing.kind, VerdictKind::withinNoise);
  EXPECT_EQ(nothing.line, "The signal is within the noise: nothing fitted");
  // A flat range is nothing whatever the residual says.
  const std::vector<double> flat(200, 12);
  EXPECT_TRUE(FlatValues(flat));
  EXPECT_EQ(JudgeFit(flat, std::vector<double>(200, 0), 3).kind,
            VerdictKind::withinNoise);
}

TEST(TwoSignificant, Figures) {
  const std::pair<double, const char*> cases[] = {
      {1.06, "1.1"}, {22.4, "22"}, {0.0456, "0.046"}, {349.9, "350"}, {12345, "12000"}, {0, "0"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(TwoSignificant(value), text) << value;
  EXPECT_EQ(TwoSignificant(NAN), "not determined");
}

}  // namespace
}  // namespace tavi
