#include "analysis/signal_noise.h"

#include <algorithm>
#include <cmath>

namespace tavi {

SignalNoise signalToNoise(std::span<const int16_t> samples, const SignalNoiseRequest& request) {
  SignalNoise result;
  const int size = static_cast<int>(samples.size());
  int noiseFirst = request.noiseFirst, noiseLast = request.noiseLast;
  if (noiseFirst < 0 && noiseLast < 0) {
    noiseFirst = 0;
    noiseLast = size / 10 - 1;
  }
  if (request.first < 0 || request.last >= size || request.last < request.first || noiseFirst < 0 ||
      noiseLast >= size || noiseLast - noiseFirst + 1 < 3)
    return result;
  const auto [low, high] =
      std::minmax_element(samples.begin() + request.first, samples.begin() + request.last + 1);
  result.signal = static_cast<double>(*high) - *low;

  // The straight line by least squares about the region's middle index, where its two
  // coefficients are independent.
  const int n = noiseLast - noiseFirst + 1;
  const double middle = 0.5 * (noiseFirst + noiseLast);
  double sum = 0, sumXY = 0, sumXX = 0;
  for (int i = noiseFirst; i <= noiseLast; ++i) {
    const double x = i - middle;
    sum += samples[i];
    sumXY += x * samples[i];
    sumXX += x * x;
  }
  const double mean = sum / n, slope = sumXY / sumXX;
  double squares = 0;
  for (int i = noiseFirst; i <= noiseLast; ++i) {
    const double d = samples[i] - mean - slope * (i - middle);
    squares += d * d;
  }
  result.noise = std::sqrt(squares / n);
  result.ratio = result.noise > 0 ? result.signal / result.noise : 0;
  result.measured = true;
  return result;
}

}  // namespace tavi
