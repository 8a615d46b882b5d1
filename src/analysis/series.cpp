// Series experiments: each spectrum measured, and the series fitted by its kind's laws on the
// fits' own least-squares run.
#include "analysis/series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <type_traits>

#include "analysis/fit_engine.h"
#include "interchange/workstation_files.h"
#include "manipulation/analysis.h"
#include "parameters/field_axis.h"

namespace tavi {
namespace {

constexpr int kIterations = 200;

// ---- The laws ----------------------------------------------------------------------------------
// Each a model of the fits' run: y at a quantity x from the figures p.

struct Saturation {  // A, P1/2, b
  template <typename T>
  T operator()(const T* p, double power) const {
    using std::pow;
    using std::sqrt;
    return p[0] * std::sqrt(power) / pow(T(1.0) + power / p[1], p[2] / 2.0);
  }
};
struct ModulationAmplitude {  // s, Bmax
  template <typename T>
  T operator()(const T* p, double bm) const {
    return p[0] * bm / (T(1.0) + (bm / p[1]) * (bm / p[1]));
  }
};
// The peak-to-peak of a Lorentzian line's first harmonic under a modulation Bm peak to peak, in
// closed form (the lock-in's (2/pi) integral of the absorption over the cycle): with y the offset
// over the half width g and m = Bm / (2 g), F(y) = -2 Im(q) / m, q = (1 + iy) / sqrt((1 + iy)^2 + m^2).
// F is odd, so the peak-to-peak is twice its largest size, found on the doubles; at that offset
// the figures' derivatives need no term for the offset's own move (it is an extreme).
template <typename T>
T lorentzianHarmonic(double y, const T& m) {
  using std::sqrt;
  const T u = T(1.0 - y * y) + m * m;
  const double v = 2 * y;
  const T r = sqrt(u * u + v * v);
  const T real = sqrt((r + u) / 2.0), imaginary = sqrt((r - u) / 2.0);
  return T(-2.0) * (y * real - imaginary) / ((real * real + imaginary * imaginary) * m);
}
template <typename T>
double scalarOf(const T& v) {
  if constexpr (std::is_arithmetic_v<T>)
    return v;
  else
    return v.a;
}
double largestHarmonicOffset(double m) {
  // Below the modulation the extreme sits at 1/sqrt(3) half widths, far above it near m: a scan
  // over both, then a golden section about the best.
  const double top = m + 4;
  double best = 0, at = 0.5;
  for (int k = 1; k <= 64; ++k) {
    const double y = top * k / 64;
    const double f = -lorentzianHarmonic(y, m);
    if (f > best) best = f, at = y;
  }
  double a = std::max(0.0, at - top / 64), b = at + top / 64;
  const double g = (std::sqrt(5.0) - 1) / 2;
  for (int i = 0; i < 60; ++i) {
    const double c = b - g * (b - a), d = a + g * (b - a);
    if (-lorentzianHarmonic(c, m) > -lorentzianHarmonic(d, m))
      b = d;
    else
      a = c;
  }
  return (a + b) / 2;
}
struct LorentzianModulation {  // s, w
  template <typename T>
  T operator()(const T* p, double bm) const {
    // The absorption whose derivative has a unit peak-to-peak, so that the law is s Bm while Bm
    // is small: 2 (2w/3) times the harmonic's peak-to-peak, 2 |F|.
    const T half = p[1] * (std::sqrt(3.0) / 2);
    const T m = T(bm / 2) / half;
    const double y = largestHarmonicOffset(scalarOf(m));
    return p[0] * (8.0 / 3.0) * p[1] * -lorentzianHarmonic(y, m);
  }
};
struct ModulationWidth {  // w0, c
  template <typename T>
  T operator()(const T* p, double bm) const {
    using std::sqrt;
    return sqrt(p[0] * p[0] + (p[1] * bm) * (p[1] * bm));
  }
};
struct FirstOrder {  // y0, k
  template <typename T>
  T operator()(const T* p, double t) const {
    using std::exp;
    return p[0] * exp(-p[1] * t);
  }
};
struct SecondOrder {  // y0, k
  template <typename T>
  T operator()(const T* p, double t) const {
    return p[0] / (T(1.0) + p[0] * p[1] * t);
  }
};
struct Stretched {  // y0, k, beta
  template <typename T>
  T operator()(const T* p, double t) const {
    using std::exp;
    using std::pow;
    // (k t)^beta at t = 0 is 0; pow's derivative there is not, so the first point is y0.
    if (t <= 0) return p[0];
    return p[0] * exp(-pow(p[1] * t, p[2]));
  }
};
struct Curie {  // C
  template <typename T>
  T operator()(const T* p, double temperature) const {
    return p[0] / temperature;
  }
};
struct CurieWeiss {  // C, theta
  template <typename T>
  T operator()(const T* p, double temperature) const {
    return p[0] / (temperature - p[1]);
  }
};
struct Boltzmann {  // C, E
  template <typename T>
  T operator()(const T* p, double temperature) const {
    using std::exp;
    return p[0] / temperature * exp(-p[1] / temperature);
  }
};

// A figure's start, size, bounds and name.
struct Start {
  double value, scale, lower, upper;
  const char* name;
  const char* unit;
};

struct Series {
  std::vector<double> x, y, sigma;
};

// The law evaluated by index, each point divided by its uncertainty: the fits' run (which fits
// plain differences) then minimises the chi-square, so a series over decades of values weighs
// its small values as their own noise says.
template <typename Model>
struct Weighted {
  const Model* law;
  const double* x;
  const double* sigma;
  template <typename T>
  T operator()(const T* p, double index) const {
    const auto k = static_cast<size_t>(index);
    return (*law)(p, x[k]) / sigma[k];
  }
};

template <int K, typename Model>
SeriesModel fitLaw(const char* name, const char* formula, const Model& model,
                   const std::array<Start, K>& starts, const Series& s) {
  SeriesModel m;
  m.name = name;
  m.formula = formula;
  fit_engine::Parameters<K> parameters;
  for (int i = 0; i < K; ++i) {
    parameters.origin[i] = starts[i].value;
    parameters.scale[i] = starts[i].scale != 0 ? starts[i].scale : 1;
    parameters.lower[i] = starts[i].lower;
    parameters.upper[i] = starts[i].upper;
  }
  const bool weighted = std::all_of(s.sigma.begin(), s.sigma.end(), [](double u) { return u > 0; });
  fit_engine::Outcome<K> o;
  if (weighted) {
    std::vector<double> index, scaled;
    for (size_t k = 0; k < s.y.size(); ++k) {
      index.push_back(static_cast<double>(k));
      scaled.push_back(s.y[k] / s.sigma[k]);
    }
    const Weighted<Model> w{&model, s.x.data(), s.sigma.data()};
    o = fit_engine::run<K>(w, parameters, index, scaled, kIterations);
  } else {
    o = fit_engine::run<K>(model, parameters, s.x, s.y, kIterations);
  }
  if (!o.usable) return m;
  m.usable = true;
  for (int i = 0; i < K; ++i) m.figures.push_back({starts[i].name, starts[i].unit, fit_engine::estimateOf(o, i)});
  m.covariance.assign(o.covariance.begin(), o.covariance.end());
  double squares = 0;
  for (size_t k = 0; k < s.y.size(); ++k) {
    m.curve.push_back(model(o.value.data(), s.x[k]));
    m.residual.push_back(s.y[k] - m.curve.back());
    squares += m.residual.back() * m.residual.back();
  }
  m.residualRms = std::sqrt(squares / static_cast<double>(s.y.size()));
  m.verdict = JudgeSeries(m.residual, s.sigma, s.y, K);
  return m;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double magnitude(double v) { return std::abs(v) > 0 ? std::abs(v) : 1; }

// f of some of a law's figures (their indices) and its error from their covariance: the
// gradient of f by steps of each figure's error, g^T C g.
Estimate propagate(const std::function<double(const std::vector<double>&)>& f, const SeriesModel& m,
                   const std::vector<size_t>& indices) {
  const size_t k = m.figures.size();
  std::vector<double> v;
  for (size_t i : indices) v.push_back(m.figures[i].estimate.value);
  const double value = f(v);
  std::vector<double> gradient;
  for (size_t a = 0; a < indices.size(); ++a) {
    const double h = m.figures[indices[a]].estimate.error > 0 ? m.figures[indices[a]].estimate.error * 1e-3
                                                              : 1e-9 * magnitude(v[a]);
    std::vector<double> moved = v;
    moved[a] += h;
    gradient.push_back((f(moved) - value) / h);
  }
  double variance = 0;
  for (size_t a = 0; a < indices.size(); ++a)
    for (size_t b = 0; b < indices.size(); ++b)
      variance += gradient[a] * gradient[b] * m.covariance[indices[a] * k + indices[b]];
  return {value, std::isfinite(variance) ? std::sqrt(std::max(0.0, variance)) : NAN};
}

// The best of the tried laws first, by Akaike's criterion: the chi-square (or, without
// uncertainties, the points times the log of the mean squared residual) plus twice the figures,
// so that a law of more figures must earn each; of two equal, the one of fewer figures.
void rankModels(std::vector<SeriesModel>& models, const Series& s) {
  const bool weighted = std::all_of(s.sigma.begin(), s.sigma.end(), [](double u) { return u > 0; });
  auto criterion = [&](const SeriesModel& m) {
    if (!m.usable) return kInf;
    double fit = 0;
    for (size_t k = 0; k < m.residual.size(); ++k)
      fit += weighted ? std::pow(m.residual[k] / s.sigma[k], 2) : m.residual[k] * m.residual[k];
    if (!weighted) fit = m.residual.size() * std::log(std::max(fit / m.residual.size(), 1e-300));
    return fit + 2.0 * m.figures.size();
  };
  std::stable_sort(models.begin(), models.end(), [&](const SeriesModel& a, const SeriesModel& b) {
    const double ca = criterion(a), cb = criterion(b);
    if (ca != cb) return ca < cb;
    return a.figures.size() < b.figures.size();
  });
}

void fitPower(SeriesResult& r, const Series& s) {
  // A from the lowest power's point, as if it were unsaturated; P1/2 where the signal falls to
  // 0.7 of that line, or beyond the series.
  const double a0 = s.y.front() / std::sqrt(s.x.front());
  double half = 2 * s.x.back();
  for (size_t k = 0; k < s.x.size(); ++k)
    if (s.y[k] < 0.7 * a0 * std::sqrt(s.x[k])) {
      half = s.x[k];
      break;
    }
  SeriesModel best;
  for (double b : {1.0, 3.0}) {
    const std::array<Start, 3> starts{{{a0, magnitude(a0), -kInf, kInf, "A", ""},
                                       {half, half, 1e-9 * s.x.back(), 1e6 * s.x.back(), "P1/2", "mW"},
                                       {b, 1, 0.2, 10, "b", ""}}};
    SeriesModel m = fitLaw<3>("Power saturation", "A sqrt(P) / (1 + P/P1/2)^(b/2)", Saturation{},
                              starts, s);
    if (m.usable && (!best.usable || m.residualRms < best.residualRms)) best = m;
  }
  r.models.push_back(best);
  if (!best.usable) return;
  const Estimate p90 = propagate(
      [](const std::vector<double>& v) { return v[0] * (std::pow(0.9, -2 / v[1]) - 1); }, best, {1, 2});
  r.derived.push_back({"Largest unsaturated power", "mW", p90});
}

void fitModulation(SeriesResult& r, const Series& s, const std::vector<double>& widths,
                   double allowed) {
  const size_t peak = static_cast<size_t>(std::max_element(s.y.begin(), s.y.end()) - s.y.begin());
  const double bmax = peak + 1 == s.y.size() ? 2 * s.x.back() : s.x[peak];
  const double s0 = s.y.front() / s.x.front() * (1 + std::pow(s.x.front() / bmax, 2));
  std::vector<SeriesModel> amplitude;
  amplitude.push_back(fitLaw<2>("Amplitude", "s Bm / (1 + (Bm/Bmax)^2)", ModulationAmplitude{},
                                {{{s0, magnitude(s0), -kInf, kInf, "s", "per G"},
                                  {bmax, bmax, 1e-6 * s.x.back(), 1e6 * s.x.back(), "Bmax", "G"}}},
                                s));
  // A Lorentzian line's own law: its width from where the amplitude stops growing (Bmax is
  // near 1.7 widths), or the narrowest width measured.
  const double w0 = smallest(widths);
  const double wl = w0 > 0 ? w0 : bmax / 1.7;
  amplitude.push_back(fitLaw<2>("Lorentzian line", "s x the first harmonic's p-p, line width w",
                                LorentzianModulation{},
                                {{{s.y.front() / s.x.front(), magnitude(s0), -kInf, kInf, "s", "per G"},
                                  {wl, wl, 1e-3 * wl, 1e3 * wl, "w", "G"}}},
                                s));
  rankModels(amplitude, s);
  r.models.insert(r.models.end(), amplitude.begin(), amplitude.end());
  Series w{s.x, widths, std::vector<double>(widths.size(), 0)};
  const double c0 = std::sqrt(std::max(largest(widths) * largest(widths) - w0 * w0, 1e-6 * w0 * w0)) /
                    s.x.back();
  r.models.push_back(fitLaw<2>("Width", "sqrt(w0^2 + (c Bm)^2)", ModulationWidth{},
                               {{{w0, magnitude(w0), 0, kInf, "w0", "G"},
                                 {c0, magnitude(c0), 0, kInf, "c", ""}}},
                               w));
  const SeriesModel width = r.models.back();
  if (!width.usable) return;
  auto broadening = [](double fraction) {
    return [fraction](const std::vector<double>& v) {
      return v[0] * std::sqrt((1 + fraction) * (1 + fraction) - 1) / v[1];
    };
  };
  r.derived.push_back({"Onset of broadening (1 %)", "G", propagate(broadening(0.01), width, {0, 1})});
  char name[64];
  std::snprintf(name, sizeof name, "Modulation for %g %% broadening", 100 * allowed);
  r.derived.push_back({name, "G", propagate(broadening(allowed), width, {0, 1})});
}

void fitKinetics(SeriesResult& r, const Series& s) {
  const double y0 = s.y.front(), t1 = s.x.back(), y1 = s.y.back();
  const double k1 = y1 > 0 && y1 < y0 ? std::log(y0 / y1) / t1 : 1 / t1;
  const double k2 = y1 > 0 && y1 < y0 ? (y0 / y1 - 1) / (y0 * t1) : 1 / (y0 * t1);
  r.models.push_back(fitLaw<2>("First order", "y0 exp(-k t)", FirstOrder{},
                               {{{y0, magnitude(y0), -kInf, kInf, "y0", ""},
                                 {k1, magnitude(k1), 0, kInf, "k", "per s"}}},
                               s));
  r.models.push_back(fitLaw<2>("Second order", "y0 / (1 + y0 k t)", SecondOrder{},
                               {{{y0, magnitude(y0), -kInf, kInf, "y0", ""},
                                 {k2, magnitude(k2), 0, kInf, "k", "per value s"}}},
                               s));
  r.models.push_back(fitLaw<3>("Stretched", "y0 exp(-(k t)^beta)", Stretched{},
                               {{{y0, magnitude(y0), -kInf, kInf, "y0", ""},
                                 {k1, magnitude(k1), 1e-12, kInf, "k", "per s"},
                                 {1, 1, 0.1, 3, "beta", ""}}},
                               s));
  for (const SeriesModel& m : r.models)
    if (m.usable && m.name == "First order")
      r.derived.push_back({"Half-life (first order)", "s",
                           propagate([](const std::vector<double>& v) { return std::log(2.0) / v[0]; },
                                     m, {1})});
  rankModels(r.models, s);
}

void fitTemperature(SeriesResult& r, const Series& s) {
  double c0 = 0;
  for (size_t k = 0; k < s.x.size(); ++k) c0 += s.y[k] * s.x[k];
  c0 /= static_cast<double>(s.x.size());
  const double tmin = smallest(s.x);
  r.models.push_back(fitLaw<1>("Curie", "C / T", Curie{}, {{{c0, magnitude(c0), -kInf, kInf, "C", "K"}}}, s));
  r.models.push_back(fitLaw<2>("Curie-Weiss", "C / (T - theta)", CurieWeiss{},
                               {{{c0, magnitude(c0), -kInf, kInf, "C", "K"},
                                 {0, std::max(1.0, tmin / 10), -1e4, 0.999 * tmin, "theta", "K"}}},
                               s));
  r.models.push_back(fitLaw<2>("Boltzmann", "(C / T) exp(-E / T)", Boltzmann{},
                               {{{c0, magnitude(c0), -kInf, kInf, "C", "K"},
                                 {0, std::max(1.0, tmin / 10), -1e4, 1e5, "E", "K"}}},
                               s));
  rankModels(r.models, s);
}

}  // namespace

const char* seriesQuantityName(SeriesKind kind) {
  switch (kind) {
    case SeriesKind::power:
      return "Power";
    case SeriesKind::modulation:
      return "Modulation";
    case SeriesKind::kinetics:
      return "Time";
    case SeriesKind::temperature:
      return "Temperature";
  }
  return "";
}

const char* seriesQuantityUnit(SeriesKind kind) {
  switch (kind) {
    case SeriesKind::power:
      return "mW";
    case SeriesKind::modulation:
      return "G";
    case SeriesKind::kinetics:
      return "s";
    case SeriesKind::temperature:
      return "K";
  }
  return "";
}

std::optional<double> seriesQuantityFromAxis(SeriesKind kind, const std::string& unit, double value) {
  std::string u;
  for (char c : unit)
    if (c != ' ' && c != '\t') u += c;
  // The micro sign as files write it: UTF-8, the Greek mu in UTF-8, Latin-1, or a plain u.
  for (const char* micro : {"\xC2\xB5", "\xCE\xBC", "\xB5"})
    if (u.rfind(micro, 0) == 0) u = "u" + u.substr(std::string_view(micro).size());
  struct Scale {
    const char* unit;
    double factor;
  };
  static constexpr Scale kPower[] = {{"W", 1e3}, {"mW", 1}, {"uW", 1e-3}};
  static constexpr Scale kModulation[] = {{"G", 1}, {"mT", 10}, {"T", 1e4}, {"uT", 1e-2}};
  static constexpr Scale kTime[] = {{"s", 1},  {"ms", 1e-3}, {"us", 1e-6},
                                    {"ns", 1e-9}, {"min", 60}, {"h", 3600}};
  std::span<const Scale> scales;
  switch (kind) {
    case SeriesKind::power:
      scales = kPower;
      break;
    case SeriesKind::modulation:
      scales = kModulation;
      break;
    case SeriesKind::kinetics:
      scales = kTime;
      break;
    case SeriesKind::temperature:
      if (u == "K") return value;
      if (u == "\xC2\xB0" "C" || u == "\xB0" "C" || u == "C" || u == "degC") return value + 273.15;
      return std::nullopt;
  }
  for (const Scale& s : scales)
    if (u == s.unit) return value * s.factor;
  return std::nullopt;
}

std::optional<SeriesRefusal> measureSpectrum(std::span<const int16_t> samples,
                                             const ArrayHeader& header, int first, int last,
                                             SeriesMeasure measure, int endPoints,
                                             SeriesPoint& point) {
  const int size = static_cast<int>(samples.size());
  if (first < 0 || last >= size || last - first < 4)
    return SeriesRefusal{point.array, "the range does not fit the array"};
  const double factor = interchange::valueFactorOf(header);
  std::vector<double> values;
  for (int k = first; k <= last; ++k) values.push_back(samples[static_cast<size_t>(k)] * factor);
  const double noise = MeasuredNoise(values, std::abs(factor));
  const bool field = header.fieldSweep != 0 && header.lastPoint > 0;
  const double step = field ? std::abs(header.fieldSweep) / header.lastPoint : 1;
  const auto high = std::max_element(values.begin(), values.end());
  const auto low = std::min_element(values.begin(), values.end());
  const int highAt = first + static_cast<int>(high - values.begin());
  const int lowAt = first + static_cast<int>(low - values.begin());
  point.width = std::abs(highAt - lowAt) * step;
  if (measure == SeriesMeasure::peakToPeak) {
    point.value = *high - *low;
    point.uncertainty = noise * std::sqrt(2.0);
    return std::nullopt;
  }
  const DoubleIntegral di = doubleIntegralOf(std::vector<int16_t>(samples.begin(), samples.end()),
                                             header, PointRange{first, last}, endPoints);
  if (!di.settled) return SeriesRefusal{point.array, "its baseline does not settle"};
  point.value = di.integral.value * factor;
  // Each point's noise reaches the double integral as often as the second integral adds it:
  // (n - k) times at the k-th point, in steps of the field squared.
  const double n = static_cast<double>(last - first + 1);
  point.uncertainty = noise * step * step * std::sqrt(n * (n + 1) * (2 * n + 1) / 6);
  return std::nullopt;
}

Verdict JudgeSeries(std::span<const double> residuals, std::span<const double> uncertainties,
                    std::span<const double> values, int freeParameters) {
  Verdict v;
  const size_t n = residuals.size();
  double chi = 0, squares = 0, noise = 0;
  for (size_t k = 0; k < n; ++k) {
    const double u = k < uncertainties.size() ? uncertainties[k] : 0;
    squares += residuals[k] * residuals[k];
    noise += u * u;
    if (u > 0) chi += residuals[k] * residuals[k] / (u * u);
  }
  const double degrees = std::max<double>(1, static_cast<double>(n) - freeParameters);
  v.noise = n > 0 ? std::sqrt(noise / n) : 0;
  v.reducedChiSquare = v.noise > 0 ? chi / degrees : 0;
  v.ratio = std::sqrt(v.reducedChiSquare);
  double signal = 0;
  for (double y : values) signal += y * y;
  v.significance = v.noise > 0 ? signal / (v.noise * v.noise) : INFINITY;
  if (!(signal > 0)) {
    v.kind = VerdictKind::withinNoise;
    v.line = kWithinNoiseLine;
  } else if (!(v.noise > 0)) {
    v.kind = VerdictKind::describes;  // no uncertainty to hold it against: the residual alone
    v.line = "Residual RMS " + TwoSignificant(std::sqrt(squares / std::max<size_t>(n, 1))) +
             ": no noise to judge it by";
  } else if (v.ratio <= kDescribesRatio) {
    v.kind = VerdictKind::describes;
    v.line = "Residual " + TwoSignificant(v.ratio) + " x the noise: the model describes the data";
  } else {
    v.kind = VerdictKind::misfit;
    v.line = "Residual " + TwoSignificant(v.ratio) + " x the noise: the law does not describe the series";
  }
  return v;
}

SeriesResult fitSeries(SeriesKind kind, SeriesMeasure measure, std::vector<SeriesPoint> points,
                       double broadening) {
  SeriesResult r;
  r.kind = kind;
  r.measure = measure;
  std::stable_sort(points.begin(), points.end(),
                   [](const SeriesPoint& a, const SeriesPoint& b) { return a.quantity < b.quantity; });
  r.points = points;
  const size_t least = kind == SeriesKind::power || kind == SeriesKind::kinetics ? 4 : 3;
  if (points.size() < least) {
    r.refusal = SeriesRefusal{-1, "a series of " + std::to_string(points.size()) +
                                      " arrays: the fit needs " + std::to_string(least)};
    return r;
  }
  for (const SeriesPoint& p : points) {
    const bool bad = !std::isfinite(p.quantity) || !std::isfinite(p.value) ||
                     (kind == SeriesKind::power && !(p.quantity > 0)) ||
                     (kind == SeriesKind::modulation && !(p.quantity > 0)) ||
                     (kind == SeriesKind::kinetics && p.quantity < 0) ||
                     (kind == SeriesKind::temperature && !(p.quantity > 0));
    if (bad) {
      r.refusal = SeriesRefusal{p.array, std::string("its ") + seriesQuantityName(kind) +
                                             " cannot be " + std::to_string(p.quantity)};
      return r;
    }
  }
  if (points.front().quantity == points.back().quantity) {
    r.refusal = SeriesRefusal{-1, std::string("every array has the same ") +
                                      seriesQuantityName(kind) + ": nothing varies"};
    return r;
  }
  if (std::all_of(points.begin(), points.end(), [](const SeriesPoint& p) { return p.value == 0; })) {
    r.refusal = SeriesRefusal{-1, "every value is 0: no signal"};
    return r;
  }
  Series s;
  std::vector<double> widths;
  const double t0 = points.front().quantity;
  for (const SeriesPoint& p : points) {
    s.x.push_back(kind == SeriesKind::kinetics ? p.quantity - t0 : p.quantity);
    s.y.push_back(p.value);
    s.sigma.push_back(p.uncertainty);
    widths.push_back(p.width);
  }
  switch (kind) {
    case SeriesKind::power:
      fitPower(r, s);
      break;
    case SeriesKind::modulation:
      fitModulation(r, s, widths, broadening);
      break;
    case SeriesKind::kinetics:
      fitKinetics(r, s);
      break;
    case SeriesKind::temperature:
      fitTemperature(r, s);
      break;
  }
  if (r.models.empty() || !r.models.front().usable)
    r.refusal = SeriesRefusal{-1, "the fit found no solution"};
  return r;
}

}  // namespace tavi
