#pragma once
// The noise of a spectrum measured from its own points, and the verdict on a result against it:
// the reduced chi-square of the residual and one line that says whether the model describes the
// data, misses something, or found nothing the noise could not make. Plain functions of values,
// so that every fit, the spin count and the series fits judge the same way.
#include <span>
#include <string>

namespace tavi {

// The RMS noise of values taken at equal steps, from their fourth difference: white noise of
// deviation s gives it the deviation s sqrt 70, while a line ten points wide shows in it at a
// ten-thousandth of its height. Its spread is taken robustly (the median's, then the RMS within 3.5 of it until
// that settles), so the points where narrow lines curve are passed over and a range full of
// lines measures the same noise as its empty ends. Never below the rounding of the samples
// (quantum / sqrt 12, quantum the value of one sample step), so that rounded noise-free data do
// not claim no noise; 0 for fewer than 6 values.
double MeasuredNoise(std::span<const double> values, double quantum = 1);

enum class VerdictKind {
  describes,    // the residual is the noise
  misfit,       // the residual is well above the noise: lines missing or a wrong pattern
  withinNoise,  // the fitted signal is one the noise alone makes: no result
};

struct Verdict {
  VerdictKind kind = VerdictKind::withinNoise;
  double noise = 0;             // RMS, in the values' unit
  double reducedChiSquare = 0;  // residual squares / ((points - free parameters) x noise^2)
  double ratio = 0;             // sqrt of the reduced chi-square: residual over noise
  double significance = 0;      // the chi-square the fit gains over a straight line
  std::string line;             // the verdict as the report prints it
};

// The verdict on a fit of `values` (the data) with `residuals` (data - model) and this many
// free parameters, by the noise measured from the values. The residual within kDescribesRatio
// of the noise describes the data. The fit's gain over the least-squares straight line through
// the values (the baseline every model here stands on) is its significance, in units of the
// noise's variance: below what the noise alone gives a fit of that many parameters, the signal
// is within the noise.
inline constexpr double kDescribesRatio = 1.5;
Verdict JudgeFit(std::span<const double> values, std::span<const double> residuals,
                 int freeParameters, double quantum = 1);

// The values hold no signal to fit at all: flat (within one quantum) or too few.
bool FlatValues(std::span<const double> values, double quantum = 1);

// The line of the refusal: "The signal is within the noise: nothing fitted".
extern const char* const kWithinNoiseLine;

// A figure to two significant digits (1.1, 22, 350), as the verdict prints its ratio.
std::string TwoSignificant(double value);

}  // namespace tavi
