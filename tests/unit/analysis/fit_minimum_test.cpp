// The fits reach the right minimum and say when they have none: a hyperfine start found over the
// whole range, a pseudo-Voigt fraction that ends at a bound, ranges with nothing to fit, errors
// the data cannot give, a fit stopped from another thread, a pattern too large to fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "analysis/hyperfine_fit.h"
#include "analysis/line_fit.h"
#include "parameters/field_axis.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

using synthetic::Absorption;

// A nitroxide triplet, 1:1:1, each line a third of the area.
std::vector<Absorption> triplet(const Absorption& line, double a) {
  std::vector<Absorption> lines;
  for (int m = -1; m <= 1; ++m) {
    Absorption l = line;
    l.centre = line.centre - m * a;
    l.area = line.area / 3;
    lines.push_back(l);
  }
  return lines;
}

void expectWithin(const Estimate& e, double truth, const std::string& what, double k = 4) {
  EXPECT_TRUE(std::isfinite(e.error) && e.error > 0) << what << " error " << e.error;
  EXPECT_LE(std::fabs(e.value - truth), k * e.error) << what << " " << e.value << " +- " << e.error
                                                      << ", true " << truth;
}

// The pattern sits in the low-field third of a wide sweep whose baseline bends by a count or
// two, well within the noise: the double integral runs away with the bend, so its first moment,
// where a start from the absorption would put the centre, lies widths away; the search over the
// whole range finds the pattern all the same.
TEST(FitMinimum, HyperfineStartFarFromTheFirstMoment) {
  const ArrayHeader h = synthetic::headerOf(3400, 200, 4096, 9.5);
  const Absorption line{LineShape::lorentzian, 3340, 1.5, 6e4, 1};
  synthetic::Spectrum s = synthetic::spectrum(h, triplet(line, 15.7), 4, 7, 40, 0.01);
  for (int i = 0; i < 4096; ++i) {
    const double x = (synthetic::fieldOf(h, i) - 3400) / 100;
    s.samples[i] = static_cast<int16_t>(s.samples[i] + std::lround(2 * x * x));
  }
  // The first moment as the double integral of the data above the end points' line gives it.
  double absorption = 0, area = 0, moment = 0;
  const double step = 200.0 / 4095;
  const double left = s.samples.front(), right = s.samples.back();
  for (int i = 0; i < 4096; ++i) {
    absorption += (s.samples[i] - (left + (right - left) * i / 4095.0)) * step;
    area += absorption * step;
    moment += absorption * step * synthetic::fieldOf(h, i);
  }
  ASSERT_GT(std::fabs(moment / area - line.centre), 3 * line.widthPp) << moment / area;

  HyperfineFitRequest request;
  request.shape = LineShape::lorentzian;
  request.groups = {{1, 2, 15.0}};
  const HyperfineFitResult r = fitHyperfinePattern(s.all(), request);
  ASSERT_EQ(r.status, FitStatus::fitted);
  expectWithin(r.centre, line.centre, "centre");
  expectWithin(r.couplings[0].gauss, 15.7, "a");
  expectWithin(r.widthPp, line.widthPp, "width");
  // The noise and what a straight baseline leaves of the bend.
  EXPECT_NEAR(r.fit.residualRms, std::sqrt(16 + 1.0 / 12), 0.6);
  EXPECT_EQ(r.fit.verdict.kind, VerdictKind::describes) << r.fit.verdict.line;
}

// Lines a little beyond the pure shapes (a fraction of 1.15, or -0.15) fitted as pseudo-Voigt:
// the fraction ends at its bound, is named so, and every other figure is that of the pure
// shape's own fit.
TEST(FitMinimum, PseudoVoigtAtItsBoundIsThePureShapesFit) {
  const ArrayHeader h = synthetic::headerOf(3400, 60, 1024, 9.5);
  const struct {
    LineShape pure;
    double fraction;
    double beyond;
  } cases[] = {{LineShape::lorentzian, 1, 1.15}, {LineShape::gaussian, 0, -0.15}};
  for (const auto& c : cases) {
    const synthetic::Spectrum s = synthetic::spectrum(
        h,
        {{LineShape::pseudoVoigt, 3392, 2.0, 4e4, c.beyond}, {LineShape::pseudoVoigt, 3405, 3.0, 6e4, c.beyond}},
        6, 4);
    LineFitRequest request;
    request.lines = 2;
    request.shape = c.pure;
    const LineFitResult pure = fitLines(s.all(), request);
    request.shape = LineShape::pseudoVoigt;
    const LineFitResult mixed = fitLines(s.all(), request);
    const std::string name = c.fraction == 1 ? "Lorentzian" : "Gaussian";
    ASSERT_EQ(pure.status, FitStatus::fitted) << name;
    ASSERT_EQ(mixed.status, FitStatus::fitted) << name;
    for (size_t k = 0; k < 2; ++k) {
      const FittedLine &p = pure.lines[k], &m = mixed.lines[k];
      EXPECT_TRUE(m.fraction.atBound) << name << " " << k;
      EXPECT_EQ(m.fraction.value, c.fraction) << name << " " << k;
      EXPECT_NEAR(m.centre.value, p.centre.value, 1e-4 * p.centre.error) << name << " " << k;
      EXPECT_NEAR(m.widthPp.value, p.widthPp.value, 1e-4 * p.widthPp.error) << name << " " << k;
      EXPECT_NEAR(m.area.value, p.area.value, 1e-4 * p.area.error) << name << " " << k;
      EXPECT_NEAR(m.centre.error, p.centre.error, 1e-4 * p.centre.error) << name << " " << k;
    }
    EXPECT_NEAR(mixed.fit.residualRms, pure.fit.residualRms, 1e-9 * pure.fit.residualRms) << name;
    // The covariance holds the free parameters only: the fractions at their bound are not.
    EXPECT_EQ(mixed.fit.names, pure.fit.names) << name;
    ASSERT_EQ(mixed.fit.covariance.size(), pure.fit.covariance.size()) << name;
    for (size_t k = 0; k < pure.fit.covariance.size(); ++k) {
      const double c = pure.fit.covariance[k];
      EXPECT_NEAR(mixed.fit.covariance[k], c, 1e-4 * std::fabs(c) + 1e-15) << name << " " << k;
    }
  }
}

// Ranges with nothing to fit: flat, all zero, and noise alone. Both fits refuse them.
TEST(FitMinimum, NothingToFitIsRefused) {
  const ArrayHeader h = synthetic::headerOf(3400, 60, 1024, 9.5);
  synthetic::Spectrum flat = synthetic::spectrum(h, {}, 0, 1, 120, 0);
  synthetic::Spectrum zero = synthetic::spectrum(h, {}, 0, 1, 0, 0);
  const synthetic::Spectrum noise = synthetic::spectrum(h, {}, 5, 13, 0, 0);
  const synthetic::Spectrum noiseOnSlope = synthetic::spectrum(h, {}, 5, 14, -200, 0.3);
  const struct {
    const char* name;
    const synthetic::Spectrum* s;
  } cases[] = {{"flat", &flat}, {"zero", &zero}, {"noise", &noise}, {"noise on a slope", &noiseOnSlope}};
  for (const auto& c : cases) {
    for (int lines = 1; lines <= 2; ++lines) {
      LineFitRequest request;
      request.lines = lines;
      const LineFitResult r = fitLines(c.s->all(), request);
      EXPECT_EQ(r.status, FitStatus::withinNoise) << c.name << " " << lines << " lines";
      EXPECT_EQ(r.fit.verdict.line, "The signal is within the noise: nothing fitted") << c.name;
    }
    HyperfineFitRequest request;
    request.groups = {{1, 2, 15}};
    EXPECT_EQ(fitHyperfinePattern(c.s->all(), request).status, FitStatus::withinNoise) << c.name;
  }
}

// A 1:2:1 triplet fitted as two single protons that start with the same coupling: only their
// sum is fixed by the data. Their errors are not determined (nan, never a number), the other
// figures keep theirs, and the solver prints nothing.
TEST(FitMinimum, ErrorsTheDataDoNotFixAreNotDeterminedAndNothingIsPrinted) {
  const ArrayHeader h = synthetic::headerOf(3385, 40, 2048, 9.5);
  const Absorption line{LineShape::gaussian, 3385, 0.8, 3e4, 0};
  std::vector<Absorption> lines;
  for (int m : {-1, 0, 0, 1}) {
    Absorption l = line;
    l.centre = line.centre - m * 4.0;
    l.area = line.area / 4;
    lines.push_back(l);
  }
  const synthetic::Spectrum s = synthetic::spectrum(h, lines, 5, 3);
  HyperfineFitRequest request;
  request.shape = LineShape::gaussian;
  request.groups = {{1, 1, 4.1}, {1, 1, 4.1}};
  request.centre = 3385.2;
  testing::internal::CaptureStderr();
  const HyperfineFitResult r = fitHyperfinePattern(s.all(), request);
  const std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_EQ(r.status, FitStatus::fitted);
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(std::isnan(r.couplings[0].gauss.error)) << r.couplings[0].gauss.error;
  EXPECT_TRUE(std::isnan(r.couplings[1].gauss.error)) << r.couplings[1].gauss.error;
  EXPECT_NEAR(r.couplings[0].gauss.value + r.couplings[1].gauss.value, 8.0, 0.01);
  expectWithin(r.centre, line.centre, "centre");
  expectWithin(r.widthPp, line.widthPp, "width");
}

// A fit asked to stop from another thread ends as stopped, whatever its size.
TEST(FitMinimum, StopsWhenAsked) {
  const ArrayHeader h = synthetic::headerOf(3385, 100, 8192, 9.5);
  const synthetic::Spectrum s =
      synthetic::spectrum(h, triplet({LineShape::gaussian, 3385, 1.0, 6e4, 0}, 15), 4, 5);
  HyperfineFitRequest request;
  request.shape = LineShape::gaussian;
  // Twelve spin-7/2 nuclei and one more group: 85 x 3 lines on 8192 points, a slow fit.
  request.groups = {{12, 7, 0.3}, {1, 2, 15}};
  FitControl control;
  request.control = &control;
  HyperfineFitResult r;
  std::thread fit([&] { r = fitHyperfinePattern(s.all(), request); });
  // The first report of an iteration shows the fit under way; then it is told to stop.
  while (control.residualRms.load() == 0) std::this_thread::yield();
  control.stop.store(true);
  fit.join();
  EXPECT_EQ(r.status, FitStatus::stopped);
}

// One solver thread for the small fits (a few lines on a few thousand points), more for large
// patterns, never more than the CPUs or the limit a caller running fits side by side set.
TEST(FitMinimum, ThreadsBySizeWithinTheCpusAndTheLimit) {
  const int cpus = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  EXPECT_EQ(fitThreadsFor(4.0 * 8192), 1);
  EXPECT_EQ(fitThreadsFor(1e12), cpus);
  limitFitThreads(2);
  EXPECT_EQ(fitThreadsFor(1e12), std::min(cpus, 2));
  EXPECT_EQ(fitThreadsFor(4.0 * 8192), 1);
  limitFitThreads(0);
  EXPECT_EQ(fitThreadsFor(1e12), cpus);
}

TEST(FitMinimum, APatternBeyondTheLimitIsRefusedWithItsSize) {
  const ArrayHeader h = synthetic::headerOf(3385, 100, 8192, 9.5);
  const synthetic::Spectrum s =
      synthetic::spectrum(h, triplet({LineShape::gaussian, 3385, 1.0, 6e4, 0}, 15), 4, 5);
  HyperfineFitRequest request;
  request.groups = {{12, 7, 1}, {12, 7, 1}, {12, 7, 1}};
  const HyperfineFitResult r = fitHyperfinePattern(s.all(), request);
  EXPECT_EQ(r.status, FitStatus::tooLarge);
  EXPECT_EQ(r.lines, 85L * 85 * 85);
  EXPECT_EQ(r.mostLines, static_cast<long>(kMostLinePoints / 8192));
  EXPECT_EQ(hyperfineLineCount({{1, 2, 15}, {2, 1, 3}}), 9);
}

// Three equal lines fitted as two: any two of them make a minimum of the same residual. The
// start from the strongest two and the one with the third in place of the weaker reach
// different minima, and the report names the other.
TEST(FitMinimum, AnotherMinimumWithinAFewPerCentIsNamed) {
  const ArrayHeader h = synthetic::headerOf(3400, 60, 1024, 9.5);
  const synthetic::Spectrum s = synthetic::spectrum(h,
                                                    {{LineShape::lorentzian, 3385, 1.5, 3e4, 1},
                                                     {LineShape::lorentzian, 3400, 1.5, 3e4, 1},
                                                     {LineShape::lorentzian, 3415, 1.5, 3e4, 1}},
                                                    5, 8);
  LineFitRequest request;
  request.shape = LineShape::lorentzian;
  request.lines = 2;
  const LineFitResult r = fitLines(s.all(), request);
  ASSERT_EQ(r.status, FitStatus::fitted);
  ASSERT_EQ(r.lines.size(), 2u);
  // The lines found are two of the three, and the report names a minimum with another pair.
  for (const FittedLine& l : r.lines) {
    const double nearest = std::min({std::fabs(l.centre.value - 3385), std::fabs(l.centre.value - 3400),
                                     std::fabs(l.centre.value - 3415)});
    EXPECT_LT(nearest, 0.05) << l.centre.value;
  }
  EXPECT_EQ(r.anotherMinimum.rfind("Another start gives B0 ", 0), 0u) << r.anotherMinimum;
  EXPECT_NE(r.anotherMinimum.find(" G with RMS "), std::string::npos) << r.anotherMinimum;
  EXPECT_NE(r.anotherMinimum.find(" (this one "), std::string::npos) << r.anotherMinimum;
}

// Two equal nitroxide triplets 40 G apart fitted as one pattern: a start at either centre reaches
// a minimum of about the same residual. The report gives one and names the other by its centre,
// which alone tells the two apart.
TEST(FitMinimum, AnotherHyperfineMinimumElsewhereIsNamedByItsCentre) {
  const ArrayHeader h = synthetic::headerOf(3380, 120, 4096, 9.5);
  std::vector<Absorption> lines = triplet({LineShape::gaussian, 3360, 1.0, 2e4, 0}, 15);
  for (const Absorption& l : triplet({LineShape::gaussian, 3400, 1.0, 2e4, 0}, 15)) lines.push_back(l);
  const synthetic::Spectrum s = synthetic::spectrum(h, lines, 4, 17);
  HyperfineFitRequest request;
  request.shape = LineShape::gaussian;
  request.groups = {{1, 2, 14.0}};
  const HyperfineFitResult r = fitHyperfinePattern(s.all(), request);
  ASSERT_EQ(r.status, FitStatus::fitted);
  EXPECT_NEAR(r.couplings[0].gauss.value, 15.0, 0.02);
  const double here = r.centre.value;
  EXPECT_LT(std::min(std::fabs(here - 3360), std::fabs(here - 3400)), 0.05) << here;
  double centre = 0, a = 0, other = 0, self = 0;
  ASSERT_EQ(std::sscanf(r.anotherMinimum.c_str(), "Another start gives B0 %lf G, a1 %lf G with RMS %lf (this one %lf)",
                        &centre, &a, &other, &self),
            4)
      << r.anotherMinimum;
  EXPECT_NEAR(centre, std::fabs(here - 3360) < 1 ? 3400 : 3360, 0.05) << r.anotherMinimum;
  EXPECT_NEAR(a, 15.0, 0.02) << r.anotherMinimum;
  EXPECT_NEAR(other, self, 0.03 * self) << r.anotherMinimum;
}

}  // namespace
}  // namespace tavi
