// Line fits on synthetic derivative spectra: the known lines come back within a few standard
// errors, the errors follow the noise, and the curve and residual add up to the data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/line_fit.h"
#include "parameters/field_axis.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

using synthetic::Absorption;

constexpr double kFrequency = 9.5;  // GHz

ArrayHeader header() { return synthetic::headerOf(3400, 60, 1024, kFrequency); }

// Within k standard errors, and the error itself finite and positive.
void expectWithin(const Estimate& e, double truth, const std::string& what, double k = 4) {
  EXPECT_TRUE(std::isfinite(e.error) && e.error > 0) << what << " error " << e.error;
  EXPECT_LE(std::fabs(e.value - truth), k * e.error) << what << " " << e.value << " +- " << e.error
                                                      << ", true " << truth;
}

TEST(LineFit, RecoversEachShape) {
  const Absorption cases[] = {
      {LineShape::lorentzian, 3398.2, 2.5, 2.0e4, 1},
      {LineShape::gaussian, 3401.7, 3.2, 2.0e4, 0},
      {LineShape::pseudoVoigt, 3399.4, 2.8, 2.0e4, 0.35},
      {LineShape::pseudoVoigt, 3400.6, 1.6, 1.0e4, 0.8},
  };
  unsigned seed = 11;
  for (const Absorption& a : cases) {
    const synthetic::Spectrum s = synthetic::spectrum(header(), {a}, 8, seed++);
    LineFitRequest request;
    request.shape = a.shape;
    const LineFitResult r = fitLines(s.all(), request);
    const std::string name = "shape " + std::to_string(static_cast<int>(a.shape));
    ASSERT_EQ(r.status, FitStatus::fitted) << name;
    ASSERT_EQ(r.lines.size(), 1u);
    const FittedLine& line = r.lines[0];
    expectWithin(line.centre, a.centre, name + " centre");
    expectWithin(line.widthPp, a.widthPp, name + " width");
    expectWithin(line.area, a.area, name + " area");
    expectWithin(line.g, kFrequency * static_cast<double>(kGFactor) / a.centre, name + " g");
    if (a.shape == LineShape::pseudoVoigt) {
      expectWithin(line.fraction, a.fraction, name + " fraction");
    } else {
      EXPECT_EQ(line.fraction.value, a.fraction) << name;
      EXPECT_EQ(line.fraction.error, 0) << name;
    }
    // The residual is the noise: 8 counts and the rounding's 1/12 count^2.
    EXPECT_NEAR(r.fit.residualRms, std::sqrt(64 + 1.0 / 12), 0.5) << name;
    // The baseline: 40 counts at point 0 rising 0.02 a point, 60 G over 1023 points.
    const double perGauss = 0.02 * 1023 / 60;
    expectWithin(r.baseline.slope, perGauss, name + " slope");
    expectWithin(r.baseline.offset, 40 + 0.02 * 1023 / 2, name + " offset");
  }
}

TEST(LineFit, TwoOverlappingLines) {
  const struct {
    LineShape shape;
    Absorption a, b;
  } cases[] = {
      {LineShape::lorentzian,
       {LineShape::lorentzian, 3398.0, 2.0, 1.5e4, 1},
       {LineShape::lorentzian, 3401.0, 3.0, 3.0e4, 1}},
      {LineShape::gaussian,
       {LineShape::gaussian, 3397.0, 2.5, 2.0e4, 0},
       {LineShape::gaussian, 3400.0, 2.5, 1.0e4, 0}},
      {LineShape::pseudoVoigt,
       {LineShape::pseudoVoigt, 3399.0, 2.0, 2.0e4, 0.5},
       {LineShape::pseudoVoigt, 3402.0, 2.0, 2.0e4, 0.5}},
  };
  for (const auto& c : cases) {
    const synthetic::Spectrum s = synthetic::spectrum(header(), {c.a, c.b}, 6, 5);
    LineFitRequest request;
    request.shape = c.shape;
    request.lines = 2;
    const LineFitResult r = fitLines(s.all(), request);
    const std::string name = "shape " + std::to_string(static_cast<int>(c.shape));
    ASSERT_EQ(r.status, FitStatus::fitted) << name;
    ASSERT_EQ(r.lines.size(), 2u) << name;
    const Absorption* truth[] = {&c.a, &c.b};
    for (int k = 0; k < 2; ++k) {
      const std::string line = name + " line " + std::to_string(k);
      expectWithin(r.lines[k].centre, truth[k]->centre, line + " centre");
      expectWithin(r.lines[k].widthPp, truth[k]->widthPp, line + " width");
      expectWithin(r.lines[k].area, truth[k]->area, line + " area");
      if (c.shape == LineShape::pseudoVoigt)
        expectWithin(r.lines[k].fraction, truth[k]->fraction, line + " fraction");
    }
  }
}

// The same spectrum with a quarter of the noise: the errors come out four times smaller.
TEST(LineFit, ErrorsFollowTheNoise) {
  const Absorption a{LineShape::pseudoVoigt, 3400.3, 2.4, 3.0e4, 0.4};
  LineFitRequest request;
  const LineFitResult noisy = fitLines(synthetic::spectrum(header(), {a}, 40, 3).all(), request);
  const LineFitResult quiet = fitLines(synthetic::spectrum(header(), {a}, 10, 3).all(), request);
  ASSERT_EQ(noisy.status, FitStatus::fitted);
  ASSERT_EQ(quiet.status, FitStatus::fitted);
  const auto ratio = [](const Estimate& n, const Estimate& q) { return n.error / q.error; };
  const FittedLine &n = noisy.lines[0], &q = quiet.lines[0];
  for (double r : {ratio(n.centre, q.centre), ratio(n.widthPp, q.widthPp), ratio(n.area, q.area),
                   ratio(n.fraction, q.fraction), ratio(noisy.baseline.offset, quiet.baseline.offset)})
    EXPECT_NEAR(r, 4, 0.4);
}

// Over many noise draws the estimates scatter by about their standard error.
TEST(LineFit, ErrorsAreTheScatterOfTheEstimates) {
  const Absorption a{LineShape::lorentzian, 3400.3, 2.4, 2.0e4, 1};
  LineFitRequest request;
  request.shape = LineShape::lorentzian;
  const int draws = 40;
  double sum = 0, squares = 0, errors = 0;
  for (int k = 0; k < draws; ++k) {
    const LineFitResult r = fitLines(synthetic::spectrum(header(), {a}, 20, 100 + k).all(), request);
    ASSERT_EQ(r.status, FitStatus::fitted);
    sum += r.lines[0].centre.value;
    squares += r.lines[0].centre.value * r.lines[0].centre.value;
    errors += r.lines[0].centre.error;
  }
  const double mean = sum / draws;
  const double scatter = std::sqrt((squares - draws * mean * mean) / (draws - 1));
  // The scatter of 40 draws is known to about 11 %.
  EXPECT_NEAR(scatter / (errors / draws), 1, 0.35);
}

// Over a range inside the array: the curve and the residual cover the range and add up to it.
TEST(LineFit, CurvePlusResidualIsTheData) {
  const synthetic::Spectrum s =
      synthetic::spectrum(header(), {{LineShape::gaussian, 3399.0, 3.0, 2.0e4, 0}}, 5, 9);
  const SpectrumRange range{s.samples, &s.header, 200, 800};
  LineFitRequest request;
  request.shape = LineShape::gaussian;
  const LineFitResult r = fitLines(range, request);
  ASSERT_EQ(r.status, FitStatus::fitted);
  EXPECT_EQ(r.fit.points, 601);
  ASSERT_EQ(r.fit.curve.size(), 601u);
  ASSERT_EQ(r.fit.residual.size(), 601u);
  double squares = 0;
  for (int k = 0; k < 601; ++k) {
    EXPECT_NEAR(r.fit.curve[k] + r.fit.residual[k], s.samples[200 + k], 1e-9) << k;
    squares += r.fit.residual[k] * r.fit.residual[k];
  }
  EXPECT_DOUBLE_EQ(r.fit.residualRms, std::sqrt(squares / 601));
  EXPECT_GT(r.fit.iterations, 0);
}

// The start values from the data: the crossings of the lines, in field order.
TEST(LineFit, StartsFromTheCrossings) {
  const synthetic::Spectrum s = synthetic::spectrum(
      header(), {{LineShape::gaussian, 3390.0, 2.0, 1.0e4, 0}, {LineShape::gaussian, 3410.0, 3.0, 2.0e4, 0}}, 5, 2);
  LineFitRequest request;
  request.shape = LineShape::gaussian;
  request.lines = 2;
  const std::vector<LineStart> starts = lineStartsFromData(s.all(), request);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_NEAR(starts[0].centre, 3390.0, 0.2);
  EXPECT_NEAR(starts[1].centre, 3410.0, 0.2);
  EXPECT_NEAR(starts[0].widthPp, 2.0, 0.3);
  EXPECT_NEAR(starts[1].widthPp, 3.0, 0.3);
  EXPECT_NEAR(starts[1].area / starts[0].area, 2.0, 0.4);
}

TEST(LineFit, Refusals) {
  const synthetic::Spectrum s =
      synthetic::spectrum(header(), {{LineShape::gaussian, 3399.0, 3.0, 2.0e4, 0}}, 5, 9);
  ArrayHeader noCentre = s.header, noSweep = s.header;
  noCentre.fieldCenter = 0;
  noSweep.fieldSweep = 0;
  const struct {
    const char* name;
    SpectrumRange range;
    int lines;
    size_t starts;
    FitStatus status;
  } cases[] = {
      {"no field centre", {s.samples, &noCentre, 0, 1023}, 1, 0, FitStatus::noFieldAxis},
      {"no sweep", {s.samples, &noSweep, 0, 1023}, 1, 0, FitStatus::noFieldAxis},
      {"no lines", s.all(), 0, 0, FitStatus::badRequest},
      {"five lines", s.all(), 5, 0, FitStatus::badRequest},
      {"starts for another count", s.all(), 2, 1, FitStatus::badRequest},
      {"fewer points than parameters", {s.samples, &s.header, 500, 504}, 1, 0, FitStatus::rangeTooShort},
      {"past the samples", {s.samples, &s.header, 0, 1024}, 1, 0, FitStatus::rangeTooShort},
      {"before the first", {s.samples, &s.header, -1, 100}, 1, 0, FitStatus::rangeTooShort},
  };
  for (const auto& c : cases) {
    LineFitRequest request;
    request.lines = c.lines;
    request.starts.assign(c.starts, LineStart{3399, 3, 2e4, 0.5});
    EXPECT_EQ(fitLines(c.range, request).status, c.status) << c.name;
  }
}

}  // namespace
}  // namespace tavi
