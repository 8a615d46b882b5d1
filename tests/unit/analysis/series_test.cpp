// Series fits on synthetic series of known laws, figures and noise: each figure recovered within
// a few of its standard errors, the better law chosen, the verdict; the spectra measured against
// their own lines; and the series a fit cannot take refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/series.h"
#include "plotting/hpgl_render.h"
#include "simulator/epr_sample.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

// A series of `law` at the quantities, with Gaussian noise of `relative` of each value (a fixed
// seed), each point's uncertainty that noise.
std::vector<SeriesPoint> series(const std::vector<double>& quantities, double (*law)(double),
                                double relative, unsigned seed = 3) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0, 1);
  std::vector<SeriesPoint> points;
  int array = 0;
  for (double q : quantities) {
    const double y = law(q);
    points.push_back({array++, q, y * (1 + relative * normal(random)), std::abs(y) * relative, 0});
  }
  return points;
}

const SeriesFigure& figure(const SeriesModel& m, const std::string& name) {
  for (const SeriesFigure& f : m.figures)
    if (f.name == name) return f;
  ADD_FAILURE() << "no figure " << name << " in " << m.name;
  return m.figures.front();
}

// Within k standard errors of the truth, and the error itself a fraction of the value.
void expectRecovered(const SeriesFigure& f, double truth, double k = 3) {
  EXPECT_NEAR(f.estimate.value, truth, k * f.estimate.error) << f.name << " +- " << f.estimate.error;
  EXPECT_GT(f.estimate.error, 0) << f.name;
  EXPECT_LT(f.estimate.error, 0.5 * std::abs(truth) + 1e-9) << f.name;
}

std::vector<double> logSpaced(double from, double to, int n) {
  std::vector<double> v;
  for (int k = 0; k < n; ++k) v.push_back(from * std::pow(to / from, k / (n - 1.0)));
  return v;
}

TEST(Series, PowerSaturationRecoversHalfPowerAndInhomogeneity) {
  // A nitroxide saturating near 10 mW, inhomogeneously (b 1.2), from 0.05 to 200 mW.
  auto law = [](double p) { return 1000 * std::sqrt(p) / std::pow(1 + p / 10, 1.2 / 2); };
  const SeriesResult r =
      fitSeries(SeriesKind::power, SeriesMeasure::doubleIntegral, series(logSpaced(0.05, 200, 14), law, 0.01));
  ASSERT_FALSE(r.refusal) << r.refusal->reason;
  ASSERT_EQ(r.models.size(), 1u);
  const SeriesModel& m = r.models[0];
  expectRecovered(figure(m, "A"), 1000);
  expectRecovered(figure(m, "P1/2"), 10);
  expectRecovered(figure(m, "b"), 1.2);
  EXPECT_EQ(m.verdict.kind, VerdictKind::describes) << m.verdict.line;
  // The largest unsaturated power: the signal 90 % of the line through the origin.
  ASSERT_EQ(r.derived.size(), 1u);
  const double p90 = 10 * (std::pow(0.9, -2 / 1.2) - 1);
  EXPECT_NEAR(r.derived[0].estimate.value, p90, 3 * r.derived[0].estimate.error);
  EXPECT_NEAR(law(p90) / (1000 * std::sqrt(p90)), 0.9, 1e-12);  // the truth's own definition
  // A homogeneous line (b 3) from the same starts.
  auto homogeneous = [](double p) { return 400 * std::sqrt(p) / std::pow(1 + p / 2.5, 1.5); };
  const SeriesResult h = fitSeries(SeriesKind::power, SeriesMeasure::peakToPeak,
                                   series(logSpaced(0.01, 100, 12), homogeneous, 0.01, 5));
  ASSERT_FALSE(h.refusal);
  expectRecovered(figure(h.models[0], "P1/2"), 2.5);
  expectRecovered(figure(h.models[0], "b"), 3);
}

