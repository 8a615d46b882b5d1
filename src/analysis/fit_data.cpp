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
