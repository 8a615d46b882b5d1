// Speed of the fits over the longest arrays (8192 points): a hyperfine pattern of three groups
// of nuclei and four overlapping pseudo-Voigt lines, each from start values as the data give
// them. The aim is under 50 ms a fit; the counters give the solver's iterations.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "analysis/hyperfine_fit.h"
#include "analysis/line_fit.h"
#include "unit/analysis/synthetic_spectrum.h"

namespace tavi {
namespace {

using synthetic::Absorption;

// A nitroxide with two kinds of protons: one 14N (a = 14.5 G), two protons (3.2 G) and one
// proton (1.1 G), 18 lines.
std::vector<Absorption> nitroxideWithProtons(const Absorption& line) {
  const std::vector<std::pair<int, double>> nuclei{{2, 14.5}, {1, 3.2}, {1, 3.2}, {1, 1.1}};
  std::vector<Absorption> lines;
  const std::function<void(size_t, double, double)> lay = [&](size_t k, double field, double share) {
    if (k == nuclei.size()) {
      Absorption a = line;
      a.centre = field;
      a.area = line.area * share;
      lines.push_back(a);
      return;
    }
    for (int twiceM = -nuclei[k].first; twiceM <= nuclei[k].first; twiceM += 2)
      lay(k + 1, field - nuclei[k].second * twiceM / 2.0, share / (nuclei[k].first + 1));
  };
  lay(0, line.centre, 1);
  return lines;
}

void BM_HyperfineFitThreeGroups(benchmark::State& state) {
  const ArrayHeader h = synthetic::headerOf(3385, 60, 8192, 9.5);
  const synthetic::Spectrum s = synthetic::spectrum(
      h, nitroxideWithProtons({LineShape::pseudoVoigt, 3385, 0.5, 3.0e4, 0.4}), 5, 1);
  HyperfineFitRequest request;
  request.groups = {{1, 2, 14.3}, {2, 1, 3.25}, {1, 1, 1.08}};
  int iterations = 0;
  double rms = 0;
  for (auto _ : state) {
    const HyperfineFitResult r = fitHyperfinePattern(s.all(), request);
    if (r.status != FitStatus::fitted) state.SkipWithError("not fitted");
    iterations = r.fit.iterations;
    rms = r.fit.residualRms;
    benchmark::DoNotOptimize(r.centre.value);
  }
  state.counters["iterations"] = iterations;
  state.counters["residual_rms"] = rms;  // the noise, 5 counts, when the fit found the pattern
}
BENCHMARK(BM_HyperfineFitThreeGroups)->Unit(benchmark::kMillisecond);

void BM_LineFitFourPseudoVoigt(benchmark::State& state) {
  const ArrayHeader h = synthetic::headerOf(3400, 80, 8192, 9.5);
  const synthetic::Spectrum s = synthetic::spectrum(h,
                                                    {{LineShape::pseudoVoigt, 3380, 2.0, 2.0e4, 0.3},
                                                     {LineShape::pseudoVoigt, 3386, 2.5, 3.0e4, 0.5},
                                                     {LineShape::pseudoVoigt, 3405, 3.0, 4.0e4, 0.7},
                                                     {LineShape::pseudoVoigt, 3412, 2.0, 1.5e4, 0.4}},
                                                    5, 2);
  LineFitRequest request;
  request.lines = 4;
  int iterations = 0;
  double rms = 0;
  for (auto _ : state) {
    const LineFitResult r = fitLines(s.all(), request);
    if (r.status != FitStatus::fitted) state.SkipWithError("not fitted");
    iterations = r.fit.iterations;
    rms = r.fit.residualRms;
    benchmark::DoNotOptimize(r.lines.data());
  }
  state.counters["iterations"] = iterations;
  state.counters["residual_rms"] = rms;
}
BENCHMARK(BM_LineFitFourPseudoVoigt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavi
