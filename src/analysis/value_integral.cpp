#include "analysis/value_integral.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/verdict.h"

namespace tavi {
namespace {

// The baseline rule as a linear map of a range of m points: P y = y - uL (aL . y) - uR (aR . y),
// aL and aR the averages of the first and last n points, uL and uR the straight line that is 1
// at the middle of one end and 0 at the middle of the other.
struct Baseline {
  int m;
  int n;
  double left;   // middle of the left end points
  double right;  // of the right ones

  Baseline(int points, int endPoints)
      : m(points), n(endPoints), left((endPoints - 1) / 2.0), right(points - 1 - (endPoints - 1) / 2.0) {}

  double uL(int i) const { return (right - i) / (right - left); }
  double uR(int i) const { return (i - left) / (right - left); }
  double averageLeft(const std::vector<double>& y) const {
    return std::accumulate(y.begin(), y.begin() + n, 0.0) / n;
  }
  double averageRight(const std::vector<double>& y) const {
    return std::accumulate(y.end() - n, y.end(), 0.0) / n;
  }
  void apply(std::vector<double>& y) const {
    const double l = averageLeft(y), r = averageRight(y);
    for (int i = 0; i < m; ++i) y[i] -= uL(i) * l + uR(i) * r;
  }
  // The transpose: P' v = v - aL (uL . v) - aR (uR . v).
  void applyTransposed(std::vector<double>& v) const {
    double l = 0, r = 0;
    for (int i = 0; i < m; ++i) {
      l += uL(i) * v[i];
      r += uR(i) * v[i];
    }
    for (int i = 0; i < n; ++i) v[i] -= l / n;
    for (int i = m - n; i < m; ++i) v[i] -= r / n;
  }
};

void runningSum(std::vector<double>& y, double step) {
  double sum = 0;
  for (double& v : y) {
    sum += v;
    v = sum * step;
  }
}

// The transpose of the running sum: each point the sum of those from it to the end.
void sumsToTheEnd(std::vector<double>& v, double step) {
  double sum = 0;
  for (auto it = v.rbegin(); it != v.rend(); ++it) *it = (sum += *it) * step;
}

double norm(const std::vector<double>& v) {
  return std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0));
}

}  // namespace

int largestEndPoints(int points) { return std::max(0, (points - 1) / 2 - 1); }

std::vector<int> baselineCounts(int endPoints, int largest) {
  std::vector<int> counts;
  for (const double f : {0.5, 2.0 / 3, 1.0, 1.5, 2.0}) {
    const int c = std::clamp(static_cast<int>(std::lround(endPoints * f)), 1, std::max(1, largest));
    if (std::find(counts.begin(), counts.end(), c) == counts.end()) counts.push_back(c);
  }
  std::sort(counts.begin(), counts.end());
  return counts;
}

double doubleIntegralOfValues(std::span<const double> range, int endPoints, double fieldStep) {
  std::vector<double> y(range.begin(), range.end());
  const Baseline b(static_cast<int>(y.size()), endPoints);
  b.apply(y);
  runningSum(y, fieldStep);
  b.apply(y);
  return std::accumulate(y.begin(), y.end(), 0.0) * fieldStep;
}

ValueIntegral valueIntegralOf(const ValueIntegralRequest& r) {
  ValueIntegral out;
  const int size = static_cast<int>(r.values.size());
  if (r.first < 0 || r.last >= size || r.last <= r.first) return out;
  const int m = r.last - r.first + 1;
  if (r.endPoints < 1 || r.endPoints > largestEndPoints(m) || !(r.fieldStep > 0)) return out;
  const std::span<const double> range = r.values.subspan(r.first, m);
  out.valid = true;
  out.integral = doubleIntegralOfValues(range, r.endPoints, r.fieldStep);

  // The integral and the end difference are linear in the values: their weights come from the
  // transposed steps, and white noise of deviation s gives each s times its weights' norm.
  out.noise = MeasuredNoise(range, r.quantum);
  const Baseline b(m, r.endPoints);
  std::vector<double> w(m, r.fieldStep);
  b.applyTransposed(w);
  sumsToTheEnd(w, r.fieldStep);
  b.applyTransposed(w);
  out.noiseError = out.noise * norm(w);

  std::vector<double> absorption(range.begin(), range.end());
  b.apply(absorption);
  runningSum(absorption, r.fieldStep);
  out.endDifference = b.averageRight(absorption) - b.averageLeft(absorption);
  {
    // The field the absorption is centred at, over its baseline: where g is read.
    std::vector<double> corrected = absorption;
    b.apply(corrected);
    double area = 0, moment = 0;
    for (int i = 0; i < m; ++i) {
      area += corrected[i];
      moment += corrected[i] * (r.firstField + (r.first + i) * r.fieldStep);
    }
    out.centreField = area > 0 ? moment / area : 0;
  }
  std::vector<double> v(m, 0);
  for (int i = 0; i < r.endPoints; ++i) v[i] -= 1.0 / r.endPoints, v[m - 1 - i] += 1.0 / r.endPoints;
  sumsToTheEnd(v, r.fieldStep);
  b.applyTransposed(v);
  out.endDifferenceError = out.noise * norm(v);

  out.counts = baselineCounts(r.endPoints, largestEndPoints(m));
  for (int c : out.counts) out.spread.push_back(doubleIntegralOfValues(range, c, r.fieldStep));
  if (out.spread.size() > 1) {
    const double mean = std::accumulate(out.spread.begin(), out.spread.end(), 0.0) / out.spread.size();
    double squares = 0;
    for (double d : out.spread) squares += (d - mean) * (d - mean);
    out.baselineError = std::sqrt(squares / (out.spread.size() - 1));
  }

  // The width between the derivative's extremes, above its baseline and between points by the
  // parabola through each extreme and its neighbours.
  std::vector<double> corrected(range.begin(), range.end());
  b.apply(corrected);
  const auto [low, high] = std::minmax_element(corrected.begin(), corrected.end());
  const auto vertex = [&](std::vector<double>::iterator at) {
    const double i = static_cast<double>(at - corrected.begin());
    if (at == corrected.begin() || at + 1 == corrected.end()) return i;
    const double a = *(at - 1), c = *(at + 1), curvature = a - 2 * *at + c;
    return curvature != 0 ? i + 0.5 * (a - c) / curvature : i;
  };
  out.widthPp = std::fabs(vertex(high) - vertex(low)) * r.fieldStep;
  return out;
}

}  // namespace tavi