TEST(Series, ModulationAmplitudeAndBroadening) {
  // The amplitude s Bm / (1 + (Bm/Bmax)^2) and the width sqrt(w0^2 + (c Bm)^2), the widths
  // read to 0.01 G (the extremes' places: the same at every modulation).
  std::vector<SeriesPoint> points =
      series(logSpaced(0.05, 20, 12), [](double bm) { return 80 * bm / (1 + bm * bm / 16); }, 0.01);
  std::mt19937 random(9);
  std::normal_distribution<double> normal(0, 1);
  for (SeriesPoint& p : points)
    p.width = std::sqrt(1.2 * 1.2 + 0.35 * 0.35 * p.quantity * p.quantity) + 0.01 * normal(random);
  const SeriesResult r = fitSeries(SeriesKind::modulation, SeriesMeasure::peakToPeak, points);
  ASSERT_FALSE(r.refusal);
  // The two amplitude laws, the better first, then the widths'.
  ASSERT_EQ(r.models.size(), 3u);
  EXPECT_EQ(r.models[0].name, "Amplitude");
  EXPECT_EQ(r.models[1].name, "Lorentzian line");
  EXPECT_EQ(r.models[2].name, "Width");
  expectRecovered(figure(r.models[0], "s"), 80);
  expectRecovered(figure(r.models[0], "Bmax"), 4);
  // The widths carry no uncertainty of their own: their errors come from the residual of 10
  // degrees of freedom, whose tails are a t distribution's, so 4 errors here.
  expectRecovered(figure(r.models[2], "w0"), 1.2, 4);
  expectRecovered(figure(r.models[2], "c"), 0.35, 4);
  // The modulation that broadens the line by 10 %: w0 sqrt(1.1^2 - 1) / c.
  ASSERT_EQ(r.derived.size(), 2u);
  EXPECT_EQ(r.derived[1].name, "Modulation for 10 % broadening");
  EXPECT_NEAR(r.derived[1].estimate.value, 1.2 * std::sqrt(0.21) / 0.35, 4 * r.derived[1].estimate.error);
  // The broadening the operator allows: 5 %, w0 sqrt(1.05^2 - 1) / c.
  const SeriesResult five = fitSeries(SeriesKind::modulation, SeriesMeasure::peakToPeak, points, 0.05);
  ASSERT_EQ(five.derived.size(), 2u);
  EXPECT_EQ(five.derived[1].name, "Modulation for 5 % broadening");
  EXPECT_NEAR(five.derived[1].estimate.value, 1.2 * std::sqrt(0.1025) / 0.35, 4 * five.derived[1].estimate.error);
}

// A Lorentzian line's peak-to-peak under modulation, from the simulated lock-in's own first
// harmonic (its absorption integrated over the cycle, another method than the law's closed form):
// twice the largest size of the odd harmonic, per unit of the derivative's peak-to-peak at 1 G.
double lorentzianPeakToPeak(double bm) {
  double largest = 0;
  for (double x = 0; x <= bm / 2 + 6 * 1.2; x += 0.0005)
    largest = std::max(largest, std::abs(firstHarmonic(x, 1.2, 0, bm / 2)));
  return 80 * 2 * 2 * largest;
}

TEST(Series, AModulatedLorentzianFollowsItsOwnLaw) {
  const SeriesResult r = fitSeries(SeriesKind::modulation, SeriesMeasure::peakToPeak,
                                   series(logSpaced(0.05, 20, 12), lorentzianPeakToPeak, 0.002));
  ASSERT_FALSE(r.refusal);
  ASSERT_EQ(r.models.size(), 3u);
  const SeriesModel& m = r.models[0];
  EXPECT_EQ(m.name, "Lorentzian line");
  expectRecovered(figure(m, "s"), 80);
  expectRecovered(figure(m, "w"), 1.2);
  EXPECT_EQ(m.verdict.kind, VerdictKind::describes) << m.verdict.line;
  // The empirical law does not: its residual is many times the noise.
  EXPECT_EQ(r.models[1].name, "Amplitude");
  EXPECT_EQ(r.models[1].verdict.kind, VerdictKind::misfit) << r.models[1].verdict.line;
}

