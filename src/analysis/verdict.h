#pragma once
// The noise of a spectrum measured from its own points.
#include <span>

namespace tavi {

// The RMS noise of values taken at equal steps: the robust spread of their second difference
// (its median absolute deviation / 0.6745, over sqrt 6, the second difference of white noise of
// deviation s having the deviation s sqrt 6). The median passes over the points where lines
// curve, so a range full of lines measures the same noise as its empty ends. Never below the
// rounding of the samples (quantum / sqrt 12, quantum the value of one sample step), so that
// rounded noise-free data do not claim no noise; 0 for fewer than 3 values.
double MeasuredNoise(std::span<const double> values, double quantum = 1);

}  // namespace tavi
