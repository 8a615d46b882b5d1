#include "analysis/hyperfine_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "analysis/fit_data.h"
#include "analysis/fit_engine.h"
#include "analysis/line_shapes.h"
#include "analysis/verdict.h"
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

  // The model at a field and, unless gradient is null, its derivatives in every parameter.
  // Every line has the pattern's area, width and fraction: the shapes are summed by their
  // weights and the area taken once.
  double evaluate(const double* p, double field, double* gradient) const {
    double shapes = 0, dx = 0, dWidth = 0, dFraction = 0;
    std::array<double, kMostNuclearGroups> dCoupling{};
    for (const PatternLine& line : *lines) {
      double x = field - p[0];
      for (int k = 0; k < G; ++k) x += line.projection[k] * p[kShared + k];
      const line_shapes::ShapeValue s = line_shapes::shapeWithDerivatives(shape, x, p[1], p[3]);
      shapes += line.weight * s.value;
      if (!gradient) continue;
      const double slope = line.weight * s.dx;
      dx += slope;
      for (int k = 0; k < G; ++k) dCoupling[k] += line.projection[k] * slope;
      dWidth += line.weight * s.dWidth;
      dFraction += line.weight * s.dFraction;
    }
    const double offset = field - middleField;
    if (gradient) {
      gradient[0] = -p[2] * dx;
      gradient[1] = p[2] * dWidth;
      gradient[2] = shapes;
      gradient[3] = p[2] * dFraction;
      for (int k = 0; k < G; ++k) gradient[kShared + k] = p[2] * dCoupling[k];
      gradient[kShared + G] = 1;
      gradient[kShared + G + 1] = offset;
    }
    return p[kShared + G] + p[kShared + G + 1] * offset + p[2] * shapes;
  }
};

// The correlation of a pattern with the data, for every centre on the point grid at once: the
// data correlated with one line shape (c), then each centre's score the pattern's sum of c over
// its lines, by their weights. The pattern's own norm is the same for every centre and every
// coupling (lines that fall outside the range count as if inside), so a centre where only a few
// lines meet the data does not win over the whole pattern.
struct Correlation {
  std::vector<double> c;  // at point indices -reach..n-1+reach
  int reach = 0;
  double step = 0;           // G a point, signed as the fields run
  double firstField = 0;

  Correlation(const fit_data::Points& points, const fit_data::Line& base, double width,
              double fraction) {
    const int n = static_cast<int>(points.values.size());
    step = n > 1 ? (points.fields.back() - points.fields.front()) / (n - 1) : 1;
    firstField = points.fields.front();
    reach = std::min(n, static_cast<int>(std::ceil(8 * width / std::fabs(step))) + 1);
    std::vector<double> shape(2 * reach + 1);
    for (int d = -reach; d <= reach; ++d)
      shape[d + reach] = line_shapes::pseudoVoigtDerivative(d * step, width, fraction);
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i)
      y[i] = points.values[i] - base.offset - base.slope * (points.fields[i] - points.middleField);
    c.assign(n + 2 * reach, 0);
    for (int j = -reach; j < n + reach; ++j) {
      double cross = 0;
      // The line at point j, the data at i: shape(field_i - field_j).
      for (int i = std::max(0, j - reach); i <= std::min(n - 1, j + reach); ++i)
        cross += y[i] * shape[i - j + reach];
      c[j + reach] = cross;
    }
  }

  // Linear between the grid's points, 0 beyond it.
  static double at(const std::vector<double>& v, double index) {
    const double f = std::floor(index);
    const long i = static_cast<long>(f);
    if (i < 0 || i + 1 >= static_cast<long>(v.size())) return 0;
    const double t = index - f;
    return v[i] * (1 - t) + v[i + 1] * t;
  }

  // The best centre index and its score for these couplings; scores of every centre in `all`.
  std::pair<int, double> best(const std::vector<PatternLine>& lines, const std::vector<double>& a,
                              std::vector<double>* all = nullptr) const {
    const int n = static_cast<int>(c.size()) - 2 * reach;
    std::vector<double> offsets(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
      double shift = 0;
      for (size_t k = 0; k < a.size(); ++k) shift -= lines[l].projection[k] * a[k];
      offsets[l] = shift / step + reach;
    }
    if (all) all->assign(n, 0);
    int bestIndex = n / 2;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (int j = 0; j < n; ++j) {
      double score = 0;
      for (size_t l = 0; l < lines.size(); ++l) score += lines[l].weight * at(c, j + offsets[l]);
      if (all) (*all)[j] = score;
      if (score > bestScore) {
        bestScore = score;
        bestIndex = j;
      }
    }
    return {bestIndex, bestScore};
  }
};

