// The simulated sample's known spins: each species' double integral, taken here numerically
// from the signal itself, against the one its spins are computed from.
#include <gtest/gtest.h>

#include "simulator/epr_sample.h"

namespace tavi {
namespace {

// The signal's double integral by the rectangle rule over +-400 G around the lines (the
// Lorentzian wings beyond hold a few parts in 10^3, left to the tolerance).
double numericIntegral(const EprSpecies& species, double frequency) {
  const SampleSpectrum s = prepareSpectrum({species}, frequency);
  const double centre = resonanceFieldG(species.g, frequency), step = 0.002;
  double absorption = 0, area = 0;
  for (double b = centre - 400; b <= centre + 400; b += step) {
    absorption += signalVolts(s, b) * step;
    area += absorption * step;
  }
  return area;
}

TEST(SimulatedSample, KnownSpinsFromItsLines) {
  for (const EprSpecies& species : {nitroxideSpecies(), dpphSpecies()}) {
    const double integral = speciesIntegral(species, 9.4);
    EXPECT_NEAR(numericIntegral(species, 9.4) / integral, 1, 5e-3) << species.name;
    EXPECT_NEAR(speciesSpins(species, 9.4) * kVoltGaussSquaredPerSpin * species.g / 2, integral, integral * 1e-12);
  }
  EXPECT_NEAR(speciesSpins(dpphSpecies(), 9.4) / 1e15, 1, 1e-12);
  std::vector<EprSpecies> sample;
  EXPECT_TRUE(sampleNamed("nitroxide", sample));
  EXPECT_EQ(sample.size(), 1u);
  EXPECT_FALSE(sampleNamed("tempol", sample));
}

}  // namespace
}  // namespace tavi
