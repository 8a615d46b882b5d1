#include "analysis/verdict.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavi {
namespace {

double medianOf(std::vector<double>& v) {
  const size_t middle = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + middle, v.end());
  const double upper = v[middle];
  if (v.size() % 2 == 1) return upper;
  return 0.5 * (upper + *std::max_element(v.begin(), v.begin() + middle));
}

}  // namespace

double MeasuredNoise(std::span<const double> values, double quantum) {
  if (values.size() < 3) return 0;
  std::vector<double> second;
  second.reserve(values.size() - 2);
  for (size_t i = 1; i + 1 < values.size(); ++i)
    second.push_back(values[i - 1] - 2 * values[i] + values[i + 1]);
  const double centre = medianOf(second);
  for (double& d : second) d = std::fabs(d - centre);
  const double spread = medianOf(second) / 0.6744897501960817 / std::sqrt(6.0);
  return std::max(spread, std::fabs(quantum) / std::sqrt(12.0));
}

}  // namespace tavi