TEST(Series, KineticsChoosesTheOrderTheDataFollow) {
  std::vector<double> times;
  for (int k = 0; k <= 15; ++k) times.push_back(240.0 * k);
  struct Case {
    double (*law)(double);
    const char* better;
    double k;
  };
  const Case cases[] = {
      {[](double t) { return 5000 * std::exp(-1e-3 * t); }, "First order", 1e-3},
      {[](double t) { return 5000 / (1 + 5000 * 4e-7 * t); }, "Second order", 4e-7},
      {[](double t) { return 5000 * std::exp(-std::pow(1e-3 * t, 0.5)); }, "Stretched", 1e-3},
  };
  for (const Case& c : cases) {
    // Time as the arrays' clock gives it: seconds from some start, not from 0.
    std::vector<SeriesPoint> points = series(times, c.law, 0.004, 11);
    for (SeriesPoint& p : points) p.quantity += 1.7e9;
    const SeriesResult r = fitSeries(SeriesKind::kinetics, SeriesMeasure::doubleIntegral, points);
    ASSERT_FALSE(r.refusal) << c.better;
    ASSERT_EQ(r.models.size(), 3u);
    EXPECT_EQ(r.models[0].name, c.better);
    expectRecovered(figure(r.models[0], "k"), c.k);
    expectRecovered(figure(r.models[0], "y0"), 5000);
    EXPECT_EQ(r.models[0].verdict.kind, VerdictKind::describes) << c.better << r.models[0].verdict.line;
    // A law that is not the data's misses them.
    EXPECT_EQ(r.models[2].verdict.kind, VerdictKind::misfit) << c.better << " " << r.models[2].name;
  }
}

TEST(Series, TemperatureCurieOrCurieWeiss) {
  const std::vector<double> temperatures = logSpaced(4, 300, 12);
  const SeriesResult curie = fitSeries(SeriesKind::temperature, SeriesMeasure::doubleIntegral,
                                       series(temperatures, [](double t) { return 3000 / t; }, 0.01));
  ASSERT_FALSE(curie.refusal);
  EXPECT_EQ(curie.models[0].name, "Curie");  // the fewest figures where the others do no better
  expectRecovered(figure(curie.models[0], "C"), 3000);
  const SeriesResult weiss = fitSeries(SeriesKind::temperature, SeriesMeasure::doubleIntegral,
                                       series(temperatures, [](double t) { return 3000 / (t + 12); }, 0.005));
  ASSERT_FALSE(weiss.refusal);
  EXPECT_EQ(weiss.models[0].name, "Curie-Weiss");
  expectRecovered(figure(weiss.models[0], "theta"), -12);
  EXPECT_EQ(weiss.models[2].verdict.kind, VerdictKind::misfit);  // Curie alone cannot follow it
}

TEST(Series, SeriesAFitCannotTakeAreRefused) {
  auto law = [](double p) { return std::sqrt(p); };
  struct Case {
    SeriesKind kind;
    std::vector<SeriesPoint> points;
    const char* reason;
  };
  const Case cases[] = {
      {SeriesKind::power, series({1}, law, 0), "a series of 1 arrays: the fit needs 4"},
      {SeriesKind::power, series({2, 2, 2, 2, 2}, law, 0), "every array has the same Power: nothing varies"},
      {SeriesKind::power, series({1, 2, -3, 4, 5}, law, 0), "its Power cannot be -3.000000"},
      {SeriesKind::temperature, series({0, 10, 20, 30}, law, 0), "its Temperature cannot be 0.000000"},
      {SeriesKind::kinetics, {{0, 0, 0, 1, 0}, {1, 10, 0, 1, 0}, {2, 20, 0, 1, 0}, {3, 30, 0, 1, 0}},
       "every value is 0: no signal"},
  };
  for (const Case& c : cases) {
    const SeriesResult r = fitSeries(c.kind, SeriesMeasure::doubleIntegral, c.points);
    ASSERT_TRUE(r.refusal) << c.reason;
    EXPECT_EQ(r.refusal->reason, c.reason);
    EXPECT_TRUE(r.models.empty());
  }
}

TEST(Series, EachSpectrumMeasuredAgainstItsLine) {
  // A Gaussian derivative of peak-to-peak width 2 G and area 2e4 counts G^2 on 1024 points over
  // 100 G (no tails beyond the sweep): the double integral is the area, the peak-to-peak
  // amplitude the derivative's own extremes, the width 2 G within a point.
  const ArrayHeader h = synthetic::headerOf(3400, 100, 1024, 9.5);
  const synthetic::Absorption line{LineShape::gaussian, 3400, 2, 2e4, 0};
  const synthetic::Spectrum s = synthetic::spectrum(h, {line}, 2, 4, 0, 0);
  SeriesPoint di, pp;
  ASSERT_FALSE(measureSpectrum(s.samples, h, 0, 1023, SeriesMeasure::doubleIntegral, 40, di));
  ASSERT_FALSE(measureSpectrum(s.samples, h, 0, 1023, SeriesMeasure::peakToPeak, 40, pp));
  EXPECT_NEAR(di.value, 2e4, 0.01 * 2e4);
  EXPECT_GT(di.uncertainty, 0);
  double high = -1e9, low = 1e9;
  for (int i = 0; i < 1024; ++i) {
    high = std::max(high, s.clean[i]);
    low = std::min(low, s.clean[i]);
  }
  EXPECT_NEAR(pp.value, high - low, 8);  // the noise of 2 counts at the two extremes
  EXPECT_NEAR(pp.width, 2, 100.0 / 1023 + 1e-9);
  EXPECT_NEAR(pp.uncertainty, 2 * std::sqrt(2.0), 0.5);
  // A range beyond the array is refused by name.
  SeriesPoint none;
  EXPECT_TRUE(measureSpectrum(s.samples, h, 0, 2000, SeriesMeasure::peakToPeak, 4, none));
}

