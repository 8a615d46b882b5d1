// Speed of the series fits at 10 and 1,000 arrays: each kind's laws on a synthetic series with
// 1 % noise, as fitSeries runs them (the law's starts, the fit, the verdict, the ranking).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/series.h"

namespace tavi {
namespace {

std::vector<SeriesPoint> seriesOf(SeriesKind kind, int n) {
  std::mt19937 random(5);
  std::normal_distribution<double> normal(0, 1);
  std::vector<SeriesPoint> points;
  for (int k = 0; k < n; ++k) {
    const double f = k / (n - 1.0);
    double q = 0, y = 0, w = 0;
    switch (kind) {
      case SeriesKind::power:
        q = 0.05 * std::pow(4000.0, f);
        y = 1000 * std::sqrt(q) / std::pow(1 + q / 10, 0.6);
        break;
      case SeriesKind::modulation:
        q = 0.05 * std::pow(400.0, f);
        y = 80 * q / (1 + q * q / 16);
        w = std::sqrt(1.44 + 0.1225 * q * q);
        break;
      case SeriesKind::kinetics:
        q = 3600 * f;
        y = 5000 * std::exp(-1e-3 * q);
        break;
      case SeriesKind::temperature:
        q = 4 * std::pow(75.0, f);
        y = 3000 / (q + 12);
        break;
    }
    points.push_back({k, q, y * (1 + 0.01 * normal(random)), 0.01 * y, w + 0.01 * normal(random)});
  }
  return points;
}

void BM_SeriesFit(benchmark::State& state, SeriesKind kind) {
  const std::vector<SeriesPoint> points = seriesOf(kind, static_cast<int>(state.range(0)));
  size_t models = 0;
  for (auto _ : state) {
    const SeriesResult r = fitSeries(kind, SeriesMeasure::doubleIntegral, points);
    models = r.models.size();
    benchmark::DoNotOptimize(r.models.data());
  }
  state.counters["laws"] = static_cast<double>(models);
}
BENCHMARK_CAPTURE(BM_SeriesFit, PowerSaturation, SeriesKind::power)
    ->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SeriesFit, Modulation, SeriesKind::modulation)
    ->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SeriesFit, Kinetics, SeriesKind::kinetics)
    ->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SeriesFit, Temperature, SeriesKind::temperature)
    ->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi
