// Hyperfine pattern fits on synthetic spectra whose lines are laid out nucleus by nucleus, every
// combination of projections its own line: the couplings, the centre, the width and the area come
// back within a few standard errors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/hyperfine_fit.h"
#include "parameters/field_axis.h"
#include "physics/constants.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

using synthetic::Absorption;

constexpr double kFrequency = 9.5;  // GHz

void expectWithin(const Estimate& e, double truth, const std::string& what, double k = 4) {
  EXPECT_TRUE(std::isfinite(e.error) && e.error > 0) << what << " error " << e.error;
  EXPECT_LE(std::fabs(e.value - truth), k * e.error) << what << " " << e.value << " +- " << e.error
                                                      << ", true " << truth;
}

TEST(HyperfineFit, IntensitiesOfEquivalentNuclei) {
  const struct {
    int count, twiceSpin;
    std::vector<double> intensities;
  } cases[] = {
      {1, 1, {1, 1}},
      {2, 1, {1, 2, 1}},
      {3, 1, {1, 3, 3, 1}},
      {1, 2, {1, 1, 1}},
      {2, 2, {1, 2, 3, 2, 1}},
      {1, 3, {1, 1, 1, 1}},
      {2, 3, {1, 2, 3, 4, 3, 2, 1}},
      {1, 7, {1, 1, 1, 1, 1, 1, 1, 1}},
      {6, 1, {1, 6, 15, 20, 15, 6, 1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(equivalentNucleiIntensities(c.count, c.twiceSpin), c.intensities)
        << c.count << " nuclei of 2I = " << c.twiceSpin;
  // Twelve protons: the binomial row of 12, 924 in the middle, 4096 in all.
  const std::vector<double> twelve = equivalentNucleiIntensities(12, 1);
  ASSERT_EQ(twelve.size(), 13u);
  EXPECT_EQ(twelve[6], 924);
  double sum = 0;
  for (double w : twelve) sum += w;
  EXPECT_EQ(sum, 4096);
}

struct Group {
  int count, twiceSpin;
  double coupling;  // G
};

// Every nucleus on its own: one line for each combination of the projections m = -I..I of all of
// them, at B0 - sum a m, sharing the area equally.
std::vector<Absorption> patternOf(const Absorption& line, const std::vector<Group>& groups) {
  std::vector<std::pair<int, double>> nuclei;  // 2I, a
  for (const Group& g : groups)
    for (int i = 0; i < g.count; ++i) nuclei.push_back({g.twiceSpin, g.coupling});
  std::vector<Absorption> lines;
  double combinations = 1;
  for (const auto& n : nuclei) combinations *= n.first + 1;
  const std::function<void(size_t, double)> lay = [&](size_t k, double field) {
    if (k == nuclei.size()) {
      Absorption a = line;
      a.centre = field;
      a.area = line.area / combinations;
      lines.push_back(a);
      return;
    }
    for (int twiceM = -nuclei[k].first; twiceM <= nuclei[k].first; twiceM += 2)
      lay(k + 1, field - nuclei[k].second * twiceM / 2.0);
  };
  lay(0, line.centre);
  return lines;
}

TEST(HyperfineFit, RecoversPatterns) {
  const struct {
    const char* name;
    Absorption line;
    std::vector<Group> groups;
    double sweep;
  } cases[] = {
      {"nitroxide", {LineShape::pseudoVoigt, 3385.0, 1.4, 6.0e4, 0.6}, {{1, 2, 15.6}}, 60},
      {"nitroxide, Lorentzian", {LineShape::lorentzian, 3386.0, 1.1, 4.0e4, 1}, {{1, 2, 16.2}}, 60},
      {"two groups of protons", {LineShape::gaussian, 3389.0, 0.45, 1.0e4, 0}, {{3, 1, 4.6}, {2, 1, 1.7}}, 30},
      {"copper and two nitrogens",
       {LineShape::pseudoVoigt, 3200.0, 3.0, 2.0e5, 0.3}, {{1, 3, 60.0}, {2, 2, 14.0}}, 400},
  };
  unsigned seed = 21;
  for (const auto& c : cases) {
    const ArrayHeader h = synthetic::headerOf(c.line.centre, c.sweep, 2048, kFrequency);
    std::vector<Group> groups = c.groups;
    const synthetic::Spectrum s = synthetic::spectrum(h, patternOf(c.line, groups), 5, seed++);
    HyperfineFitRequest request;
    request.shape = c.line.shape;
    // The couplings start 4 % off, the rest from the data.
    for (const Group& g : groups) request.groups.push_back({g.count, g.twiceSpin, g.coupling * 1.04});
    const HyperfineFitResult r = fitHyperfinePattern(s.all(), request);
    ASSERT_EQ(r.status, FitStatus::fitted) << c.name;
    expectWithin(r.centre, c.line.centre, std::string(c.name) + " centre");
    expectWithin(r.widthPp, c.line.widthPp, std::string(c.name) + " width");
    expectWithin(r.area, c.line.area, std::string(c.name) + " area");
    expectWithin(r.g, kFrequency * static_cast<double>(kGFactor) / c.line.centre, std::string(c.name) + " g");
    if (c.line.shape == LineShape::pseudoVoigt)
      expectWithin(r.fraction, c.line.fraction, std::string(c.name) + " fraction");
    ASSERT_EQ(r.couplings.size(), groups.size()) << c.name;
    for (size_t k = 0; k < groups.size(); ++k) {
      const std::string what = std::string(c.name) + " a" + std::to_string(k);
      expectWithin(r.couplings[k].gauss, groups[k].coupling, what);
      // a h f = a g muB B: 1 G at g = 2.0023 is 2.8025 MHz.
      const double megahertz = groups[k].coupling * r.g.value * kBohrMagneton / kPlanckConstant * 1e-10;
      expectWithin(r.couplings[k].megahertz, megahertz, what + " MHz");
    }
    EXPECT_NEAR(r.fit.residualRms, std::sqrt(25 + 1.0 / 12), 0.4) << c.name;
    ASSERT_EQ(r.fit.points, 2048) << c.name;
    for (int i = 0; i < 2048; i += 97)
      EXPECT_NEAR(r.fit.curve[i] + r.fit.residual[i], s.samples[i], 1e-9) << c.name << " " << i;
  }
}

TEST(HyperfineFit, ErrorsFollowTheNoise) {
  const Absorption line{LineShape::pseudoVoigt, 3385.0, 1.4, 6.0e4, 0.6};
  const ArrayHeader h = synthetic::headerOf(3385, 60, 2048, kFrequency);
  HyperfineFitRequest request;
  request.groups = {{1, 2, 15.0}};
  const auto fit = [&](double noise) {
    return fitHyperfinePattern(synthetic::spectrum(h, patternOf(line, {{1, 2, 15.6}}), noise, 4).all(), request);
  };
  const HyperfineFitResult noisy = fit(40), quiet = fit(10);
  ASSERT_EQ(noisy.status, FitStatus::fitted);
  ASSERT_EQ(quiet.status, FitStatus::fitted);
  for (double r : {noisy.centre.error / quiet.centre.error, noisy.widthPp.error / quiet.widthPp.error,
                   noisy.area.error / quiet.area.error,
                   noisy.couplings[0].gauss.error / quiet.couplings[0].gauss.error})
    EXPECT_NEAR(r, 4, 0.4);
}

TEST(HyperfineFit, Refusals) {
  const ArrayHeader h = synthetic::headerOf(3385, 60, 1024, kFrequency);
  const synthetic::Spectrum s = synthetic::spectrum(h, {{LineShape::gaussian, 3385, 1, 1e4, 0}}, 5);
  ArrayHeader noSweep = h;
  noSweep.fieldSweep = 0;
  const struct {
    const char* name;
    std::vector<NuclearGroup> groups;
    const ArrayHeader* header;
    FitStatus status;
  } cases[] = {
      {"four groups", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, &h, FitStatus::badRequest},
      {"no nuclei", {{0, 1, 1}}, &h, FitStatus::badRequest},
      {"thirteen nuclei", {{13, 1, 1}}, &h, FitStatus::badRequest},
      {"spin 0", {{1, 0, 1}}, &h, FitStatus::badRequest},
      {"spin 4", {{1, 8, 1}}, &h, FitStatus::badRequest},
      {"no field axis", {{1, 2, 15}}, &noSweep, FitStatus::noFieldAxis},
  };
  for (const auto& c : cases) {
    HyperfineFitRequest request;
    request.groups = c.groups;
    EXPECT_EQ(fitHyperfinePattern({s.samples, c.header, 0, 1023}, request).status, c.status) << c.name;
  }
}

}  // namespace
}  // namespace tavi
