#pragma once
// What the fits of a spectrum share: the range of samples they fit, the line shapes, the
// estimates with their standard errors, and the fitted curve beside the data.
#include <cstdint>
#include <span>
#include <vector>

#include "core/workspace.h"

namespace tavi {

// The points first..last (inclusive) of an array's samples, on the field axis of its header.
struct SpectrumRange {
  std::span<const int16_t> samples;  // the array from point 0
  const ArrayHeader* header = nullptr;
  int first = 0;
  int last = 0;
};

enum class LineShape { lorentzian, gaussian, pseudoVoigt };

// A fitted value and its standard error: the covariance of the fit scaled by the residual
// variance (residual sum of squares over points less free parameters).
struct Estimate {
  double value = 0;
  double error = 0;
};

enum class FitStatus {
  fitted,
  noFieldAxis,    // the header has no field centre or no sweep
  rangeTooShort,  // fewer points than free parameters, or a range outside the array
  badRequest,     // a count, spin or start value outside what the fit takes
  failed,         // the solver found no usable solution
};

// The model beside the data: curve + residual = data at every point of the range, the baseline
// included in the curve.
struct FitCurves {
  std::vector<double> curve;     // counts, points first..last
  std::vector<double> residual;  // data - curve
  double residualRms = 0;        // counts
  int points = 0;
  int iterations = 0;
};

// The straight baseline under the lines: offset (counts) at the middle field of the range and
// slope (counts per G).
struct FittedBaseline {
  Estimate offset;
  Estimate slope;
};

}  // namespace tavi
