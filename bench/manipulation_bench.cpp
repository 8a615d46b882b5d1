// Speed of the manipulation computations over the longest arrays (8192 points, the cursors on
// the first and last point): the 25-point smoothing, the integration and one baseline pass.
// The smoothing is in place and each point waits for the one before it, so it cannot be spread
// over vector lanes; the aim is under 50 microseconds for 8192 points.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/workspace.h"
#include "manipulation/analysis.h"
#include "manipulation/arithmetic.h"

namespace tavi {
namespace {

// Array 0: a noisy first-derivative line over 8192 points, as the scans leave them.
struct LongArrays {
  LongArrays() {
    ws.MaxPoint = 8191;
    ws.MaxArray = maxArrayFor(ws.MaxPoint);
    initialiseWorkspace(ws, "Bench");
    uint32_t noise = 12345;
    for (int i = 0; i <= ws.MaxPoint; ++i) {
      const double x = (i - 4096) / 200.0;
      noise = noise * 1103515245u + 12345u;
      ws.sample(0, i) = static_cast<int16_t>(-3600 * x / (1 + x * x) +
                                             static_cast<int>((noise >> 16) % 201) - 100);
    }
  }
  Workspace ws;
};

// The operation's work: the copy into the destination, then the filter in place.
void BM_Smooth(benchmark::State& state) {
  LongArrays a;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    copyArray(a.ws, 0, 1);
    smoothArray(a.ws, 1, n);
    benchmark::DoNotOptimize(a.ws.SpectrumData.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 8192);
}
BENCHMARK(BM_Smooth)->Arg(25)->Arg(3)->Unit(benchmark::kMicrosecond);

// The copy alone, to be taken off the smoothing's figure.
void BM_CopyArray(benchmark::State& state) {
  LongArrays a;
  for (auto _ : state) {
    copyArray(a.ws, 0, 1);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyArray)->Unit(benchmark::kMicrosecond);

void BM_Integrate(benchmark::State& state) {
  LongArrays a;
  for (auto _ : state) {
    benchmark::DoNotOptimize(integrateArray(a.ws, 0, 1));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 8192);
}
BENCHMARK(BM_Integrate)->Unit(benchmark::kMicrosecond);

// One pass with 100 points at each end. It corrects in place, and its cost does not depend on
// the values, so the passes follow one another on the same array.
void BM_BaselinePass(benchmark::State& state) {
  LongArrays a;
  for (auto _ : state) {
    benchmark::DoNotOptimize(baselinePass(a.ws, 0, 100));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 8192);
}
BENCHMARK(BM_BaselinePass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavi
