#include "analysis/hyperfine_fit.h"

#include <algorithm>
#include <cmath>

#include "analysis/fit_data.h"
#include "analysis/fit_engine.h"
#include "analysis/line_shapes.h"
#include "parameters/field_axis.h"
#include "physics/constants.h"

namespace tavi {
namespace {

// Centre, width, area, fraction, the couplings, then the baseline's offset and slope.
constexpr int kShared = 4;
constexpr int parameterCount(int groups) { return kShared + groups + 2; }

// One line of the pattern: its projection in each group and its share of the area.
struct PatternLine {
  std::array<double, kMostNuclearGroups> projection{};
  double weight = 0;
};

std::vector<PatternLine> patternLines(const std::vector<NuclearGroup>& groups) {
  std::vector<PatternLine> lines{PatternLine{{}, 1}};
  for (size_t k = 0; k < groups.size(); ++k) {
    const std::vector<double> intensities =
        equivalentNucleiIntensities(groups[k].count, groups[k].twiceSpin);
    const double highest = groups[k].count * groups[k].twiceSpin * 0.5;  // n I
    double total = 0;
    for (double w : intensities) total += w;
    std::vector<PatternLine> next;
    for (const PatternLine& line : lines)
      for (size_t m = 0; m < intensities.size(); ++m) {
        PatternLine l = line;
        l.projection[k] = -highest + static_cast<double>(m);
        l.weight *= intensities[m] / total;
        next.push_back(l);
      }
    lines = std::move(next);
  }
  return lines;
}

template <int G>
struct PatternModel {
  LineShape shape;
  double middleField;
  const std::vector<PatternLine>* lines;

  template <typename T>
  T operator()(const T* p, double field) const {
    // Every line has the pattern's area, width and fraction: the shapes are summed by their
    // weights and the area taken once.
    T shapes(0.0);
    for (const PatternLine& line : *lines) {
      T x = field - p[0];
      for (int k = 0; k < G; ++k) x += line.projection[k] * p[kShared + k];
      shapes += line.weight * line_shapes::derivativeShape(shape, x, p[1], p[3]);
    }
    return p[kShared + G] + p[kShared + G + 1] * (field - middleField) + p[2] * shapes;
  }
};

// The centre of the absorption misses the pattern's by a fraction of a width where the lines'
// tails run past the range: the start is the centre within three widths of it where the pattern,
// with the start couplings, correlates best with the data.
double bestCentre(const HyperfineFitRequest& request, const std::vector<PatternLine>& lines,
                  const fit_data::Points& points, const fit_data::Line& base, double around,
                  double width, double fraction) {
  const int n = static_cast<int>(points.values.size());
  const int stride = std::max(1, static_cast<int>(width / (4 * points.fieldStep)));
  double best = around, bestScore = -1;
  for (int step = -15; step <= 15; ++step) {
    const double centre = around + step * width / 5;
    double cross = 0, norm = 0;
    for (int i = 0; i < n; i += stride) {
      const double field = points.fields[i];
      double model = 0;
      for (const PatternLine& line : lines) {
        double x = field - centre;
        for (size_t k = 0; k < request.groups.size(); ++k)
          x += line.projection[k] * request.groups[k].coupling;
        model += line.weight * line_shapes::pseudoVoigtDerivative(x, width, fraction);
      }
      cross += model * (points.values[i] - base.offset - base.slope * (field - points.middleField));
      norm += model * model;
    }
    const double score = norm > 0 ? cross / std::sqrt(norm) : 0;
    if (score > bestScore) {
      bestScore = score;
      best = centre;
    }
  }
  return best;
}

// MHz per G of a coupling at g = 1: muB / h.
constexpr double kMegahertzPerGauss = kBohrMagneton / kPlanckConstant * 1e-4 * 1e-6;

template <int G>
HyperfineFitResult fitG(const SpectrumRange& range, const HyperfineFitRequest& request,
                        const fit_data::Points& points) {
  constexpr int P = parameterCount(G);
  const fit_data::Line base = fit_data::endLine(points);
  const fit_data::Absorption absorption = fit_data::absorptionOf(points, base);
  const std::vector<PatternLine> lines = patternLines(request.groups);
  const double span = std::fabs(points.fields.back() - points.fields.front());

  double width = request.widthPp;
  if (width <= 0) {
    const auto strongest = fit_data::strongestLines(points, base, 1);
    width = strongest.empty() ? span / 20 : strongest.front().widthPp;
  }
  width = std::max(width, 2 * points.fieldStep);
  const double fraction = request.shape == LineShape::lorentzian ? 1
                          : request.shape == LineShape::gaussian ? 0
                                                                  : std::clamp(request.fraction, 0.0, 1.0);
  double area = absorption.area;
  if (!(std::fabs(area) > 0)) area = 1;

  fit_engine::Parameters<P> parameters;
  parameters.origin[0] = request.centre != 0
                             ? request.centre
                             : bestCentre(request, lines, points, base, absorption.centre, width, fraction);
  parameters.scale[0] = width;
  parameters.origin[1] = width;
  parameters.scale[1] = width;
  parameters.lower[1] = 0.1 * points.fieldStep;
  parameters.upper[1] = 10 * span;
  parameters.origin[2] = area;
  parameters.scale[2] = std::fabs(area);
  parameters.origin[3] = fraction;
  parameters.lower[3] = 0;
  parameters.upper[3] = 1;
  parameters.fixed[3] = request.shape != LineShape::pseudoVoigt;
  for (int k = 0; k < G; ++k) {
    parameters.origin[kShared + k] = request.groups[k].coupling;
    parameters.scale[kShared + k] = width;
  }
  const double amplitude = 1 + std::fabs(base.offset) +
                           *std::max_element(points.values.begin(), points.values.end()) -
                           *std::min_element(points.values.begin(), points.values.end());
  parameters.origin[P - 2] = base.offset;
  parameters.scale[P - 2] = amplitude;
  parameters.origin[P - 1] = base.slope;
  parameters.scale[P - 1] = amplitude / std::max(span, 1e-6);

  const PatternModel<G> model{request.shape, points.middleField, &lines};
  const auto outcome = fit_engine::run<P>(model, parameters, points.fields, points.values,
                                          request.maxIterations);
  HyperfineFitResult result;
  if (!outcome.usable) {
    result.status = FitStatus::failed;
    return result;
  }
  result.status = FitStatus::fitted;
  result.centre = {outcome.value[0], outcome.error[0]};
  const ArrayHeader& h = *range.header;
  if (h.frequency != 0 && result.centre.value != 0) {
    const double g = h.frequency * static_cast<double>(kGFactor) / result.centre.value;
    result.g = {g, g * result.centre.error / std::fabs(result.centre.value)};
  }
  result.widthPp = {outcome.value[1], outcome.error[1]};
  result.area = {outcome.value[2], outcome.error[2]};
  result.fraction = {outcome.value[3], outcome.error[3]};
  for (int k = 0; k < G; ++k) {
    FittedCoupling c;
    c.gauss = {outcome.value[kShared + k], outcome.error[kShared + k]};
    const double perGauss = result.g.value * kMegahertzPerGauss;
    c.megahertz = {c.gauss.value * perGauss, c.gauss.error * perGauss};
    result.couplings.push_back(c);
  }
  fit_engine::reportCurves(points, outcome, result.baseline, result.fit);
  return result;
}

}  // namespace

std::vector<double> equivalentNucleiIntensities(int count, int twiceSpin) {
  std::vector<double> row{1};
  for (int i = 0; i < count; ++i) {
    std::vector<double> next(row.size() + twiceSpin, 0);
    for (size_t j = 0; j < row.size(); ++j)
      for (int m = 0; m <= twiceSpin; ++m) next[j + m] += row[j];
    row = std::move(next);
  }
  return row;
}

HyperfineFitResult fitHyperfinePattern(const SpectrumRange& range, const HyperfineFitRequest& request) {
  HyperfineFitResult result;
  const int groups = static_cast<int>(request.groups.size());
  if (groups > kMostNuclearGroups) return result;
  for (const NuclearGroup& g : request.groups)
    if (g.count < 1 || g.count > kMostEquivalentNuclei || g.twiceSpin < 1 ||
        g.twiceSpin > kHighestTwiceSpin || !std::isfinite(g.coupling))
      return result;
  fit_data::Points points;
  const int free = parameterCount(groups) - (request.shape == LineShape::pseudoVoigt ? 0 : 1);
  result.status = fit_data::pointsOf(range, free, points);
  if (result.status != FitStatus::fitted) return result;
  switch (groups) {
    case 0: return fitG<0>(range, request, points);
    case 1: return fitG<1>(range, request, points);
    case 2: return fitG<2>(range, request, points);
    default: return fitG<3>(range, request, points);
  }
}

}  // namespace tavi
