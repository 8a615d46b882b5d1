#pragma once
// What the fits of a spectrum share: the range of samples they fit, the line shapes, the
// estimates with their standard errors, and the fitted curve beside the data.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/verdict.h"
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
// An error that cannot be determined (the data do not fix the figure apart from others) is nan;
// a figure that ended at a bound of its range was fixed there and has no error of its own.
struct Estimate {
  double value = 0;
  double error = 0;
  bool atBound = false;
};

// What a caller on another thread sees of a fit under way, and how it stops it: the fit looks at
// `stop` between chunks of points, so it ends within a fraction of a second however large.
struct FitControl {
  std::atomic<bool> stop{false};
  std::atomic<int> iteration{0};
  std::atomic<double> residualRms{0};  // counts, of the last iteration
};

// The most solver threads one fit takes in this process; 0 (the default) leaves it to the
// fit's size and the CPUs. A caller that runs fits side by side (a batch of files, one a
// process or a thread) gives each its share, so that they do not all start a thread a CPU.
void limitFitThreads(int most);
// The solver's threads for a fit whose model evaluation costs `work` line terms (points x
// lines): one where the problem is small, one for each 50,000 terms beyond, at most the CPUs
// and the limit above.
int fitThreadsFor(double work);

enum class FitStatus {
  fitted,
  noFieldAxis,    // the header has no field centre or no sweep
  rangeTooShort,  // fewer points than free parameters, or a range outside the array
  badRequest,     // a count, spin or start value outside what the fit takes
  failed,         // the solver found no usable solution
  withinNoise,    // a flat range, or one whose fitted signal the noise alone makes
  stopped,        // the control's stop ended the fit
  tooLarge,       // more pattern lines than a fit takes at this many points
};

// The model beside the data: curve + residual = data at every point of the range, the baseline
// included in the curve.
struct FitCurves {
  std::vector<double> curve;     // counts, points first..last
  std::vector<double> residual;  // data - curve
  std::vector<double> baseline;  // the straight baseline alone, the curve's part under the lines
  double residualRms = 0;        // counts
  int points = 0;
  int iterations = 0;
  Verdict verdict;               // the residual against the noise of the data
  // The covariance of the fitted parameters, row by row in the order of names (the free ones
  // only), in the model's units.
  std::vector<std::string> names;
  std::vector<double> covariance;
};

// The straight baseline under the lines: offset (counts) at the middle field of the range and
// slope (counts per G).
struct FittedBaseline {
  Estimate offset;
  Estimate slope;
};

}  // namespace tavi
