#pragma once
// Signal to noise of a spectrum: the signal the peak-to-peak height over a range, the noise the
// RMS deviation from the least-squares straight line over a region free of signal.
#include <cstdint>
#include <span>

namespace tavi {

struct SignalNoiseRequest {
  int first = 0;  // the signal's range, inclusive
  int last = 0;
  int noiseFirst = -1;  // the noise region, inclusive; -1 both: the first tenth of the samples
  int noiseLast = -1;
};

struct SignalNoise {
  bool measured = false;  // false: a range outside the samples, or fewer than 3 noise points
  double signal = 0;      // counts, maximum - minimum
  double noise = 0;       // counts, RMS about the straight line (divided by the point count)
  double ratio = 0;       // signal / noise; 0 where the noise is 0
};

SignalNoise signalToNoise(std::span<const int16_t> samples, const SignalNoiseRequest& request);

}  // namespace tavi
