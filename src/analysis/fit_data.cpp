#include "analysis/fit_data.h"

#include <algorithm>
#include <cmath>

#include "parameters/field_axis.h"

namespace tavi::fit_data {

FitStatus pointsOf(const SpectrumRange& range, int freeParameters, Points& points) {
  if (range.header == nullptr) return FitStatus::badRequest;
  const ArrayHeader& h = *range.header;
  if (h.fieldCenter == 0 || h.fieldSweep == 0 || h.lastPoint <= 0) return FitStatus::noFieldAxis;
  const int size = static_cast<int>(range.samples.size());
  if (range.first < 0 || range.last >= size || range.last > h.lastPoint ||
      range.last - range.first + 1 <= freeParameters)
    return FitStatus::rangeTooShort;
  points.fields.clear();
  points.values.clear();
  for (int i = range.first; i <= range.last; ++i) {
    points.fields.push_back(fieldAt(h, h.lastPoint, i));
    points.values.push_back(range.samples[i]);
  }
  points.middleField = 0.5 * (points.fields.front() + points.fields.back());
  points.fieldStep = static_cast<double>(h.fieldSweep) / h.lastPoint;
  return FitStatus::fitted;
}

Line endLine(const Points& points) {
  const int n = static_cast<int>(points.values.size());
  const int m = std::max(3, n / 10);
  double leftField = 0, leftValue = 0, rightField = 0, rightValue = 0;
  for (int i = 0; i < m; ++i) {
    leftField += points.fields[i];
    leftValue += points.values[i];
    rightField += points.fields[n - 1 - i];
    rightValue += points.values[n - 1 - i];
  }
  leftField /= m;
  leftValue /= m;
  rightField /= m;
  rightValue /= m;
  Line line;
  line.slope = rightField != leftField ? (rightValue - leftValue) / (rightField - leftField) : 0;
  line.offset = leftValue + line.slope * (points.middleField - leftField);
  return line;
}

std::vector<Lobes> strongestLines(const Points& points, const Line& base, int count) {
  const int n = static_cast<int>(points.values.size());
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i)
    y[i] = points.values[i] - base.offset - base.slope * (points.fields[i] - points.middleField);
  std::vector<Lobes> found;
  for (int i = 0; i + 1 < n; ++i) {
    if (!(y[i] > 0 && y[i + 1] <= 0)) continue;
    int top = i, bottom = i + 1;
    for (int j = i; j >= 0 && y[j] > 0; --j)
      if (y[j] > y[top]) top = j;
    for (int j = i + 1; j < n && y[j] <= 0; ++j)
      if (y[j] < y[bottom]) bottom = j;
    // The crossing between the two points, by the straight line through them.
    const double t = y[i] / (y[i] - y[i + 1]);
    const double centre = points.fields[i] + t * (points.fields[i + 1] - points.fields[i]);
    found.push_back({centre, std::fabs(points.fields[bottom] - points.fields[top]), y[top] - y[bottom]});
  }
  std::sort(found.begin(), found.end(),
            [](const Lobes& a, const Lobes& b) { return a.amplitudePp > b.amplitudePp; });
  // Crossings in the noise are far weaker than any line worth fitting.
  while (!found.empty() && found.back().amplitudePp < 0.1 * found.front().amplitudePp) found.pop_back();
  if (static_cast<int>(found.size()) > count) found.resize(count);
  std::sort(found.begin(), found.end(), [](const Lobes& a, const Lobes& b) { return a.centre < b.centre; });
  return found;
}

std::vector<Lobes> extremaPairs(const Points& points, const Line& base, double noise) {
  const int n = static_cast<int>(points.values.size());
  // Five points of moving average: the noise drops by sqrt 5 while a line several points wide
  // keeps its lobes.
  constexpr int kHalf = 2;
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) {
    const int a = std::max(0, i - kHalf), b = std::min(n - 1, i + kHalf);
    double sum = 0;
    for (int j = a; j <= b; ++j)
      sum += points.values[j] - base.offset - base.slope * (points.fields[j] - points.middleField);
    y[i] = sum / (b - a + 1);
  }
  // Extremes: a point that no point within a few on either side passes.
  const auto extreme = [&](int i, bool top) {
    for (int j = std::max(0, i - 2 * kHalf); j <= std::min(n - 1, i + 2 * kHalf); ++j)
      if (j != i && (top ? y[j] > y[i] : y[j] < y[i])) return false;
    return true;
  };
  std::vector<int> tops, bottoms;
  for (int i = 0; i < n; ++i) {
    if (extreme(i, true)) tops.push_back(i);
    if (extreme(i, false)) bottoms.push_back(i);
  }
  std::vector<Lobes> found;
  const double least = 4 * noise;
  size_t b = 0;
  for (size_t t = 0; t < tops.size(); ++t) {
    while (b < bottoms.size() && bottoms[b] <= tops[t]) ++b;
    if (b == bottoms.size()) break;
    // The deepest minimum before the next maximum that stands higher than this one's half.
    int bottom = bottoms[b];
    const int stop = t + 1 < tops.size() ? tops[t + 1] : n;
    for (size_t k = b; k < bottoms.size() && bottoms[k] < stop; ++k)
      if (y[bottoms[k]] < y[bottom]) bottom = bottoms[k];
    const int top = tops[t];
    const double amplitude = y[top] - y[bottom];
    if (!(amplitude > least)) continue;
    // The centre where the smoothed data cross halfway between the lobes.
    const double middle = 0.5 * (y[top] + y[bottom]);
    double centre = 0.5 * (points.fields[top] + points.fields[bottom]);
    for (int i = top; i < bottom; ++i)
      if (y[i] >= middle && y[i + 1] < middle) {
        const double f = (y[i] - middle) / (y[i] - y[i + 1]);
        centre = points.fields[i] + f * (points.fields[i + 1] - points.fields[i]);
        break;
      }
    found.push_back({centre, std::fabs(points.fields[bottom] - points.fields[top]), amplitude});
  }
  std::sort(found.begin(), found.end(),
            [](const Lobes& a, const Lobes& b) { return a.amplitudePp > b.amplitudePp; });
  return found;
}

Absorption absorptionOf(const Points& points, const Line& base) {
  const int n = static_cast<int>(points.values.size());
  double absorption = 0, area = 0, moment = 0;
  for (int i = 0; i < n; ++i) {
    absorption += (points.values[i] - base.offset - base.slope * (points.fields[i] - points.middleField)) *
                  points.fieldStep;
    area += absorption * points.fieldStep;
    moment += absorption * points.fieldStep * points.fields[i];
  }
  return {area, area != 0 ? moment / area : points.middleField};
}

}  // namespace tavi::fit_data
