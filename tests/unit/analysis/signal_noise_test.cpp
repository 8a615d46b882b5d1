// Signal to noise of a synthetic line on a sloping baseline with noise of a known size.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/signal_noise.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

TEST(SignalNoise, KnownLineAndNoise) {
  const ArrayHeader h = synthetic::headerOf(3400, 100, 4096, 9.5);
  const synthetic::Absorption line{LineShape::gaussian, 3400, 3, 2.0e4, 0};
  // The derivative's peak to peak: 2 x area x e^-1/2 / (sigma^2 sqrt(2 pi)), sigma = 1.5 G.
  const double peakToPeak = 2 * 2.0e4 * std::exp(-0.5) / (2.25 * std::sqrt(2 * std::numbers::pi));
  for (double noise : {4.0, 12.0, 30.0}) {
    // A steep baseline, which the straight line takes off before the RMS.
    const synthetic::Spectrum s = synthetic::spectrum(h, {line}, noise, 17, -300, 0.5);
    SignalNoiseRequest request;
    request.first = 1800;
    request.last = 2300;
    const SignalNoise sn = signalToNoise(s.samples, request);
    ASSERT_TRUE(sn.measured);
    // 409 points of noise: its RMS within a few of its relative error sqrt(1 / 2n), 3.5 %.
    EXPECT_NEAR(sn.noise, std::sqrt(noise * noise + 1.0 / 12), noise * 0.12) << noise;
    EXPECT_NEAR(sn.signal, peakToPeak, 0.06 * peakToPeak + 6 * noise) << noise;
    EXPECT_NEAR(sn.ratio, peakToPeak / noise, 0.2 * peakToPeak / noise) << noise;
  }
}

TEST(SignalNoise, ChosenNoiseRegionAndRefusals) {
  std::vector<int16_t> samples(1000, 0);
  for (int i = 0; i < 1000; ++i) samples[i] = static_cast<int16_t>(i % 2 == 0 ? 5 : -5);
  samples[500] = 400;
  samples[501] = -300;
  SignalNoiseRequest request{400, 600, 700, 899};
  const SignalNoise sn = signalToNoise(samples, request);
  ASSERT_TRUE(sn.measured);
  EXPECT_EQ(sn.signal, 700);
  EXPECT_NEAR(sn.noise, 5, 0.01);
  EXPECT_NEAR(sn.ratio, 140, 0.3);
  const SignalNoiseRequest refused[] = {
      {-1, 10, -1, -1}, {0, 1000, -1, -1}, {10, 5, -1, -1}, {0, 10, 5, 6}, {0, 10, 990, 1000}};
  for (const SignalNoiseRequest& r : refused) EXPECT_FALSE(signalToNoise(samples, r).measured);
}

}  // namespace
}  // namespace tavi
