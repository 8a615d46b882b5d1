#include "analysis/line_fit.h"

#include <algorithm>
#include <cmath>

#include "analysis/fit_data.h"
#include "analysis/fit_engine.h"
#include "analysis/line_shapes.h"
#include "parameters/field_axis.h"

namespace tavi {
namespace {

// Per line: centre, width, area, fraction; then the baseline's offset and slope.
constexpr int kPerLine = 4;
constexpr int parameterCount(int lines) { return kPerLine * lines + 2; }

template <int N>
struct LinesModel {
  LineShape shape;
  double middleField;

  template <typename T>
  T operator()(const T* p, double field) const {
    T sum = p[kPerLine * N] + p[kPerLine * N + 1] * (field - middleField);
    for (int k = 0; k < N; ++k) {
      const T* line = p + kPerLine * k;
      sum += line[2] * line_shapes::derivativeShape(shape, T(field - line[0]), line[1], line[3]);
    }
    return sum;
  }
};

double shapeFraction(LineShape shape, double asked) {
  switch (shape) {
    case LineShape::lorentzian: return 1;
    case LineShape::gaussian: return 0;
    case LineShape::pseudoVoigt: return std::clamp(asked, 0.0, 1.0);
  }
  return asked;
}

Estimate gOf(const ArrayHeader& h, const Estimate& centre) {
  if (h.frequency == 0 || centre.value == 0) return {};
  const double g = h.frequency * static_cast<double>(kGFactor) / centre.value;
  return {g, g * centre.error / std::fabs(centre.value)};
}

template <int N>
LineFitResult fitN(const SpectrumRange& range, const LineFitRequest& request,
                   const fit_data::Points& points, const std::vector<LineStart>& starts) {
  constexpr int P = parameterCount(N);
  const fit_data::Line base = fit_data::endLine(points);
  const double span = std::fabs(points.fields.back() - points.fields.front());
  fit_engine::Parameters<P> parameters;
  for (int k = 0; k < N; ++k) {
    const LineStart& s = starts[k];
    const int i = kPerLine * k;
    const double width = std::max(s.widthPp, 2 * points.fieldStep);
    parameters.origin[i] = s.centre;
    parameters.scale[i] = width;
    parameters.origin[i + 1] = width;
    parameters.scale[i + 1] = width;
    parameters.lower[i + 1] = 0.1 * points.fieldStep;
    parameters.upper[i + 1] = 10 * span;
    parameters.origin[i + 2] = s.area != 0 ? s.area : 1;
    parameters.scale[i + 2] = std::fabs(parameters.origin[i + 2]);
    parameters.origin[i + 3] = shapeFraction(request.shape, s.fraction);
    parameters.lower[i + 3] = 0;
    parameters.upper[i + 3] = 1;
    parameters.fixed[i + 3] = request.shape != LineShape::pseudoVoigt;
  }
  const double amplitude = 1 + std::fabs(base.offset) +
                           *std::max_element(points.values.begin(), points.values.end()) -
                           *std::min_element(points.values.begin(), points.values.end());
  parameters.origin[P - 2] = base.offset;
  parameters.scale[P - 2] = amplitude;
  parameters.origin[P - 1] = base.slope;
  parameters.scale[P - 1] = amplitude / std::max(span, 1e-6);

  const LinesModel<N> model{request.shape, points.middleField};
  const auto outcome = fit_engine::run<P>(model, parameters, points.fields, points.values,
                                          request.maxIterations);
  LineFitResult result;
  if (!outcome.usable) {
    result.status = FitStatus::failed;
    return result;
  }
  result.status = FitStatus::fitted;
  for (int k = 0; k < N; ++k) {
    const int i = kPerLine * k;
    FittedLine line;
    line.centre = {outcome.value[i], outcome.error[i]};
    line.g = gOf(*range.header, line.centre);
    line.widthPp = {outcome.value[i + 1], outcome.error[i + 1]};
    line.area = {outcome.value[i + 2], outcome.error[i + 2]};
    line.fraction = {outcome.value[i + 3], outcome.error[i + 3]};
    result.lines.push_back(line);
  }
  fit_engine::reportCurves(points, outcome, result.baseline, result.fit);
  return result;
}

}  // namespace

std::vector<LineStart> lineStartsFromData(const SpectrumRange& range, const LineFitRequest& request) {
  fit_data::Points points;
  if (fit_data::pointsOf(range, parameterCount(request.lines), points) != FitStatus::fitted) return {};
  const fit_data::Line base = fit_data::endLine(points);
  std::vector<fit_data::Lobes> lobes = fit_data::strongestLines(points, base, request.lines);
  if (lobes.empty()) {
    // No crossing at all: one line in the middle, as wide as a tenth of the range.
    const double span = std::fabs(points.fields.back() - points.fields.front());
    lobes.push_back({points.middleField, span / 10, 1});
  }
  // Overlapping lines may show as one crossing: split the widest until there are enough, each
  // part half as wide and half as strong, a width apart.
  while (static_cast<int>(lobes.size()) < request.lines) {
    auto widest = std::max_element(lobes.begin(), lobes.end(), [](const auto& a, const auto& b) {
      return a.widthPp < b.widthPp;
    });
    fit_data::Lobes right = *widest;
    widest->widthPp *= 0.5;
    widest->amplitudePp *= 0.5;
    widest->centre -= 0.5 * right.widthPp;
    right.widthPp *= 0.5;
    right.amplitudePp *= 0.5;
    right.centre += right.widthPp;  // half the old width
    lobes.insert(widest + 1, right);
  }
  const double fraction = shapeFraction(request.shape, 0.5);
  std::vector<LineStart> starts;
  for (const fit_data::Lobes& l : lobes)
    starts.push_back({l.centre, l.widthPp,
                      line_shapes::areaFromAmplitude(l.amplitudePp, l.widthPp, fraction), fraction});
  return starts;
}

LineFitResult fitLines(const SpectrumRange& range, const LineFitRequest& request) {
  LineFitResult result;
  if (request.lines < 1 || request.lines > kMostFittedLines) return result;
  if (!request.starts.empty() && static_cast<int>(request.starts.size()) != request.lines) return result;
  fit_data::Points points;
  const int free = parameterCount(request.lines) - (request.shape == LineShape::pseudoVoigt ? 0 : request.lines);
  result.status = fit_data::pointsOf(range, free, points);
  if (result.status != FitStatus::fitted) return result;
  const std::vector<LineStart> starts =
      request.starts.empty() ? lineStartsFromData(range, request) : request.starts;
  switch (request.lines) {
    case 1: return fitN<1>(range, request, points, starts);
    case 2: return fitN<2>(range, request, points, starts);
    case 3: return fitN<3>(range, request, points, starts);
    default: return fitN<4>(range, request, points, starts);
  }
}

}  // namespace tavi