// The work of the coupling search in line terms: beyond it a start keeps its couplings.
constexpr double kMostStartWork = 4e8;

// The start width and fraction of the pattern's lines.
double startWidth(const HyperfineFitRequest& request, const fit_data::Points& points,
                  const fit_data::Line& base) {
  double width = request.widthPp;
  if (width <= 0) {
    const double span = std::fabs(points.fields.back() - points.fields.front());
    const auto pairs = fit_data::extremaPairs(points, base, MeasuredNoise(points.values));
    width = pairs.empty() ? span / 20 : pairs.front().widthPp;
  }
  return std::max(width, 2 * points.fieldStep);
}

double startFraction(const HyperfineFitRequest& request) {
  return request.shape == LineShape::lorentzian ? 1
         : request.shape == LineShape::gaussian ? 0
                                                 : std::clamp(request.fraction, 0.0, 1.0);
}

std::vector<PatternStart> searchStarts(const HyperfineFitRequest& request,
                                       const std::vector<PatternLine>& lines,
                                       const fit_data::Points& points, const fit_data::Line& base,
                                       double width, double fraction) {
  const Correlation correlation(points, base, width, fraction);
  const size_t groups = request.groups.size();
  std::vector<double> a(groups);
  for (size_t k = 0; k < groups; ++k) a[k] = request.groups[k].coupling;
  auto [index, score] = correlation.best(lines, a);
  const auto fieldOf = [&](int j) { return correlation.firstField + j * correlation.step; };
  // The couplings as given, at their best centre: the operator's start is always tried.
  const PatternStart given{fieldOf(index), a, score};
  // Each coupling over its bracket from half to twice, the others held, twice round: in steps
  // that move the pattern's outermost lines by half a width (at most 64 steps), then about the
  // best in steps a quarter of that. Patterns too large for that much work keep their couplings.
  const double work = static_cast<double>(lines.size()) * points.values.size();
  if (work * 64 * groups * 2 <= kMostStartWork)
    for (int pass = 0; pass < 2; ++pass)
      for (size_t k = 0; k < groups; ++k) {
        const double start = request.groups[k].coupling;
        if (start == 0) continue;
        const double reachOfGroup = 0.5 * request.groups[k].count * request.groups[k].twiceSpin;
        const double low = 0.5 * start, high = 2 * start;
        const double fine = 0.5 * width / std::max(0.5, reachOfGroup);
        const double coarse = std::max(fine, std::fabs(high - low) / 64);
        std::vector<double> tries;
        if (pass == 0) {
          for (double v = std::min(low, high); v <= std::max(low, high); v += coarse) tries.push_back(v);
        } else {
          for (int s = -4; s <= 4; ++s) tries.push_back(a[k] + s * coarse / 4);
        }
        for (double value : tries) {
          std::vector<double> trial = a;
          trial[k] = value;
          const auto [i, sc] = correlation.best(lines, trial);
          if (sc > score) {
            score = sc;
            index = i;
            a[k] = value;
          }
        }
      }
  std::vector<PatternStart> starts{{fieldOf(index), a, score}};
  // The next best centres with these couplings, each more than two widths from those kept.
  std::vector<double> all;
  correlation.best(lines, a, &all);
  std::vector<int> order(all.size());
  for (size_t j = 0; j < all.size(); ++j) order[j] = static_cast<int>(j);
  std::sort(order.begin(), order.end(), [&](int x, int y) { return all[x] > all[y]; });
  for (int j : order) {
    if (starts.size() >= 3 || !(all[j] > 0.5 * score)) break;
    bool apart = true;
    for (const PatternStart& s : starts)
      if (std::fabs(fieldOf(j) - s.centre) < 2 * width) apart = false;
    if (apart) starts.push_back({fieldOf(j), a, all[j]});
  }
  // Two groups whose couplings come within a fifth of each other may trade them: a second
  // genuine minimum.
  for (size_t k = 0; k + 1 < groups; ++k)
    for (size_t l = k + 1; l < groups; ++l)
      if (a[k] != 0 && std::fabs(a[k] - a[l]) < 0.2 * std::fabs(a[k])) {
        std::vector<double> traded = a;
        std::swap(traded[k], traded[l]);
        const auto [i, sc] = correlation.best(lines, traded);
        starts.push_back({fieldOf(i), traded, sc});
      }
  starts.push_back(given);
  // Starts that come to the same place are fitted once.
  std::vector<PatternStart> distinct;
  for (const PatternStart& s : starts) {
    bool same = false;
    for (const PatternStart& d : distinct) {
      bool near = std::fabs(s.centre - d.centre) < 0.5 * width;
      for (size_t k = 0; k < groups; ++k)
        near = near && std::fabs(s.couplings[k] - d.couplings[k]) <= 0.02 * std::fabs(d.couplings[k]) + 1e-12;
      same = same || near;
    }
    if (!same) distinct.push_back(s);
  }
  return distinct;
}
// MHz per G of a coupling at g = 1: muB / h.
constexpr double kMegahertzPerGauss = kBohrMagneton / kPlanckConstant * 1e-4 * 1e-6;

template <int G>
HyperfineFitResult fitG(const SpectrumRange& range, const HyperfineFitRequest& request,
                        const fit_data::Points& points, const std::vector<PatternLine>& lines,
                        const PatternStart& start, double width) {
  constexpr int P = parameterCount(G);
  const fit_data::Line base = fit_data::endLine(points);
  const fit_data::Absorption absorption = fit_data::absorptionOf(points, base);
  const double span = std::fabs(points.fields.back() - points.fields.front());
  const double fraction = startFraction(request);
  double area = absorption.area;
  if (!(std::fabs(area) > 0)) area = 1;

  fit_engine::Parameters<P> parameters;
  parameters.fixAtBounds = true;
  parameters.origin[0] = start.centre;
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
    parameters.origin[kShared + k] = start.couplings[k];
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
  const auto outcome = fit_engine::run<P>(
      model, parameters, points.fields, points.values, request.maxIterations,
      static_cast<double>(points.values.size()) * static_cast<double>(lines.size()), request.control,
      request.threads);
  HyperfineFitResult result;
  if (!outcome.usable) {
    result.status = outcome.stopped ? FitStatus::stopped : FitStatus::failed;
    return result;
  }
  result.status = FitStatus::fitted;
  result.centre = fit_engine::estimateOf(outcome, 0);
  const ArrayHeader& h = *range.header;
  if (h.frequency != 0 && result.centre.value != 0) {
    const double g = h.frequency * static_cast<double>(kGFactor) / result.centre.value;
    result.g = {g, g * result.centre.error / std::fabs(result.centre.value)};
  }
  result.widthPp = fit_engine::estimateOf(outcome, 1);
  result.area = fit_engine::estimateOf(outcome, 2);
  result.fraction = fit_engine::estimateOf(outcome, 3);
  if (request.shape != LineShape::pseudoVoigt) result.fraction.error = 0;
  for (int k = 0; k < G; ++k) {
    FittedCoupling c;
    c.gauss = fit_engine::estimateOf(outcome, kShared + k);
    const double perGauss = result.g.value * kMegahertzPerGauss;
    c.megahertz = {c.gauss.value * perGauss, c.gauss.error * perGauss, c.gauss.atBound};
    result.couplings.push_back(c);
  }
  fit_engine::reportCurves(points, outcome, result.baseline, result.fit);
  const char* names[] = {"B0", "dBpp", "area", "fraction"};
  int free = 0;
  std::vector<int> freeIndex;
  for (int i = 0; i < P; ++i) {
    if (parameters.fixed[i] || outcome.atBound[i]) continue;
    ++free;
    freeIndex.push_back(i);
    result.fit.names.push_back(i < kShared       ? std::string(names[i])
                               : i < kShared + G ? "a" + std::to_string(i - kShared + 1)
                               : i == P - 2      ? "offset"
                                                 : "slope");
  }
  for (int a : freeIndex)
    for (int b : freeIndex) result.fit.covariance.push_back(outcome.covariance[a * P + b]);
  result.fit.verdict = JudgeFit(points.values, result.fit.residual, free);
  if (result.fit.verdict.kind == VerdictKind::withinNoise) result.status = FitStatus::withinNoise;
  return result;
}

HyperfineFitResult fitFrom(const SpectrumRange& range, const HyperfineFitRequest& request,
                           const fit_data::Points& points, const std::vector<PatternLine>& lines,
                           const PatternStart& start, double width) {
  switch (request.groups.size()) {
    case 0: return fitG<0>(range, request, points, lines, start, width);
    case 1: return fitG<1>(range, request, points, lines, start, width);
    case 2: return fitG<2>(range, request, points, lines, start, width);
    default: return fitG<3>(range, request, points, lines, start, width);
  }
}

std::string formatFixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Another minimum is worth naming when its residual is within this share of the best one's.
constexpr double kAnotherMinimumShare = 1.03;

}  // namespace

long hyperfineLineCount(const std::vector<NuclearGroup>& groups) {
  long lines = 1;
  for (const NuclearGroup& g : groups) lines *= static_cast<long>(g.count) * g.twiceSpin + 1;
  return lines;
}

long mostPatternLines(int points) {
  return static_cast<long>(kMostLinePoints / std::max(1, points));
}

std::vector<PatternStart> hyperfineStarts(const SpectrumRange& range,
                                          const HyperfineFitRequest& request) {
  fit_data::Points points;
  if (fit_data::pointsOf(range, parameterCount(static_cast<int>(request.groups.size())), points) !=
      FitStatus::fitted)
    return {};
  const fit_data::Line base = fit_data::endLine(points);
  const std::vector<PatternLine> lines = patternLines(request.groups);
  return searchStarts(request, lines, points, base, startWidth(request, points, base),
                      startFraction(request));
}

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
  result.lines = hyperfineLineCount(request.groups);
  result.mostLines = mostPatternLines(static_cast<int>(points.values.size()));
  if (result.lines > result.mostLines) {
    result.status = FitStatus::tooLarge;
    return result;
  }
  const long lineCount = result.lines, mostLines = result.mostLines;
  if (FlatValues(points.values)) {
    result.status = FitStatus::withinNoise;
    result.fit.verdict = JudgeFit(points.values, points.values, free);
    return result;
  }
  const fit_data::Line base = fit_data::endLine(points);
  const std::vector<PatternLine> lines = patternLines(request.groups);
  const double width = startWidth(request, points, base);
  std::vector<PatternStart> starts;
  if (request.centre != 0) {
    PatternStart given{request.centre, {}, 0};
    for (const NuclearGroup& g : request.groups) given.couplings.push_back(g.coupling);
    starts.push_back(given);
  } else {
    starts = searchStarts(request, lines, points, base, width, startFraction(request));
  }
  // Each start fitted; the best residual reported, and another minimum named when it comes
  // within a few per cent of it.
  std::vector<HyperfineFitResult> fits;
  for (const PatternStart& start : starts) {
    HyperfineFitResult r = fitFrom(range, request, points, lines, start, width);
    if (r.status == FitStatus::stopped) return r;
    if (r.status != FitStatus::fitted && r.status != FitStatus::withinNoise) continue;
    fits.push_back(std::move(r));
  }
  if (fits.empty()) {
    result.status = FitStatus::failed;
    return result;
  }
  std::stable_sort(fits.begin(), fits.end(), [](const auto& a, const auto& b) {
    return a.fit.residualRms < b.fit.residualRms;
  });
  result = std::move(fits.front());
  result.lines = lineCount;
  result.mostLines = mostLines;
  for (size_t k = 1; k < fits.size(); ++k) {
    const HyperfineFitResult& other = fits[k];
    if (other.fit.residualRms > kAnotherMinimumShare * result.fit.residualRms) break;
    const double tolerance = 0.1 * result.widthPp.value;
    bool different = std::fabs(other.centre.value - result.centre.value) > tolerance;
    for (size_t g = 0; g < other.couplings.size(); ++g)
      if (std::fabs(std::fabs(other.couplings[g].gauss.value) -
                    std::fabs(result.couplings[g].gauss.value)) > 0.1 * tolerance)
        different = true;
    if (!different) continue;
    std::string couplings;
    for (size_t g = 0; g < other.couplings.size(); ++g)
      couplings += (g ? ", a" : "a") + std::to_string(g + 1) + " " +
                   formatFixed(other.couplings[g].gauss.value, 3);
    // A pattern elsewhere (two radicals' spectra side by side) is told by its centre too.
    const std::string centre = "B0 " + formatFixed(other.centre.value, 3);
    if (couplings.empty())
      couplings = centre;
    else if (std::fabs(other.centre.value - result.centre.value) > tolerance)
      couplings = centre + " G, " + couplings;
    result.anotherMinimum = "Another start gives " + couplings + " G with RMS " +
                            formatFixed(other.fit.residualRms, 1) + " (this one " +
                            formatFixed(result.fit.residualRms, 1) + ")";
    break;
  }
  return result;
}

}  // namespace tavi
