#include "analysis/line_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/fit_data.h"
#include "analysis/fit_engine.h"
#include "analysis/line_shapes.h"
#include "analysis/verdict.h"
#include "parameters/field_axis.h"

namespace tavi {
namespace {

// Another minimum is worth naming when its residual is within this share of the best one's.
constexpr double kAnotherMinimumShare = 1.03;

std::string formatFixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Per line: centre, width, area, fraction; then the baseline's offset and slope.
constexpr int kPerLine = 4;
constexpr int parameterCount(int lines) { return kPerLine * lines + 2; }

template <int N>
struct LinesModel {
  LineShape shape;
  double middleField;

  // The model at a field and, unless gradient is null, its derivatives in every parameter.
  double evaluate(const double* p, double field, double* gradient) const {
    const double dx = field - middleField;
    double sum = p[kPerLine * N] + p[kPerLine * N + 1] * dx;
    for (int k = 0; k < N; ++k) {
      const double* line = p + kPerLine * k;
      const line_shapes::ShapeValue s =
          line_shapes::shapeWithDerivatives(shape, field - line[0], line[1], line[3]);
      sum += line[2] * s.value;
      if (gradient) {
        double* g = gradient + kPerLine * k;
        g[0] = -line[2] * s.dx;
        g[1] = line[2] * s.dWidth;
        g[2] = s.value;
        g[3] = line[2] * s.dFraction;
      }
    }
    if (gradient) {
      gradient[kPerLine * N] = 1;
      gradient[kPerLine * N + 1] = dx;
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
  parameters.fixAtBounds = true;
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
  const auto outcome =
      fit_engine::run<P>(model, parameters, points.fields, points.values, request.maxIterations,
                         static_cast<double>(points.values.size()) * N, request.control,
                         request.threads);
  LineFitResult result;
  if (!outcome.usable) {
    result.status = outcome.stopped ? FitStatus::stopped : FitStatus::failed;
    return result;
  }
  result.status = FitStatus::fitted;
  for (int k = 0; k < N; ++k) {
    const int i = kPerLine * k;
    FittedLine line;
    line.centre = fit_engine::estimateOf(outcome, i);
    line.g = gOf(*range.header, line.centre);
    line.widthPp = fit_engine::estimateOf(outcome, i + 1);
    line.area = fit_engine::estimateOf(outcome, i + 2);
    line.fraction = fit_engine::estimateOf(outcome, i + 3);
    if (request.shape != LineShape::pseudoVoigt) line.fraction.error = 0;
    result.lines.push_back(line);
  }
  fit_engine::reportCurves(points, outcome, result.baseline, result.fit);
  const char* names[] = {"B0", "dBpp", "area", "fraction"};
  int free = 0;
  std::vector<int> freeIndex;
  for (int i = 0; i < P; ++i) {
    if (parameters.fixed[i] || outcome.atBound[i]) continue;
    ++free;
    freeIndex.push_back(i);
    result.fit.names.push_back(i >= kPerLine * N ? (i == P - 2 ? "offset" : "slope")
                                                  : std::string(names[i % kPerLine]) + " " +
                                                        std::to_string(i / kPerLine + 1));
  }
  for (int a : freeIndex)
    for (int b : freeIndex) result.fit.covariance.push_back(outcome.covariance[a * P + b]);
  result.fit.verdict = JudgeFit(points.values, result.fit.residual, free);
  if (result.fit.verdict.kind == VerdictKind::withinNoise) result.status = FitStatus::withinNoise;
  return result;
}

LineFitResult fitFrom(const SpectrumRange& range, const LineFitRequest& request,
                      const fit_data::Points& points, const std::vector<LineStart>& starts) {
  switch (request.lines) {
    case 1: return fitN<1>(range, request, points, starts);
    case 2: return fitN<2>(range, request, points, starts);
    case 3: return fitN<3>(range, request, points, starts);
    default: return fitN<4>(range, request, points, starts);
  }
}

// The lines in field order, so that two fits of the same minimum compare line by line.
void sortByField(LineFitResult& r) {
  std::sort(r.lines.begin(), r.lines.end(),
            [](const FittedLine& a, const FittedLine& b) { return a.centre.value < b.centre.value; });
}

// Two fits reached different minima: some line's centre or width differs by more than a tenth
// of its width.
bool differentMinimum(const LineFitResult& a, const LineFitResult& b) {
  for (size_t k = 0; k < a.lines.size(); ++k) {
    const double width = std::max(a.lines[k].widthPp.value, 1e-9);
    if (std::fabs(a.lines[k].centre.value - b.lines[k].centre.value) > 0.1 * width ||
        std::fabs(a.lines[k].widthPp.value - b.lines[k].widthPp.value) > 0.1 * width)
      return true;
  }
  return false;
}

}  // namespace

std::vector<std::vector<LineStart>> lineStartSets(const SpectrumRange& range,
                                                  const LineFitRequest& request) {
  fit_data::Points points;
  if (fit_data::pointsOf(range, parameterCount(request.lines), points) != FitStatus::fitted) return {};
  const fit_data::Line base = fit_data::endLine(points);
  const double noise = MeasuredNoise(points.values);
  std::vector<fit_data::Lobes> candidates = fit_data::extremaPairs(points, base, noise);
  if (candidates.empty()) {
    // No pair at all: one line in the middle, as wide as a tenth of the range.
    const double span = std::fabs(points.fields.back() - points.fields.front());
    candidates.push_back({points.middleField, span / 10, 1});
  }
  const double fraction = shapeFraction(request.shape, 0.5);
  const auto startsOf = [&](std::vector<fit_data::Lobes> lobes) {
    // Overlapping lines may show as one pair: split the widest until there are enough, each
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
      lobes.push_back(right);
    }
    std::sort(lobes.begin(), lobes.end(), [](const auto& a, const auto& b) { return a.centre < b.centre; });
    std::vector<LineStart> starts;
    for (const fit_data::Lobes& l : lobes)
      starts.push_back({l.centre, l.widthPp,
                        line_shapes::areaFromAmplitude(l.amplitudePp, l.widthPp, fraction), fraction});
    return starts;
  };
  const int n = request.lines;
  const int have = static_cast<int>(candidates.size());
  std::vector<std::vector<LineStart>> sets;
  sets.push_back(startsOf({candidates.begin(), candidates.begin() + std::min(n, have)}));
  // The weakest of the strongest n replaced by the next candidate.
  if (have > n) {
    std::vector<fit_data::Lobes> swapped(candidates.begin(), candidates.begin() + n - 1);
    swapped.push_back(candidates[n]);
    sets.push_back(startsOf(swapped));
  }
  // The weakest left out and the widest split instead: two lines under one pair of lobes.
  if (n > 1 && have >= n)
    sets.push_back(startsOf({candidates.begin(), candidates.begin() + n - 1}));
  return sets;
}

std::vector<LineStart> lineStartsFromData(const SpectrumRange& range, const LineFitRequest& request) {
  const auto sets = lineStartSets(range, request);
  return sets.empty() ? std::vector<LineStart>{} : sets.front();
}

LineFitResult fitLines(const SpectrumRange& range, const LineFitRequest& request) {
  LineFitResult result;
  if (request.lines < 1 || request.lines > kMostFittedLines) return result;
  if (!request.starts.empty() && static_cast<int>(request.starts.size()) != request.lines) return result;
  fit_data::Points points;
  const int free = parameterCount(request.lines) - (request.shape == LineShape::pseudoVoigt ? 0 : request.lines);
  result.status = fit_data::pointsOf(range, free, points);
  if (result.status != FitStatus::fitted) return result;
  if (FlatValues(points.values)) {
    result.status = FitStatus::withinNoise;
    result.fit.verdict = JudgeFit(points.values, points.values, free);
    return result;
  }
  if (!request.starts.empty()) {
    result = fitFrom(range, request, points, request.starts);
    sortByField(result);
    return result;
  }
  // Each start set fitted; the best residual reported, and another minimum named when it comes
  // within a few per cent of it.
  std::vector<LineFitResult> fits;
  for (const auto& starts : lineStartSets(range, request)) {
    LineFitResult r = fitFrom(range, request, points, starts);
    if (r.status == FitStatus::stopped) return r;
    if (r.status != FitStatus::fitted && r.status != FitStatus::withinNoise) continue;
    sortByField(r);
    fits.push_back(std::move(r));
  }
  if (fits.empty()) {
    result.status = FitStatus::failed;
    return result;
  }
  std::sort(fits.begin(), fits.end(), [](const LineFitResult& a, const LineFitResult& b) {
    return a.fit.residualRms < b.fit.residualRms;
  });
  result = std::move(fits.front());
  for (size_t k = 1; k < fits.size(); ++k) {
    const LineFitResult& other = fits[k];
    if (other.fit.residualRms > kAnotherMinimumShare * result.fit.residualRms) break;
    if (!differentMinimum(result, other)) continue;
    std::string centres;
    for (size_t i = 0; i < other.lines.size(); ++i)
      centres += (i ? ", " : "") + formatFixed(other.lines[i].centre.value, 2);
    result.anotherMinimum = "Another start gives B0 " + centres + " G with RMS " +
                            formatFixed(other.fit.residualRms, 1) + " (this one " +
                            formatFixed(result.fit.residualRms, 1) + ")";
    break;
  }
  return result;
}

}  // namespace tavi
