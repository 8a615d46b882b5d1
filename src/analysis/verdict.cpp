#include "analysis/verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace tavi {
namespace {

// The chi-square gain the noise alone gives a fit over a straight line: a line laid on the
// strongest wiggle of white noise, anywhere in the range, wins up to about 15 (one line, or a
// pattern), a fit of four lines up to about 33 (the worst of 30 noise draws each at 256, 1024
// and 8192 points). The refusal lies well above: 20 and 2.5 for each parameter beyond the
// baseline's two, so that a line of five times the noise peak to peak is still fitted.
constexpr double kNoiseGainFloor = 20;
constexpr double kNoiseGainPerParameter = 2.5;
constexpr double kClip = 3.5;
constexpr int kOrder = 4;
constexpr double kOrderGain = 70;  // the sum of the squared binomial coefficients

double medianOf(std::vector<double>& v) {
  const size_t middle = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + middle, v.end());
  const double upper = v[middle];
  if (v.size() % 2 == 1) return upper;
  return 0.5 * (upper + *std::max_element(v.begin(), v.begin() + middle));
}

// The residual squares of the least-squares straight line through values at equal steps.
double straightLineSquares(std::span<const double> values) {
  const size_t n = values.size();
  if (n < 3) return 0;
  const double middle = 0.5 * (n - 1);
  double sum = 0, sumXY = 0, sumXX = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = i - middle;
    sum += values[i];
    sumXY += x * values[i];
    sumXX += x * x;
  }
  const double mean = sum / n, slope = sumXY / sumXX;
  double squares = 0;
  for (size_t i = 0; i < n; ++i) {
    const double d = values[i] - mean - slope * (i - middle);
    squares += d * d;
  }
  return squares;
}

}  // namespace

const char* const kWithinNoiseLine = "The signal is within the noise: nothing fitted";

double MeasuredNoise(std::span<const double> values, double quantum) {
  if (values.size() < kOrder + 2) return 0;
  std::vector<double> differences(values.begin(), values.end());
  for (int order = 0; order < kOrder; ++order) {
    for (size_t i = 0; i + 1 < differences.size(); ++i)
      differences[i] = differences[i + 1] - differences[i];
    differences.pop_back();
  }
  // The median's spread first, then the RMS of the differences within 3.5 of it, until it
  // settles: samples are whole numbers, so their differences are too, and a median alone would
  // be a whole number of quanta.
  std::vector<double> deviations(differences);
  const double centre = medianOf(deviations);
  deviations = differences;
  for (double& d : deviations) d = std::fabs(d - centre);
  double spread = medianOf(deviations) / 0.6744897501960817;
  double mean = centre;
  if (!(spread > 0)) {
    double squares = 0;
    for (double d : differences) squares += (d - centre) * (d - centre);
    spread = std::sqrt(squares / differences.size());
  }
  for (int round = 0; round < 30 && spread > 0; ++round) {
    double sum = 0, squares = 0;
    int kept = 0;
    for (double d : differences)
      if (std::fabs(d - mean) <= kClip * spread) {
        sum += d;
        squares += d * d;
        ++kept;
      }
    if (kept < 2) break;
    const double nextMean = sum / kept;
    // The deviation of a normal cut at 3.5 of it is 0.99694 of the whole.
    const double next = std::sqrt(std::max(0.0, squares / kept - nextMean * nextMean)) / 0.99694;
    const bool settled = std::fabs(next - spread) <= 1e-6 * spread;
    spread = next;
    mean = nextMean;
    if (settled) break;
  }
  return std::max(spread / std::sqrt(kOrderGain), std::fabs(quantum) / std::sqrt(12.0));
}

bool FlatValues(std::span<const double> values, double quantum) {
  if (values.size() < 3) return true;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return *high - *low <= std::fabs(quantum) * (1 + 1e-9);
}

std::string TwoSignificant(double value) {
  if (!std::isfinite(value)) return "not determined";
  if (value == 0) return "0";
  int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  double rounded = std::round(value / std::pow(10.0, exponent - 1)) * std::pow(10.0, exponent - 1);
  if (std::fabs(rounded) >= std::pow(10.0, exponent + 1)) ++exponent;  // 9.96 is 10
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::max(0, 1 - exponent), rounded);
  return text;
}

Verdict JudgeFit(std::span<const double> values, std::span<const double> residuals,
                 int freeParameters, double quantum) {
  Verdict v;
  v.noise = MeasuredNoise(values, quantum);
  const size_t n = std::min(values.size(), residuals.size());
  double squares = 0;
  for (size_t i = 0; i < n; ++i) squares += residuals[i] * residuals[i];
  const double variance = v.noise * v.noise;
  const double degrees = std::max<double>(1, static_cast<double>(n) - freeParameters);
  v.reducedChiSquare = variance > 0 ? squares / (degrees * variance) : INFINITY;
  v.ratio = std::sqrt(v.reducedChiSquare);
  v.significance = variance > 0 ? (straightLineSquares(values.first(n)) - squares) / variance : 0;
  const double noiseGain = kNoiseGainFloor + kNoiseGainPerParameter * std::max(0, freeParameters - 2);
  if (FlatValues(values, quantum) || v.significance < noiseGain) {
    v.kind = VerdictKind::withinNoise;
    v.line = kWithinNoiseLine;
  } else if (v.ratio <= kDescribesRatio) {
    v.kind = VerdictKind::describes;
    v.line = "Residual " + TwoSignificant(v.ratio) + " x the noise: the model describes the data";
  } else {
    v.kind = VerdictKind::misfit;
    v.line = "Residual " + TwoSignificant(v.ratio) + " x the noise: lines missing or wrong pattern";
  }
  return v;
}

}  // namespace tavi