TEST(Series, TheResultAsCsvAndAsAPicture) {
  auto law = [](double p) { return 1000 * std::sqrt(p) / std::pow(1 + p / 10, 0.75); };
  const SeriesResult r =
      fitSeries(SeriesKind::power, SeriesMeasure::doubleIntegral, series(logSpaced(0.1, 100, 8), law, 0.01));
  const std::string csv = seriesCsv(r);
  EXPECT_EQ(csv.rfind("# Power series, Double integral\narray,Power (mW),value,uncertainty,width (G),", 0), 0u);
  EXPECT_NE(csv.find("\"Power saturation\",\"A sqrt(P) / (1 + P/P1/2)^(b/2)\",\"P1/2\",\"mW\","), std::string::npos);
  EXPECT_NE(csv.find("\"Largest unsaturated power\",\"mW\","), std::string::npos);
  size_t rows = 0;
  for (size_t at = csv.find('\n'); at != std::string::npos; at = csv.find('\n', at + 1)) ++rows;
  EXPECT_EQ(rows, 1 + 1 + 8 + 1 + 1 + 3 + 1u);
  EXPECT_NE(csv.find(",\"Power saturation curve\",\"Power saturation residual\"\n"), std::string::npos) << csv;
  // The plot: the eight points as symbols twice (series and residual), the law as one line.
  const HpglDrawing d = interpretHpgl(seriesPlot(r));
  int symbols = 0, pen2 = 0;
  for (const HpglMark& m : d.marks) {
    symbols += m.kind == HpglMark::kLabel && m.text == "*";
    pen2 += m.kind == HpglMark::kLine && m.pen == 2;
  }
  EXPECT_EQ(symbols, 16);
  EXPECT_EQ(pen2, 1);
  EXPECT_TRUE(d.skipped.empty());
  // Each point's row: the law at its power from the figures the file gives, and the residual.
  const SeriesModel& m = r.models[0];
  for (size_t k = 0; k < r.points.size(); ++k) {
    const SeriesPoint& p = r.points[k];
    const double law = figure(m, "A").estimate.value * std::sqrt(p.quantity) /
                       std::pow(1 + p.quantity / figure(m, "P1/2").estimate.value,
                                figure(m, "b").estimate.value / 2);
    char row[200];
    std::snprintf(row, sizeof row, "\n%d,%.10g,%.10g,", p.array, p.quantity, p.value);
    const size_t at = csv.find(row);
    ASSERT_NE(at, std::string::npos) << row;
    double values[7];
    ASSERT_EQ(std::sscanf(csv.c_str() + at + 1, "%lf,%lf,%lf,%lf,%lf,%lf,%lf", &values[0], &values[1],
                          &values[2], &values[3], &values[4], &values[5], &values[6]), 7);
    EXPECT_NEAR(values[5], law, 1e-6 * std::abs(law));
    EXPECT_NEAR(values[6], p.value - law, 1e-6 * std::abs(law));
  }
  // The picture in each format the renderer writes.
  struct Format {
    const char* name;
    std::string start;
  };
  for (const Format& f : {Format{"fit.svg", "<?xml"}, Format{"fit.png", "\x89PNG"}, Format{"fit.pdf", "%PDF"}}) {
    const std::string path = testing::TempDir() + "/" + f.name;
    ASSERT_EQ(writePagePicture(d, path), kNoError) << f.name;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char head[8] = {};
    const size_t got = std::fread(head, 1, f.start.size(), file);
    std::fclose(file);
    EXPECT_EQ(std::string(head, got), f.start) << f.name;
  }
}

TEST(Series, AModulationSeriesDrawsItsWidthsBesideItsAmplitudes) {
  // Widths that grow with the modulation as sqrt(w0^2 + (c Bm)^2): their frame below the
  // amplitudes', their symbols rising from left to right, their law a second line in pen 2.
  std::vector<SeriesPoint> points =
      series(logSpaced(0.1, 20, 8), [](double bm) { return 80 * bm / (1 + bm * bm / 16); }, 0.01);
  for (SeriesPoint& p : points) p.width = std::sqrt(1.44 + 0.1225 * p.quantity * p.quantity);
  const SeriesResult r = fitSeries(SeriesKind::modulation, SeriesMeasure::peakToPeak, points);
  ASSERT_FALSE(r.refusal);
  const HpglDrawing d = interpretHpgl(seriesPlot(r));
  std::vector<HpglPoint> symbols;
  int pen2 = 0;
  for (const HpglMark& m : d.marks) {
    if (m.kind == HpglMark::kLabel && m.text == "*") symbols.push_back(m.points[0]);
    pen2 += m.kind == HpglMark::kLine && m.pen == 2;
  }
  ASSERT_EQ(symbols.size(), 24u);  // amplitudes, residuals, widths
  EXPECT_EQ(pen2, 2);
  for (size_t k = 0; k < 8; ++k) {
    EXPECT_GT(symbols[k].y, 5300) << k;
    EXPECT_GE(symbols[16 + k].y, 3000) << k;
    EXPECT_LE(symbols[16 + k].y, 4900) << k;
    if (k > 0) {
      EXPECT_GT(symbols[16 + k].y, symbols[15 + k].y) << k;
    }
  }
  EXPECT_TRUE(d.skipped.empty());
}

TEST(Series, ATemperatureSeriesDrawnAsValueTimesT) {
  // The Curie law alone: value x T the same at every temperature, a flat row of symbols, and the
  // CSV's column of value x T equal to C.
  const SeriesResult r = fitSeries(SeriesKind::temperature, SeriesMeasure::doubleIntegral,
                                   series(logSpaced(4, 300, 9), [](double t) { return 3000 / t; }, 0));
  ASSERT_FALSE(r.refusal);
  const HpglDrawing d = interpretHpgl(seriesPlot(r));
  std::vector<double> heights;
  for (const HpglMark& m : d.marks)
    if (m.kind == HpglMark::kLabel && m.text == "*") heights.push_back(m.points[0].y);
  ASSERT_EQ(heights.size(), 18u);  // the points, then their residuals
  for (size_t k = 0; k < 9; ++k) {
    EXPECT_NEAR(heights[k], heights[0], 1) << k;
    EXPECT_GT(heights[k], 3000) << k;  // in the upper frame
    EXPECT_LT(heights[9 + k], 2500) << k;
  }
  const std::string csv = seriesCsv(r);
  EXPECT_NE(csv.find(",width (G),value x T (K),"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",3000,"), std::string::npos) << csv;
}

TEST(Series, AFilesAxisInTheUnitsOfEachQuantity) {
  struct Case {
    SeriesKind kind;
    const char* unit;
    double value;
    std::optional<double> quantity;
  };
  const Case cases[] = {
      {SeriesKind::power, "W", 0.002, 2},          {SeriesKind::power, "mW", 5, 5},
      {SeriesKind::power, "\xC2\xB5W", 500, 0.5}, {SeriesKind::power, "dB", 20, std::nullopt},
      {SeriesKind::modulation, "mT", 0.3, 3},      {SeriesKind::modulation, "G", 4, 4},
      {SeriesKind::modulation, "W", 4, std::nullopt},
      {SeriesKind::kinetics, "ms", 250, 0.25},     {SeriesKind::kinetics, "min", 2, 120},
      {SeriesKind::kinetics, "\xB5s", 3, 3e-6},    {SeriesKind::kinetics, "K", 3, std::nullopt},
      {SeriesKind::temperature, "K", 77, 77},      {SeriesKind::temperature, "\xC2\xB0" "C", -196, 77.15},
      {SeriesKind::temperature, "", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> q = seriesQuantityFromAxis(c.kind, c.unit, c.value);
    ASSERT_EQ(q.has_value(), c.quantity.has_value()) << c.unit;
    if (q) {
      EXPECT_NEAR(*q, *c.quantity, 1e-9 * std::abs(*c.quantity)) << c.unit;
    }
  }
}

}  // namespace
}  // namespace tavi
